#pragma once

#include "platform/UserNotifications.h"

#include <QObject>
#include <QString>

#include <functional>

/// Posts the "New permission" notifications and reports clicks on them.
///
/// Lives on the main thread. The owner sets `onOpen` and makes the manager the centre's delegate;
/// the manager leaves that role when it is destroyed, so later callbacks of the centre reach nobody.
class NotificationManager final : public QObject, public UserNotificationsDelegate
{
    Q_OBJECT

public:
    explicit NotificationManager(UserNotifications &center, QObject *parent = nullptr);
    ~NotificationManager() override;

    /// Called with the grant's journal key when the user clicks a new-grant notification, on the
    /// thread of the click callback.
    std::function<void(const QString &grantKey)> onOpen;

    /// Asks for alert and sound permission, but only while the user has not decided yet.
    void requestAuthorizationIfNeeded();
    /// Posts one notification at once, without checking authorization or settings. `notShown`, when set,
    /// gets why the notification could not be shown, later, on the main thread, while the manager lives.
    void notifyNewGrant(const QString &appName, const QString &permission, const QString &grantKey,
                        std::function<void(const QString &reason)> notShown = {});

    void willPresent(const QVariantMap &userInfo, std::function<void(PresentationOptions)> completion) override;
    void didReceive(const QVariantMap &userInfo, std::function<void()> completion) override;

Q_SIGNALS:
    /// The application should come to the front; emitted on the main thread, a turn after a click.
    void activationRequested();

private:
    UserNotifications &m_center;
};
