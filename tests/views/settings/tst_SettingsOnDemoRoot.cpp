// The Settings page in the application's window on the demo root, with this machine's platform services: the
// test notification on a session bus, the settings and data files where the application keeps them.

#include "views/components/ToggleSwitch.h"
#include "views/frame/MessageDialog.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "SessionBusStandIns.h"

#include <QDirIterator>

using namespace Qt::StringLiterals;

namespace {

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

/// The Settings page on screen in the application's window, or null.
SettingsView *settingsPage(const DemoApplication &app)
{
    return app.visible<SettingsView>();
}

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
    std::unique_ptr<DemoRoot> m_root;
};

void tst_SettingsOnDemoRoot::initTestCase()
{
    m_bus = std::make_unique<PrivateSessionBus>();
    if (m_bus->address().isEmpty())
        QSKIP("dbus-daemon is not available");
}

void tst_SettingsOnDemoRoot::init()
{
    m_root = std::make_unique<DemoRoot>();
    QVERIFY(m_root->make());
}

void tst_SettingsOnDemoRoot::testNotificationReachesTheSessionBus()
{
    NotificationServiceStandIn service;
    QDBusConnection server = service.serveOn(m_bus->address(), u"service"_s);
    DemoApplication app(m_root->path, m_root->anchor,
                        QDBusConnection::connectToBus(m_bus->address(), u"tessivo"_s));
    app.defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    app.start();
    QTRY_VERIFY_WITH_TIMEOUT(app.model->hasScanned(), 60'000);

    // "Settings…" from the menu, then the button, with new-grant notifications off.
    QTest::keyClick(app.window.get(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_VERIFY(settingsPage(app));
    QVERIFY(!app.model->notifyOnNewGrants());
    QVERIFY(ViewDriver::clickInView(ViewDriver::button(settingsPage(app), u"Send test notification"_s)));

    QTRY_COMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls[0].summary, u"New permission"_s);
    QCOMPARE(service.calls[0].body, u"Test App was granted Camera."_s);
    QVERIFY(!app.model->notifyOnNewGrants());
    QDBusConnection::disconnectFromBus(u"tessivo"_s);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

void tst_SettingsOnDemoRoot::resetLeavesNoFileOfTheProgramInTheHome()
{
    const QString homeFolder = m_root->path + DemoRoot::home;
    const QStringList untouched = filesUnder(homeFolder);
    QVERIFY(!untouched.isEmpty());

    DemoApplication app(m_root->path, m_root->anchor);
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
    QTRY_VERIFY(settingsPage(app));
    ToggleSwitch *hideDeleted = nullptr;
    for (ToggleSwitch *toggle : settingsPage(app)->findChildren<ToggleSwitch *>()) {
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

    QVERIFY(ViewDriver::clickInView(ViewDriver::button(settingsPage(app), u"Advanced Settings…"_s)));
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
    auto *confirmation = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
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
