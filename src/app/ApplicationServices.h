#pragma once

#include "platform/Result.h"
#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

class AccessibilityDisplay;
class AppIconCache;
class AppModel;
class DBusUserNotifications;
class DesktopFileIcons;
class DesktopSoftwareUpdater;
class DesktopWorkspace;
class MachOCodeSigning;
class QApplication;
class RegisteredApplications;
class SystemProcessRunner;

/// What the command line chooses at start: the Mac tree the program reads and the root certificates
/// that count as Apple's.
struct StartOptions
{
    SystemRoot root;
    QStringList codeSigningAnchors;

    /// Reads `--system-root DIR` and `--home /Users/NAME` (else TESSIVO_SYSTEM_ROOT and TESSIVO_HOME) and
    /// `--code-signing-anchors` (else Apple's roots) from the program's `arguments`, its own name first.
    /// The text to show when the root is not a folder or an anchor is malformed.
    [[nodiscard]] static Result<StartOptions> fromArguments(const QStringList &arguments);
};

/// Where the program keeps its state and how it reaches the desktop session.
struct ApplicationSession
{
    std::unique_ptr<UserDefaults> userDefaults;
    /// The folder of Journal.json, LastScan.json and InstalledApps.json.
    QString dataFolder;
    /// Where notifications are posted and the file manager is asked to reveal a file.
    QDBusConnection bus;
    /// Where new versions are announced; empty: no update checks.
    QUrl updateFeed;

    /// The program's own on `root`: its settings store and data folder there, the session bus and the
    /// update feed this build was configured with.
    [[nodiscard]] static ApplicationSession ofProgram(const SystemRoot &root);
    /// A throwaway one, for looking at the program without leaving a trace: settings in memory, the data
    /// files in `dataFolder`, no session bus (no notifications, no file manager), no update feed.
    [[nodiscard]] static ApplicationSession detached(const QString &dataFolder);
};

/// This machine's platform services and the one model on them, made once at start in the order the model
/// needs them: what the executable runs, and what tessivo-shot and the end-to-end test run, so that
/// they cannot drift apart. The services live as long as this object; the model goes first. App icons
/// come from this machine's file icons, kept for the object's life; the views follow the desktop's
/// contrast and motion settings while it lives. Main thread only; needs a running QApplication.
class ApplicationServices final
{
public:
    ApplicationServices(const StartOptions &options, ApplicationSession session);
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices &) = delete;
    ApplicationServices &operator=(const ApplicationServices &) = delete;

    [[nodiscard]] AppModel &model() const { return *m_model; }
    /// For quitting: stops the tools still running and waits up to `timeout` for the model's background
    /// work; whether it has all ended. When it has not, some is stuck in a read that never returns and
    /// uses the services: the process must then end without destroying them.
    [[nodiscard]] bool stopBackgroundWork(std::chrono::milliseconds timeout);
    [[nodiscard]] UserDefaults &userDefaults() const { return *m_session.userDefaults; }
    [[nodiscard]] const SystemRoot &root() const { return m_root; }
    [[nodiscard]] const QString &dataFolder() const { return m_session.dataFolder; }
    /// The window title and the name notifications are posted under: from the bundled Info.plist.
    [[nodiscard]] const QString &title() const { return m_title; }

private:
    ApplicationSession m_session;
    SystemRoot m_root;
    QString m_title;
    std::unique_ptr<AccessibilityDisplay> m_accessibilityDisplay;
    std::unique_ptr<DBusUserNotifications> m_notifications;
    std::unique_ptr<DesktopSoftwareUpdater> m_updater;
    std::unique_ptr<SystemProcessRunner> m_processRunner;
    std::unique_ptr<MachOCodeSigning> m_codeSigning;
    std::unique_ptr<RegisteredApplications> m_applicationLocator;
    std::unique_ptr<DesktopWorkspace> m_workspace;
    std::unique_ptr<DesktopFileIcons> m_fileIcons;
    std::unique_ptr<AppIconCache> m_appIcons;
    std::unique_ptr<AppModel> m_model;
};

/// The application-wide choices of the program, made once after the QApplication exists: its names, that
/// closing its window quits, and its look.
void prepareApplication(QApplication &application);
