#include "app/ApplicationLook.h"
#include "app/MainWindow.h"
#include "app/UserSettings.h"

#include "model/AppModel.h"
#include "platform/MachOCodeSigning.h"
#include "platform/RegisteredApplications.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/DBusUserNotifications.h"
#include "platform/desktop/DesktopFileIcons.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/desktop/DesktopSoftwareUpdater.h"
#include "views/components/AppIconCache.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"Tessivo"_s);
    QCoreApplication::setApplicationName(u"Tessivo"_s);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    applyApplicationLook(application);

    const SystemRoot root = SystemRoot::fromArguments(QCoreApplication::arguments().mid(1));
    if (!QFileInfo(root.rootDirectory()).isDir()) {
        std::fprintf(stderr, "tessivo: the system root %s is not a folder\n",
                     qPrintable(root.rootDirectory()));
        return 2;
    }
    const QString title = MainWindow::bundledTitle();

    // The implementations of this machine; everything below sees only their interfaces.
    const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(root);
    DBusUserNotifications notifications(QDBusConnection::sessionBus(), title);
    AppModel *presenter = nullptr;
    DesktopSoftwareUpdater updater(DesktopSoftwareUpdater::configuredFeed(), *defaults,
                                   [&presenter](const QString &text) {
                                       if (presenter)
                                           presenter->setActionMessage(text);
                                   });
    const SystemProcessRunner processRunner(root);
    // Apple's roots anchor the code-signing chains unless --code-signing-anchors names others.
    const Result<QStringList> anchors = MachOCodeSigning::anchorsFromArguments(QCoreApplication::arguments());
    if (!anchors) {
        std::fprintf(stderr, "tessivo: %s\n", qPrintable(anchors.error()));
        return 2;
    }
    const MachOCodeSigning codeSigning(root, *anchors);
    const RegisteredApplications applicationLocator(root);
    DesktopWorkspace workspace(root, QDBusConnection::sessionBus());
    // App icons are fetched once per path for the rest of the run.
    const DesktopFileIcons fileIcons(root);
    AppIconCache appIcons(fileIcons);

    AppModel model(AppModel::Services{*defaults, root, updater, notifications, processRunner, dataFolderFor(root),
                                      applicationLocator, codeSigning, workspace});
    presenter = &model;

    MainWindow window(model, title);
    window.show();
    return QApplication::exec();
}
