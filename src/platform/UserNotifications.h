#pragma once

#include <QFlags>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

/// Receives what happens to the application's notifications. Callbacks may arrive on any thread.
class UserNotificationsDelegate
{
public:
    enum class PresentationOption {
        badge = 0x1,
        sound = 0x2,
        list = 0x4,
        banner = 0x8,
    };
    Q_DECLARE_FLAGS(PresentationOptions, PresentationOption)

    virtual ~UserNotificationsDelegate() = default;

    /// A notification arrives while the application is frontmost; `completion` gets how to show it.
    virtual void willPresent(const QVariantMap &userInfo, std::function<void(PresentationOptions)> completion) = 0;
    /// The user clicked a notification of the application; call `completion` when handled.
    virtual void didReceive(const QVariantMap &userInfo, std::function<void()> completion) = 0;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(UserNotificationsDelegate::PresentationOptions)

/// The platform's notification centre for the current user: authorization, posting local
/// notifications, and a delegate told of clicks.
class UserNotifications
{
public:
    enum class AuthorizationStatus {
        notDetermined,
        denied,
        authorized,
        provisional,
        ephemeral,
    };
    enum class AuthorizationOption {
        badge = 0x1,
        sound = 0x2,
        alert = 0x4,
    };
    Q_DECLARE_FLAGS(AuthorizationOptions, AuthorizationOption)

    /// One local notification, delivered at once.
    struct Request
    {
        QString identifier;   ///< a request with the identifier of an earlier one replaces it
        QString title;
        QString body;
        bool defaultSound = false;
        QVariantMap userInfo; ///< handed back to the delegate on a click
    };

    virtual ~UserNotifications() = default;

    /// Reads the current status; `completion` may run later and on any thread.
    virtual void getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion) = 0;
    /// Asks the user; `completion` gets whether it was granted and may run later, on any thread.
    virtual void requestAuthorization(AuthorizationOptions options, std::function<void(bool granted)> completion) = 0;
    /// Posts a notification; dropped when notifications are not allowed or not available. `completion`,
    /// when set, gets why it could not be handed to the system's notification service (absent once it was)
    /// and may run later, on any thread.
    virtual void add(const Request &request,
                     std::function<void(const std::optional<QString> &error)> completion) = 0;
    /// The delegate is held weakly: its owner sets it back to null before the delegate dies.
    virtual void setDelegate(UserNotificationsDelegate *delegate) = 0;
    [[nodiscard]] virtual UserNotificationsDelegate *delegate() const = 0;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(UserNotifications::AuthorizationOptions)
