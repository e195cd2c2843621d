#include "views/support/DemoRootApplication.h"

#include "app/UserSettings.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

std::optional<QString> makeDemoRoot(const QString &tool, const QString &rootPath, QString &anchor)
{
    QProcess maker;
    maker.start(tool, {rootPath});
    if (!maker.waitForFinished(120'000))
        return u"the demo root was not written in time"_s;
    if (maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0)
        return QString::fromLocal8Bit(maker.readAllStandardError());
    // The tool writes the anchor beside the root, as "<root name>.anchor".
    QFile file(QFileInfo(rootPath).absolutePath() + u'/' + QFileInfo(rootPath).fileName() + u".anchor"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"no signing anchor beside the demo root"_s;
    anchor = QString::fromLatin1(file.readAll()).trimmed();
    return std::nullopt;
}

DemoRootApplication::DemoRootApplication(const QString &rootPath, const QString &anchor,
                                         const QDBusConnection &sessionBus)
    : root(rootPath, home), defaults(userDefaultsFor(root)), bus(sessionBus), notifications(bus, u"Tessivo"_s),
      updater(QUrl(), *defaults, [](const QString &) {}), processRunner(root), codeSigning(root, {anchor}),
      applicationLocator(root), workspace(root, bus)
{
}

DemoRootApplication::~DemoRootApplication()
{
    window.reset();
    model.reset();
}

void DemoRootApplication::start()
{
    model = std::make_unique<AppModel>(AppModel::Services{*defaults, root, updater, notifications, processRunner,
                                                          dataFolderFor(root), applicationLocator, codeSigning,
                                                          workspace});
    window = std::make_unique<MainWindow>(*model, MainWindow::bundledTitle());
    window->show();
    QApplication::setActiveWindow(window.get());
}
