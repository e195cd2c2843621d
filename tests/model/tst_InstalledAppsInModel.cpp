// Installed apps in AppModel: cache, batches, recognized identities, single checks, and a reset while
// an app scan is in flight.

#include "ModelFixture.h"

#include "core/InstalledAppScanStore.h"
#include "core/SignatureChecker.h"
#include "model/AppModel.h"
#include "platform/TextOrder.h"

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QWaitCondition>

using namespace Qt::StringLiterals;

namespace {

/// Holds the signature checks of chosen paths until opened; counts every check started.
class CheckGate
{
public:
    // Installs a hook that runs inside every fake signature check. A held path blocks the thread
    // that started its check until open() is called.
    explicit CheckGate(FakeCodeSigning &signing)
    {
        signing.onCreate = [this](const QString &path) {
            QMutexLocker locker(&m_mutex);
            // Counted before the hold test, so created() includes checks that were never held.
            ++m_created[path];
            if (!m_held.contains(path))
                return;
            // Released before waiting, so waitUntilEntered() returns only once the check is
            // parked. Each held check that enters releases once.
            m_entered.release();
            // The loop covers spurious wakeups and wakeAll() calls for other paths. The wait
            // unlocks m_mutex, so hold(), open() and created() can run meanwhile.
            while (m_held.contains(path))
                m_opened.wait(&m_mutex);
        };
    }
    // Must come before the check starts. A check that has already passed the contains test is not
    // stopped.
    void hold(const QString &path)
    {
        QMutexLocker locker(&m_mutex);
        m_held.insert(path);
    }
    void open(const QString &path)
    {
        QMutexLocker locker(&m_mutex);
        m_held.remove(path);
        // wakeAll, because checks of several held paths may be waiting; each one rechecks only its
        // own path.
        m_opened.wakeAll();
    }
    // Each call takes one release, so it pairs with exactly one held check that has entered.
    void waitUntilEntered() { m_entered.acquire(); }
    [[nodiscard]] int created(const QString &path) const
    {
        QMutexLocker locker(&m_mutex);
        return m_created.value(path);
    }

private:
    // mutable so the const created() can lock it.
    mutable QMutex m_mutex;
    QWaitCondition m_opened;
    QSemaphore m_entered;
    QSet<QString> m_held;
    QHash<QString, int> m_created;
};

QString appPath(const QString &name)
{
    // For example, "Kept" gives "/Applications/Kept.app".
    return u"/Applications/"_s + name + u".app"_s;
}

QStringList pathsOf(const QList<InstalledApp> &apps)
{
    QStringList paths;
    for (const InstalledApp &app : apps)
        paths.append(app.path);
    return paths;
}

InstalledApp cachedApp(const QString &path)
{
    InstalledApp app;
    // "/Volumes/Disk/Elsewhere.app" gives the name "Elsewhere". All other fields keep their
    // defaults.
    app.name = QFileInfo(path).completeBaseName();
    app.path = path;
    return app;
}

} // namespace

class tst_InstalledAppsInModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void cacheIsRestoredWithoutDeletedApps();
    void batchesGrowTheListAndTheCount();
    void batchesMergeIntoTheCachedList();
    void callsWhileScanningOrAfterCompletion();
    void recognizingAnIdentity();
    void lookAndUnableToCheckLists();
    void singleChecks();
    void resetDuringAnAppScanKeepsTheOldScanFromWritingTheCache();

private:
    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<CheckGate> m_gate;
    // The file the tests save and load through InstalledAppScanStore, inside the fixture's data
    // folder.
    [[nodiscard]] QString cacheFile() const
    {
        return QDir(m_fixture->dataFolder.path()).filePath(u"InstalledApps.json"_s);
    }
    [[nodiscard]] std::unique_ptr<AppModel> makeModel()
    {
        // Set before the model is built, so the new model sees it.
        m_fixture->edition.extensionsEnabled = false;
        return m_fixture->makeModel();
    }
};

void tst_InstalledAppsInModel::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    // Any path without its own byPath entry is checked as unsigned code.
    m_fixture->signing.fallback = FakeSignature::unsignedCode();
    // Made after the fixture because its constructor hooks into the fixture's signing.
    m_gate = std::make_unique<CheckGate>(m_fixture->signing);
}

void tst_InstalledAppsInModel::cleanup()
{
    m_fixture.reset(); // the gate outlives every check
    m_gate.reset();
}

void tst_InstalledAppsInModel::cacheIsRestoredWithoutDeletedApps()
{
    const QString kept = m_fixture->root.makeApp(appPath(u"Kept"_s), u"com.example.kept"_s);
    // Outside the scanned folders, so only the cache knows it.
    const QString elsewhere = m_fixture->root.makeApp(u"/Volumes/Disk/Elsewhere.app"_s, u"com.example.else"_s);
    // Three cached entries: one on disk outside the scanned folders, one whose bundle was never
    // made, and one the scan will find.
    InstalledAppScanStore store(cacheFile(), SystemRoot());
    QVERIFY(store.save({cachedApp(elsewhere), cachedApp(appPath(u"Deleted"_s)), cachedApp(kept)}));

    // Holding Kept keeps the scan unfinished, so the restored cache can be seen before the scan
    // replaces it.
    m_gate->hold(kept);
    const auto model = makeModel();
    // Deleted has no bundle on disk, so it is dropped on restore. Elsewhere still exists, so it
    // stays until the scan completes.
    QCOMPARE(pathsOf(model->installedApps()), (QStringList{elsewhere, kept}));
    QVERIFY(model->isScanningApps());
    QVERIFY(!model->hasScannedApps());

    m_gate->open(kept);
    QTRY_VERIFY(model->hasScannedApps());
    QCOMPARE(pathsOf(model->installedApps()), QStringList{kept}); // the cache-only app is gone now
    // After completion, the cache file holds exactly the scanned list.
    QCOMPARE(store.load()->value().apps, model->installedApps());
}

void tst_InstalledAppsInModel::batchesGrowTheListAndTheCount()
{
    // Zero-padded numbers (App00 to App19) make the name order match the number order.
    for (int i = 0; i < 20; ++i)
        m_fixture->root.makeApp(appPath(u"App%1"_s.arg(i, 2, 10, QLatin1Char('0'))), u"com.example.%1"_s.arg(i));
    QList<int> counts;
    QList<qsizetype> sizes;
    const auto model = makeModel();
    // Records the count and the list size at each signal, to show the list grows in step with the
    // count.
    connect(model.get(), &AppModel::scannedAppCountChanged, this, [&] {
        counts.append(model->scannedAppCount());
        sizes.append(model->installedApps().size());
    });
    QVERIFY(model->installedApps().isEmpty()); // no cache
    QTRY_VERIFY(model->hasScannedApps());
    // 20 apps arrive in batches of eight as 8, 16 and 20. The last 20 is the completion's own
    // signal.
    QCOMPARE(counts, (QList<int>{8, 16, 20, 20}));
    QCOMPARE(sizes, (QList<qsizetype>{8, 16, 20, 20}));
    QVERIFY(model->installedAppScanIssues().isEmpty());
    QStringList names;
    for (const InstalledApp &app : model->installedApps())
        names.append(app.name);
    // QStringList::sort is case-sensitive, which is enough here because every name starts with
    // "App".
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(names, sorted);
}

void tst_InstalledAppsInModel::batchesMergeIntoTheCachedList()
{
    // Names in mixed case, a cached app listed under another name than its bundle's now, a cache-only app
    // outside the scanned folders, and apps the cache does not know.
    QStringList names;
    // The prefix cycles with i and the number counts down: i=0 gives "app 39", i=1 "App 38", i=2
    // "Beta 37". Index order is therefore neither name order nor case order.
    for (int i = 0; i < 40; ++i)
        names.append((i % 3 == 0   ? u"app %1"_s
                      : i % 3 == 1 ? u"App %1"_s
                                   : u"Beta %1"_s)
                         .arg(39 - i, 2, 10, QLatin1Char('0')));
    // The bundle id is the name lowercased without spaces, e.g. "App 38" gives com.example.app38.
    for (const QString &name : std::as_const(names))
        m_fixture->root.makeApp(appPath(name), u"com.example."_s + name.toLower().remove(u' '));
    const QString elsewhere =
        m_fixture->root.makeApp(u"/Volumes/Disk/Elsewhere.app"_s, u"com.example.else"_s);
    QList<InstalledApp> cached{cachedApp(elsewhere)};
    // Every third name (i = 0, 3, …, 39) gives 14 cached apps, after Elsewhere at index 0.
    for (int i = 0; i < 40; i += 3)
        cached.append(cachedApp(appPath(names.at(i))));
    // Index 1 is "app 39" at this point, before sorting.
    cached[1].name = u"Zulu"_s; // the same bundle, under the name of a link that found it once
    const auto byName = [](const InstalledApp &a, const InstalledApp &b) {
        return TextOrder::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    };
    // Saved in the same order the handler below checks at every change.
    std::sort(cached.begin(), cached.end(), byName);
    InstalledAppScanStore store(cacheFile(), SystemRoot());
    QVERIFY(store.save(cached));

    const auto model = makeModel();
    int changes = 0;
    connect(model.get(), &AppModel::installedAppsChanged, this, [&] {
        ++changes;
        const QList<InstalledApp> &apps = model->installedApps();
        // At every step: in name order, each path once.
        QVERIFY(std::is_sorted(apps.cbegin(), apps.cend(), byName));
        const QStringList paths = pathsOf(apps);
        // The set is as large as the list only without duplicate paths. So the Zulu entry and the
        // rescanned "app 39" bundle must merge into one.
        QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()).size(), paths.size());
    });
    QTRY_VERIFY(model->hasScannedApps());
    QCOMPARE(changes, 6); // five batches and the completion
    // The 14 cached apps merged with the 26 new ones, counting Zulu once.
    QCOMPARE(model->installedApps().size(), 40);
    QVERIFY(!pathsOf(model->installedApps()).contains(elsewhere));
}

void tst_InstalledAppsInModel::callsWhileScanningOrAfterCompletion()
{
    const QString app = m_fixture->root.makeApp(appPath(u"One"_s), u"com.example.one"_s);
    m_gate->hold(app);
    const auto model = makeModel();
    // Ensures the first scan is in flight before the calls below.
    m_gate->waitUntilEntered();
    QSignalSpy scanning(model.get(), &AppModel::isScanningAppsChanged);
    // Both calls come while the held scan runs. Neither changes the scanning state nor starts a
    // second check, as the count of 1 below shows.
    model->scanInstalledApps(true);
    model->scanInstalledApps(false);
    QVERIFY(scanning.isEmpty());
    m_gate->open(app);
    QTRY_VERIFY(model->hasScannedApps());
    QCOMPARE(m_gate->created(app), 1);

    // After completion, false leaves the model idle. true starts a scan that is already reported
    // as running when the call returns.
    model->scanInstalledApps(false);
    QVERIFY(!model->isScanningApps());
    model->scanInstalledApps(true);
    QVERIFY(model->isScanningApps());
    QCOMPARE(pathsOf(model->installedApps()), QStringList{app}); // the previous list stays on screen
    QTRY_VERIFY(!model->isScanningApps());
    // The new scan checked the app again.
    QCOMPARE(m_gate->created(app), 2);
}

void tst_InstalledAppsInModel::recognizingAnIdentity()
{
    const QString loose = m_fixture->root.makeApp(appPath(u"Loose"_s), u"com.example.loose"_s);
    const QString vendor = m_fixture->root.makeApp(appPath(u"Vendor"_s), u"com.example.vendor"_s);
    m_fixture->signing.byPath.insert(
        vendor, FakeSignature::signedBy(u"Developer ID Application: Vendor (V1)"_s, u"V1"_s, u"com.example.vendor"_s,
                                        {SignatureChecker::appleGenericRequirement.toString(),
                                         SignatureChecker::developerIDRequirement.toString()}));
    const auto model = makeModel();
    QTRY_VERIFY(model->hasScannedApps());
    // Relies on name order, "Loose" before "Vendor".
    const InstalledApp looseApp = model->installedApps().at(0);
    const InstalledApp vendorApp = model->installedApps().at(1);
    QCOMPARE(looseApp.path, loose);
    // The unsigned app has a key, so it can be trusted and appears among the apps needing a look.
    QVERIFY(looseApp.securityKey());
    QCOMPARE(model->appsNeedingLook(), QList<InstalledApp>{looseApp});

    model->toggleSecurityTrust(looseApp);
    QCOMPARE(model->securityTrustedApps(), QSet<QString>{*looseApp.securityKey()});
    QCOMPARE(m_fixture->defaults.stringList(AppModel::securityTrustedAppsKey()), QStringList{*looseApp.securityKey()});
    QVERIFY(model->appsNeedingLook().isEmpty());
    model->toggleSecurityTrust(looseApp);
    QVERIFY(model->securityTrustedApps().isEmpty());
    // Untrusting the last app keeps the defaults key, with an empty list.
    QVERIFY(m_fixture->defaults.contains(AppModel::securityTrustedAppsKey()));
    QCOMPARE(m_fixture->defaults.stringList(AppModel::securityTrustedAppsKey()), QStringList());

    QSignalSpy recognized(model.get(), &AppModel::securityTrustedAppsChanged);
    // The signed app has no key, so the toggle emits nothing.
    model->toggleSecurityTrust(vendorApp); // trustworthy: no key, nothing happens
    QVERIFY(recognized.isEmpty());
}

void tst_InstalledAppsInModel::lookAndUnableToCheckLists()
{
    const QString unreadable = m_fixture->root.makeApp(appPath(u"Broken"_s), u"com.example.broken"_s);
    m_fixture->signing.byPath.insert(unreadable, FakeSignature{-67054, true, 0, 0, std::nullopt, {}});
    const QString loose = m_fixture->root.makeApp(appPath(u"Loose"_s), u"com.example.loose"_s);
    const auto model = makeModel();
    QTRY_VERIFY(model->hasScannedApps());
    // Each app appears only in its own list. The broken one is not also listed as needing a look.
    QCOMPARE(pathsOf(model->appsUnableToCheck()), QStringList{unreadable});
    QCOMPARE(pathsOf(model->appsNeedingLook()), QStringList{loose});
}

void tst_InstalledAppsInModel::singleChecks()
{
    const QString listed = m_fixture->root.makeApp(appPath(u"Listed"_s), u"com.example.listed"_s);
    const QString other = m_fixture->root.makeApp(u"/Volumes/Disk/Other.app"_s, u"com.example.other"_s);
    const auto model = makeModel();
    QTRY_VERIFY(model->hasScannedApps());

    // Listed was already checked by the scan. Loading it starts no check and adds nothing to
    // signatures(), though signature() still answers for it.
    model->loadSignature(listed);
    model->loadSignature(std::nullopt);
    QVERIFY(model->signatures().isEmpty());
    QCOMPARE(m_gate->created(listed), 1); // the scan's own check only
    QVERIFY(model->signature(listed));

    m_gate->hold(other);
    model->loadSignature(other);
    m_gate->waitUntilEntered();
    // A second load while the first is held starts no new check, as the count of 1 below confirms.
    model->loadSignature(other);
    QVERIFY(!model->signature(other));
    m_gate->open(other);
    QTRY_VERIFY(model->signature(other));
    // Fallback signing makes the single check's result unsigned.
    QCOMPARE(model->signatures().value(other).trust, CodeSignature::Trust::unsigned_);
    QCOMPARE(m_gate->created(other), 1);
}

void tst_InstalledAppsInModel::resetDuringAnAppScanKeepsTheOldScanFromWritingTheCache()
{
    const QString gone = m_fixture->root.makeApp(appPath(u"Gone"_s), u"com.example.gone"_s);
    const QString stays = m_fixture->root.makeApp(appPath(u"Stays"_s), u"com.example.stays"_s);
    auto model = makeModel();
    QTRY_VERIFY(model->hasScannedApps());
    // The first scan wrote the cache, so the reset below has a file to delete.
    QVERIFY(QFileInfo::exists(cacheFile()));

    // An app scan held in flight, with both apps found.
    m_gate->hold(gone);
    model->scanInstalledApps(true);
    m_gate->waitUntilEntered();
    // Removed only after the held scan has found both apps, so only the reset's own scan misses
    // Gone.
    QVERIFY(QDir(m_fixture->root.local(gone)).removeRecursively());

    // Clears the list and deletes the cache at once, then starts its own scan.
    model->resetLocalData();
    QVERIFY(!QFileInfo::exists(cacheFile()));
    QVERIFY(model->installedApps().isEmpty());
    // The reset's own scan finds one app and writes the cache.
    QTRY_VERIFY(model->hasScannedApps());
    QCOMPARE(pathsOf(model->installedApps()), QStringList{stays});

    // The older scan now completes; its batches, its completion and its cache write change nothing.
    QSignalSpy apps(model.get(), &AppModel::installedAppsChanged);
    m_gate->open(gone);
    model.reset(); // waits for the older scan to finish
    QVERIFY(apps.isEmpty());
    const auto cached = InstalledAppScanStore(cacheFile(), SystemRoot()).load();
    // The load must succeed and hold a value.
    QVERIFY(cached && *cached);
    QCOMPARE(pathsOf((*cached)->apps), QStringList{stays});
}

QTEST_GUILESS_MAIN(tst_InstalledAppsInModel)
#include "tst_InstalledAppsInModel.moc"
