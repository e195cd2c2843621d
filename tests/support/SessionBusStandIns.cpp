#include "SessionBusStandIns.h"

#include "TestDaemon.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// A session bus as the system's session configuration makes it (its policy and its limits), but listening
// on an abstract socket of its own (%1), which leaves no file in /tmp nor anywhere else and whose name,
// unlike a socket file's path in a temporary folder, is never too long for a socket address; and with no
// service folders: none in the user's runtime folder, which the system's configuration creates, and none of
// the machine's, whose services a test must not start.
const char *const configuration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:abstract=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
)";

} // namespace

const QString NotificationServiceStandIn::serviceName = u"org.freedesktop.Notifications"_s;
const QString NotificationServiceStandIn::servicePath = u"/org/freedesktop/Notifications"_s;
const QString SettingsPortalStandIn::serviceName = u"org.freedesktop.portal.Desktop"_s;
const QString SettingsPortalStandIn::servicePath = u"/org/freedesktop/portal/desktop"_s;

PrivateSessionBus::PrivateSessionBus() : m_folder(QDir::tempPath() + u"/session-bus-XXXXXX"_s)
{
    // Random, so that no other bus on the machine has it.
    const QString socketName =
        u"tessivo-test-bus-"_s + QString::number(QRandomGenerator::system()->generate64(), 16);
    const QByteArray text = QString::fromUtf8(configuration).arg(socketName).toUtf8();
    QFile file(m_folder.filePath(u"session.conf"_s));
    if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qWarning("no folder for the private session bus");
        return;
    }
    file.close();
    m_daemon = std::make_unique<TestDaemon>(u"dbus-daemon"_s,
                                            QStringList{u"--config-file="_s + file.fileName(), u"--nofork"_s,
                                                        u"--nopidfile"_s, u"--print-address"_s});
    m_address = m_daemon->readyLine();
    if (m_address.isEmpty())
        qWarning("dbus-daemon did not start: %s", m_daemon->errorOutput().constData());
}

PrivateSessionBus::~PrivateSessionBus() = default;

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
                               QDBusConnection::ExportScriptableSlots |
                                   QDBusConnection::ExportScriptableSignals) ||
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
