#include "views/support/DemoApplication.h"

#include "app/UserSettings.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

bool DemoRoot::make()
{
    if (!dir.isValid())
        return false;
    path = dir.filePath(u"root"_s);
    QProcess tool;
    tool.start(QString::fromUtf8(MAKE_DEMO_ROOT), {path});
    if (!tool.waitForFinished(120'000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning("DemoRoot: the demo root could not be made: %s", tool.readAllStandardError().constData());
        return false;
    }
    QFile anchorFile(dir.filePath(u"root.anchor"_s));
    if (!anchorFile.open(QIODevice::ReadOnly))
        return false;
    anchor = QString::fromLatin1(anchorFile.readAll()).trimmed();
    return true;
}

DemoApplication::DemoApplication(const QString &rootPath, const QString &anchor,
                                 const QDBusConnection &sessionBus)
    : root(rootPath, DemoRoot::home), defaults(userDefaultsFor(root)), bus(sessionBus),
      notifications(bus, u"Tessivo"_s), updater(QUrl(), *defaults, [](const QString &) {}),
      processRunner(root), codeSigning(root, {anchor}), applicationLocator(root), workspace(root, bus)
{
}

DemoApplication::~DemoApplication()
{
    window.reset();
    model.reset();
}

void DemoApplication::start(const ApplicationLocator *locator, const CodeSigning *signing)
{
    model = std::make_unique<AppModel>(AppModel::Services{
        *defaults, root, updater, notifications, processRunner, dataFolderFor(root),
        locator ? *locator : applicationLocator, signing ? *signing : codeSigning, workspace});
    window = std::make_unique<MainWindow>(*model, MainWindow::bundledTitle());
    window->show();
    QApplication::setActiveWindow(window.get());
}

std::unique_ptr<DemoApplication> DemoApplication::launch(const DemoRoot &demo)
{
    auto app = std::make_unique<DemoApplication>(demo.path, demo.anchor);
    app->defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    app->start();
    const AppModel &model = *app->model;
    if (!QTest::qWaitFor(
            [&model] { return model.hasScanned() && model.hasScannedApps() && !model.isScanningApps(); },
            60'000))
        return nullptr;
    return app;
}
