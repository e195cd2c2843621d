// tessivo-shot: the main window drawn offscreen to a PNG, after the first permission scan and the
// installed-app check, in one mode and on one page. Works on its own throwaway state: settings in memory (the welcome already seen), a
// temporary data folder, no notifications, no update feed.

#include "app/ApplicationLook.h"
#include "app/MainWindow.h"

#include "model/AppModel.h"
#include "platform/ProcessRunner.h"
#include "platform/MachOCodeSigning.h"
#include "platform/RegisteredApplications.h"
#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/DBusUserNotifications.h"
#include "platform/desktop/DesktopFileIcons.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/desktop/DesktopSoftwareUpdater.h"
#include "views/components/AppIconCache.h"
#include "views/frame/ContentView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int scanWaitMilliseconds = 120'000;

int fail(const QString &message)
{
    std::fprintf(stderr, "tessivo-shot: %s\n", qPrintable(message));
    return 2;
}

/// Runs the event loop until the model has applied a permission scan; false when none came in time.
bool waitForFirstScan(AppModel &model)
{
    if (model.hasScanned())
        return true;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::hasScannedChanged, &loop, [&] {
        if (model.hasScanned())
            loop.quit();
    });
    QTimer::singleShot(scanWaitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return model.hasScanned();
}

/// Runs the event loop until the installed-app check that start-up began has finished; false when it
/// did not in time.
bool waitForAppCheck(AppModel &model)
{
    const auto finished = [&model] { return model.hasScannedApps() && !model.isScanningApps(); };
    if (finished())
        return true;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::changed, &loop, [&] {
        if (finished())
            loop.quit();
    });
    QTimer::singleShot(scanWaitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return finished();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyApplicationLook(application);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Draws the Tessivo window to a PNG after the first scan."_s);
    parser.addHelpOption();
    parser.addOption({u"system-root"_s, u"Folder that stands for the Mac's \"/\"."_s, u"DIR"_s});
    parser.addOption({u"home"_s, u"Logical home folder."_s, u"/Users/NAME"_s});
    parser.addOption({u"page"_s, u"Page shown: global, apps, permissions, securityCheckup, ..."_s, u"PAGE"_s,
                      u"global"_s});
    parser.addOption({u"mode"_s, u"overview, focused or full."_s, u"MODE"_s, u"overview"_s});
    parser.addOption({u"out"_s, u"The PNG file written."_s, u"FILE.png"_s});
    parser.addOption({u"code-signing-anchors"_s, u"SHA-256 fingerprints of the root certificates that count as "
                                                 "Apple's (default: Apple's roots)."_s,
                      u"SHA256[,SHA256...]"_s});
    parser.process(application);

    const std::optional<SidebarItem> page = SidebarItems::fromRawValue(parser.value(u"page"_s));
    if (!page)
        return fail(u"unknown page \"%1\""_s.arg(parser.value(u"page"_s)));
    const QString mode = parser.value(u"mode"_s);
    if (mode != u"overview"_s && mode != u"focused"_s && mode != u"full"_s)
        return fail(u"the mode is overview, focused or full, not \"%1\""_s.arg(mode));
    if (mode == u"focused"_s && *page == SidebarItem::global)
        return fail(u"a focused page is any page but global"_s);
    if (!parser.isSet(u"out"_s))
        return fail(u"--out FILE.png is required"_s);

    const SystemRoot root = SystemRoot::fromArguments(QCoreApplication::arguments().mid(1));
    if (!QFileInfo(root.rootDirectory()).isDir())
        return fail(u"the system root %1 is not a folder"_s.arg(root.rootDirectory()));
    QTemporaryDir dataFolder;
    if (!dataFolder.isValid())
        return fail(u"cannot make a temporary data folder: %1"_s.arg(dataFolder.errorString()));

    MemoryUserDefaults defaults;
    defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    DBusUserNotifications notifications(QDBusConnection(u"tessivo-shot-no-bus"_s), u"Tessivo"_s);
    DesktopSoftwareUpdater updater(QUrl(), defaults, [](const QString &) {});
    const SystemProcessRunner processRunner(root);
    const Result<QStringList> anchors = MachOCodeSigning::anchorsFromArguments(QCoreApplication::arguments());
    if (!anchors)
        return fail(anchors.error());
    const MachOCodeSigning codeSigning(root, *anchors);
    const RegisteredApplications applicationLocator(root);
    DesktopWorkspace workspace(root, QDBusConnection(u"tessivo-shot-no-bus"_s));
    const DesktopFileIcons fileIcons(root);
    AppIconCache appIcons(fileIcons);
    AppModel model(AppModel::Services{defaults, root, updater, notifications, processRunner, dataFolder.path(),
                                      applicationLocator, codeSigning, workspace});

    MainWindow window(model, MainWindow::bundledTitle());
    window.show();
    if (!waitForFirstScan(model))
        return fail(u"no permission scan was applied within %1 seconds"_s.arg(scanWaitMilliseconds / 1000));
    if (!waitForAppCheck(model))
        return fail(u"the app check did not finish within %1 seconds"_s.arg(scanWaitMilliseconds / 1000));

    if (mode == u"overview"_s) {
        model.setIsFullView(false);
        model.setViewMode(SidebarItem::global);
    } else if (mode == u"focused"_s) {
        model.openDestination(*page, SidebarItem::global);
    } else {
        model.setIsFullView(true);
        model.setViewMode(*page);
    }
    window.contentView()->refresh();
    QCoreApplication::processEvents();

    const QString out = parser.value(u"out"_s);
    if (!window.grab().save(out, "PNG"))
        return fail(u"cannot write %1"_s.arg(out));
    return 0;
}
