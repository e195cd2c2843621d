// The Settings page in the application's window on the demo root, with this machine's platform services: the
// test notification on a session bus, the settings and data files where the application keeps them.

#include "app/MainWindow.h"
#include "app/UserSettings.h"
#include "model/AppModel.h"
#include "platform/MachOCodeSigning.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/DBusUserNotifications.h"
#include "platform/desktop/DesktopSoftwareUpdater.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "views/components/ToggleSwitch.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "SessionBusStandIns.h"
#include "DemoRootTool.h"

#include <QDirIterator>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString home = u"/Users/demo"_s;

/// Every file under `folder`, relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

/// The application as main() assembles it, on a demo root and a session bus.
struct Application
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

    Application(const QString &rootPath, const QString &anchor, const QDBusConnection &sessionBus)
        : root(rootPath, home), defaults(userDefaultsFor(root)), bus(sessionBus),
          notifications(bus, u"Tessivo"_s), updater(QUrl(), *defaults, [](const QString &) {}),
          processRunner(root), codeSigning(root, {anchor}), applicationLocator(root), workspace(root, bus)
    {
    }

    ~Application()
    {
        window.reset();
        model.reset();
    }

    void start()
    {
        model = std::make_unique<AppModel>(AppModel::Services{*defaults, root, updater, notifications,
                                                              processRunner, dataFolderFor(root),
                                                              applicationLocator, codeSigning, workspace});
        window = std::make_unique<MainWindow>(*model, MainWindow::bundledTitle());
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    [[nodiscard]] SettingsView *settingsPage() const
    {
        for (SettingsView *page : window->findChildren<SettingsView *>()) {
            if (page->isVisible())
                return page;
        }
        return nullptr;
    }
};

} // namespace

class tst_SettingsOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void testNotificationReachesTheSessionBus();
    void resetLeavesNoFileOfTheProgramInTheHome();

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_rootPath;
    QString m_anchor;
};

void tst_SettingsOnDemoRoot::initTestCase()
{
    m_bus = std::make_unique<PrivateSessionBus>();
    if (m_bus->address().isEmpty())
        QSKIP("dbus-daemon is not available");
}

void tst_SettingsOnDemoRoot::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rootPath = m_dir->filePath(u"root"_s);
    const WrittenDemoRoot demo = writeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), m_rootPath);
    QVERIFY2(demo.ok(), qPrintable(demo.error));
    m_anchor = demo.anchor;
}

void tst_SettingsOnDemoRoot::testNotificationReachesTheSessionBus()
{
    NotificationServiceStandIn service;
    QDBusConnection server = service.serveOn(m_bus->address(), u"service"_s);
    Application app(m_rootPath, m_anchor, QDBusConnection::connectToBus(m_bus->address(), u"tessivo"_s));
    app.defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    app.start();
    QTRY_VERIFY_WITH_TIMEOUT(app.model->hasScanned(), 60'000);

    // "Settings…" from the menu, then the button, with new-grant notifications off.
    QTest::keyClick(app.window.get(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_VERIFY(app.settingsPage());
    QVERIFY(!app.model->notifyOnNewGrants());
    QVERIFY(ViewDriver::clickInView(ViewDriver::button(app.settingsPage(), u"Send test notification"_s)));

    QTRY_COMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls[0].summary, u"New permission"_s);
    QCOMPARE(service.calls[0].body, u"Test App was granted Camera."_s);
    QVERIFY(!app.model->notifyOnNewGrants());
    QDBusConnection::disconnectFromBus(u"tessivo"_s);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

void tst_SettingsOnDemoRoot::resetLeavesNoFileOfTheProgramInTheHome()
{
    const QString homeFolder = m_rootPath + home;
    const QStringList untouched = filesUnder(homeFolder);
    QVERIFY(!untouched.isEmpty());

    Application app(m_rootPath, m_anchor, QDBusConnection(u"no bus"_s));
    app.start();
    QTRY_VERIFY_WITH_TIMEOUT(app.model->hasScanned() && app.model->hasScannedApps(), 60'000);
    // Its state of every kind: the welcome seen, a journal note, settings on, the baseline and the app cache.
    app.model->setIsShowingOnboarding(false);
    app.model->setHasCompletedOnboarding(true);
    QVERIFY(!app.model->grantedGrants().isEmpty());
    app.model->updateNote(u"expected"_s, app.model->grantedGrants().first());
    QTRY_VERIFY(!ViewDriver::activeModal());
    QApplication::setActiveWindow(app.window.get());
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
    QTest::keyClick(app.window.get(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_VERIFY(app.settingsPage());
    ToggleSwitch *hideDeleted = nullptr;
    for (ToggleSwitch *toggle : app.settingsPage()->findChildren<ToggleSwitch *>()) {
        if (toggle->text() == u"Hide permission records for apps no longer installed"_s)
            hideDeleted = toggle;
    }
    QVERIFY(ViewDriver::clickInView(hideDeleted, hideDeleted->switchRect().center()));
    QVERIFY(app.model->hideDeletedApps());
    const QStringList written = filesUnder(homeFolder);
    for (const QString &file : {u"Library/Application Support/Tessivo Full/Journal.json"_s,
                                u"Library/Application Support/Tessivo Full/LastScan.json"_s,
                                u"Library/Application Support/Tessivo Full/InstalledApps.json"_s,
                                u"Library/Preferences/Tessivo.ini"_s})
        QVERIFY2(written.contains(file), qPrintable(file));

    QVERIFY(ViewDriver::clickInView(ViewDriver::button(app.settingsPage(), u"Advanced Settings…"_s)));
    QTRY_VERIFY(qobject_cast<AdvancedSettingsView *>(ViewDriver::activeModal()));
    QWidget *sheet = ViewDriver::activeModal();
    // The reset's own app scan starts right after the erase: what is in the home then is what it left.
    QStringList leftBehind{u"(not reset)"_s};
    connect(app.model.get(), &AppModel::isScanningAppsChanged, this, [&] {
        if (app.model->isScanningApps() && !app.model->hasCompletedOnboarding() && leftBehind.size() == 1 &&
            leftBehind[0] == u"(not reset)"_s)
            leftBehind = filesUnder(homeFolder);
    });
    QVERIFY(ViewDriver::clickInView(ViewDriver::button(sheet, u"Reset Tessivo Data…"_s)));
    auto *confirmation = qobject_cast<QMessageBox *>(ViewDriver::waitForModal());
    QVERIFY(confirmation);
    QVERIFY(ViewDriver::press(confirmation, u"Reset Data"_s));

    QCOMPARE(leftBehind, untouched);
    QTRY_VERIFY(app.model->isShowingOnboarding());
    QVERIFY(!app.model->actionMessage());
    // The new scans then write a new baseline and app cache; nothing else of the program comes back.
    QTRY_VERIFY_WITH_TIMEOUT(app.model->hasScanned() && app.model->hasScannedApps(), 60'000);
    QStringList after = filesUnder(homeFolder);
    for (const QString &file : untouched)
        after.removeOne(file);
    QCOMPARE(after, (QStringList{u"Library/Application Support/Tessivo Full/InstalledApps.json"_s,
                                 u"Library/Application Support/Tessivo Full/LastScan.json"_s}));
}

TESSIVO_VIEWS_TEST_MAIN(tst_SettingsOnDemoRoot)
#include "tst_SettingsOnDemoRoot.moc"
