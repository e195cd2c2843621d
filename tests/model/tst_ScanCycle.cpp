// The permission scan cycle of AppModel on the real scanner over a fixture system root.

#include "Fifos.h"
#include "FileOpenCounter.h"
#include "GatedLocator.h"
#include "LocalFiles.h"
#include "ModelFixture.h"
#include "TccLayouts.h"

#include "core/ScanSnapshotStore.h"
#include "model/AppModel.h"
#include "platform/SoftwareUpdater.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const auto camera = u"kTCCServiceCamera"_s;
const auto microphone = u"kTCCServiceMicrophone"_s;
const auto screenCapture = u"kTCCServiceScreenCapture"_s;
const auto cameraApp = u"com.example.camera"_s;
const auto otherApp = u"com.example.other"_s;

/// A fixture root with both TCC databases, two apps, and a model over them.
struct ScanFixture
{
    ModelFixture base;
    std::unique_ptr<GatedLocator> locator;

    ScanFixture()
    {
        base.edition.extensionsEnabled = false; // the system tools are not what these tests are about
        base.root.makeApp(u"/Applications/Camera.app"_s, cameraApp);
        base.root.makeApp(u"/Applications/Other.app"_s, otherApp);
        base.root.writeDatabase(base.root.userDatabase(),
                                TccLayouts::macOS14 + tccInsert({camera, cameraApp}));
        base.root.writeDatabase(FixtureRoot::systemDatabase(), TccLayouts::macOS14);
        locator = std::make_unique<GatedLocator>(base.root.root());
    }

    [[nodiscard]] std::unique_ptr<AppModel> makeModel(const ProcessRunner *runner = nullptr)
    {
        AppModel::Services services = base.services(base.defaults);
        return std::make_unique<AppModel>(AppModel::Services{
            services.userDefaults, services.systemRoot, services.softwareUpdater, services.userNotifications,
            runner ? *runner : services.processRunner, services.dataFolder, *locator, services.codeSigning,
            services.workspace, services.edition});
    }

    void userSql(const QString &sql) const { base.root.execSql(base.root.userDatabase(), sql); }
};

/// Starts a user scan and waits until it has been applied.
void rescan(AppModel &model)
{
    QSignalSpy applied(&model, &AppModel::scanApplied);
    model.refresh(false);
    QVERIFY(applied.wait());
}

QString journalKeyOf(const AppModel &model, const QString &service, const QString &client)
{
    for (const Grant &grant : model.result().grants) {
        if (grant.service == service && grant.client == client)
            return grant.journalKey();
    }
    return {};
}

/// Links the Camera app's Info.plist into the bundle at `elsewhere`: an app written there changes the Camera
/// app's too, and no watch of the Camera app's folders is told of it.
bool linkCameraInfoPlist(const FixtureRoot &root, const QString &elsewhere)
{
    root.makeFolder(elsewhere + u"/Contents"_s);
    const QByteArray original =
        QFile::encodeName(root.local(u"/Applications/Camera.app/Contents/Info.plist"_s));
    const QByteArray linked = QFile::encodeName(root.local(elsewhere + u"/Contents/Info.plist"_s));
    return ::link(original.constData(), linked.constData()) == 0;
}

using ChangeMarkersOf = AppModel::ChangeMarkers;

} // namespace

class tst_ScanCycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpScansAndPostsNoNotification();
    void newGrantIsAnnouncedOnce_data();
    void newGrantIsAnnouncedOnce();
    void grantsGainedWhileNotificationsAreOffAreNeverAnnounced();
    void grantDeniedSinceTheBaselineIsTurnedOff();
    void appDeletedSinceTheBaselineIsMarkedRemoved();
    void appsInAFolderThatCannotBeReadAreNotRemoved_data();
    void appsInAFolderThatCannotBeReadAreNotRemoved();
    void appsReviewedWhileTheirFolderCouldNotBeReadAreRemovedLater();
    void emptiedDataFolderGetsTheBaselineBack();
    void unreadableDatabaseNeedsFullDiskAccess();
    void unreadSourceKeepsItsBaselineRows_data();
    void unreadSourceKeepsItsBaselineRows();
    void changesUncheckedWhileTheComparisonIsSkipped_data();
    void changesUncheckedWhileTheComparisonIsSkipped();
    void fifoInPlaceOfADatabaseIsAnIssue();
    void quittingNeedNotWaitForAStuckScan();
    void refreshDuringAWatchScanIsFollowedByTheUsersScan();
    void appRewrittenUntoldIsShownAsAFreshStartShowsIt_data();
    void appRewrittenUntoldIsShownAsAFreshStartShowsIt();
    void slowExtensionInventoryHoldsBackNoScan();
    void scanAndInventoryReadEachInfoPlistOnce();
    void selectionFollowsTheGrantId();
    void notificationClickSelectsAPresentGrantOnly();
    void resultArrivingAfterAResetIsDropped();
    void oversizedStoreFileStartsNormally_data();
    void oversizedStoreFileStartsNormally();
    void resetErasesEverythingAndShowsTheWelcomeSheet();
    void resetThatCannotRemoveAFileReportsIt();
};

void tst_ScanCycle::startUpScansAndPostsNoNotification()
{
    ScanFixture fixture;
    fixture.base.defaults.setValue(AppModel::notifyOnNewGrantsKey(), true);
    const auto model = fixture.makeModel();
    QVERIFY(model->isScanning());
    QVERIFY(!model->hasScanned());
    QTRY_VERIFY(model->hasScanned());
    QVERIFY(!model->isScanning());
    QCOMPARE(model->result().grants.size(), 1);
    QVERIFY(fixture.base.notifications.posted.isEmpty());
    // The first comparison creates the baseline and reports nothing.
    QVERIFY(model->changeMarkers().isEmpty());
    QVERIFY(model->baselineDate());
    QVERIFY(QFile::exists(QDir(fixture.base.dataFolder.path()).filePath(u"LastScan.json"_s)));
}

void tst_ScanCycle::newGrantIsAnnouncedOnce_data()
{
    QTest::addColumn<bool>("inSystemDatabaseToo");
    QTest::addColumn<QString>("trust"); // "", "trusted" or "fully trusted"
    QTest::addColumn<int>("notifications");
    QTest::addRow("new grant") << false << QString() << 1;
    QTest::addRow("same key in both databases") << true << QString() << 1;
    QTest::addRow("trusted app") << false << u"trusted"_s << 1;
    QTest::addRow("fully trusted app") << false << u"fully trusted"_s << 0;
}

void tst_ScanCycle::newGrantIsAnnouncedOnce()
{
    QFETCH(bool, inSystemDatabaseToo);
    QFETCH(QString, trust);
    QFETCH(int, notifications);

    ScanFixture fixture;
    fixture.base.defaults.setValue(AppModel::notifyOnNewGrantsKey(), true);
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    if (trust == u"trusted"_s)
        model->toggleTrust(cameraApp);
    else if (trust == u"fully trusted"_s)
        model->makeFullyTrusted(cameraApp);

    fixture.userSql(tccInsert({microphone, cameraApp}));
    if (inSystemDatabaseToo)
        fixture.base.root.execSql(FixtureRoot::systemDatabase(), tccInsert({microphone, cameraApp}));
    rescan(*model);

    const QList<UserNotifications::Request> &posted = fixture.base.notifications.posted;
    QCOMPARE(posted.size(), notifications);
    if (notifications > 0) {
        QCOMPARE(posted.first().userInfo.value(u"grantKey"_s).toString(),
                 journalKeyOf(*model, microphone, cameraApp));
        QVERIFY(posted.first().body.startsWith(u"Camera was granted "_s));
    }
    QVERIFY(model->changeMarkers().contains(journalKeyOf(*model, microphone, cameraApp)));

    rescan(*model);
    QCOMPARE(posted.size(), notifications); // announced once, not again at the next scan
}

void tst_ScanCycle::grantsGainedWhileNotificationsAreOffAreNeverAnnounced()
{
    ScanFixture fixture;
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    fixture.userSql(tccInsert({microphone, otherApp}));
    rescan(*model);
    model->setNotifyOnNewGrants(true);
    rescan(*model);
    QVERIFY(fixture.base.notifications.posted.isEmpty());
}

void tst_ScanCycle::grantDeniedSinceTheBaselineIsTurnedOff()
{
    ScanFixture fixture;
    fixture.userSql(tccInsert({microphone, otherApp}));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const QString cameraKey = journalKeyOf(*model, camera, cameraApp);
    const QString microphoneKey = journalKeyOf(*model, microphone, otherApp);

    fixture.userSql(u"UPDATE access SET auth_value = 0 WHERE service = '%1';"_s.arg(camera));
    fixture.userSql(u"DELETE FROM access WHERE service = '%1';"_s.arg(microphone));
    rescan(*model);

    QCOMPARE(model->changeMarkers().value(cameraKey), GrantChangeKind::Disabled);
    // The grant that is gone altogether stays a removed row.
    QCOMPARE(model->removedGrants().size(), 1);
    QCOMPARE(model->removedGrants().first().key, microphoneKey);
    QVERIFY(!model->snapshotError());
}

void tst_ScanCycle::appDeletedSinceTheBaselineIsMarkedRemoved()
{
    ScanFixture fixture;
    fixture.userSql(tccInsert({microphone, cameraApp}) + tccInsert({microphone, otherApp}));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const QString cameraKey = journalKeyOf(*model, camera, cameraApp);
    const QString microphoneKey = journalKeyOf(*model, microphone, cameraApp);

    QVERIFY(QDir(fixture.base.root.local(u"/Applications/Camera.app"_s)).removeRecursively());
    rescan(*model);

    // Both grants of the deleted app, and only those.
    QCOMPARE(model->changeMarkers(), (QHash<QString, GrantChangeKind>{{cameraKey, GrantChangeKind::AppRemoved},
                                                                     {microphoneKey, GrantChangeKind::AppRemoved}}));
    QVERIFY(model->removedGrants().isEmpty());
}

void tst_ScanCycle::appsInAFolderThatCannotBeReadAreNotRemoved_data()
{
    QTest::addColumn<QString>("folder"); // what takes the place of Applications
    QTest::addColumn<QString>("message");
    QTest::addRow("loop of links")
        << u"loop"_s << u"Folder could not be read: “/Applications” is a loop of symbolic links."_s;
    QTest::addRow("FIFO") << u"FIFO"_s << u"Folder could not be read."_s;
}

// Where Applications cannot be read, nothing tells whether its apps are there: the folder is told as one that
// could not be scanned, and its apps' grants are neither missing nor removed.
void tst_ScanCycle::appsInAFolderThatCannotBeReadAreNotRemoved()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    ScanFixture fixture;
    const QString byPath = u"/Applications/Other.app/Contents/MacOS/Other"_s;
    fixture.userSql(tccInsert({microphone, cameraApp}) + tccInsert({camera, byPath, 1}));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    QCOMPARE(model->result().grants.size(), 3);

    const QString applications = fixture.base.root.local(u"/Applications"_s);
    QVERIFY(QDir().rename(applications, fixture.base.root.local(u"/Moved"_s)));
    if (folder == u"loop"_s)
        fixture.base.root.makeLink(u"/Applications"_s, u"Applications"_s);
    else
        QVERIFY(makeFifo(applications));
    rescan(*model);

    QCOMPARE(model->result().grants.size(), 3);
    QCOMPARE(model->changeMarkers(), ChangeMarkersOf());
    for (const Grant &grant : model->result().grants)
        QVERIFY2(!model->isMissingAppOrFile(grant), qPrintable(grant.client));
    QTRY_VERIFY(!model->isScanningApps());
    model->scanInstalledApps(true);
    QTRY_VERIFY(!model->isScanningApps());
    QCOMPARE(model->installedAppScanIssues(),
             (QList<InstalledAppsScanner::DiscoveryIssue>{{u"/Applications"_s, message}}));
}

// A review taken while Applications could not be read keeps its apps as present, as the window showed them:
// one removed once the folder reads again is a removal.
void tst_ScanCycle::appsReviewedWhileTheirFolderCouldNotBeReadAreRemovedLater()
{
    ScanFixture fixture;
    fixture.userSql(tccInsert({microphone, cameraApp}));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const QString cameraKey = journalKeyOf(*model, camera, cameraApp);

    const QString applications = fixture.base.root.local(u"/Applications"_s);
    QVERIFY(QDir().rename(applications, fixture.base.root.local(u"/Moved"_s)));
    fixture.base.root.makeLink(u"/Applications"_s, u"Applications"_s);
    rescan(*model);
    QCOMPARE(model->changeMarkers(), ChangeMarkersOf());
    model->markReviewed();

    QVERIFY(QFile::remove(applications));
    QVERIFY(QDir().rename(fixture.base.root.local(u"/Moved"_s), applications));
    rescan(*model);
    QCOMPARE(model->changeMarkers(), ChangeMarkersOf());
    QVERIFY(QDir(fixture.base.root.local(u"/Applications/Camera.app"_s)).removeRecursively());
    rescan(*model);
    QCOMPARE(model->changeMarkers().value(cameraKey), GrantChangeKind::AppRemoved);
}

void tst_ScanCycle::emptiedDataFolderGetsTheBaselineBack()
{
    ScanFixture fixture;
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const QString dataFolder = fixture.base.dataFolder.path();
    const QString baselineFile = dataFolder + u"/LastScan.json"_s;
    const QByteArray reviewed = readLocalFile(baselineFile);
    QVERIFY(!reviewed.isEmpty());
    fixture.userSql(tccInsert({microphone, otherApp}));
    rescan(*model);
    const QString microphoneKey = journalKeyOf(*model, microphone, otherApp);
    const ChangeMarkersOf unreviewed{{microphoneKey, GrantChangeKind::New}};
    QCOMPARE(model->changeMarkers(), unreviewed);

    // The data folder replaced by an empty one of the same name while the window is open.
    QTemporaryDir elsewhere;
    QVERIFY(QDir().rename(dataFolder, elsewhere.filePath(u"Tessivo Full"_s)));
    QVERIFY(QDir().mkdir(dataFolder));
    QSignalSpy applied(model.get(), &AppModel::scanApplied);
    model->backgroundRefresh();
    QVERIFY(applied.wait());
    QCOMPARE(model->changeMarkers(), unreviewed);
    QVERIFY(!model->snapshotError());
    QCOMPARE(readLocalFile(baselineFile), reviewed);

    // After a reset the next scan is the baseline, the grant that was new among it.
    model->resetLocalData();
    QTRY_VERIFY(model->hasScanned());
    QVERIFY(model->changeMarkers().isEmpty());
    const std::optional<ScanSnapshot> taken = ScanSnapshotStore(dataFolder, fixture.base.root.root()).load();
    QVERIFY(taken);
    QVERIFY(
        std::any_of(taken->grants.cbegin(), taken->grants.cend(),
                    [&microphoneKey](const GrantSnapshotEntry &row) { return row.key == microphoneKey; }));
}

void tst_ScanCycle::unreadableDatabaseNeedsFullDiskAccess()
{
    ScanFixture fixture;
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    fixture.userSql(tccInsert({microphone, otherApp}));
    rescan(*model);
    QVERIFY(!model->changeMarkers().isEmpty());
    QVERIFY(!model->permissionDataNeedsFDA());
    const QDateTime baselineDate = *model->baselineDate();

    // Without Full Disk Access the database cannot be opened; file permissions make it so here,
    // except for a user whom they do not stop.
    QFile database(fixture.base.root.local(fixture.base.root.userDatabase()));
    QVERIFY(database.setPermissions(QFileDevice::Permissions()));
    if (database.open(QIODevice::ReadOnly))
        QSKIP("File permissions do not stop this user from reading the database.");
    rescan(*model);

    QVERIFY(model->permissionDataNeedsFDA());
    QCOMPARE(model->blockingScanIssues().size(), 1);
    QVERIFY(model->changeMarkers().isEmpty());
    QVERIFY(model->removedGrants().isEmpty());
    QCOMPARE(*model->baselineDate(), baselineDate);
    for (const ScanIssue &issue : model->appWideIssues())
        QVERIFY2(issue.sourceDatabase != fixture.base.root.userDatabase(), qPrintable(issue.message));
}

void tst_ScanCycle::unreadSourceKeepsItsBaselineRows_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("grants");
    QTest::addColumn<QString>("breakage");
    QTest::addRow("truncated notification preferences") << u"Notifications"_s << 5 << u"truncated"_s;
    QTest::addRow("truncated location clients") << u"kTCCServiceLocation"_s << 3 << u"truncated"_s;
    QTest::addRow("notification preferences as a link loop") << u"Notifications"_s << 5 << u"link loop"_s;
    QTest::addRow("notification preferences as a link to nothing") << u"Notifications"_s << 5 << u"dangling link"_s;
}

void tst_ScanCycle::unreadSourceKeepsItsBaselineRows()
{
    QFETCH(QString, service);
    QFETCH(int, grants);
    QFETCH(QString, breakage);
    ScanFixture fixture;
    FixtureRoot &root = fixture.base.root;
    const QString clients = TCCDatabasePaths::locationDefaults().first();
    const QString prefs = TCCDatabasePaths::notificationDefaults(root.home()).first();
    QVariantMap clientList;
    for (const QString &client : {u"com.example.maps"_s, u"com.example.weather"_s, cameraApp})
        clientList.insert(client, QVariantMap{{u"Authorized"_s, true}});
    root.writePlist(clients, clientList, FixtureRoot::PlistFormat::Binary);
    QVariantList apps;
    for (int i = 0; i < 5; ++i)
        apps.append(QVariantMap{{u"bundle-id"_s, u"com.example.chat%1"_s.arg(i)}, {u"flags"_s, qint64(1) << 25}});
    root.writePlist(prefs, QVariantMap{{u"apps"_s, apps}}, FixtureRoot::PlistFormat::Binary);
    const QString brokenPath = service == u"Notifications"_s ? prefs : clients;
    const QString broken = root.local(brokenPath);
    const QByteArray whole = readLocalFile(broken);
    fixture.userSql(tccInsert({microphone, otherApp}));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const QString microphoneKey = journalKeyOf(*model, microphone, otherApp);
    QSet<QString> sourceKeys;
    for (const Grant &grant : model->result().grants) {
        if (grant.service == service)
            sourceKeys.insert(grant.journalKey());
    }
    QCOMPARE(sourceKeys.size(), grants);

    // The file is cut short or replaced by a link that leads nowhere, and a grant of the database is gone
    // meanwhile.
    if (breakage == u"truncated"_s) {
        writeLocalFile(broken, whole.first(whole.size() / 2));
    } else {
        QVERIFY(QFile::remove(broken));
        if (breakage == u"link loop"_s) {
            root.makeLink(brokenPath, brokenPath + u".other"_s);
            root.makeLink(brokenPath + u".other"_s, brokenPath);
        } else {
            root.makeLink(brokenPath, u"/nowhere/file.plist"_s);
        }
    }
    fixture.userSql(u"DELETE FROM access WHERE service = '%1';"_s.arg(microphone));
    rescan(*model);
    const QList<ScanIssue> issues = model->appWideIssues();
    QVERIFY(std::any_of(issues.cbegin(), issues.cend(),
                        [&](const ScanIssue &issue) { return root.local(issue.sourceDatabase) == broken; }));
    // The file's grants are not known to be gone; the database's grant is.
    QVERIFY(!model->changesUncheckedReason());
    QVERIFY(model->changeMarkers().isEmpty());
    QCOMPARE(model->removedGrants().size(), 1);
    QCOMPARE(model->removedGrants().first().key, microphoneKey);

    // Marking the removed rows reviewed, then the whole scan, keeps the rows of the unread file.
    QVERIFY(model->markReviewed(sourceKeys + QSet<QString>{microphoneKey}));
    QVERIFY(model->removedGrants().isEmpty());
    model->markReviewed();
    QVERIFY(!model->snapshotError());

    // Read again, its grants are what the baseline holds: neither new nor removed.
    QFile::remove(broken);
    QFile::remove(broken + u".other"_s);
    writeLocalFile(broken, whole);
    rescan(*model);
    QVERIFY(model->result().issues.isEmpty());
    QCOMPARE(model->changeMarkers(), ChangeMarkersOf{});
    QVERIFY(model->removedGrants().isEmpty());
}

void tst_ScanCycle::changesUncheckedWhileTheComparisonIsSkipped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // after the database's path and " couldn't be read: "
    QTest::addRow("truncated") << u"truncated"_s
                               << u"TCC database is damaged (SQLite: “database disk image is malformed”)."_s;
    QTest::addRow("random bytes") << u"random"_s
                                  << u"TCC database is damaged (SQLite: “file is not a database”)."_s;
    QTest::addRow("empty file") << u"empty"_s << u"TCC database does not contain an access table."_s;
    QTest::addRow("locked by a writer")
        << u"locked"_s
        << u"TCC database was being written by another program and could not be read this time (SQLite: "
           "“database is locked”)."_s;
    QTest::addRow("access table of service and client only")
        << u"two columns"_s
        << u"TCC database's access table lacks columns needed to read it: client_type, auth_value or allowed."_s;
    QTest::addRow("unreadable baseline") << u"baseline"_s << QString();
}

void tst_ScanCycle::changesUncheckedWhileTheComparisonIsSkipped()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ScanFixture fixture;
    FixtureRoot &root = fixture.base.root;
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    QVERIFY(!model->changesUncheckedReason());
    const QString database = root.local(root.userDatabase());
    const QString baseline = QDir(fixture.base.dataFolder.path()).filePath(u"LastScan.json"_s);
    const QString broken = kind == u"baseline"_s ? baseline : database;
    const QByteArray whole = readLocalFile(broken);

    // A new grant in the system database, and the user database or the baseline cannot be read.
    root.execSql(FixtureRoot::systemDatabase(), tccInsert({screenCapture, otherApp}));
    if (kind == u"truncated"_s)
        writeLocalFile(database, whole.first(whole.size() / 2));
    else if (kind == u"random"_s)
        writeLocalFile(database, QByteArray(whole.size(), '\x5a'));
    else if (kind == u"empty"_s)
        writeLocalFile(database, {});
    else if (kind == u"two columns"_s)
        root.writeDatabase(root.userDatabase(), u"CREATE TABLE access (service TEXT, client TEXT);"_s);
    else if (kind == u"baseline"_s)
        writeLocalFile(baseline, "{ not a scan");
    {
        std::optional<DatabaseWriterLock> writer;
        if (kind == u"locked"_s) {
            writer.emplace(database);
            QVERIFY(writer->isLocked());
        }
        rescan(*model);
    }
    const std::optional<QString> unchecked = model->changesUncheckedReason();
    QVERIFY(unchecked);
    if (kind == u"baseline"_s)
        QCOMPARE(unchecked, model->snapshotError());
    else
        QCOMPARE(*unchecked, root.userDatabase() + u" couldn't be read: "_s + reason);
    QVERIFY(model->changeMarkers().isEmpty());
    QVERIFY(model->removedGrants().isEmpty());

    // Readable again, the comparison finds the new grant.
    writeLocalFile(broken, whole);
    rescan(*model);
    QVERIFY(!model->changesUncheckedReason());
    QCOMPARE(model->changeMarkers(),
             (ChangeMarkersOf{{journalKeyOf(*model, screenCapture, otherApp), GrantChangeKind::New}}));
    QVERIFY(model->removedGrants().isEmpty());
}

void tst_ScanCycle::fifoInPlaceOfADatabaseIsAnIssue()
{
    // Opening a FIFO for reading waits for a writer: the scan would never end, and quitting would wait
    // for it.
    ScanFixture fixture;
    const QString database = fixture.base.root.local(fixture.base.root.userDatabase());
    QVERIFY(makeFifo(database));
    const auto model = fixture.makeModel();
    QVERIFY(finishesWithoutAWriter(database,
                                   [&model] { return model->hasScanned() && model->hasScannedApps(); }));

    QCOMPARE(model->blockingScanIssues(),
             (QList<ScanIssue>{{fixture.base.root.userDatabase(), u"TCC database is not a regular file."_s,
                                std::nullopt}}));
    QVERIFY(!model->permissionDataNeedsFDA());
    QVERIFY(model->waitForBackgroundWork(0ms));
}

void tst_ScanCycle::quittingNeedNotWaitForAStuckScan()
{
    // A read that never returns (a file on a hung network file system) holds the scan: quitting asks
    // whether the work has ended rather than waiting for it.
    ScanFixture fixture;
    fixture.locator->hold();
    const auto model = fixture.makeModel();
    fixture.locator->waitUntilEntered();
    QVERIFY(!model->waitForBackgroundWork(0ms));
    fixture.locator->open();
    QTRY_VERIFY(model->hasScanned());
}

// A Refresh while the watch timer's scan is in flight, after a change that no watch is told of: the window
// shows the user's scan from the click on, and at its end what a fresh start shows; one scan at a time.
void tst_ScanCycle::refreshDuringAWatchScanIsFollowedByTheUsersScan()
{
    ScanFixture fixture;
    const FixtureRoot &root = fixture.base.root;
    const QString elsewhere = u"/Elsewhere/Camera.app"_s;
    QVERIFY(linkCameraInfoPlist(root, elsewhere));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned() && model->hasScannedApps());
    {
        // The files the start's scan read are watched from the next scan on.
        QSignalSpy applied(model.get(), &AppModel::scanApplied);
        model->backgroundRefresh();
        QVERIFY(applied.wait());
    }
    root.makeApp(elsewhere, u"com.example.renamed"_s);
    const ScanResult freshStart = fixture.base.scan();
    QCOMPARE(freshStart.grants.size(), 1);
    QCOMPARE(freshStart.grants.first().app.path, std::nullopt);

    QSignalSpy scanning(model.get(), &AppModel::isScanningChanged);
    QSignalSpy applied(model.get(), &AppModel::scanApplied);
    fixture.locator->holdScans();
    const auto opened = qScopeGuard([&fixture] { fixture.locator->open(); }); // also where a check fails
    model->backgroundRefresh();
    fixture.locator->waitUntilEntered(); // the watch scan is in flight
    model->refresh(true);
    model->backgroundRefresh();
    QVERIFY(model->isScanning());
    QVERIFY(model->isScanningApps());
    fixture.locator->open();

    QTRY_VERIFY(!model->isScanning() && !model->isScanningApps());
    QCOMPARE(applied.size(), 2); // the watch scan, then the user's
    // Shown as scanning from the click until the user's scan was applied, without a break.
    QCOMPARE(scanning.size(), 2);
    QCOMPARE(model->result().grants.size(), 1);
    QCOMPARE(model->result().grants.first().app, freshStart.grants.first().app);
}

void tst_ScanCycle::appRewrittenUntoldIsShownAsAFreshStartShowsIt_data()
{
    QTest::addColumn<bool>("refresh"); // else the watch timer's scans alone
    QTest::addRow("Refresh") << true;
    QTest::addRow("the watch timer") << false;
}

// An app's Info.plist written through a hard link in another folder, of which the system tells no watch: the
// user's Refresh shows what a fresh start shows, and so does one of every ten scans of the watch timer.
void tst_ScanCycle::appRewrittenUntoldIsShownAsAFreshStartShowsIt()
{
    QFETCH(bool, refresh);
    ScanFixture fixture;
    const FixtureRoot &root = fixture.base.root;
    const QString elsewhere = u"/Elsewhere/Camera.app"_s;
    QVERIFY(linkCameraInfoPlist(root, elsewhere));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const auto cameraIdentity = [&model] { return model->result().grants.value(0).app; };
    const AppIdentity before = cameraIdentity();
    QCOMPARE(before.path, u"/Applications/Camera.app"_s);
    const auto watchScan = [&model] {
        QSignalSpy applied(model.get(), &AppModel::scanApplied);
        model->backgroundRefresh();
        QVERIFY(applied.wait());
    };
    // The files the start's scan read are watched from the next scan on.
    watchScan();

    root.makeApp(elsewhere, u"com.example.renamed"_s);
    const ScanResult freshStart = fixture.base.scan();
    QCOMPARE(freshStart.grants.size(), 1);
    QCOMPARE(freshStart.grants.first().app.path, std::nullopt);
    watchScan();
    QCOMPARE(cameraIdentity(), before);
    if (refresh) {
        rescan(*model);
    } else {
        // The start's scan was the user's; two watch scans since.
        for (int scan = 3; scan < TCCScanner::scansPerLookAtEverything; ++scan) {
            watchScan();
            QCOMPARE(cameraIdentity(), before);
        }
        watchScan();
    }
    QCOMPARE(cameraIdentity(), freshStart.grants.first().app);
}

void tst_ScanCycle::slowExtensionInventoryHoldsBackNoScan()
{
    ScanFixture fixture;
    fixture.base.edition.extensionsEnabled = true;
    GatedToolRunner tools;
    const auto model = fixture.makeModel(&tools);

    // The grants come while the plug-in registry has not answered.
    QTRY_VERIFY(model->hasScanned());
    QCOMPARE(model->result().grants.size(), 1);
    QCOMPARE(tools.pluginkitRuns(), 1);
    // So do the rescans of Refresh and of the watch timer; the inventory still running is not started again.
    fixture.userSql(tccInsert({microphone, otherApp}));
    rescan(*model);
    QCOMPARE(model->result().grants.size(), 2);
    QSignalSpy applied(model.get(), &AppModel::scanApplied);
    model->backgroundRefresh();
    QVERIFY(applied.wait());
    QCOMPARE(tools.pluginkitRuns(), 1);
    QVERIFY(model->extensions().isEmpty());
    QVERIFY(!model->hasExtensionInventory()); // an empty list that means "not known yet"

    tools.open();
    QTRY_COMPARE(model->extensions().size(), 1);
    QVERIFY(model->hasExtensionInventory());
    QCOMPARE(model->extensions().first().displayName, u"Example VPN"_s);
    // The next scan takes a fresh inventory.
    rescan(*model);
    QTRY_COMPARE(tools.pluginkitRuns(), 2);
}

void tst_ScanCycle::scanAndInventoryReadEachInfoPlistOnce()
{
    ScanFixture fixture;
    fixture.base.edition.extensionsEnabled = true;
    GatedToolRunner tools;
    const auto model = fixture.makeModel(&tools);
    QTRY_VERIFY(model->hasScanned());
    tools.letOneRun();
    QTRY_VERIFY(model->hasExtensionInventory());
    QTRY_VERIFY(!model->isScanningApps()); // the app scan reads the Info.plists too, apart from this cycle
    const QString app = u"/Applications/Camera.app"_s;
    const QString infoPlist = fixture.base.root.local(app + u"/Contents/Info.plist"_s);
    const auto scanCycle = [&] {
        QSignalSpy inventoried(model.get(), &AppModel::extensionInventoryFinished);
        rescan(*model);
        // The inventory lists the Dock tiles of every app in the Applications folder, after the permission
        // scan has read the app for its new client.
        tools.letOneRun();
        QVERIFY(inventoried.wait());
    };

    FileOpenCounter opens({infoPlist});
    fixture.userSql(tccInsert({microphone, app + u"/Contents/MacOS/Camera"_s, 1}));
    scanCycle();
    QCOMPARE(model->result().grants.size(), 2);
    QCOMPARE(opens.take().value(infoPlist), 1);

    // The next cycle reads the file as it is now.
    fixture.base.root.makeApp(app, cameraApp, {{u"NSDockTilePlugIn"_s, u"Tile.docktileplugin"_s}});
    FileOpenCounter reopens({infoPlist});
    scanCycle();
    const QList<InstalledExtension> &extensions = model->extensions();
    QVERIFY(std::any_of(extensions.cbegin(), extensions.cend(), [&app](const InstalledExtension &entry) {
        return entry.id == u"Dock Tiles|"_s + app;
    }));
    QCOMPARE(reopens.take().value(infoPlist), 1);
}

void tst_ScanCycle::selectionFollowsTheGrantId()
{
    ScanFixture fixture;
    fixture.userSql(tccInsert({microphone, otherApp}));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const auto idOf = [&model](const QString &service) {
        for (const Grant &grant : model->result().grants) {
            if (grant.service == service)
                return grant.id();
        }
        return QString();
    };

    model->setSelectedGrantID(idOf(camera));
    fixture.userSql(u"UPDATE access SET auth_value = 0 WHERE service = '%1';"_s.arg(camera));
    rescan(*model);
    QCOMPARE(model->selectedGrantID(), std::optional<QString>(idOf(camera)));

    model->setSelectedGrantID(idOf(microphone));
    fixture.userSql(u"DELETE FROM access WHERE service = '%1';"_s.arg(microphone));
    rescan(*model);
    QVERIFY(!model->selectedGrantID());
}

void tst_ScanCycle::notificationClickSelectsAPresentGrantOnly()
{
    ScanFixture fixture;
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    UserNotificationsDelegate *delegate = fixture.base.notifications.delegate();
    QVERIFY(delegate);

    QSignalSpy selected(model.get(), &AppModel::selectedGrantIDChanged);
    delegate->didReceive({{u"grantKey"_s, u"no such grant"_s}}, [] {});
    const QString key = journalKeyOf(*model, camera, cameraApp);
    delegate->didReceive({{u"grantKey"_s, key}}, [] {});
    QVERIFY(selected.wait());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(model->selectedGrantID(), std::optional<QString>(model->result().grants.first().id()));
}

void tst_ScanCycle::resultArrivingAfterAResetIsDropped()
{
    ScanFixture fixture;
    fixture.locator->hold();
    const auto model = fixture.makeModel();
    fixture.locator->waitUntilEntered(); // the start-up scan is in flight

    QSignalSpy applied(model.get(), &AppModel::scanApplied);
    QSignalSpy scanning(model.get(), &AppModel::isScanningChanged);
    model->resetLocalData();
    QVERIFY(model->isScanning());
    model->setNotifyOnNewGrants(true);
    fixture.locator->open();

    QTRY_VERIFY(model->hasScanned());
    QCoreApplication::processEvents(); // whatever else had arrived by then
    QCOMPARE(applied.size(), 1);
    // The reset's false and true, then the reset's own scan's false: nothing in between.
    QCOMPARE(scanning.size(), 3);
    QVERIFY(!model->isScanning());
    QCOMPARE(model->result().grants.size(), 1);
    // The first scan after the reset seeds the known grants and announces nothing.
    QVERIFY(fixture.base.notifications.posted.isEmpty());
}

void tst_ScanCycle::oversizedStoreFileStartsNormally_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("said"); // what the model says, in the journal's or the baseline's error
    QTest::addColumn<QString>("fate"); // what becomes of the file: set aside, left, replaced by the scan
    const QString tooLarge = u"it holds 100 GiB, and this file never holds more than %1."_s;
    QTest::addRow("journal") << u"Journal.json"_s << tooLarge.arg(u"16 MiB"_s) << u"set aside"_s;
    QTest::addRow("baseline") << u"LastScan.json"_s << tooLarge.arg(u"32 MiB"_s) << u"left"_s;
    // A cache that cannot be read costs only the wait for the app scan, which rewrites it.
    QTest::addRow("installed-app cache") << u"InstalledApps.json"_s << QString() << u"replaced"_s;
}

void tst_ScanCycle::oversizedStoreFileStartsNormally()
{
    // A sparse file of any size costs no disk: read whole it would take all memory at every start.
    QFETCH(QString, file);
    QFETCH(QString, said);
    QFETCH(QString, fate);
    ScanFixture fixture;
    const QDir data(fixture.base.dataFolder.path());
    const qint64 hugeSize = qint64(100) << 30;
    {
        QFile huge(data.filePath(file));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(hugeSize));
    }
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned() && model->hasScannedApps());

    QCOMPARE(model->result().grants.size(), 1);
    QVERIFY(!model->installedApps().isEmpty());
    const std::optional<QString> error =
        file == u"Journal.json"_s ? model->journalError() : model->snapshotError();
    QCOMPARE(error.has_value(), !said.isEmpty());
    if (error) {
        QVERIFY2(error->contains(u"The file \"%1\" was not read: "_s.arg(file) + said), qPrintable(*error));
    }
    if (fate == u"set aside"_s) {
        QVERIFY(!data.exists(file));
        QCOMPARE(data.entryList({file + u".unreadable-*"_s}, QDir::Files).size(), 1);
    } else if (fate == u"left"_s) {
        QCOMPARE(QFileInfo(data.filePath(file)).size(), hugeSize);
    } else {
        QTRY_VERIFY(QFileInfo(data.filePath(file)).size() < (qint64(1) << 20));
    }
}

void tst_ScanCycle::resetErasesEverythingAndShowsTheWelcomeSheet()
{
    ScanFixture fixture;
    for (const QString &key : TessivoPreferenceKey::all())
        fixture.base.defaults.setValue(key, true);
    fixture.base.defaults.setValue(AppModel::securityTrustedAppsKey(), QStringList{u"x|y"_s});
    fixture.base.updater.setAutomaticallyChecksForUpdates(true);
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned() && model->hasScannedApps());
    model->toggleTrust(cameraApp);
    model->setSearchText(u"cam"_s);
    model->openDestination(SidebarItem::settings, SidebarItem::global);
    const QDir data(fixture.base.dataFolder.path());
    QVERIFY(data.exists(u"LastScan.json"_s));
    QVERIFY(data.exists(u"InstalledApps.json"_s));
    QVERIFY(!model->isShowingOnboarding());

    model->resetLocalData();

    for (const QString &key : TessivoPreferenceKey::all())
        QVERIFY2(!fixture.base.defaults.contains(key), qPrintable(key));
    QVERIFY(!fixture.base.updater.automaticallyChecksForUpdates());
    QVERIFY(!data.exists(u"Journal.json"_s));
    QVERIFY(!data.exists(u"LastScan.json"_s));
    QVERIFY(!data.exists(u"InstalledApps.json"_s));
    QVERIFY(model->trustedApps().isEmpty());
    QVERIFY(model->trustedAppKeys().isEmpty());
    QVERIFY(model->fullyTrustedAppKeys().isEmpty());
    QVERIFY(model->securityTrustedApps().isEmpty());
    QVERIFY(!model->hasScanned());
    QVERIFY(model->isScanning());
    QCOMPARE(model->viewMode(), SidebarItem::global);
    QCOMPARE(model->searchText(), QString());
    QVERIFY(model->result().grants.isEmpty());

    QTRY_VERIFY(model->isShowingOnboarding());
    QVERIFY(!model->actionMessage());
    QTRY_VERIFY(model->hasScanned());
    // The new scan becomes the new baseline, so nothing is marked.
    QVERIFY(model->changeMarkers().isEmpty());
    QVERIFY(data.exists(u"LastScan.json"_s));
}

void tst_ScanCycle::resetThatCannotRemoveAFileReportsIt()
{
    ScanFixture fixture;
    fixture.base.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    // A folder with something in it where the cache file belongs cannot be removed as a file.
    const QDir data(fixture.base.dataFolder.path());
    QVERIFY(data.mkpath(u"InstalledApps.json/inside"_s));
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned() && model->hasScannedApps());

    model->resetLocalData();
    QTRY_VERIFY(model->actionMessage());
    QVERIFY2(model->actionMessage()->startsWith(u"Some Tessivo data could not be removed: "_s),
             qPrintable(*model->actionMessage()));
    QVERIFY(!model->isShowingOnboarding());
    for (const QString &key : TessivoPreferenceKey::all())
        QVERIFY2(!fixture.base.defaults.contains(key), qPrintable(key));
    QTRY_VERIFY(model->hasScanned());
}

QTEST_GUILESS_MAIN(tst_ScanCycle)
#include "tst_ScanCycle.moc"
