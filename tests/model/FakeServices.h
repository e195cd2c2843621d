#pragma once

#include "platform/ProcessRunner.h"
#include "platform/SoftwareUpdater.h"
#include "platform/UserNotifications.h"
#include "platform/Workspace.h"

#include <QAtomicInt>
#include <QByteArrayView>
#include <QList>
#include <QSemaphore>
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
    /// The completion of each posted request, as given (empty where none was); the test calls them.
    QList<std::function<void(const std::optional<QString> &)>> postCompletions;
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
    void add(const Request &request, std::function<void(const std::optional<QString> &)> completion) override
    {
        posted.append(request);
        postCompletions.append(std::move(completion));
    }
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

/// The system tools of the extension inventory: `pluginkit` waits at a gate that the test opens (or that
/// opens itself after a while, so that a failing test cannot hang), `systemextensionsctl` lists one
/// network extension, anything else prints nothing.
class GatedToolRunner final : public ProcessRunner
{
public:
    Outcome run(const QString &toolPath, const QStringList &, ErrorOutput) const override
    {
        if (toolPath == QStringLiteral("/usr/bin/pluginkit")) {
            m_pluginkitRuns.fetchAndAddOrdered(1);
            (void)m_gate.tryAcquire(1, 10000);
        }
        if (toolPath == QStringLiteral("/usr/bin/systemextensionsctl"))
            return Outcome{true, 0, systemExtensions.toByteArray(), {}, {}};
        return Outcome{true, 0, {}, {}, {}};
    }
    void open() { m_gate.release(1000); }
    /// Lets one waiting or later `pluginkit` run through, and no more.
    void letOneRun() { m_gate.release(1); }
    [[nodiscard]] int pluginkitRuns() const { return m_pluginkitRuns.loadAcquire(); }

    static constexpr QByteArrayView systemExtensions =
        "--- com.apple.system_extension.network_extension\n"
        "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
        "*\t*\tABCDE12345\tcom.example.vpn (1.0/1)\tExample VPN\t[activated enabled]\n";

private:
    mutable QSemaphore m_gate;
    mutable QAtomicInt m_pluginkitRuns;
};
