#include "SessionBusStandIns.h"

using namespace Qt::StringLiterals;

const QString NotificationServiceStandIn::serviceName = u"org.freedesktop.Notifications"_s;
const QString NotificationServiceStandIn::servicePath = u"/org/freedesktop/Notifications"_s;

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
