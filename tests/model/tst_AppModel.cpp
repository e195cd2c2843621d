#include "ModelFixture.h"
#include "model/AppModel.h"
#include "model/NotificationManager.h"
#include "model/SoftwareUpdateController.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_AppModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchDefaults();
    void settingsPersistAcrossRestarts_data();
    void settingsPersistAcrossRestarts();
    void assigningTheSameValueStillWritesAndNotifies();
    void notifySettingAsksForPermissionOnlyWhenTurnedOnAndUndecided_data();
    void notifySettingAsksForPermissionOnlyWhenTurnedOnAndUndecided();
    void onboardingFollowsTheStoredFlag();
    void recognizedAppsAreRead();
    void everyPublishedPropertyNotifies();
    void grantedGrantsKeepScanOrder();
    void openDestinationLeavesTheFullWorkspace();
    void showPermissionAndShowAppKeepTheWindowMode_data();
    void showPermissionAndShowAppKeepTheWindowMode();
    void updateControllerIsCreatedOnTheInjectedUpdater();
};

void tst_AppModel::firstLaunchDefaults()
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    QVERIFY(!model->notifyOnNewGrants());
    QVERIFY(!model->advancedActionsEnabled());
    QVERIFY(!model->hideDeletedApps());
    QVERIFY(!model->hideTrustedApps());
    QVERIFY(!model->showAllPermissions());
    QVERIFY(!model->hasCompletedOnboarding());
    QVERIFY(model->isShowingOnboarding());
    QVERIFY(model->trustedAppKeys().isEmpty());
    QVERIFY(model->fullyTrustedAppKeys().isEmpty());
    QVERIFY(model->trustedApps().isEmpty());
    QVERIFY(model->missingTrustedLastScan().isEmpty());
    QVERIFY(model->securityTrustedApps().isEmpty());
    QCOMPARE(model->result(), ScanResult{});
    QCOMPARE(model->viewMode(), SidebarItem::global);
    QCOMPARE(model->focusedReturnDestination(), SidebarItem::global);
    QVERIFY(!model->isFullView());
    QCOMPARE(model->selectedFilter(), GrantFilter::all);
    QCOMPARE(model->selectedSort(), GrantSort::risk);
    QCOMPARE(model->extensionGrouping(), ExtensionGrouping::byExtension);
    QVERIFY(!model->hasScanned());
    QVERIFY(model->isScanning()); // the first scan, started at construction, shows as user-started
    QCOMPARE(model->searchText(), QString());
    QVERIFY(!model->selectedGrantID());
    QVERIFY(!model->pendingAction());
    QVERIFY(!model->isShowingCleanupHelp());
    QVERIFY(!model->isShowingCoverage());
    QVERIFY(!model->isShowingAdvanced());
    // Reading the settings writes nothing.
    for (const QString &key : TessivoPreferenceKey::all())
        QVERIFY2(!fixture.defaults.contains(key), qPrintable(key));
}

using BoolSetter = void (AppModel::*)(bool);
using BoolGetter = bool (AppModel::*)() const;
Q_DECLARE_METATYPE(BoolSetter)
Q_DECLARE_METATYPE(BoolGetter)

void tst_AppModel::settingsPersistAcrossRestarts_data()
{
    QTest::addColumn<BoolSetter>("setter");
    QTest::addColumn<BoolGetter>("getter");
    QTest::addColumn<QString>("key");
    QTest::addRow("notifyOnNewGrants") << &AppModel::setNotifyOnNewGrants << &AppModel::notifyOnNewGrants
                                       << u"notifyOnNewGrants"_s;
    QTest::addRow("advancedActionsEnabled") << &AppModel::setAdvancedActionsEnabled
                                            << &AppModel::advancedActionsEnabled << u"advancedActionsEnabled"_s;
    QTest::addRow("hideDeletedApps") << &AppModel::setHideDeletedApps << &AppModel::hideDeletedApps
                                     << u"hideDeletedApps"_s;
    QTest::addRow("hideTrustedApps") << &AppModel::setHideTrustedApps << &AppModel::hideTrustedApps
                                     << u"hideTrustedApps"_s;
    QTest::addRow("showAllPermissions") << &AppModel::setShowAllPermissions << &AppModel::showAllPermissions
                                        << u"showAllPermissions"_s;
    QTest::addRow("hasCompletedOnboarding") << &AppModel::setHasCompletedOnboarding
                                            << &AppModel::hasCompletedOnboarding << u"hasCompletedOnboarding"_s;
}

void tst_AppModel::settingsPersistAcrossRestarts()
{
    QFETCH(BoolSetter, setter);
    QFETCH(BoolGetter, getter);
    QFETCH(QString, key);
    ModelFixture fixture;
    {
        const auto model = fixture.makeModel();
        (model.get()->*setter)(true);
        QCOMPARE(fixture.defaults.value(key), QVariant(true));
    }
    {
        const auto model = fixture.makeModel();
        QVERIFY((model.get()->*getter)());
        (model.get()->*setter)(false);
        QCOMPARE(fixture.defaults.value(key), QVariant(false));
    }
    const auto model = fixture.makeModel();
    QVERIFY(!(model.get()->*getter)());
}

void tst_AppModel::assigningTheSameValueStillWritesAndNotifies()
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    QSignalSpy changed(model.get(), &AppModel::hideDeletedAppsChanged);
    QSignalSpy anyChange(model.get(), &AppModel::changed);
    model->setHideDeletedApps(false);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(anyChange.size(), 1);
    QCOMPARE(fixture.defaults.value(u"hideDeletedApps"_s), QVariant(false));
}

void tst_AppModel::notifySettingAsksForPermissionOnlyWhenTurnedOnAndUndecided_data()
{
    using Status = UserNotifications::AuthorizationStatus;
    QTest::addColumn<bool>("value");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("prompts");
    QTest::addRow("on, undecided") << true << Status::notDetermined << 1;
    QTest::addRow("on, authorized") << true << Status::authorized << 0;
    QTest::addRow("on, denied") << true << Status::denied << 0;
    QTest::addRow("off, undecided") << false << Status::notDetermined << 0;
}

void tst_AppModel::notifySettingAsksForPermissionOnlyWhenTurnedOnAndUndecided()
{
    QFETCH(bool, value);
    QFETCH(UserNotifications::AuthorizationStatus, status);
    QFETCH(int, prompts);
    ModelFixture fixture;
    fixture.notifications.status = status;
    const auto model = fixture.makeModel();
    model->setNotifyOnNewGrants(value);
    fixture.notifications.deliverPending();
    QCOMPARE(fixture.notifications.authorizationRequests.size(), prompts);
}

void tst_AppModel::onboardingFollowsTheStoredFlag()
{
    ModelFixture fixture;
    fixture.makeModel()->setHasCompletedOnboarding(true);
    const auto model = fixture.makeModel();
    QVERIFY(model->hasCompletedOnboarding());
    QVERIFY(!model->isShowingOnboarding());
}

void tst_AppModel::recognizedAppsAreRead()
{
    ModelFixture fixture;
    fixture.defaults.setValue(u"securityRecognizedApps.v2"_s, QStringList{u"com.a|team:X"_s, u"/Apps/B.app|executable:0"_s});
    const auto model = fixture.makeModel();
    QCOMPARE(model->securityTrustedApps(), (QSet<QString>{u"com.a|team:X"_s, u"/Apps/B.app|executable:0"_s}));
}

void tst_AppModel::everyPublishedPropertyNotifies()
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    const QMetaObject *meta = model->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isConstant())
            continue;
        QVERIFY2(property.hasNotifySignal() && property.isWritable(), property.name());
        QSignalSpy notified(model.get(), property.notifySignal());
        QSignalSpy anyChange(model.get(), &AppModel::changed);
        // Writing back the value it has: observers hear of every assignment.
        QVERIFY2(property.write(model.get(), property.read(model.get())), property.name());
        QCOMPARE(notified.size(), 1);
        QCOMPARE(anyChange.size(), 1);
    }
}

void tst_AppModel::grantedGrantsKeepScanOrder()
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    ScanResult scan;
    scan.generatedAt = u"2025-03-07T10:11:12Z"_s;
    scan.databases = {u"/db"_s};
    scan.issues = {ScanIssue{u"/db"_s, u"unreadable"_s, std::nullopt}};
    scan.grants = {makeGrant(u"a"_s, u"/A.app"_s, u"kTCCServiceCamera"_s),
                   makeGrant(u"b"_s, u"/B.app"_s, u"kTCCServiceCamera"_s, u"denied"_s),
                   makeGrant(u"c"_s, u"/C.app"_s, u"kTCCServicePhotos"_s, u"limited"_s),
                   makeGrant(u"d"_s, u"/D.app"_s, u"kTCCServiceMicrophone"_s, u"unknown(5)"_s)};
    model->setResult(scan);
    const QList<Grant> granted = model->grantedGrants();
    QCOMPARE(granted, (QList<Grant>{scan.grants[0], scan.grants[2]}));
    const ScanResult grantedResult = model->grantedResult();
    QCOMPARE(grantedResult.generatedAt, scan.generatedAt);
    QCOMPARE(grantedResult.databases, scan.databases);
    QCOMPARE(grantedResult.issues, scan.issues);
    QCOMPARE(grantedResult.grants, granted);
}

void tst_AppModel::openDestinationLeavesTheFullWorkspace()
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    model->setIsFullView(true);
    model->setViewMode(SidebarItem::apps);
    model->openDestination(SidebarItem::needsAttention, SidebarItem::apps);
    QVERIFY(!model->isFullView());
    QCOMPARE(model->focusedReturnDestination(), SidebarItem::apps);
    QCOMPARE(model->viewMode(), SidebarItem::needsAttention);
}

void tst_AppModel::showPermissionAndShowAppKeepTheWindowMode_data()
{
    QTest::addColumn<bool>("fullView");
    QTest::addRow("full workspace") << true;
    QTest::addRow("focused page") << false;
}

void tst_AppModel::showPermissionAndShowAppKeepTheWindowMode()
{
    QFETCH(bool, fullView);
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    model->setIsFullView(fullView);
    model->setFocusedReturnDestination(SidebarItem::trusted);
    model->showPermission(u"kTCCServiceCamera"_s);
    QCOMPARE(model->selectedPermissionService(), u"kTCCServiceCamera"_s);
    QCOMPARE(model->viewMode(), SidebarItem::permissions);
    model->showApp(u"com.example.app"_s);
    QCOMPARE(model->selectedAppKey(), u"com.example.app"_s);
    QCOMPARE(model->viewMode(), SidebarItem::apps);
    QCOMPARE(model->isFullView(), fullView);
    QCOMPARE(model->focusedReturnDestination(), SidebarItem::trusted);
}

void tst_AppModel::updateControllerIsCreatedOnTheInjectedUpdater()
{
    ModelFixture fixture;
    fixture.updater.setCanCheck(true);
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->softwareUpdates()->canCheckForUpdates());
    model->softwareUpdates()->checkForUpdates();
    QCOMPARE(fixture.updater.checks, 1);
}

QTEST_GUILESS_MAIN(tst_AppModel)
#include "tst_AppModel.moc"
