/*
 * Tests for InstalledAppsScanner, which walks the given directories inside a fixture root for .app
 * bundles, reads each bundle's Info.plist, checks its code signature through a fake signing
 * service, and returns the apps sorted by name. scanConcurrently runs up to a given number of
 * checks at once, hands finished apps to a results callback in batches of up to eight on the
 * calling thread, and reports discovery problems to a second callback; scan is the form without
 * callbacks. CheckProbe hooks the fake's create and release to count checks in flight and can hold
 * each check at a semaphore. BackgroundScan runs the scan on another thread, so the test thread
 * can release held checks one at a time and watch the counts. The tests cover default directories,
 * unreadable folders, symbolic link loops, deep chains, broken bundles, ordering, batching, and
 * the limits on concurrency and callback overlap.
 */
#include "core/InstalledAppsScanner.h"
#include "core/SignatureChecker.h"

#include "FakeCodeSigning.h"
#include "FixtureRoot.h"
#include "PathLookups.h"
#include "PlistBuilders.h"
#include "UnprivilegedRights.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Trust = CodeSignature::Trust;

// Keeps the order of the list, so comparisons check ordering as well as content.
QStringList names(const QList<InstalledApp> &apps)
{
    QStringList result;
    for (const InstalledApp &app : apps)
        result.append(app.name);
    return result;
}

QStringList paths(const QList<InstalledApp> &apps)
{
    QStringList result;
    for (const InstalledApp &app : apps)
        result.append(app.path);
    return result;
}

/// "App 00" … in /Applications, each with its own bundle identifier.
void makeApps(const FixtureRoot &fixture, int count)
{
    // Numbers are zero-padded to two digits, so byte order matches numeric order for fewer than
    // 100 apps.
    for (int i = 0; i < count; ++i)
        fixture.makeApp(u"/Applications/App %1.app"_s.arg(i, 2, 10, QChar(u'0')), u"com.example.%1"_s.arg(i));
}

/// Counts the checks in flight (from the creation of a code object to its release) and can hold
/// every check at its start until the test lets it go.
class CheckProbe
{
public:
    explicit CheckProbe(FakeCodeSigning &signing, bool gated)
        : m_gated(gated)
    {
        // Any path without its own fake answers as unsigned code, so every app gets a check.
        signing.fallback = FakeSignature::unsignedCode();
        // Runs on the checking thread when a code object is created; the lambdas capture this, so
        // the probe must outlive the scan that uses the signing fake.
        signing.onCreate = [this](const QString &) {
            {
                const QMutexLocker locker(&m_mutex);
                ++m_running;
                ++m_started;
                // Records the highest number of checks in flight at once, which the tests compare
                // with the allowed width.
                m_maxRunning = std::max(m_maxRunning, m_running);
                m_events.append(u"check"_s);
            }
            // The wait happens after the mutex is released, so the test thread can still read the
            // counters and release the gate while checks are held.
            if (m_gated)
                m_gate.acquire();
        };
        signing.onRelease = [this](const QString &) {
            const QMutexLocker locker(&m_mutex);
            --m_running;
        };
    }

    // Each unit lets one held check go; permits beyond the number of waiting checks are kept, so
    // later checks pass without waiting.
    void release(int count) { m_gate.release(count); }
    void record(const QString &event)
    {
        const QMutexLocker locker(&m_mutex);
        m_events.append(event);
    }
    int running() const { return locked(m_running); }
    int started() const { return locked(m_started); }
    int maxRunning() const { return locked(m_maxRunning); }
    QStringList events() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_events;
    }

private:
    // Takes the counter by reference so the read happens while the mutex is held.
    int locked(const int &counter) const
    {
        const QMutexLocker locker(&m_mutex);
        return counter;
    }

    const bool m_gated;
    QSemaphore m_gate;
    mutable QMutex m_mutex;
    int m_running = 0;
    int m_started = 0;
    int m_maxRunning = 0;
    QStringList m_events;
};

/// Runs a scan on a thread of its own, as the model does.
class BackgroundScan
{
public:
    explicit BackgroundScan(std::function<QList<InstalledApp>()> scan)
        : m_thread(QThread::create([this, scan = std::move(scan)] { m_result = scan(); }))
    {
        m_thread->start();
    }
    // Waiting here lets the thread finish before m_result and the captured scan are destroyed,
    // even if a test returns early.
    ~BackgroundScan() { m_thread->wait(); }
    QList<InstalledApp> result()
    {
        // Waiting for the thread to end makes its write to m_result visible to this thread.
        m_thread->wait();
        return m_result;
    }
    QThread *thread() const { return m_thread.get(); }

private:
    QList<InstalledApp> m_result;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

class tst_InstalledAppsScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultDirectories();
    void nothingToScan_data();
    void nothingToScan();
    void directoryThatIsNoFolder_data();
    void directoryThatIsNoFolder();
    void unreadableFolderDuringWalk();
    void discovery();
    void sameAppThroughBothDirectories();
    void symbolicLinkLoops();
    void appsAtTheEndOfADeepChain();
    void deepChainCostsTheSameForEachFolder();
    void badBundlesAreStillListed();
    void batches_data();
    void batches();
    void withoutResultsCallback();
    void sortedByNameWhateverTheFinishingOrder();
    void signaturesAndKeys();
    void neverMoreThanFourChecks();
    void noNewCheckWhileCallbackRuns();
    void width_data();
    void width();
};

void tst_InstalledAppsScanner::defaultDirectories()
{
    FixtureRoot fixture;
    // The fixture's home folder is /Users/tester; the second argument overrides the home folder.
    QCOMPARE(InstalledAppsScanner::defaultDirectories(fixture.root()),
             (QStringList{u"/Applications"_s, u"/Users/tester/Applications"_s}));
    QCOMPARE(InstalledAppsScanner::defaultDirectories(fixture.root(), u"/Users/other"_s),
             (QStringList{u"/Applications"_s, u"/Users/other/Applications"_s}));
    // The macOS system directory does not depend on the root.
    QCOMPARE(InstalledAppsScanner::defaultMacOSDirectories(), QStringList{u"/System/Applications"_s});
}

void tst_InstalledAppsScanner::nothingToScan_data()
{
    QTest::addColumn<QStringList>("directories");
    QTest::addRow("no directories") << QStringList();
    QTest::addRow("missing directories") << QStringList{u"/Applications"_s, u"/Nowhere"_s};
    // /Library holds a plist and a .bundle folder but no .app, so nothing is found there.
    QTest::addRow("folders without apps") << QStringList{u"/Library"_s};
}

void tst_InstalledAppsScanner::nothingToScan()
{
    QFETCH(QStringList, directories);
    FixtureRoot fixture;
    fixture.writeFile(u"/Library/Preferences/a.plist"_s, "x");
    fixture.makeFolder(u"/Library/Tools.bundle"_s);
    FakeCodeSigning signing;
    int calls = 0;
    const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
        fixture.root(), signing, directories, 4, [&](const QList<InstalledApp> &) { ++calls; },
        [&](const QList<InstalledAppsScanner::DiscoveryIssue> &) { ++calls; });
    QVERIFY(apps.isEmpty());
    // Neither callback is called: missing directories and folders without apps are not reported as
    // issues.
    QCOMPARE(calls, 0);
}

void tst_InstalledAppsScanner::directoryThatIsNoFolder_data()
{
    QTest::addColumn<QString>("link"); // the target of a link at Applications; none: a file is there
    QTest::addColumn<QString>("message");
    QTest::addRow("file") << QString() << u"Folder could not be read."_s;
    QTest::addRow("link to itself")
        << u"Applications"_s << u"Folder could not be read: “/Applications” is a loop of symbolic links."_s;
    QTest::addRow("loop of two links")
        << u"Library/Applications"_s
        << u"Folder could not be read: “/Applications” is a loop of symbolic links."_s;
}

void tst_InstalledAppsScanner::directoryThatIsNoFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, message);
    FixtureRoot fixture;
    if (link.isNull()) {
        fixture.writeFile(u"/Applications"_s, "not a folder");
    } else {
        fixture.makeLink(u"/Applications"_s, link);
        // This link is made in both link rows but forms part of a loop only when /Applications
        // points to it.
        fixture.makeLink(u"/Library/Applications"_s, u"../Applications"_s);
    }
    fixture.makeApp(u"/Users/tester/Applications/Mine.app"_s, u"com.example.mine"_s);
    FakeCodeSigning signing;
    CheckProbe probe(signing, false);
    QList<QList<InstalledAppsScanner::DiscoveryIssue>> delivered;
    const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
        fixture.root(), signing, InstalledAppsScanner::defaultDirectories(fixture.root()), 4, {},
        [&](const QList<InstalledAppsScanner::DiscoveryIssue> &issues) {
            delivered.append(issues);
            probe.record(u"issues"_s);
        });
    const QList<InstalledAppsScanner::DiscoveryIssue> expected{{u"/Applications"_s, message}};
    QCOMPARE(delivered, QList<QList<InstalledAppsScanner::DiscoveryIssue>>{expected});
    QCOMPARE(names(apps), QStringList{u"Mine"_s});
    // Issues are delivered before any check starts, so discovery ends before checking begins.
    QCOMPARE(probe.events(), (QStringList{u"issues"_s, u"check"_s}));
}

void tst_InstalledAppsScanner::unreadableFolderDuringWalk()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Before.app"_s, u"com.example.before"_s);
    fixture.makeApp(u"/Applications/Locked/Hidden.app"_s, u"com.example.hidden"_s);
    fixture.makeApp(u"/Applications/Zed.app"_s, u"com.example.zed"_s);
    // The root is made traversable and the Locked folder unreadable, so only Locked fails during
    // the walk.
    QVERIFY(::chmod(QFile::encodeName(fixture.local(u"/"_s)).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(fixture.local(u"/Applications/Locked"_s)).constData(), 0) == 0);
    FakeCodeSigning signing;
    signing.fallback = FakeSignature::signedBy(u"Jane"_s, u"T"_s, std::nullopt, {});
    QList<InstalledAppsScanner::DiscoveryIssue> delivered;
    QList<InstalledApp> apps;
    {
        // Root rights would read the locked folder anyway, so they are given up inside this scope
        // and the test is skipped where that is impossible.
        const UnprivilegedRights rights;
        if (!rights.holds())
            QSKIP("cannot give up root rights here");
        apps = InstalledAppsScanner::scanConcurrently(
            fixture.root(), signing, {u"/Applications"_s}, 4, {},
            [&](const QList<InstalledAppsScanner::DiscoveryIssue> &issues) { delivered = issues; });
    }
    // Restores the permissions once the rights are back, so the fixture can be removed.
    QVERIFY(::chmod(QFile::encodeName(fixture.local(u"/Applications/Locked"_s)).constData(), 0755) == 0);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().path, u"/Applications/Locked"_s);
    QCOMPARE(delivered.first().message, u"Permission denied"_s);
    // The walk goes on past the unreadable folder and still finds the apps before and after it.
    QCOMPARE(names(apps), (QStringList{u"Before"_s, u"Zed"_s}));
}

void tst_InstalledAppsScanner::discovery()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Plain.app"_s, u"com.example.plain"_s);
    fixture.makeApp(u"/Applications/Utilities/Deep/Deeper/Nested.app"_s, u"com.example.nested"_s);
    fixture.makeApp(u"/Applications/Outer.app/Contents/Helpers/Inner.app"_s, u"com.example.inner"_s);
    fixture.makeApp(u"/Applications/Outer.app"_s, u"com.example.outer"_s);
    fixture.makeApp(u"/Applications/.Hidden/Secret.app"_s, u"com.example.secret"_s);
    fixture.makeApp(u"/Applications/.Invisible.app"_s, u"com.example.invisible"_s);
    fixture.makeApp(u"/Applications/Shouting.APP"_s, u"com.example.shouting"_s);
    fixture.makeApp(u"/Applications/Dotted.Name.app"_s, u"com.example.dotted"_s);
    fixture.makeApp(u"/Applications/Kit.bundle/Contents/Tool.app"_s, u"com.example.tool"_s);
    fixture.makeApp(u"/Opt/Elsewhere.app"_s, u"com.example.elsewhere"_s);
    fixture.makeLink(u"/Applications/Zz Plain Link.app"_s, u"Plain.app"_s);
    fixture.makeLink(u"/Applications/Outside Link.app"_s, u"/Opt/Elsewhere.app"_s);
    fixture.writeFile(u"/Applications/readme.txt"_s, "hello");
    FakeCodeSigning signing;

    const QList<InstalledApp> apps =
        InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications/"_s}, 4);
    // Hidden folders and dot-named apps are skipped, an uppercase .APP is accepted, an app inside
    // another app is not listed, an app inside a .bundle is listed, readme.txt is ignored, and the
    // link to Plain.app adds nothing new; the link to /Opt is listed under the link's name.
    QCOMPARE(names(apps), (QStringList{u"Dotted.Name"_s, u"Nested"_s, u"Outer"_s, u"Outside Link"_s, u"Plain"_s,
                                       u"Shouting"_s, u"Tool"_s}));
    // Paths are the resolved targets, so the outside link shows /Opt/Elsewhere.app although /Opt
    // itself is not scanned.
    QCOMPARE(paths(apps), (QStringList{
                              u"/Applications/Dotted.Name.app"_s,
                              u"/Applications/Utilities/Deep/Deeper/Nested.app"_s,
                              u"/Applications/Outer.app"_s,
                              u"/Opt/Elsewhere.app"_s,
                              u"/Applications/Plain.app"_s,
                              u"/Applications/Shouting.APP"_s,
                              u"/Applications/Kit.bundle/Contents/Tool.app"_s,
                          }));
    QCOMPARE(apps.at(0).bundleID, std::optional(u"com.example.dotted"_s));
}

void tst_InstalledAppsScanner::sameAppThroughBothDirectories()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Shared.app"_s, u"com.example.shared"_s);
    fixture.makeFolder(u"/Users/tester"_s);
    // The home Applications folder links to /Applications, so both default directories reach the
    // same bundle, which is listed only once.
    fixture.makeLink(u"/Users/tester/Applications"_s, u"/Applications"_s);
    fixture.makeLink(u"/Applications/Alias.app"_s, u"Shared.app"_s);
    FakeCodeSigning signing;

    const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
        fixture.root(), signing, InstalledAppsScanner::defaultDirectories(fixture.root()), 4);
    QCOMPARE(apps.size(), 1);
    // "Alias.app" sorts before "Shared.app" in the walk, so the app is first found through the link.
    QCOMPARE(apps.first().name, u"Alias"_s);
    // Duplicates are recognised by resolved path, and the first name found is kept.
    QCOMPARE(apps.first().path, u"/Applications/Shared.app"_s);
}

void tst_InstalledAppsScanner::symbolicLinkLoops()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Real.app"_s, u"com.example.real"_s);
    // Loop.app points to itself, Ring/Up points back to its parent folder, and Ping and Pong point
    // to each other; none of these may stop the walk or repeat Real.app.
    fixture.makeLink(u"/Applications/Loop.app"_s, u"Loop.app"_s);
    fixture.makeLink(u"/Applications/Ring/Up"_s, u".."_s);
    fixture.makeLink(u"/Applications/Ping"_s, u"Pong"_s);
    fixture.makeLink(u"/Applications/Pong"_s, u"Ping"_s);
    FakeCodeSigning signing;

    const QList<InstalledApp> apps =
        InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, 4);
    QCOMPARE(names(apps), (QStringList{u"Loop"_s, u"Real"_s}));
    // A link that leads nowhere is listed, and shown as nothing found there.
    QCOMPARE(apps.first().signature.checkFailure, std::optional(CodeSignature::CheckFailure::notFound));
    QCOMPARE(apps.last().path, u"/Applications/Real.app"_s);
}

// Apps a thousand folders deep are found and named as at the top, and links there stay inside the root
// however far they climb.
void tst_InstalledAppsScanner::appsAtTheEndOfADeepChain()
{
    FixtureRoot fixture;
    const int depth = 1000;
    const QString end = u"/Applications"_s + u"/d"_s.repeated(depth);
    fixture.makeApp(end + u"/Deep.app"_s, u"com.example.deep"_s);
    fixture.makeApp(u"/Opt/Elsewhere.app"_s, u"com.example.elsewhere"_s);
    fixture.makeApp(u"/Opt/Climbed.app"_s, u"com.example.climbed"_s);
    // The absolute target is resolved inside the fixture root, not on the host.
    fixture.makeLink(end + u"/Absolute.app"_s, u"/Opt/Elsewhere.app"_s);
    // More ".." than folders above it: the root's own parent is the root.
    fixture.makeLink(end + u"/Climbing.app"_s, u"../"_s.repeated(depth + 5) + u"Opt/Climbed.app"_s);
    FakeCodeSigning signing;

    const QList<InstalledApp> apps =
        InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, 4);
    // Each link is named after itself but has its target's path and bundle ID, whatever the depth.
    QCOMPARE(names(apps), (QStringList{u"Absolute"_s, u"Climbing"_s, u"Deep"_s}));
    QCOMPARE(paths(apps),
             (QStringList{u"/Opt/Elsewhere.app"_s, u"/Opt/Climbed.app"_s, end + u"/Deep.app"_s}));
    QCOMPARE(apps.at(0).bundleID, std::optional(u"com.example.elsewhere"_s));
    QCOMPARE(apps.at(1).bundleID, std::optional(u"com.example.climbed"_s));
    QCOMPARE(apps.at(2).bundleID, std::optional(u"com.example.deep"_s));
}

// The discovery looks up each folder at a constant cost, however deep it lies: the second half of a chain
// costs what its first half costs, where looking each folder up from the root costs more for each deeper one.
void tst_InstalledAppsScanner::deepChainCostsTheSameForEachFolder()
{
    FakeCodeSigning signing;
    // Counts the names looked up while discovering one app next to a chain of the given number of
    // folders.
    const auto looksToDiscover = [&signing](int folders) {
        FixtureRoot fixture;
        fixture.makeApp(u"/Applications/Listed.app"_s, u"com.example.listed"_s);
        fixture.makeFolder(u"/Applications"_s + u"/d"_s.repeated(folders));
        const qint64 before = namesLookedUp();
        const QList<InstalledApp> apps =
            InstalledAppsScanner::scan(fixture.root(), signing, {u"/Applications"_s});
        const qint64 looks = namesLookedUp() - before;
        // The count comes from a scan that found the app, so a scan that stopped early cannot pass
        // by costing little.
        if (apps.size() != 1)
            qFatal("the listed app was not found");
        return looks;
    };
    const auto [firstHalf, secondHalf] = costOfHalves(8, looksToDiscover);
    QVERIFY(firstHalf > 0);
    QVERIFY2(secondHalf <= firstHalf,
             qPrintable(u"%1 names looked up, then %2"_s.arg(firstHalf).arg(secondHalf)));
}

void tst_InstalledAppsScanner::badBundlesAreStillListed()
{
    FixtureRoot fixture;
    // NoPlist has an executable but no Info.plist, and BadPlist has an Info.plist that is not a
    // property list.
    fixture.writeFile(u"/Applications/NoPlist.app/Contents/MacOS/NoPlist"_s, "x");
    fixture.writeFile(u"/Applications/BadPlist.app/Contents/Info.plist"_s, "garbage");
    // Nested far deeper than a recursive reader survives.
    fixture.writeFile(u"/Applications/DeepXml.app/Contents/Info.plist"_s, PlistBuilders::nestedArraysXml(200000));
    fixture.writeFile(u"/Applications/DeepBinary.app/Contents/Info.plist"_s,
                      PlistBuilders::nestedArraysBinary(100000));
    // An Info.plist without an identifier is still readable: the app gets no bundle ID but can be
    // fingerprinted.
    fixture.makeApp(u"/Applications/NoIdentifier.app"_s, QString());
    // A plain file with a .app name is listed too.
    fixture.writeFile(u"/Applications/FileNamed.app"_s, "a plain file");
    // Valid lists that no real Info.plist comes near, each naming an executable that is there: one of
    // 4 MB and a byte, and one whose arrays each hold the next twice, 2^40 strings once copied out.
    const QVariantMap info{{u"CFBundleIdentifier"_s, u"com.example.planted"_s},
                           {u"CFBundleExecutable"_s, u"Planted"_s}};
    fixture.writeFile(u"/Applications/Oversized.app/Contents/Info.plist"_s,
                      PlistBuilders::paddedXml(info, (qsizetype(4) << 20) + 1));
    QList<QByteArray> doubled{"\xd3\x01\x02\x03\x04\x05\x06",
                              "\x5f\x10\x12" "CFBundleIdentifier",
                              "\x5f\x10\x12" "CFBundleExecutable",
                              "\x58" "Doubling",
                              "\x5f\x10\x13" "com.example.planted",
                              "\x57" "Planted"};
    for (int level = 0; level < 40; ++level)
        doubled.append(QByteArray("\xa2") + char(7 + level) + char(7 + level));
    doubled.append("\x51x");
    fixture.writeFile(u"/Applications/Exponential.app/Contents/Info.plist"_s,
                      PlistBuilders::binaryPlist(doubled));
    // The named executable exists in both planted bundles, so a missing fingerprint can only come
    // from the Info.plist being refused.
    for (const QString &app : {u"Oversized"_s, u"Exponential"_s})
        fixture.writeFile(u"/Applications/%1.app/Contents/MacOS/Planted"_s.arg(app), "#!/bin/sh\n");
    fixture.makeApp(u"/Applications/Plain.app"_s, u"com.example.plain"_s);
    FakeCodeSigning signing;
    signing.fallback = FakeSignature::unsignedCode();

    const QList<InstalledApp> apps =
        InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, 4);
    QCOMPARE(names(apps), (QStringList{u"BadPlist"_s, u"DeepBinary"_s, u"DeepXml"_s, u"Exponential"_s,
                                       u"FileNamed"_s, u"NoIdentifier"_s, u"NoPlist"_s, u"Oversized"_s,
                                       u"Plain"_s}));
    for (const InstalledApp &app : apps) {
        // Only NoIdentifier and Plain have Info.plists read in full; Oversized and Exponential are
        // valid but refused, so they get neither a bundle ID nor a fingerprint.
        const bool readable = app.name == u"NoIdentifier"_s || app.name == u"Plain"_s;
        QCOMPARE(app.bundleID, app.name == u"Plain"_s ? std::optional(u"com.example.plain"_s) : std::nullopt);
        // Every app is checked as unsigned through the fallback, whatever its Info.plist holds.
        QCOMPARE(app.signature.trust, Trust::unsigned_);
        // Only the bundles with an executable named in a readable Info.plist can be hashed.
        QCOMPARE(app.signature.identityFingerprint.has_value(), readable);
    }
}

void tst_InstalledAppsScanner::batches_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addRow("5") << 5 << QList<int>{5};
    QTest::addRow("8") << 8 << QList<int>{8};
    // Batches hold eight apps: 16 gives 8 and 8, 17 gives 8, 8 and 1, and 5 arrives as one batch.
    QTest::addRow("16") << 16 << QList<int>{8, 8};
    QTest::addRow("17") << 17 << QList<int>{8, 8, 1};
}

void tst_InstalledAppsScanner::batches()
{
    QFETCH(int, count);
    QFETCH(QList<int>, sizes);
    FixtureRoot fixture;
    makeApps(fixture, count);
    FakeCodeSigning signing;
    QList<int> delivered;
    QSet<QString> batched;
    const QThread *scanThread = QThread::currentThread();
    const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
        fixture.root(), signing, {u"/Applications"_s}, 4, [&](const QList<InstalledApp> &batch) {
            // The results callback runs on the thread that called scanConcurrently, not on a
            // checking thread.
            QCOMPARE(QThread::currentThread(), scanThread);
            delivered.append(int(batch.size()));
            for (const InstalledApp &app : batch)
                batched.insert(app.path);
        });
    QCOMPARE(delivered, sizes);
    QCOMPARE(apps.size(), count);
    const QStringList scanned = paths(apps);
    // The batch sizes add up to the count and every scanned path appears in a batch, so each app
    // is delivered exactly once.
    QCOMPARE(batched, QSet<QString>(scanned.cbegin(), scanned.cend()));
}

void tst_InstalledAppsScanner::withoutResultsCallback()
{
    FixtureRoot fixture;
    for (const QString &name : {u"b"_s, u"C"_s, u"a"_s})
        fixture.makeApp(u"/Applications/%1.app"_s.arg(name), u"com.example."_s + name);
    FakeCodeSigning signing;
    const QList<InstalledApp> apps = InstalledAppsScanner::scan(fixture.root(), signing, {u"/Applications"_s});
    // Sorting ignores case: a, b, C, where byte order would put C first.
    QCOMPARE(names(apps), (QStringList{u"a"_s, u"b"_s, u"C"_s}));
    // Checking two at a time gives the same order as scan.
    QCOMPARE(names(InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, 2)),
             names(apps));
}

void tst_InstalledAppsScanner::sortedByNameWhateverTheFinishingOrder()
{
    FixtureRoot fixture;
    // Walked in byte order (Beta, alpha, gamma); one check at a time finishes them in that order.
    for (const QString &name : {u"gamma"_s, u"Beta"_s, u"alpha"_s})
        fixture.makeApp(u"/Applications/%1.app"_s.arg(name), u"com.example."_s + name);
    FakeCodeSigning signing;
    QStringList finished;
    const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
        fixture.root(), signing, {u"/Applications"_s}, 1,
        [&](const QList<InstalledApp> &batch) { finished = names(batch); });
    // A batch keeps the order in which checks finished; with one check at a time that is the
    // walk's byte order, and only the returned list is sorted.
    QCOMPARE(finished, (QStringList{u"Beta"_s, u"alpha"_s, u"gamma"_s}));
    QCOMPARE(names(apps), (QStringList{u"alpha"_s, u"Beta"_s, u"gamma"_s}));
}

void tst_InstalledAppsScanner::signaturesAndKeys()
{
    FixtureRoot fixture;
    const QByteArray binary = "unsigned binary";
    // Loose is given a known binary so the test can compute its expected hash.
    fixture.makeApp(u"/Applications/Loose.app"_s, u"com.example.loose"_s, {}, binary);
    fixture.makeApp(u"/Applications/Vendor.app"_s, u"com.example.vendor"_s);
    fixture.makeApp(u"/Applications/Homebrew.app"_s, QString());
    FakeCodeSigning signing;
    signing.byPath.insert(u"/Applications/Loose.app"_s, FakeSignature::unsignedCode());
    signing.byPath.insert(u"/Applications/Vendor.app"_s,
                          FakeSignature::signedBy(u"Developer ID Application: Vendor Inc (V1)"_s, u"V1"_s,
                                                  u"com.example.vendor"_s,
                                                  {SignatureChecker::appleGenericRequirement.toString(),
                                                   SignatureChecker::developerIDRequirement.toString()}));
    signing.byPath.insert(u"/Applications/Homebrew.app"_s,
                          FakeSignature::signedBy(u"Me"_s, u"ME1"_s, u"homebrew"_s, {}));

    const QList<InstalledApp> apps =
        InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, 4);
    QCOMPARE(names(apps), (QStringList{u"Homebrew"_s, u"Loose"_s, u"Vendor"_s}));

    const QString executable =
        u"executable:"_s + QString::fromLatin1(QCryptographicHash::hash(binary, QCryptographicHash::Sha256).toHex());
    QCOMPARE(apps.at(1).signature.identityFingerprint, std::optional(executable));
    QCOMPARE(apps.at(1).securityKey(), std::optional(u"com.example.loose|"_s + executable));
    // Sorted by name, index 0 is Homebrew, 1 is Loose and 2 is Vendor.
    QCOMPARE(apps.at(2).signature.trust, Trust::developerID);
    // The signer is the common name without the "Developer ID Application:" prefix and the team in
    // brackets.
    QCOMPARE(apps.at(2).signature.signer, std::optional(u"Vendor Inc"_s));
    QCOMPARE(apps.at(2).securityKey(), std::nullopt);
    QCOMPARE(apps.at(0).bundleID, std::nullopt);
    // Without a bundle ID the key starts with the app's path, followed by the team and the signing
    // identifier.
    QCOMPARE(apps.at(0).securityKey(), std::optional(u"/Applications/Homebrew.app|team:ME1|identifier:homebrew"_s));
}

void tst_InstalledAppsScanner::neverMoreThanFourChecks()
{
    constexpr int count = 20;
    FixtureRoot fixture;
    makeApps(fixture, count);
    FakeCodeSigning signing;
    CheckProbe probe(signing, true);
    BackgroundScan scan([&] {
        return InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, 4);
    });

    // Every check is held at its start; one is let go each time the expected number is in flight.
    for (int released = 0; released < count; ++released) {
        // Each round waits until the expected number of checks is held: with 20 apps, after 17
        // releases only 3 remain, so min(4, 3) = 3 are in flight.
        QTRY_COMPARE(probe.running(), std::min(4, count - released));
        QVERIFY(probe.maxRunning() <= 4);
        probe.release(1);
    }
    QCOMPARE(scan.result().size(), count);
    QCOMPARE(probe.started(), count);
    // A peak of exactly 4 shows the full width was used, not merely never exceeded.
    QCOMPARE(probe.maxRunning(), 4);
}

void tst_InstalledAppsScanner::noNewCheckWhileCallbackRuns()
{
    constexpr int count = 20;
    FixtureRoot fixture;
    makeApps(fixture, count);
    // A file at the home Applications folder produces one discovery issue, so the issues callback
    // runs before any batch.
    fixture.writeFile(u"/Users/tester/Applications"_s, "not a folder");
    FakeCodeSigning signing;
    CheckProbe probe(signing, true);
    QSemaphore callbackEntered;
    QSemaphore callbackMayReturn;
    QAtomicInt inCallback;
    QAtomicInt overlapping;
    // Sets the flag on entry; finding it already set means another callback is still running,
    // which counts as an overlap.
    const auto enter = [&] {
        if (!inCallback.testAndSetOrdered(0, 1))
            overlapping.ref();
    };
    BackgroundScan scan([&] {
        return InstalledAppsScanner::scanConcurrently(
            fixture.root(), signing, InstalledAppsScanner::defaultDirectories(fixture.root()), 4,
            [&](const QList<InstalledApp> &) {
                enter();
                probe.record(u"batch"_s);
                callbackEntered.release();
                // Holds the results callback until the test lets it return.
                callbackMayReturn.acquire();
                inCallback.storeRelease(0);
            },
            [&](const QList<InstalledAppsScanner::DiscoveryIssue> &) {
                enter();
                probe.record(u"issues"_s);
                inCallback.storeRelease(0);
            });
    });

    // Eight checks finish; the first batch is delivered and held.
    QTRY_COMPARE(probe.running(), 4);
    // Eight checks finish and eight more start in their place: 4 + 8 = 12 started, and the eighth
    // result fills the first batch.
    probe.release(8);
    QTRY_COMPARE(callbackEntered.available(), 1);
    // The eighth result started the twelfth check before the batch went out.
    QTRY_COMPARE(probe.running(), 4);
    const int startedAtCallback = probe.started();
    QCOMPARE(startedAtCallback, 12);
    // The checks in flight may finish while the callback is held, but none may start.
    probe.release(count);
    QTRY_COMPARE(probe.running(), 0);
    // No check starts while the results callback is held.
    QCOMPARE(probe.started(), startedAtCallback);

    // One permit for each batch: 20 apps arrive as 8, 8 and 4.
    callbackMayReturn.release(3);
    QCOMPARE(scan.result().size(), count);
    QCOMPARE(probe.maxRunning(), 4);
    QCOMPARE(overlapping.loadAcquire(), 0);
    const QStringList events = probe.events();
    QCOMPARE(events.first(), u"issues"_s);
    QCOMPARE(events.count(u"batch"_s), 3);
}

void tst_InstalledAppsScanner::width_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("apps");
    QTest::addColumn<int>("expected");
    // A width of zero or less still checks one app at a time.
    QTest::addRow("zero checks one at a time") << 0 << 5 << 1;
    QTest::addRow("negative checks one at a time") << -3 << 5 << 1;
    QTest::addRow("two") << 2 << 5 << 2;
    // A width above the number of apps starts every check at once, here 3.
    QTest::addRow("more than apps starts all") << 10 << 3 << 3;
}

void tst_InstalledAppsScanner::width()
{
    QFETCH(int, maximum);
    QFETCH(int, apps);
    QFETCH(int, expected);
    FixtureRoot fixture;
    makeApps(fixture, apps);
    FakeCodeSigning signing;
    CheckProbe probe(signing, true);
    BackgroundScan scan([&] {
        return InstalledAppsScanner::scanConcurrently(fixture.root(), signing, {u"/Applications"_s}, maximum);
    });
    for (int released = 0; released < apps; ++released) {
        // Same stepping as neverMoreThanFourChecks: the number in flight is the width until fewer
        // apps remain than the width.
        QTRY_COMPARE(probe.running(), std::min(expected, apps - released));
        probe.release(1);
    }
    QCOMPARE(scan.result().size(), apps);
    QCOMPARE(probe.maxRunning(), expected);
}

QTEST_GUILESS_MAIN(tst_InstalledAppsScanner)
#include "tst_InstalledAppsScanner.moc"
