#pragma once

#include "platform/SoftwareUpdater.h"
#include "platform/UserNotifications.h"
#include "platform/Workspace.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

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

/// A workspace that records what it is asked; the test chooses which addresses open and how the
/// Trash answers.
class FakeWorkspace final : public Workspace
{
public:
    QList<QUrl> openedUrls;        ///< every address asked for, opened or not
    QStringList openableSchemes;   ///< addresses of these schemes open; all others fail
    QStringList revealed;
    QStringList trashed;
    std::optional<QString> trashError;
    QString clipboard;
    std::optional<QString> runningApplication;

    [[nodiscard]] bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return openableSchemes.contains(url.scheme());
    }
    bool revealInFileManager(const QString &path) override
    {
        revealed.append(path);
        return true;
    }
    [[nodiscard]] std::optional<QString> moveToTrash(const QString &path) override
    {
        trashed.append(path);
        return trashError;
    }
    void copyToClipboard(const QString &text) override { clipboard = text; }
    [[nodiscard]] std::optional<QString> runningApplicationPath() const override { return runningApplication; }
};
