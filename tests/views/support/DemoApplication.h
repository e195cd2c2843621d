#pragma once

#include "app/MainWindow.h"
#include "model/AppModel.h"
#include "platform/MachOCodeSigning.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/DBusUserNotifications.h"
#include "platform/desktop/DesktopSoftwareUpdater.h"
#include "platform/desktop/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QTemporaryDir>

#include <memory>

/// A fresh demo root written by the project's tool into a temporary folder, with the fingerprint of the
/// anchor that signed its apps. The home folder is "/Users/demo".
struct DemoRoot
{
    static inline const QString home = QStringLiteral("/Users/demo");

    QTemporaryDir dir;
    QString path;   ///< the root folder
    QString anchor; ///< the code-signing anchor's fingerprint

    /// Writes the root; false (with a warning) when the tool fails.
    [[nodiscard]] bool make();
};

/// The application as main() assembles it, with this machine's platform services, on a demo root: the
/// settings and data files where the application keeps them there, notifications and the file manager on
/// `sessionBus` (a connection that is not connected leaves them unavailable). `start()` is a launch,
/// destroying the object is quitting; the root's files stay for the next launch.
struct DemoApplication
{
    SystemRoot root;
    std::unique_ptr<UserDefaults> defaults;
    QDBusConnection bus;
    DBusUserNotifications notifications;
    DesktopSoftwareUpdater updater;
    SystemProcessRunner processRunner;
    MachOCodeSigning codeSigning;
    RegisteredApplications applicationLocator;
    DesktopWorkspace workspace;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    DemoApplication(const QString &rootPath, const QString &anchor,
                    const QDBusConnection &sessionBus = QDBusConnection(QStringLiteral("no bus")));
    ~DemoApplication();

    /// Starts the model and shows its window, active. `locator` and `signing`, when given, take the place of
    /// the machine's own (one that holds a scan back, say); they must outlive the model.
    void start(const ApplicationLocator *locator = nullptr, const CodeSigning *signing = nullptr);
    /// Launches the application on `demo` with its welcome already seen, and waits for its first permission
    /// scan and check of the installed apps; null when they do not come.
    [[nodiscard]] static std::unique_ptr<DemoApplication> launch(const DemoRoot &demo);
    /// The first widget of type T in the window that is on screen, or null.
    template <typename T> [[nodiscard]] T *visible() const
    {
        for (T *widget : window->findChildren<T *>()) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};
