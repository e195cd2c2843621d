#pragma once

#include "platform/SoftwareUpdater.h"
#include "platform/UserNotifications.h"

#include <QList>

#include <functional>

/// A notification centre that records what it is asked and answers with a chosen status. Status
/// completions run only when the test calls `deliverPending()`, as the platform answers later.
class FakeUserNotifications final : public UserNotifications
{
public:
    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    QList<AuthorizationOptions> authorizationRequests;
    QList<Request> posted;
    QList<std::function<void()>> pending;

    void getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion) override
    {
        pending.append([this, completion] { completion(status); });
    }
    void requestAuthorization(AuthorizationOptions options, std::function<void(bool)> completion) override
    {
        authorizationRequests.append(options);
        pending.append([completion] { completion(true); });
    }
    void add(const Request &request) override { posted.append(request); }
    void setDelegate(UserNotificationsDelegate *delegate) override { m_delegate = delegate; }
    [[nodiscard]] UserNotificationsDelegate *delegate() const override { return m_delegate; }

    /// Runs the completions that have come in so far, and those they start.
    void deliverPending()
    {
        while (!pending.isEmpty())
            pending.takeFirst()();
    }

private:
    UserNotificationsDelegate *m_delegate = nullptr;
};

/// An updater whose values the test sets; every change notifies the observers on the calling thread.
class FakeSoftwareUpdater final : public SoftwareUpdater
{
public:
    int checks = 0;

    [[nodiscard]] bool canCheckForUpdates() const override { return m_canCheck; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        m_automatic = enabled;
        notifyObservers(Property::automaticallyChecksForUpdates);
    }
    void checkForUpdates() override { ++checks; }

    void setCanCheck(bool canCheck)
    {
        m_canCheck = canCheck;
        notifyObservers(Property::canCheckForUpdates);
    }
    /// Sets the value without telling anyone, as a change whose notification is still on its way.
    void setCanCheckQuietly(bool canCheck) { m_canCheck = canCheck; }
    void notifyCanCheck() { notifyObservers(Property::canCheckForUpdates); }

private:
    bool m_canCheck = false;
    bool m_automatic = false;
};
