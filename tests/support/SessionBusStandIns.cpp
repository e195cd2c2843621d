#include "SessionBusStandIns.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>

using namespace Qt::StringLiterals;

const QString NotificationServiceStandIn::serviceName = u"org.freedesktop.Notifications"_s;
const QString NotificationServiceStandIn::servicePath = u"/org/freedesktop/Notifications"_s;
const QString SettingsPortalStandIn::serviceName = u"org.freedesktop.portal.Desktop"_s;
const QString SettingsPortalStandIn::servicePath = u"/org/freedesktop/portal/desktop"_s;

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address"_s});
    if (!m_daemon.waitForStarted())
        return;
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead())
            return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

QDBusConnection NotificationServiceStandIn::serveOn(const QString &address, const QString &connectionName)
{
    QDBusConnection server = QDBusConnection::connectToBus(address, connectionName);
    if (!server.registerObject(servicePath, this, QDBusConnection::ExportScriptableSlots) ||
        !server.registerService(serviceName))
        qFatal("cannot register the stand-in notification service");
    return server;
}

QDBusConnection SettingsPortalStandIn::serveOn(const QString &address, const QString &connectionName)
{
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    m_connectionName = connectionName;
    QDBusConnection server = QDBusConnection::connectToBus(address, connectionName);
    if (!server.registerObject(servicePath, this,
                               QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals) ||
        !server.registerService(serviceName))
        qFatal("cannot register the stand-in settings portal");
    return server;
}

void SettingsPortalStandIn::change(const QString &nameSpace, const QString &key, const QVariant &value)
{
    settings[nameSpace][key] = value;
    Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(value));
    // A round trip to the bus: the signal has reached it before anything sent afterwards.
    if (!QDBusConnection(m_connectionName).interface()->isServiceRegistered(serviceName).value())
        qFatal("the stand-in settings portal has lost its name");
}

QMap<QString, QVariantMap> SettingsPortalStandIn::ReadAll(const QStringList &namespaces)
{
    QMap<QString, QVariantMap> found;
    for (const QString &name : namespaces) {
        if (settings.contains(name))
            found.insert(name, settings.value(name));
    }
    return found;
}
