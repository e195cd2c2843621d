#pragma once

#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>

/// Notifications through the desktop notification service (org.freedesktop.Notifications) on the
/// session bus, a click being the notification's "default" action.
///
/// Lives on the main thread; completions and delegate calls run there. A click counts only when it
/// comes from the service that issued the notification and names an id it issued to us. Without a
/// bus connection the centre is unavailable: status denied, nothing posted, and a completion told why.
class DBusUserNotifications final : public QObject, public UserNotifications, protected QDBusContext
{
    Q_OBJECT

public:
    /// `applicationName` is shown by the service as the sender of the notifications.
    DBusUserNotifications(const QDBusConnection &connection, const QString &applicationName,
                          QObject *parent = nullptr);
    ~DBusUserNotifications() override;

    void getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion) override;
    void requestAuthorization(AuthorizationOptions options, std::function<void(bool granted)> completion) override;
    void add(const Request &request,
             std::function<void(const std::optional<QString> &error)> completion) override;
    void setDelegate(UserNotificationsDelegate *delegate) override { m_delegate = delegate; }
    [[nodiscard]] UserNotificationsDelegate *delegate() const override { return m_delegate; }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Issued
    {
        QString service;  ///< unique bus name of the service that returned the id
        QVariantMap userInfo;
    };

    [[nodiscard]] bool available() const;
    [[nodiscard]] bool fromIssuer(uint id) const;

    QDBusConnection m_connection;
    QString m_applicationName;
    UserNotificationsDelegate *m_delegate = nullptr;
    QHash<uint, Issued> m_issued;
    QHash<QString, uint> m_idsByRequest;
};
