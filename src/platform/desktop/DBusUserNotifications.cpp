#include "DBusUserNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
const auto serviceName = u"org.freedesktop.Notifications"_s;
const auto servicePath = u"/org/freedesktop/Notifications"_s;
const auto serviceInterface = u"org.freedesktop.Notifications"_s;
const auto defaultAction = u"default"_s;
} // namespace

DBusUserNotifications::DBusUserNotifications(const QDBusConnection &connection, const QString &applicationName,
                                             QObject *parent)
    : QObject(parent), m_connection(connection), m_applicationName(applicationName)
{
    if (!available())
        return;
    // QDBusConnection offers only string-based connects for bus signals.
    // Naming the service makes the bus deliver only the signals its current owner sends.
    m_connection.connect(serviceName, servicePath, serviceInterface, u"ActionInvoked"_s, this,
                         SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(serviceName, servicePath, serviceInterface, u"NotificationClosed"_s, this,
                         SLOT(onNotificationClosed(uint, uint)));
}

DBusUserNotifications::~DBusUserNotifications() = default;

bool DBusUserNotifications::available() const
{
    return m_connection.isConnected();
}

void DBusUserNotifications::getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion)
{
    // The desktop service asks no permission: it shows what it is sent, or there is no service.
    const AuthorizationStatus status = available() ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), status] { completion(status); }, Qt::QueuedConnection);
}

void DBusUserNotifications::requestAuthorization(AuthorizationOptions, std::function<void(bool granted)> completion)
{
    const bool granted = available();
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), granted] { completion(granted); }, Qt::QueuedConnection);
}

void DBusUserNotifications::add(const Request &request)
{
    if (!available())
        return;
    QVariantMap hints;
    if (request.defaultSound)
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface, u"Notify"_s);
    call << m_applicationName << m_idsByRequest.value(request.identifier) << QString() << request.title
         << request.body << QStringList{defaultAction, tr("Open")} << hints << qint32(-1);

    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    const QVariantMap userInfo = request.userInfo;
    const QString identifier = request.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, userInfo, identifier] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            return;
        const uint id = reply.value();
        m_issued.insert(id, Issued{reply.reply().service(), userInfo});
        m_idsByRequest.insert(identifier, id);
    });
}

bool DBusUserNotifications::fromIssuer(uint id) const
{
    const auto issued = m_issued.constFind(id);
    if (issued == m_issued.cend())
        return false;
    // Only the bus itself delivers signals here; the sender is the unique name of their origin.
    const QString sender = QDBusContext::calledFromDBus() ? message().service() : QString();
    return !sender.isEmpty() && sender == issued->service;
}

void DBusUserNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != defaultAction || !fromIssuer(id))
        return;
    const QVariantMap userInfo = m_issued.value(id).userInfo;
    if (m_delegate)
        m_delegate->didReceive(userInfo, [] {});
}

void DBusUserNotifications::onNotificationClosed(uint id, uint)
{
    if (!fromIssuer(id))
        return;
    m_issued.remove(id);
    m_idsByRequest.removeIf([id](const auto &entry) { return entry.value() == id; });
}
