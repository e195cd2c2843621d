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
#include <QString>

#include <memory>
#include <optional>

/// Writes a demo root at `rootPath` with the demo-root tool at `tool`; the signing anchor in `anchor`.
/// Returns why it failed, or none.
[[nodiscard]] std::optional<QString> makeDemoRoot(const QString &tool, const QString &rootPath, QString &anchor);

/// The application as main() assembles it on a demo root: this machine's platform services on `bus`, the
/// settings and data files where the application keeps them for that root (so a second instance on the
/// same root is the application after a restart), the real window.
struct DemoRootApplication
{
    static inline const QString home = QStringLiteral("/Users/demo");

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

    DemoRootApplication(const QString &rootPath, const QString &anchor, const QDBusConnection &sessionBus);
    ~DemoRootApplication();

    /// Starts the model and shows the window.
    void start();

    /// The first widget of type T on screen in the window.
    template <typename T> [[nodiscard]] T *visible() const
    {
        for (T *widget : window->findChildren<T *>()) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};
