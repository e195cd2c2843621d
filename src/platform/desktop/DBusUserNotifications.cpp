/*
 * Posts notifications to the desktop notification service over the session bus and turns a click
 * on one into a delegate call. add sends an asynchronous Notify call; when the reply comes, the
 * returned id is stored with the replying service's unique name and the request's userInfo, and
 * the request identifier is mapped to that id. The constructor subscribes to the two bus signals.
 * Each signal is checked against that record: an action counts only when its sender is the
 * recorded service, and a close drops both entries. The authorization answers only mirror whether
 * the bus is connected.
 */
#include "DBusUserNotifications.h"

#include <QDBusError>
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
// The one action key sent with Notify, which the specification uses for a click on the
// notification itself; onActionInvoked accepts no other key.
const auto defaultAction = u"default"_s;

/// Why a notification was not taken, as the end of a sentence.
QString failureReason(const QDBusError &error)
{
    // Nothing owns the name: the desktop runs no notification service (and none can be started for it).
    if (error.type() == QDBusError::ServiceUnknown)
        return DBusUserNotifications::tr("no notification service is running");
    // Trimmed and stripped of trailing full stops so the text can end a sentence the caller
    // builds; "Timed out.." becomes "Timed out". An empty remainder falls back to a generic
    // reason.
    QString message = error.message().trimmed();
    while (message.endsWith(u'.'))
        message.chop(1);
    return message.isEmpty() ? DBusUserNotifications::tr("the notification service did not take it")
                             : message;
}

} // namespace

DBusUserNotifications::DBusUserNotifications(const QDBusConnection &connection, const QString &applicationName,
                                             QObject *parent)
    : QObject(parent), m_connection(connection), m_applicationName(applicationName)
{
    // Without a connection no signal is subscribed, and add and both authorization calls report
    // the failure through available().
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
    // Being connected is the only check made here: whether a service owns the name is learned only
    // when Notify fails with ServiceUnknown.
    return m_connection.isConnected();
}

void DBusUserNotifications::getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion)
{
    // The desktop service asks no permission: it shows what it is sent, or there is no service.
    const AuthorizationStatus status = available() ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    // Queued, so the completion runs on a later turn of the event loop, after this method has
    // returned.
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), status] { completion(status); }, Qt::QueuedConnection);
}

void DBusUserNotifications::requestAuthorization(AuthorizationOptions, std::function<void(bool granted)> completion)
{
    const bool granted = available();
    // The same answer as the status: connected counts as granted, and the requested options are
    // not looked at.
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), granted] { completion(granted); }, Qt::QueuedConnection);
}

void DBusUserNotifications::add(const Request &request,
                                std::function<void(const std::optional<QString> &error)> completion)
{
    if (!available()) {
        if (completion) {
            // The failure is queued like the other completions, so the caller never gets its
            // answer before add returns.
            QMetaObject::invokeMethod(
                this, [completion = std::move(completion)] { completion(tr("there is no session bus")); },
                Qt::QueuedConnection);
        }
        return;
    }
    QVariantMap hints;
    // A hint only; the specification leaves the service free to play the sound or not.
    if (request.defaultSound)
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface, u"Notify"_s);
    // Notify's arguments in the specification's order: app name, replaces id, icon (empty),
    // summary, body, actions as key and label pairs, hints, and an expiry of -1 that leaves it to
    // the server. The replaces id is the id an earlier request with this identifier got, or 0 when
    // there was none, which asks for a new notification.
    call << m_applicationName << m_idsByRequest.value(request.identifier) << QString() << request.title
         << request.body << QStringList{defaultAction, tr("Open")} << hints << qint32(-1);

    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    // Copied because the request reference may be gone by the time the reply arrives.
    const QVariantMap userInfo = request.userInfo;
    const QString identifier = request.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, userInfo, identifier, completion = std::move(completion)] {
                // deleteLater rather than delete, because the watcher is still emitting finished.
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    if (completion)
                        completion(failureReason(reply.error()));
                    return;
                }
                const uint id = reply.value();
                // The unique name of the service that replied is kept, and fromIssuer compares
                // each signal's sender with it.
                m_issued.insert(id, Issued{reply.reply().service(), userInfo});
                // Overwrites the earlier id for this identifier. The old id's m_issued entry stays
                // until a close signal names it.
                m_idsByRequest.insert(identifier, id);
                if (completion)
                    completion(std::nullopt);
            });
}

bool DBusUserNotifications::fromIssuer(uint id) const
{
    // An unknown id is rejected before the sender is looked at, so a signal about another
    // program's notification never reaches the delegate.
    const auto issued = m_issued.constFind(id);
    if (issued == m_issued.cend())
        return false;
    // Only the bus itself delivers signals here; the sender is the unique name of their origin.
    const QString sender = QDBusContext::calledFromDBus() ? message().service() : QString();
    // An empty sender never matches, so a call that did not come from the bus is refused.
    return !sender.isEmpty() && sender == issued->service;
}

void DBusUserNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    // Any other action key, or a signal that is not from the issuer, is ignored.
    if (actionKey != defaultAction || !fromIssuer(id))
        return;
    const QVariantMap userInfo = m_issued.value(id).userInfo;
    // The delegate gets an empty completion handler, so nothing waits for it.
    if (m_delegate)
        m_delegate->didReceive(userInfo, [] {});
}

void DBusUserNotifications::onNotificationClosed(uint id, uint)
{
    if (!fromIssuer(id))
        return;
    m_issued.remove(id);
    // The map is keyed by request identifier, not by id, so every entry is scanned for the closed
    // id.
    m_idsByRequest.removeIf([id](const auto &entry) { return entry.value() == id; });
}
