/*
 * Tests the scanner that reads macOS privacy grants from TCC SQLite databases, locationd client
 * property lists and notification preference files. Each case builds its sources under a
 * FixtureRoot, makes a TCCScanner from TCCScannerOptions, an app locator, an optional code-signing
 * source, optional TCCReadBounds and a naming bound, and compares the ScanResult's grants, issues,
 * listed sources and shared identifiers. Many cases call scan() twice, because a rescan takes rows
 * it already read from the previous scan and must give the same answer. Helpers in the anonymous
 * namespace build options, SQL inserts, flattened grant lists and the exact issue texts.
 * SqliteHeapLimit, TMPDIR, dropped root rights and SQLite's file opening change state for the
 * whole process, so the cases that touch them put it back.
 */
#include "FakeCodeSigning.h"
#include "Fifos.h"
#include "FileOpenCounter.h"
#include "FileSizeLimit.h"
#include "FixtureRoot.h"
#include "GatedLocator.h"
#include "MachOSigner.h"
#include "PlistBuilders.h"
#include "TccLayouts.h"
#include "UnprivilegedRights.h"

#include "core/SqliteFiles.h"
#include "core/TCCScanner.h"
#include "platform/BoundedText.h"
#include "platform/Iso8601.h"
#include "platform/MachOCodeSigning.h"
#include "platform/RegisteredApplications.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <chrono>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Needed so that QTest can carry TCCReadBounds in a data column, as readBounds_data and
// expensiveRowsAreBounded_data do through addColumn.
Q_DECLARE_METATYPE(TCCReadBounds)

namespace {

// Service names exactly as the access table stores them; a grant keeps this text in
// Grant::service, while Grant::permission holds the name shown to the user, such as Camera.
const QString camera = u"kTCCServiceCamera"_s;
const QString microphone = u"kTCCServiceMicrophone"_s;
const QString accessibility = u"kTCCServiceAccessibility"_s;
const QString screenCapture = u"kTCCServiceScreenCapture"_s;
const QString appleEvents = u"kTCCServiceAppleEvents"_s;
// A logical path that the scanner receives as a location source; fixture.local maps it into the
// fixture's own folder, which is where the cases write, change permissions on or replace the file.
const QString locationPath = u"/var/db/locationd/clients.plist"_s;

// Every column that a test may leave NULL, without the constraints of the real layouts.
const QString nullableLayout = u"CREATE TABLE access (service TEXT, client TEXT, client_type INTEGER, "
                               "auth_value INTEGER, allowed INTEGER);"_s;

// Builds options in the order TCCScannerOptions takes them: TCC databases, location property
// lists, notification preference files, and whether grants that are not allowed or limited are
// kept. The last one defaults to true, so most cases see every row they planted.
TCCScannerOptions options(const QStringList &databases, const QStringList &locations = {},
                          const QStringList &notifications = {}, bool includeDenied = true)
{
    return TCCScannerOptions{databases, locations, notifications, includeDenied};
}

/// The system's application lookup, taking 5 ms of the thread's CPU time for each lookup.
class SlowLocator final : public ApplicationLocator
{
public:
    // Delegates every lookup to a RegisteredApplications over the same root, so the names it gives
    // equal the registry's; only the time each lookup costs differs.
    explicit SlowLocator(const SystemRoot &root) : m_inner(root) {}
    [[nodiscard]] std::optional<QString> applicationPath(const QString &bundleIdentifier) const override
    {
        // Spins on the thread's own CPU clock instead of sleeping: a sleep costs no CPU time, so
        // it would never count against a bound that measures CPU time, and the naming bounds in
        // the cases below would not be reached.
        const std::chrono::nanoseconds end = threadCpuTime() + std::chrono::milliseconds(5);
        while (threadCpuTime() < end) {
        }
        return m_inner.applicationPath(bundleIdentifier);
    }

private:
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread's CPU time, so each lookup burns 5 ms
    // of work whatever else the machine runs or however the thread is scheduled.
    static std::chrono::nanoseconds threadCpuTime()
    {
        timespec now = {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }
    RegisteredApplications m_inner;
};

// Declared before writeHundredClients, which calls it ahead of its definition below.
QString inserts(const QList<TccRow> &rows);

/// The user database with camera grants of 100 clients, whose names the slow lookup takes 500 ms to find.
void writeHundredClients(const FixtureRoot &fixture)
{
    QList<TccRow> rows;
    for (int i = 0; i < 100; ++i)
        rows.append({camera, u"com.example.app%1"_s.arg(i, 3, 10, QChar(u'0'))});
    // The inserts are wrapped in one transaction, so SQLite commits the hundred rows once rather
    // than once per row.
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14 + u"BEGIN;"_s + inserts(rows) + u"COMMIT;"_s);
}

// Concatenates each row's tccInsert statement into one script; an empty list gives an empty
// script, which leaves a freshly created table without rows.
QString inserts(const QList<TccRow> &rows)
{
    QString sql;
    for (const TccRow &row : rows)
        sql += tccInsert(row);
    return sql;
}

// Renders a data-row value as SQL: an invalid QVariant stands for NULL, anything else is pasted as
// its text, which is enough for the integers that states_data uses.
QString sqlValue(const QVariant &value)
{
    return value.isValid() ? value.toString() : u"NULL"_s;
}

// Flattens each grant to "service|client|state" in the order the scan returned them, so comparing
// the list checks both content and sort order; cases that care about content alone sort it first.
QStringList services(const ScanResult &result)
{
    QStringList list;
    for (const Grant &grant : result.grants)
        list.append(grant.service + u'|' + grant.client + u'|' + grant.state);
    return list;
}

// A file's SHA-256 digest paired with its modification time: equal fingerprints before and after a
// scan show that the bytes did not change and that nothing wrote to the file, even with the same
// bytes.
struct Fingerprint
{
    QByteArray digest;
    QDateTime modified;
    friend bool operator==(const Fingerprint &, const Fingerprint &) = default;
};

// A file that cannot be opened yields an empty fingerprint, so one missing both before and after
// the scan compares equal rather than failing the check.
Fingerprint fingerprint(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
            QFileInfo(localPath).lastModified()};
}

/// Cuts the file at the local path to the first half of its bytes, as a write cut short leaves it.
void truncateToHalf(const QString &localPath)
{
    QFile file(localPath);
    // Halving the size, for example 4,000 bytes to 2,000, keeps a valid start and loses the end,
    // the shape an interrupted write leaves; the readers must report it rather than take it as an
    // empty list.
    QVERIFY(file.resize(file.size() / 2));
}

/// Makes a database in WAL mode at `localPath` from `sql`, then commits `loggedSql` into its -wal file
/// only, and leaves no -shm file: as a connection that ended without a checkpoint leaves a database.
void writeDatabaseWithLog(const QString &localPath, const QString &sql, const QString &loggedSql)
{
    // The database is made in a scratch folder and only copied into the fixture, so the checkpoint
    // that closing performs happens away from the files under test.
    QTemporaryDir scratch;
    const QString database = scratch.filePath(u"TCC.db"_s);
    sqlite3 *connection = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(database).constData(), &connection,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    // Runs a whole script through sqlite3_exec and returns its result code, so a single QCOMPARE
    // checks every statement up to the first one that fails.
    const auto run = [connection](const QString &text) {
        return sqlite3_exec(connection, text.toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    // With automatic checkpoints off, later commits stay in the log; the TRUNCATE checkpoint first
    // moves the base rows into the main file and empties the log, so only loggedSql's rows exist
    // in -wal when the files are copied.
    QCOMPARE(run(u"PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"_s + sql
                 + u"PRAGMA wal_checkpoint(TRUNCATE);"_s + loggedSql),
             SQLITE_OK);
    // Copied while the connection is open, before closing checkpoints the log and removes it.
    QVERIFY(QFile::copy(database, localPath));
    // Only the main file and the log reach the fixture; no -shm index is copied, and that
    // index-less state is what the WAL and private-copy cases read.
    QVERIFY(QFile::copy(database + u"-wal"_s, localPath + u"-wal"_s));
    // Closing after the copies lets the scratch connection checkpoint and delete its own log,
    // while the fixture keeps the copy whose rows were never checkpointed.
    sqlite3_close(connection);
}

// The cases compare whole ScanIssue values, so these texts must match the scanner's wording
// character for character.
const QString fullDiskAccessSuggestion = u"Grant Full Disk Access to the app running this command, quit and reopen "
                                         "it, then run the scanner again."_s;
// Two location suggestions: the protected one appears when a TCC database could not be opened for
// lack of access, the absent one when nothing points to protection.
const QString locationProtectedSuggestion = u"This locationd file looks protected on your version of macOS. Grant "
                                            "Tessivo Full Disk Access and reopen the app."_s;
const QString locationAbsentSuggestion = u"Location is read from locationd (no special access needed where the "
                                         "file exists); it may not be present on this macOS version."_s;
// Wraps a reason from the property-list reader, passed with its own closing full stop, such as
// "the file is empty.", between the fixed start and end of the location suggestion.
QString locationUnreadableSuggestion(const QString &reason)
{
    return u"Its property list could not be read: "_s + reason
           + u" Location permissions are left out of the lists and of the changes since your last review until "
             "it can be read."_s;
}
// Every unreadable notification file gives this same message and suggestion; unlike a location
// issue it carries no reason, whether the file is a link loop, a folder, too large or truncated.
const QString notificationsUnreadable = u"Notification settings couldn't be read."_s;
const QString notificationsLeftOut = u"Notification permissions are left out of the lists and of the changes "
                                     "since your last review until the file can be read."_s;

// rw-r--r-- and rwxr-xr-x, for files and folders everyone may read.
const QFileDevice::Permissions readable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// QFile::setPermissions replaces all the bits, so the cases always pass one of these whole sets,
// adding write bits only where a case needs them.
const QFileDevice::Permissions enterable =
    readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

/// Caps the memory SQLite may take in this process at what it holds now and `headroom` bytes more while it
/// lives (its hard heap limit), as a machine that runs out of memory does for SQLite alone: an allocation
/// of SQLite past the cap fails with SQLITE_NOMEM. The program's own memory is not capped: Qt's containers
/// end the process where an allocation fails inside them, which no program can mend.
class SqliteHeapLimit
{
public:
    // Asking with a negative argument returns the current hard limit without changing it, so the
    // constructor records the limit in force in order to restore it later.
    explicit SqliteHeapLimit(sqlite3_int64 headroom) : m_previous(sqlite3_hard_heap_limit64(-1))
    {
        // SQLite keeps to a limit only while it counts its memory, as it does unless built not to: then it has
        // counted some by now, whatever it holds at this moment.
        if (sqlite3_memory_highwater(0) > 0) {
            // The cap is relative to what SQLite holds now: with 3 MB in use and 2 MB of headroom,
            // SQLite may grow to 5 MB before its allocations fail.
            const sqlite3_int64 limit = sqlite3_memory_used() + headroom;
            sqlite3_hard_heap_limit64(limit);
            // Reading the limit back tells whether SQLite took it; holds() reports this, so a case
            // can fail instead of passing without any cap.
            m_set = sqlite3_hard_heap_limit64(-1) == limit;
        }
    }
    // Puts back the limit found at construction, so later cases and the rescan in
    // memoryRunningOutIsAnIssue run with SQLite's memory as before.
    ~SqliteHeapLimit() { sqlite3_hard_heap_limit64(m_previous); }
    SqliteHeapLimit(const SqliteHeapLimit &) = delete;
    SqliteHeapLimit &operator=(const SqliteHeapLimit &) = delete;

    [[nodiscard]] bool holds() const { return m_set; }

private:
    sqlite3_int64 m_previous = 0;
    bool m_set = false;
};

/// The entries of a folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    // NoDotAndDotDot drops "." and "..", so an empty folder gives an empty list; Hidden and System
    // also count dot files and special files such as FIFOs or sockets.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Each private slot is one QtTest case; a slot with a _data partner runs once for every row that
// the partner adds, reading that row's columns through QFETCH.
class tst_TCCScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noSources();
    void layouts_data();
    void layouts();
    void states_data();
    void states();
    void rowFields();
    void identityKinds_data();
    void identityKinds();
    void oneClientTextOfEachTypeInOneScan();
    void databaseListedTwice();
    void rowsWithoutServiceOrClientAreSkipped();
    void automationTargets();
    void longTextsAreBounded();
    void includeDeniedFalseKeepsGrantedOnly();
    void mergeByJournalKey_data();
    void mergeByJournalKey();
    void sortOrder();
    void queryUsesOnlyFixedNames();
    void badDatabases_data();
    void badDatabases();
    void oversizedRequirementsLoseNoGrant();
    void identifiersLongerThanRealOnes_data();
    void identifiersLongerThanRealOnes();
    void valueTooLargeToReadKeepsTheGrants_data();
    void valueTooLargeToReadKeepsTheGrants();
    void valueTooLargeCostsOnlyItsRow_data();
    void valueTooLargeCostsOnlyItsRow();
    void manyValuesTooLargeAreNamed();
    void valueTooLargeWhereTheRowidIsHidden_data();
    void valueTooLargeWhereTheRowidIsHidden();
    void identifiersInIssuesAreElided();
    void boundsCountEachRowOnce_data();
    void boundsCountEachRowOnce();
    void issueTexts_data();
    void issueTexts();
    void location_data();
    void location();
    void unreadableLocation();
    void locationBehindPermissions_data();
    void locationBehindPermissions();
    void notificationFiles();
    void unreadableSources_data();
    void unreadableSources();
    void propertyListsThatCannotBeRead_data();
    void propertyListsThatCannotBeRead();
    void integerColumnsHoldingOtherValues_data();
    void integerColumnsHoldingOtherValues();
    void sourcesAreNotChanged();
    void walDatabases_data();
    void walDatabases();
    void hugeLogIsNotCopied();
    void readBounds_data();
    void readBounds();
    void computedColumnsAreNeverMade();
    void expensiveRowsAreBounded_data();
    void expensiveRowsAreBounded();
    void namingAppsIsNotReadingTime();
    void namingAppsIsBounded();
    void memoryRunningOutIsAnIssue();
    void privateCopyIsRemovedForAProcessThatEnds();
    void fifoInPlaceOfASource_data();
    void fifoInPlaceOfASource();
    void sqliteNeverOpensAFifo();
    void concurrentScansRunOneAfterTheOther();
    void rescanSeesChangedRows();
    void storedRequirementNamesTheBundle();
    void scanReadsEachInfoPlistOnce();
    void appInstalledWhileRunningIsNamed();
    void deepAppsAreNamedWithoutIssue_data();
    void deepAppsAreNamedWithoutIssue();
    void appRewrittenUntoldIsNamedAtALookAtEverything_data();
    void appRewrittenUntoldIsNamedAtALookAtEverything();
    void longRequirementsAreNotKept();
};

void tst_TCCScanner::noSources()
{
    FixtureRoot fixture;
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({}), fixture.root(), locator);
    // Even with no sources at all, the scan stamps generatedAt with a time that Iso8601::parse
    // accepts and lists no databases.
    const ScanResult result = scanner.scan();
    QVERIFY(result.grants.isEmpty());
    QVERIFY(result.issues.isEmpty());
    QVERIFY(result.databases.isEmpty());
    QVERIFY(Iso8601::parse(result.generatedAt).has_value());
}

// One row per access-table layout the scanner must read: the older layouts decide through the
// allowed column and lack auth_reason, 10.13 also lacks last_modified, and the 11 and 14 rows
// share one modern insert. rawKeys is sorted because Grant::raw is a QMap, and it leaves out
// columns the scanner never selects, such as prompt_count, as well as columns left NULL.
void tst_TCCScanner::layouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("lastModified");
    QTest::addColumn<std::optional<qint64>>("authReason");
    QTest::addColumn<QStringList>("rawKeys");

    QTest::addRow("10.13") << TccLayouts::macOS10_13
                           << u"INSERT INTO access (service, client, client_type, allowed, prompt_count) "
                              "VALUES ('kTCCServiceCamera', 'com.example.cam', 0, 1, 1);"_s
                           << QString() << std::optional<qint64>()
                           << QStringList{u"allowed"_s, u"client"_s, u"client_type"_s, u"service"_s};
    // last_modified 0 is the Unix epoch, so the 10.14 grant shows the epoch's ISO text rather than
    // no date at all.
    QTest::addRow("10.14") << TccLayouts::macOS10_14
                           << u"INSERT INTO access (service, client, client_type, allowed, prompt_count, "
                              "last_modified) VALUES ('kTCCServiceCamera', 'com.example.cam', 0, 1, 1, 0);"_s
                           << u"1970-01-01T00:00:00Z"_s << std::optional<qint64>()
                           << QStringList{u"allowed"_s, u"client"_s, u"client_type"_s, u"last_modified"_s,
                                          u"service"_s};
    // The modern insert stores auth_value 2, auth_reason 4, target UNUSED and last_modified
    // 1,600,000,000 Unix seconds, which the expected ISO text renders in UTC.
    const QString modern = tccInsert({camera, u"com.example.cam"_s, 0, 2, 4, u"UNUSED"_s, 1600000000});
    const QStringList modernKeys{u"auth_reason"_s, u"auth_value"_s, u"auth_version"_s, u"client"_s,
                                 u"client_type"_s, u"flags"_s, u"indirect_object_identifier"_s,
                                 u"last_modified"_s, u"service"_s};
    QTest::addRow("11") << TccLayouts::macOS11 << modern << u"2020-09-13T12:26:40Z"_s
                        << std::optional<qint64>(4) << modernKeys;
    QTest::addRow("14") << TccLayouts::macOS14 << modern << u"2020-09-13T12:26:40Z"_s
                        << std::optional<qint64>(4) << modernKeys;
}

void tst_TCCScanner::layouts()
{
    QFETCH(QString, layout);
    QFETCH(QString, insert);
    QFETCH(QString, lastModified);
    QFETCH(std::optional<qint64>, authReason);
    QFETCH(QStringList, rawKeys);

    FixtureRoot fixture;
    fixture.writeDatabase(fixture.userDatabase(), layout + insert);
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();

    QVERIFY(result.issues.isEmpty());
    QCOMPARE(result.grants.size(), 1);
    const Grant &grant = result.grants.first();
    QCOMPARE(grant.sourceDatabase, fixture.userDatabase());
    QCOMPARE(grant.service, camera);
    QCOMPARE(grant.permission, u"Camera"_s);
    // 70 is the rank the scanner gives the Camera permission; every layout must give the same
    // rank.
    QCOMPARE(grant.riskRank, 70);
    QCOMPARE(grant.state, u"allowed"_s);
    QCOMPARE(grant.client, u"com.example.cam"_s);
    QCOMPARE(grant.clientType, 0);
    // A null expected text marks a layout without last_modified, where the grant must hold nullopt
    // rather than an empty or epoch date.
    QCOMPARE(grant.lastModified, lastModified.isNull() ? std::nullopt : std::optional<QString>(lastModified));
    QCOMPARE(grant.authReason, authReason);
    QCOMPARE(grant.automationTarget, std::nullopt);
    // The raw record's keys must be exactly the columns that were read and held a value.
    QCOMPARE(grant.raw.keys(), rawKeys);
}

// auth_value decides whenever it is present, even against a contradicting allowed: 0 with allowed
// 1 is denied, 2 with allowed 0 is allowed. Only without auth_value does the legacy allowed column
// decide, and there only 1 counts as allowed, so 2 is denied. Values outside 0 to 3 keep their
// number in the state text, such as unknown(5) and unknown(-7).
void tst_TCCScanner::states_data()
{
    QTest::addColumn<QVariant>("authValue");
    QTest::addColumn<QVariant>("allowed");
    QTest::addColumn<QString>("state");
    QTest::addRow("0") << QVariant(0) << QVariant(1) << u"denied"_s;
    QTest::addRow("1") << QVariant(1) << QVariant(1) << u"unknown"_s;
    QTest::addRow("2") << QVariant(2) << QVariant(0) << u"allowed"_s;
    QTest::addRow("3") << QVariant(3) << QVariant() << u"limited"_s;
    QTest::addRow("5") << QVariant(5) << QVariant() << u"unknown(5)"_s;
    QTest::addRow("-7") << QVariant(-7) << QVariant() << u"unknown(-7)"_s;
    QTest::addRow("legacy allowed") << QVariant() << QVariant(1) << u"allowed"_s;
    QTest::addRow("legacy denied") << QVariant() << QVariant(0) << u"denied"_s;
    QTest::addRow("legacy other") << QVariant() << QVariant(2) << u"denied"_s;
    QTest::addRow("no decision") << QVariant() << QVariant() << u"unknown"_s;
}

void tst_TCCScanner::states()
{
    QFETCH(QVariant, authValue);
    QFETCH(QVariant, allowed);
    QFETCH(QString, state);

    FixtureRoot fixture;
    // Both decision columns can be NULL in this table, which lets each data row store any
    // combination of them.
    fixture.writeDatabase(fixture.userDatabase(),
                          nullableLayout
                              + u"INSERT INTO access VALUES ('kTCCServiceCamera', 'com.example.cam', 0, %1, %2);"_s
                                    .arg(sqlValue(authValue), sqlValue(allowed)));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.grants.size(), 1);
    QCOMPARE(result.grants.first().state, state);
    // The static permissionState must agree with the scan's result for the same pair, so the
    // mapping stays testable without a database.
    QCOMPARE(TCCScanner::permissionState(authValue.isValid() ? std::optional<qint64>(authValue.toLongLong())
                                                             : std::nullopt,
                                         allowed.isValid() ? std::optional<qint64>(allowed.toLongLong())
                                                           : std::nullopt),
             state);
}

void tst_TCCScanner::rowFields()
{
    FixtureRoot fixture;
    // Placing an app with the row's bundle identifier lets the scanner fill the grant's display
    // name and path from that bundle.
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s);
    fixture.writeDatabase(
        fixture.userDatabase(),
        TccLayouts::macOS14
            + u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
              "indirect_object_identifier_type, indirect_object_identifier, flags, last_modified) VALUES "
              "('kTCCServiceMicrophone', 'us.zoom.xos', 0, 2, 11, 1, 0, 'UNUSED', 7, 0);"_s);
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.grants.size(), 1);
    const Grant &grant = result.grants.first();
    QCOMPARE(grant.app, (AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s}));
    QCOMPARE(grant.identityKind, u"bundleIdentifier"_s);
    QCOMPARE(grant.explanation, u"Can access your microphone."_s);
    QCOMPARE(grant.lastModified, u"1970-01-01T00:00:00Z"_s);
    QCOMPARE(grant.authReason, 11);
    // An auth_reason of 11 is one the scanner counts as an automatic grant.
    QVERIFY(grant.isAutomaticGrant());
    // Every column with a value appears in raw as its stored text, numbers included, so raw shows
    // the row as SQLite holds it.
    const QMap<QString, QString> raw{
        {u"service"_s, microphone},
        {u"client"_s, u"us.zoom.xos"_s},
        {u"client_type"_s, u"0"_s},
        {u"auth_value"_s, u"2"_s},
        {u"last_modified"_s, u"0"_s},
        {u"auth_reason"_s, u"11"_s},
        {u"auth_version"_s, u"1"_s},
        {u"indirect_object_identifier_type"_s, u"0"_s},
        {u"indirect_object_identifier"_s, u"UNUSED"_s},
        {u"flags"_s, u"7"_s},
    };
    QCOMPARE(grant.raw, raw);
}

// client_type 0 reads the client as a bundle identifier, here one that no app declares, so the
// identity keeps only that text; 1 reads it as an executable path and resolves it to the enclosing
// bundle's name, identifier and path; any other type, or NULL, gives the kind unknown and an empty
// identity.
void tst_TCCScanner::identityKinds_data()
{
    QTest::addColumn<QString>("clientType");
    QTest::addColumn<QString>("identityKind");
    QTest::addColumn<AppIdentity>("app");
    const QString executable = u"/Applications/Zoom.app/Contents/MacOS/Zoom"_s;
    QTest::addRow("bundle identifier") << u"0"_s << u"bundleIdentifier"_s << AppIdentity{{}, executable, {}};
    QTest::addRow("path") << u"1"_s << u"path"_s
                          << AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s};
    QTest::addRow("other type") << u"5"_s << u"unknown"_s << AppIdentity{};
    QTest::addRow("no type") << u"NULL"_s << u"unknown"_s << AppIdentity{};
}

void tst_TCCScanner::identityKinds()
{
    QFETCH(QString, clientType);
    QFETCH(QString, identityKind);
    QFETCH(AppIdentity, app);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s);
    fixture.writeDatabase(fixture.userDatabase(),
                          nullableLayout
                              + u"INSERT INTO access VALUES ('kTCCServiceCamera', "
                                "'/Applications/Zoom.app/Contents/MacOS/Zoom', %1, 2, NULL);"_s.arg(clientType));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.grants.size(), 1);
    QCOMPARE(result.grants.first().identityKind, identityKind);
    QCOMPARE(result.grants.first().app, app);
    // A NULL client_type leaves no raw key, while any stored type, even an unknown one, keeps one.
    QCOMPARE(result.grants.first().raw.contains(u"client_type"_s), clientType != u"NULL"_s);
}

void tst_TCCScanner::oneClientTextOfEachTypeInOneScan()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s);
    const QString executable = u"/Applications/Zoom.app/Contents/MacOS/Zoom"_s;
    // One client text under every type, each under its own service, and one row twice (no key forbids it).
    const QString rows = u"INSERT INTO access VALUES ('kTCCServiceCamera', '%1', 1, 2, NULL);"
                         "INSERT INTO access VALUES ('kTCCServiceMicrophone', '%1', 0, 2, NULL);"
                         "INSERT INTO access VALUES ('kTCCServiceAccessibility', '%1', NULL, 2, NULL);"
                         "INSERT INTO access VALUES ('kTCCServiceScreenCapture', '%1', 5, 2, NULL);"
                         "INSERT INTO access VALUES ('kTCCServiceCamera', '%1', 1, 2, NULL);"_s;
    fixture.writeDatabase(fixture.userDatabase(), nullableLayout + rows.arg(executable));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QHash<QString, std::pair<QString, AppIdentity>> byService;
    for (const Grant &grant : result.grants)
        byService.insert(grant.service, {grant.identityKind, grant.app});
    // The repeated camera row merges into the first, so five rows give four grants.
    QCOMPARE(result.grants.size(), 4);
    // The same client text resolves differently by type within one scan: under type 1 it finds the
    // app's bundle, under type 0 it finds nothing, so the scan's lookups must not share one result
    // across types.
    QCOMPARE(byService.value(camera),
             std::pair(u"path"_s, AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s}));
    QCOMPARE(byService.value(microphone), std::pair(u"bundleIdentifier"_s, AppIdentity{{}, executable, {}}));
    QCOMPARE(byService.value(accessibility), std::pair(u"unknown"_s, AppIdentity{}));
    QCOMPARE(byService.value(screenCapture), std::pair(u"unknown"_s, AppIdentity{}));
    // A rescan of the unchanged table gives the same grants, the row met twice included.
    QCOMPARE(scanner.scan().grants, result.grants);
}

void tst_TCCScanner::databaseListedTwice()
{
    // An empty home folder makes the user's database path the system's: the same file listed twice.
    FixtureRoot fixture;
    fixture.writeDatabase(fixture.userDatabase(),
                          nullableLayout + u"INSERT INTO access VALUES ('kTCCServiceCamera', 'com.example.a', 0, 2, NULL);"
                                           "INSERT INTO access VALUES ('kTCCServiceMicrophone', 'com.example.b', 0, 2, NULL);"_s);
    // A path that does not exist, listed twice, gives its issue twice and identical, while the
    // database listed twice gives its grants once.
    const QString missing = u"/Library/Missing/TCC.db"_s;
    RegisteredApplications locator(fixture.root());
    TCCScanner once(options({fixture.userDatabase(), missing}), fixture.root(), locator);
    TCCScanner twice(options({fixture.userDatabase(), missing, fixture.userDatabase(), missing}), fixture.root(),
                     locator);
    const ScanResult expected = once.scan();
    QCOMPARE(expected.grants.size(), 2);
    // Each pass first changes com.example.b's decision, to 2 then to 3, so the twice-listed
    // scanner must show the current rows rather than those of its previous pass or of the
    // duplicate entry.
    for (int scan = 0; scan < 2; ++scan) {
        fixture.execSql(fixture.userDatabase(),
                        u"UPDATE access SET auth_value = %1 WHERE client = 'com.example.b';"_s.arg(scan == 0 ? 2 : 3));
        const ScanResult result = twice.scan();
        // The expected grants come from a fresh scan of the once-listed scanner after the same
        // update.
        QCOMPARE(result.grants, once.scan().grants);
        QCOMPARE(result.issues.size(), 2);
        QCOMPARE(result.issues.at(0).sourceDatabase, missing);
        QCOMPARE(result.issues.at(1), result.issues.at(0));
    }
}

void tst_TCCScanner::rowsWithoutServiceOrClientAreSkipped()
{
    FixtureRoot fixture;
    fixture.writeDatabase(fixture.userDatabase(),
                          nullableLayout
                              + u"INSERT INTO access VALUES (NULL, 'com.example.a', 0, 2, NULL);"
                                "INSERT INTO access VALUES ('', 'com.example.b', 0, 2, NULL);"
                                "INSERT INTO access VALUES ('kTCCServiceCamera', NULL, 0, 2, NULL);"
                                "INSERT INTO access VALUES ('kTCCServiceCamera', NULL, 1, 0, NULL);"
                                "INSERT INTO access VALUES ('kTCCServiceMicrophone', '', 0, 2, NULL);"_s);
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QVERIFY(result.issues.isEmpty());
    // Rows without a client name no one: they do not merge into one grant of an empty client. A client
    // stored as the empty text is a client of that name.
    QCOMPARE(services(result), QStringList{u"kTCCServiceMicrophone||allowed"_s});
    // value() with a default tells an absent key apart from one holding the empty text; here the
    // key must exist and hold the empty text.
    QCOMPARE(result.grants.first().raw.value(u"client"_s, u"absent"_s), QString());
}

void tst_TCCScanner::automationTargets()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Mail.app"_s, u"com.apple.mail"_s);
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14
                              + inserts({{appleEvents, u"com.example.script"_s, 0, 2, 3, u"com.apple.mail"_s},
                                         {appleEvents, u"com.example.script"_s, 0, 2, 3, u"com.apple.finder"_s},
                                         {appleEvents, u"com.example.script"_s, 0, 2, 3, u"UNUSED"_s},
                                         {camera, u"com.example.script"_s, 0, 2, 3, u"com.apple.mail"_s}}));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    // Every row becomes a grant, the UNUSED target's row and the camera row with a target
    // included; only the target field differs.
    QCOMPARE(result.grants.size(), 4);

    QHash<QString, std::optional<AppIdentity>> targets;
    for (const Grant &grant : result.grants) {
        if (grant.service == appleEvents)
            targets.insert(grant.raw.value(u"indirect_object_identifier"_s), grant.automationTarget);
        else
            QCOMPARE(grant.automationTarget, std::nullopt); // only Automation rows name a target
    }
    // A target with an installed app resolves to its full identity, one without an app keeps only
    // its identifier, and UNUSED yields no target.
    QCOMPARE(targets.value(u"com.apple.mail"_s),
             (AppIdentity{u"Mail"_s, u"com.apple.mail"_s, u"/Applications/Mail.app"_s}));
    QCOMPARE(targets.value(u"com.apple.finder"_s), (AppIdentity{{}, u"com.apple.finder"_s, {}}));
    // The default handed to value() is a non-empty optional, so a nullopt result proves the UNUSED
    // row was recorded with no target rather than missing from the hash.
    QCOMPARE(targets.value(u"UNUSED"_s, AppIdentity{}), std::nullopt);
    for (const Grant &grant : result.grants) {
        if (grant.service == appleEvents && !grant.automationTarget)
            QVERIFY(grant.journalKey().endsWith(u'.'));
    }
}

void tst_TCCScanner::longTextsAreBounded()
{
    // Clients and targets of a megabyte are longer than any real one: their rows are left out, and counted. A
    // megabyte of text in a column of numbers, which only the raw fields show, is cut there.
    FixtureRoot fixture;
    // hex of 500,000 zero bytes is 1,000,000 '0' characters, so every long client or target is
    // about a megabyte, far beyond the 1,024-byte identifier bound.
    const QString longText = u"'com.long.' || hex(zeroblob(500000)) || '%1'"_s;
    const QString row =
        u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
        "indirect_object_identifier, flags, last_modified) VALUES ('%1', %2, 0, 2, 3, 1, %3, %4, 1);"_s;
    // Two camera clients and one microphone client of that length, one Automation target of it,
    // and one short client whose flags column holds it: the first four rows are dropped and
    // counted, the last one is kept.
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14 + row.arg(camera, longText.arg(u"a"_s), u"'UNUSED'"_s, u"0"_s) +
                              row.arg(camera, longText.arg(u"b"_s), u"'UNUSED'"_s, u"0"_s) +
                              row.arg(microphone, longText.arg(u"a"_s), u"'UNUSED'"_s, u"0"_s) +
                              row.arg(appleEvents, u"'com.example.script'"_s, longText.arg(u"c"_s), u"0"_s) +
                              row.arg(camera, u"'com.example.flags'"_s, u"'UNUSED'"_s, longText.arg(u"d"_s)));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.issues.size(), 1);
    QVERIFY(
        result.issues.first().message.startsWith(u"TCC database “%1” holds 4 rows whose service, client or "_s.arg(
            fixture.userDatabase())));
    QCOMPARE(result.grants.size(), 1);
    const Grant &grant = result.grants.first();
    QCOMPARE(grant.client, u"com.example.flags"_s);
    // whole rebuilds the stored flags text, prefix, a million zeros and the suffix letter; the raw
    // value must equal BoundedText's cut of it and have its maximum length.
    const QString whole = u"com.long."_s + QString(1'000'000, u'0') + u'd';
    QCOMPARE(grant.raw.value(u"flags"_s).size(), BoundedText::maximumLength);
    QCOMPARE(grant.raw.value(u"flags"_s), BoundedText::bounded(whole));
}

void tst_TCCScanner::includeDeniedFalseKeepsGrantedOnly()
{
    FixtureRoot fixture;
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14
                              + inserts({{camera, u"com.example.denied"_s, 0, 0},
                                         {camera, u"com.example.unknown"_s, 0, 1},
                                         {camera, u"com.example.odd"_s, 0, 9},
                                         {camera, u"com.example.allowed"_s, 0, 2},
                                         {camera, u"com.example.limited"_s, 0, 3}}));
    fixture.writePlist(locationPath,
                       QVariantMap{{u"com.example.maps"_s, QVariantMap{{u"Authorized"_s, true}}},
                                   {u"com.example.weather"_s, QVariantMap{{u"Authorized"_s, false}}},
                                   {u"com.example.idle"_s, QVariantMap{}}});
    RegisteredApplications locator(fixture.root());

    // With includeDenied false only the allowed and limited camera rows and the authorized
    // location client remain; the denied, unknown and odd (auth_value 9) rows and the unauthorized
    // or empty location entries are dropped.
    TCCScanner granted(options({fixture.userDatabase()}, {locationPath}, {}, false), fixture.root(), locator);
    QCOMPARE(services(granted.scan()),
             (QStringList{u"kTCCServiceCamera|com.example.allowed|allowed"_s,
                          u"kTCCServiceCamera|com.example.limited|limited"_s,
                          u"kTCCServiceLocation|com.example.maps|allowed"_s}));

    TCCScanner everything(options({fixture.userDatabase()}, {locationPath}, {}, true), fixture.root(), locator);
    // Keeping everything gives all five camera rows and all three location entries, the one with
    // an empty dictionary included: eight grants.
    QCOMPARE(everything.scan().grants.size(), 8);
}

// One client and service in both databases merge into a single grant, and systemWins says whose
// row survives. In these rows the system's is kept when the user's is denied against an allowed
// one, or unknown against a denied one; the user's is kept when it is allowed, whatever the system
// holds, and when the system's value, 7, is one the scanner does not know.
void tst_TCCScanner::mergeByJournalKey_data()
{
    QTest::addColumn<int>("userValue");
    QTest::addColumn<int>("systemValue");
    QTest::addColumn<bool>("systemWins");
    QTest::addRow("denied user, allowed system") << 0 << 2 << true;
    QTest::addRow("both allowed") << 2 << 2 << false;
    QTest::addRow("allowed user, limited system") << 2 << 3 << false;
    QTest::addRow("allowed user, denied system") << 2 << 0 << false;
    QTest::addRow("unknown user, denied system") << 1 << 0 << true;
    QTest::addRow("unknown user, odd system") << 1 << 7 << false;
}

void tst_TCCScanner::mergeByJournalKey()
{
    QFETCH(int, userValue);
    QFETCH(int, systemValue);
    QFETCH(bool, systemWins);
    FixtureRoot fixture;
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14 + tccInsert({screenCapture, u"com.example.rec"_s, 0, userValue}));
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({screenCapture, u"com.example.rec"_s, 0, systemValue}));
    RegisteredApplications locator(fixture.root());
    // TCCDatabasePaths::defaults gives the user and the system database paths for this home, so
    // both fixture databases are read.
    TCCScanner scanner(options(TCCDatabasePaths::defaults(fixture.home())), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.grants.size(), 1);
    QCOMPARE(result.grants.first().sourceDatabase,
             systemWins ? FixtureRoot::systemDatabase() : fixture.userDatabase());
    // The raw auth_value shows whose values the merged grant carries, not only whose path it
    // names.
    QCOMPARE(result.grants.first().raw.value(u"auth_value"_s), QString::number(systemWins ? systemValue : userValue));
}

void tst_TCCScanner::sortOrder()
{
    FixtureRoot fixture;
    // Unplaced bundle identifiers name their apps, so the clients are the app names.
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14
                              + inserts({{microphone, u"com.alpha"_s},
                                         {camera, u"com.alpha"_s},
                                         {camera, u"com.Zeta"_s},
                                         {camera, u"com.\u00c9cole"_s},
                                         {screenCapture, u"com.alpha"_s},
                                         {u"kTCCServiceLiverpool"_s, u"com.alpha"_s},
                                         {accessibility, u"com.beta"_s}}));
    // A decomposed name sorts as its composed form, not by its bare "E".
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + inserts({{camera, u"com.E\u0301cola"_s}}));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options(TCCDatabasePaths::defaults(fixture.home())), fixture.root(), locator);
    QStringList order;
    for (const Grant &grant : scanner.scan().grants)
        order.append(grant.permission + u' ' + grant.app.bestDisplayName());
    // Permissions do not sort by name here: this is the scanner's order, with the unknown
    // Liverpool service named from its suffix and placed last. Within Camera the names compare by
    // code point after composition, so com.Zeta comes before com.alpha, both É names follow them,
    // and com.Écola precedes com.École.
    QCOMPARE(order, (QStringList{u"Accessibility com.beta"_s, u"Screen Recording com.alpha"_s,
                                 u"Camera com.Zeta"_s, u"Camera com.alpha"_s, u"Camera com.E\u0301cola"_s,
                                 u"Camera com.\u00c9cole"_s, u"Microphone com.alpha"_s, u"Liverpool com.alpha"_s}));
}

void tst_TCCScanner::queryUsesOnlyFixedNames()
{
    // A column that no grant uses is never read.
    const QSet<QString> columns{u"service"_s,
                                u"client"_s,
                                u"client_type"_s,
                                u"allowed"_s,
                                u"indirect_object_code_identity"_s,
                                u"csreq"_s,
                                u"x) FROM sqlite_master; --"_s};
    // accessQuery selects every column the scanner knows, in a fixed order and aliased to its own
    // name. A known column absent from the set, or one no grant uses such as
    // indirect_object_code_identity, is selected as NULL, and an entry outside the fixed list,
    // even one written as SQL, never reaches the text. A csreq longer than 65,536 bytes reads as
    // NULL, so an oversized requirement costs its value, not its row.
    QCOMPARE(
        TCCDatabaseReader::accessQuery(columns),
        u"SELECT service AS service, client AS client, client_type AS client_type, NULL AS auth_value, "
        "allowed AS allowed, NULL AS last_modified, NULL AS auth_reason, NULL AS auth_version, "
        "NULL AS indirect_object_identifier_type, NULL AS indirect_object_identifier, "
        "NULL AS indirect_object_code_identity, NULL AS flags, "
        "CASE WHEN length(csreq) <= 65536 THEN csreq END AS csreq\nFROM access\nORDER BY service, client"_s);
    // A rowid name adds one more selected column at the end of the first line; the FROM and ORDER
    // BY lines stay as they were.
    QCOMPARE(TCCDatabaseReader::accessQuery(columns, u"_rowid_"_s).section(u'\n', 0, 0),
             TCCDatabaseReader::accessQuery(columns).section(u'\n', 0, 0) + u", _rowid_"_s);
    // rowQuery fetches one row by the given rowid name bound as ?1; with its last argument true, a
    // text or blob in client_type or allowed, and a text csreq, are selected as the empty text,
    // while other columns are selected as in accessQuery.
    QCOMPARE(TCCDatabaseReader::rowQuery(columns, u"_rowid_"_s, true),
             u"SELECT service AS service, client AS client, "
             "CASE WHEN typeof(client_type) IN ('text', 'blob') THEN '' ELSE client_type END AS client_type, "
             "NULL AS auth_value, CASE WHEN typeof(allowed) IN ('text', 'blob') THEN '' ELSE allowed END AS "
             "allowed, "
             "NULL AS last_modified, NULL AS auth_reason, NULL AS auth_version, "
             "NULL AS indirect_object_identifier_type, NULL AS indirect_object_identifier, "
             "NULL AS indirect_object_code_identity, NULL AS flags, "
             "CASE WHEN typeof(csreq) = 'text' THEN '' WHEN length(csreq) <= 65536 THEN csreq END AS csreq"
             "\nFROM access\nWHERE _rowid_ = ?1"_s);
}

void tst_TCCScanner::badDatabases_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addRow("missing") << u"missing"_s << u"Database not found."_s;
    QTest::addRow("folder") << u"folder"_s << u"Database is a folder, not a file."_s;
    QTest::addRow("dangling link") << u"dangling link"_s << u"Database not found."_s;
    // A loop of links gets its own message, while a dangling link reads as not found, like a path
    // with nothing behind it.
    QTest::addRow("link loop") << u"link loop"_s
                               << u"Database can't be opened: its path is a loop of symbolic links."_s;
    // A view may compute rows without end; this one never yields one.
    QTest::addRow("access is a view that never ends")
        << u"endless view"_s << u"TCC database does not contain an access table: its “access” is a view."_s;
    // Its module computes the rows; SQLite's full-text module reads them from any view, endless or not.
    QTest::addRow("access is a virtual table")
        << u"virtual table"_s
        << u"TCC database does not contain an access table: its “access” is a virtual table."_s;
    // SQLite takes a zero-byte file as an empty database, so it gets the no-table message rather
    // than the damaged one that random bytes get.
    QTest::addRow("zero bytes") << u"zero bytes"_s << u"TCC database does not contain an access table."_s;
    QTest::addRow("no access table") << u"no access table"_s << u"TCC database does not contain an access table."_s;
    // SQLite's own failures say what they mean for the user, SQLite's text the detail.
    QTest::addRow("random bytes") << u"random bytes"_s
                                  << u"TCC database is damaged (SQLite: “file is not a database”)."_s;
    QTest::addRow("locked by a writer")
        << u"locked"_s
        << u"TCC database was being written by another program and could not be read this time (SQLite: "
           "“database is locked”)."_s;
}

void tst_TCCScanner::badDatabases()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    FixtureRoot fixture;
    const QString bad = fixture.userDatabase();
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({camera, u"com.example.good"_s}));
    // Each kind puts a different broken thing at the user database's path, while the system
    // database keeps one good row to show that the scan goes on. The endless view's recursive
    // query has no stopping condition and its WHERE never matches, so a select through it would
    // never return; the scanner has to refuse it by its kind instead of reading it.
    if (kind == u"folder"_s)
        fixture.makeFolder(bad);
    else if (kind == u"dangling link"_s)
        fixture.makeLink(bad, u"/nowhere/TCC.db"_s);
    else if (kind == u"link loop"_s) {
        fixture.makeLink(bad, bad + u".other"_s);
        fixture.makeLink(bad + u".other"_s, bad);
    } else if (kind == u"endless view"_s)
        fixture.writeDatabase(bad, TccLayouts::macOS14 + tccInsert({microphone, u"com.example.a"_s})
                                       + u"ALTER TABLE access RENAME TO access_real;"
                                                         "CREATE VIEW access AS WITH RECURSIVE c(x) AS (SELECT 1 "
                                                         "UNION ALL SELECT x + 1 FROM c) SELECT access_real.* "
                                                         "FROM access_real, c WHERE x = -1;"_s);
    else if (kind == u"virtual table"_s)
        fixture.writeDatabase(bad, u"CREATE VIRTUAL TABLE access USING fts5(service, client, client_type, "
                                   "auth_value); INSERT INTO access VALUES ('kTCCServiceMicrophone', "
                                   "'com.example.a', 0, 2);"_s);
    else if (kind == u"zero bytes"_s)
        fixture.writeFile(bad, {});
    else if (kind == u"no access table"_s)
        fixture.writeDatabase(bad, u"CREATE TABLE admin (key TEXT, value INTEGER);"_s);
    else if (kind == u"random bytes"_s)
        fixture.writeFile(bad, QByteArray(4096, '\x5a') + "not a database at all");
    else if (kind == u"locked"_s)
        fixture.writeDatabase(bad, TccLayouts::macOS14 + tccInsert({microphone, u"com.example.locked"_s}));

    // The writer lock holds the file as another writer would, so the scan meets SQLite's "database
    // is locked"; it lasts until the optional is destroyed at the end of the case.
    std::optional<DatabaseWriterLock> writer;
    if (kind == u"locked"_s) {
        writer.emplace(fixture.local(bad));
        QVERIFY(writer->isLocked());
    }

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({bad, FixtureRoot::systemDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    // Exactly one issue, with no suggestion, sourced at the broken path.
    QCOMPARE(result.issues, (QList<ScanIssue>{{bad, message, std::nullopt}}));
    // The other database is still read, and a failing one still listed.
    QCOMPARE(services(result), QStringList{u"kTCCServiceCamera|com.example.good|allowed"_s});
    // databases keeps every configured path in the order given, failing ones included.
    QCOMPARE(result.databases, (QStringList{bad, FixtureRoot::systemDatabase()}));
}

// Three rows whose code requirements are longer than SQLite reads, among the database's real grants: no
// grant is lost, the three are read without their requirements.
void tst_TCCScanner::oversizedRequirementsLoseNoGrant()
{
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    // Rows 1 to 3 carry a 20 MiB blob requirement (20 << 20 bytes), the other 26 a four-byte blob;
    // the read, ordered by service and client, passes through all 29.
    const QString rows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 29) "
                         "INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
                         "csreq) SELECT 'kTCCServiceCamera', printf('com.example.app%02d', i), 0, 2, 4, 1, "
                         "CASE WHEN i <= 3 THEN zeroblob(20 << 20) ELSE x'fade0c00' END FROM n;"_s;
    fixture.writeDatabase(database, TccLayouts::macOS14 + rows);
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.issues, QList<ScanIssue>());
    // All 29 rows become grants with no issue, because the query's length test turns the three
    // huge requirements into NULL instead of reading them.
    QCOMPARE(result.grants.size(), 29);
}

void tst_TCCScanner::identifiersLongerThanRealOnes_data()
{
    QTest::addColumn<QString>("column");  // of the rows of com.example.b and .c
    QTest::addColumn<int>("bytes");       // of the column's value there, as `padded` makes it
    QTest::addColumn<QString>("padding"); // the character appended until the value holds `bytes`
    QTest::addColumn<bool>("kept");
    // ASCII padding adds one byte per character, é two: com.example.b is 13 bytes, and 506 é bring
    // it to exactly 1,025 bytes.
    const QString ascii = u"x"_s;
    // The bound is 1,024 bytes: a value of exactly 1,024 is kept, one of 1,025 is not.
    QTest::addRow("a service at the bound") << u"service"_s << 1024 << ascii << true;
    QTest::addRow("a service past it") << u"service"_s << 1025 << ascii << false;
    QTest::addRow("a client at the bound") << u"client"_s << 1024 << ascii << true;
    QTest::addRow("a client past it") << u"client"_s << 1025 << ascii << false;
    QTest::addRow("a client of 3,000 bytes") << u"client"_s << 3000 << ascii << false;
    // 519 characters: the bound is in bytes, as a path's is.
    QTest::addRow("a client past it in bytes") << u"client"_s << 1025 << u"é"_s << false;
    QTest::addRow("an Automation target at the bound")
        << u"indirect_object_identifier"_s << 1024 << ascii << true;
    QTest::addRow("an Automation target past it")
        << u"indirect_object_identifier"_s << 1025 << ascii << false;
}

// A row whose service, client or Automation target is longer than a path on a Mac can be is left out, and the
// issue says how many were.
void tst_TCCScanner::identifiersLongerThanRealOnes()
{
    QFETCH(QString, column);
    QFETCH(int, bytes);
    QFETCH(QString, padding);
    QFETCH(bool, kept);
    // The text padded until it holds `bytes` bytes of UTF-8.
    const auto padded = [&](QString text) {
        while (text.toUtf8().size() < bytes)
            text += padding;
        return text;
    };
    QList<TccRow> rows;
    for (const QString &client : {u"com.example.a"_s, u"com.example.b"_s, u"com.example.c"_s}) {
        TccRow row{appleEvents, client, 0, 2, 2, u"com.apple.finder"_s};
        // Only the b and c rows are padded, so the issue counts 2 rows and com.example.a is listed
        // in every case.
        if (client != u"com.example.a"_s) {
            // planted is a reference into row, so padding it changes the very row that is then
            // appended.
            QString &planted = column == u"service"_s  ? row.service
                               : column == u"client"_s ? row.client
                                                       : row.target;
            planted = padded(planted);
            QCOMPARE(planted.toUtf8().size(), bytes);
        }
        rows.append(row);
    }
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database, TccLayouts::macOS14 + inserts(rows));

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QStringList clients;
    for (const Grant &grant : result.grants)
        clients.append(grant.client.left(13));
    clients.sort();
    if (kept) {
        QCOMPARE(result.issues, QList<ScanIssue>());
        QCOMPARE(clients, (QStringList{u"com.example.a"_s, u"com.example.b"_s, u"com.example.c"_s}));
    } else {
        const ScanIssue issue{
            database,
            u"TCC database “%1” holds 2 rows whose service, client or Automation target is longer "
            "than any real one (more than 1024 bytes); they were left out."_s.arg(database),
            u"Their permissions are not listed, and changes since your last review are not "
            "checked while the database holds such rows."_s};
        QCOMPARE(result.issues, QList<ScanIssue>{issue});
        QCOMPARE(clients, QStringList{u"com.example.a"_s});
    }
}

void tst_TCCScanner::valueTooLargeToReadKeepsTheGrants_data()
{
    QTest::addColumn<QString>("column"); // where the row of com.example.app15 holds `value`
    QTest::addColumn<QString>("value");  // SQL
    QTest::addColumn<QList<ScanIssue>>("issues");
    QTest::addColumn<QString>("state"); // of that row's grant
    // This literal must equal what fixture.userDatabase() returns, because the expected issue is
    // built here, before any fixture exists.
    const QString database = u"/Users/tester/Library/Application Support/com.apple.TCC/TCC.db"_s;
    // The row of com.example.app20 holds a short requirement stored as text, which it keeps.
    const QList<ScanIssue> readAgain{
        {database,
         u"TCC database “%1” holds a value far larger than any real one, too large to read, in 1 row. Listed "
         "without that value: com.example.app15 (Camera). Its other rows were read."_s.arg(database),
         u"Those permissions are listed without that value, and changes since your last review are not "
         "checked while the database holds such a value."_s}};
    // A value in a column the query never selects is never read, so even a 20 MiB blob there gives
    // no issue and keeps the grant whole.
    QTest::addRow("a 20 MiB blob in a column no grant uses")
        << u"indirect_object_code_identity"_s << u"zeroblob(20 << 20)"_s << QList<ScanIssue>()
        << u"allowed"_s;
    // Only a blob is measured without being read.
    QTest::addRow("an 18 MiB text requirement")
        << u"csreq"_s << u"replace(hex(zeroblob(9 << 20)), '0', 'a')"_s << readAgain << u"allowed"_s;
    // hex doubles the byte count: 9 << 20 zero bytes become 18 MiB of text, 10 << 20 become 20
    // MiB, both read without the requirement.
    QTest::addRow("a 20 MiB text requirement")
        << u"csreq"_s << u"replace(hex(zeroblob(10 << 20)), '0', 'a')"_s << readAgain << u"allowed"_s;
    // The raw record shows these columns.
    QTest::addRow("a 20 MiB blob in flags")
        << u"flags"_s << u"zeroblob(20 << 20)"_s << readAgain << u"allowed"_s;
    // Losing auth_value leaves the row without a decision, so its state falls back to unknown
    // while its grant is still listed.
    QTest::addRow("a 20 MiB text decision")
        << u"auth_value"_s << u"replace(hex(zeroblob(10 << 20)), '0', 'a')"_s << readAgain << u"unknown"_s;
}

// One value past what SQLite reads, where real databases hold none, among a database's real grants: no grant
// is lost, and the rows read without a value are named.
void tst_TCCScanner::valueTooLargeToReadKeepsTheGrants()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QList<ScanIssue>, issues);
    QFETCH(QString, state);
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    // 29 camera rows app01 to app29 with a short blob requirement; then app20's requirement is
    // replaced by short text and app15's chosen column by the huge value.
    const QString rows =
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 29) "
        "INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
        "csreq, flags) SELECT 'kTCCServiceCamera', printf('com.example.app%02d', i), 0, 2, 4, 1, "
        "x'fade0c00', 0 FROM n;"
        "UPDATE access SET csreq = 'anchor apple' WHERE client = 'com.example.app20';"_s +
        u"UPDATE access SET %1 = %2 WHERE client = 'com.example.app15';"_s.arg(column, value);
    fixture.writeDatabase(database, TccLayouts::macOS14 + rows);
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({microphone, u"com.example.system"_s}));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database, FixtureRoot::systemDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.issues, issues);
    // 29 user grants plus the system database's one: the huge value costs no grant.
    QCOMPARE(result.grants.size(), 30);
    const auto planted = std::find_if(result.grants.cbegin(), result.grants.cend(), [](const Grant &grant) {
        return grant.client == u"com.example.app15"_s;
    });
    QVERIFY(planted != result.grants.cend());
    QCOMPARE(planted->state, state);
    // The raw record does not show a value left out.
    QVERIFY(!planted->raw.contains(column));
    // The rows cached by the first scan give what it gave.
    const ScanResult again = scanner.scan();
    QCOMPARE(again.issues, issues);
    QCOMPARE(again.grants, result.grants);
}

namespace {

// The services of the nine rows that `valueTooLargeCostsOnlyItsRow` writes, in their order, each with its
// permission.
const QList<std::pair<QString, QString>> nineServices{{u"kTCCServiceAccessibility"_s, u"Accessibility"_s},
                                                      {u"kTCCServiceAddressBook"_s, u"Contacts"_s},
                                                      {u"kTCCServiceCalendar"_s, u"Calendars"_s},
                                                      {u"kTCCServiceCamera"_s, u"Camera"_s},
                                                      {u"kTCCServiceListenEvent"_s, u"Input Monitoring"_s},
                                                      {u"kTCCServiceMicrophone"_s, u"Microphone"_s},
                                                      {u"kTCCServicePhotos"_s, u"Photos"_s},
                                                      {u"kTCCServiceReminders"_s, u"Reminders"_s},
                                                      {u"kTCCServiceScreenCapture"_s, u"Screen Recording"_s}};

} // namespace

void tst_TCCScanner::valueTooLargeCostsOnlyItsRow_data()
{
    QTest::addColumn<QString>("column"); // where one row holds a text too large to read
    QTest::addColumn<int>("row");        // that row: its place in the order of the rows, from 1
    QTest::addColumn<QString>("named");  // how the issue names it
    QTest::addColumn<bool>("listed");    // whether its grant is listed, without the text
    // Named variables rather than structured bindings, which clang 14's lambdas cannot capture.
    for (const auto &place : {std::pair{"first", 1}, std::pair{"middle", 5}, std::pair{"last", 9}}) {
        const char *placeName = place.first;
        const int row = place.second;
        const QString client = u"com.example.app%1"_s.arg(row);
        // The place is both the rowid and the index into nineServices, so row 5 is Input
        // Monitoring; for csreq in the middle row the issue names "com.example.app5 (Input
        // Monitoring)".
        const QString permission = nineServices.at(row - 1).second;
        const auto add = [&](const char *column, const QString &named, bool listed) {
            QTest::addRow("%s, %s row", column, placeName)
                << QString::fromLatin1(column) << row << named << listed;
        };
        // The row is named by its client, else by its rowid.
        add("service", client, false);
        // A client too large to read cannot name its own row, so the issue names it by rowid and
        // permission.
        add("client", u"the row with rowid %1 (%2)"_s.arg(row).arg(permission), false);
        add("indirect_object_identifier", u"%1 (%2)"_s.arg(client, permission), false);
        add("csreq", u"%1 (%2)"_s.arg(client, permission), true);
        add("auth_reason", u"%1 (%2)"_s.arg(client, permission), true);
    }
}

// A text too large to read, in any column of any row, costs that row at most: every other row's grant is
// listed, and the issue names the database and the row.
void tst_TCCScanner::valueTooLargeCostsOnlyItsRow()
{
    QFETCH(QString, column);
    QFETCH(int, row);
    QFETCH(QString, named);
    QFETCH(bool, listed);
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    // Nine rows of nine services; the long text extends a text where the row holds one, so that the row keeps
    // its place in the order.
    QString sql = TccLayouts::macOS14;
    QStringList expected;
    for (int i = 1; i <= 9; ++i) {
        sql += tccInsert({nineServices.at(i - 1).first, u"com.example.app%1"_s.arg(i)});
        // expected leaves out the chosen row only where its grant is lost.
        if (i != row || listed)
            expected.append(u"com.example.app%1"_s.arg(i));
    }
    // 131,072 characters of 'a', twice the 64 KiB bound set below.
    const QString longText = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
    // For these three columns the long text is appended to the stored value, so the row keeps its
    // service and client prefix and with it its place in the service, client order.
    const bool extended =
        column == u"service"_s || column == u"client"_s || column == u"indirect_object_identifier"_s;
    sql += u"UPDATE access SET %1 = %2 WHERE rowid = %3;"_s.arg(
        column, extended ? column + u" || "_s + longText : longText, QString::number(row));
    fixture.writeDatabase(database, sql);
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({microphone, u"com.example.system"_s}));
    expected.append(u"com.example.system"_s);
    expected.sort();

    TCCReadBounds bounds;
    // 64 KiB stand for the 16 MiB that SQLite reads on a Mac.
    bounds.valueBytes = 64 << 10;
    RegisteredApplications locator(fixture.root());
    // nullptr stands in the code-signing slot, so no signatures are consulted; the bounds follow
    // it.
    TCCScanner scanner(options({database, FixtureRoot::systemDatabase()}), fixture.root(), locator, nullptr,
                       bounds);
    // The wording switches on whether the row was listed: "Listed without that value" with its
    // matching suggestion, or "Left out" with the one about permissions missing from the lists.
    const QList<ScanIssue> issues{
        {database,
         u"TCC database “%1” holds a value far larger than any real one, too large to read, in 1 row. %2: "
         u"%3. "
         "Its other rows were read."_s.arg(database, listed ? u"Listed without that value"_s : u"Left out"_s,
                                           named),
         (listed ? u"Those permissions are listed without that value"_s
                 : u"The permissions left out are missing from the lists"_s) +
             u", and changes since your last review are not checked while the database holds such a value."_s}};
    // Twice: the rescan takes the rows it read from the last scan's.
    for (int scan = 0; scan < 2; ++scan) {
        const ScanResult result = scanner.scan();
        QCOMPARE(result.issues, issues);
        QStringList clients;
        for (const Grant &grant : result.grants)
            clients.append(grant.client);
        clients.sort();
        QCOMPARE(clients, expected);
    }
}

void tst_TCCScanner::manyValuesTooLargeAreNamed()
{
    // Values too large to read in several rows: each costs its own row, and the issue names the first ones.
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    const QString longText = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
    // Of rows 1 to 9, row 1's client, the targets of rows 3, 5, 7 and 9 and row 8's auth_reason
    // become 131,072-character texts: six rows in all.
    fixture.writeDatabase(
        database, TccLayouts::macOS14 +
                      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
                      "INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                      "auth_version) SELECT 'kTCCServiceCamera', 'com.example.app' || i, 0, 2, 4, 1 FROM n;"
                      "UPDATE access SET client = %1 WHERE rowid = 1;"
                      "UPDATE access SET indirect_object_identifier = %1 WHERE rowid IN (3, 5, 7, 9);"
                      "UPDATE access SET auth_reason = %1 WHERE rowid = 8;"_s.arg(longText));
    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator, nullptr, bounds);
    const ScanResult result = scanner.scan();
    // Of the five rows left out only the first three are named, in read order, then "and 2 more";
    // the row listed without its value gets its own group, and the suggestion joins both outcomes.
    QCOMPARE(
        result.issues,
        (QList<ScanIssue>{
            {database,
             u"TCC database “%1” holds values far larger than any real one, too large to read, in 6 rows. "
             "Left out: the row with rowid 1 (Camera), com.example.app3 (Camera), com.example.app5 "
             "(Camera) and 2 more. Listed without that value: com.example.app8 (Camera). Its other rows "
             "were read."_s.arg(database),
             u"The permissions left out are missing from the lists, the others are listed without that "
             "value, and changes since your last review are not checked while the database holds such a "
             "value."_s}}));
    QStringList clients;
    for (const Grant &grant : result.grants)
        clients.append(grant.client);
    clients.sort();
    // Rows 2, 4 and 6 are untouched and row 8 loses only auth_reason, so four grants remain.
    QCOMPARE(clients, (QStringList{u"com.example.app2"_s, u"com.example.app4"_s, u"com.example.app6"_s,
                                   u"com.example.app8"_s}));
}

void tst_TCCScanner::valueTooLargeWhereTheRowidIsHidden_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("grants");
    QTest::addColumn<QString>("named"); // how the issue names the row left out
    const QString columns = u"service TEXT, client TEXT, client_type INTEGER, auth_value INTEGER"_s;
    const QString byRowid = u"the row with rowid 2 (Camera)"_s;
    // The rowid is read by another of its names.
    QTest::addRow("a column named ROWID")
        << u"CREATE TABLE access (%1, ROWID TEXT);"_s.arg(columns) << 2 << byRowid;
    // The real rowid is still reached under another of its names, since the issue names row 2 by
    // it.
    QTest::addRow("a generated column named rowid")
        << u"CREATE TABLE access (%1, rowid INTEGER GENERATED ALWAYS AS (1) VIRTUAL);"_s.arg(columns) << 2
        << byRowid;
    QTest::addRow("columns named rowid and _rowid_")
        << u"CREATE TABLE access (%1, rowid TEXT, _rowid_ TEXT);"_s.arg(columns) << 2 << byRowid;
    // The rows are read by their primary key, which holds no NULL.
    const QString byKey = u"a row whose client is too large to read (Camera)"_s;
    QTest::addRow("no rowid")
        << u"CREATE TABLE access (%1, PRIMARY KEY (service, client)) WITHOUT ROWID;"_s.arg(columns) << 2
        << byKey;
    QTest::addRow("columns of each name of the rowid, and a primary key")
        << u"CREATE TABLE access (%1, rowid TEXT, _rowid_ TEXT, oid TEXT, PRIMARY KEY (service, client));"_s
               .arg(u"service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER, auth_value INTEGER"_s)
        << 2 << byKey;
    // Keyed by the client first, with a unique index of service and client beside the key: the rows are read
    // in the order of the primary key, which reaches them without reading the values of the rows it passes.
    QTest::addRow("no rowid, a primary key of client and service, a unique index of service and client")
        << u"CREATE TABLE access (%1, PRIMARY KEY (client, service)) WITHOUT ROWID;"
           "CREATE UNIQUE INDEX access_key ON access (service, client);"_s.arg(columns)
        << 2 << byKey;
    // No real database is so: the value ends the reading.
    QTest::addRow("columns of each name of the rowid")
        << u"CREATE TABLE access (%1, rowid TEXT, _rowid_ TEXT, oid TEXT);"_s.arg(columns) << 0 << QString();
    // A key whose columns may hold NULL does not tell every row apart.
    QTest::addRow("columns of each name of the rowid, and a primary key that may hold NULL")
        << u"CREATE TABLE access (%1, rowid TEXT, _rowid_ TEXT, oid TEXT, PRIMARY KEY (service, client));"_s
               .arg(columns)
        << 0 << QString();
    // With the key led by client and no index in service, client order, the rows cannot be reached
    // one by one without their values, so no grant is listed.
    QTest::addRow("no rowid, and a primary key of client and service")
        << u"CREATE TABLE access (%1, PRIMARY KEY (client, service)) WITHOUT ROWID;"_s.arg(columns) << 0
        << QString();
    QTest::addRow("no rowid, a primary key of client and service, a unique index that may hold NULL")
        << u"CREATE TABLE access (%1, PRIMARY KEY (client, service)) WITHOUT ROWID;"
           "CREATE UNIQUE INDEX access_key ON access (service, client, client_type);"_s.arg(columns)
        << 0 << QString();
}

void tst_TCCScanner::valueTooLargeWhereTheRowidIsHidden()
{
    QFETCH(QString, layout);
    QFETCH(int, grants);
    QFETCH(QString, named);
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    // Three camera rows; the second's client is com.example.b followed by 131,072 'b' characters,
    // past the 64 KiB value bound.
    fixture.writeDatabase(database,
                          layout + u"INSERT INTO access (service, client, client_type, auth_value) VALUES "
                                   "('kTCCServiceCamera', 'com.example.a', 0, 2), ('kTCCServiceCamera', "
                                   "'com.example.b' || replace(hex(zeroblob(65536)), '0', 'b'), 0, 2), "
                                   "('kTCCServiceCamera', 'com.example.c', 0, 2);"_s);
    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator, nullptr, bounds);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.grants.size(), grants);
    QCOMPARE(result.issues.size(), 1);
    // The issue names the database, and says what was lost.
    const QString message = result.issues.first().message;
    QVERIFY2(message.startsWith(
                 u"TCC database “%1” holds a value far larger than any real one, too large to read"_s.arg(
                     database)),
             qPrintable(message));
    // Where the value ends the reading, nothing of the database is listed, and the suggestion says
    // so instead of naming a row.
    if (grants == 0) {
        QCOMPARE(
            result.issues.first().recoverySuggestion,
            u"None of its permissions are listed, and changes since your last review are not checked, while "
            "it holds such a value."_s);
    } else {
        QVERIFY2(message.contains(u"Left out: %1."_s.arg(named)), qPrintable(message));
    }
}

void tst_TCCScanner::identifiersInIssuesAreElided()
{
    // Clients as long as a real path may be, in rows that hold values too large to read: the issue quotes
    // each by its start and its end.
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    const QString longText = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
    // Each client is 14 + 986 + 1 = 1,001 characters, inside the 1,024-byte identifier bound, so
    // only the values planted afterwards cost these rows.
    const auto client = [](const QString &end) -> QString {
        return u"/Applications/"_s + QString(986, u'x') + end;
    };
    fixture.writeDatabase(
        database,
        TccLayouts::macOS14 +
            u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version) "
            "VALUES ('kTCCServiceCamera', '%1', 1, 2, 4, 1), ('kTCCServiceCamera', '%2', 1, 2, 4, 1);"
            "UPDATE access SET auth_reason = %3 WHERE client = '%1';"
            "UPDATE access SET indirect_object_identifier = %3 WHERE client = '%2';"_s.arg(
                client(u"a"_s), client(u"b"_s), longText));
    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator, nullptr, bounds);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.grants.size(), 1);
    QCOMPARE(result.grants.constFirst().client, client(u"a"_s));
    // The elided form keeps the first 50 characters (the folder and 36 x), an ellipsis, then the
    // last 49 (48 x and the end letter): 100 characters where the client had 1,001.
    const auto shown = [](const QString &end) -> QString {
        return u"/Applications/"_s + QString(36, u'x') + u"\u2026"_s + QString(48, u'x') + end;
    };
    QCOMPARE(result.issues.size(), 1);
    // Row b lost its target, so it is left out; row a lost only auth_reason, so it is listed
    // without it, and both are named in their elided form.
    QCOMPARE(result.issues.constFirst().message,
             u"TCC database “%1” holds values far larger than any real one, too large to read, in 2 rows. "
             "Left out: %2 (Camera). Listed without that value: %3 (Camera). Its other rows were read."_s.arg(
                 database, shown(u"b"_s), shown(u"a"_s)));
}

void tst_TCCScanner::boundsCountEachRowOnce_data()
{
    QTest::addColumn<QString>("column"); // where the last row holds a text too large to read
    QTest::addColumn<int>("listed");     // grants
    QTest::addColumn<QString>("named");  // how the issue names that row
    // Losing the target drops the row, leaving 20 grants; losing auth_reason keeps it, 21.
    QTest::addRow("left out") << u"indirect_object_identifier"_s << 20
                              << u"Left out: com.example.zz (Camera)"_s;
    QTest::addRow("listed without it")
        << u"auth_reason"_s << 21 << u"Listed without that value: com.example.zz (Camera)"_s;
}

// A database near the byte bound, with one value too large to read in its last row: every other row is
// read, each counted once against the bounds.
void tst_TCCScanner::boundsCountEachRowOnce()
{
    QFETCH(QString, column);
    QFETCH(int, listed);
    QFETCH(QString, named);
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    // Twenty rows of about 1,100 bytes each (their clients just within the longest read), then the row of
    // com.example.zz.
    const QString longText = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
    fixture.writeDatabase(
        database,
        TccLayouts::macOS14 +
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
            "INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, csreq) "
            "SELECT 'kTCCServiceCamera', 'com.example.' || (10 + i) || replace(hex(zeroblob(500)), '0', "
            "'x'), "
            "0, 2, 4, 1, x'fade0c00' FROM n;"
            "INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version) VALUES "
            "('kTCCServiceCamera', 'com.example.zz', 0, 2, 4, 1);"
            "UPDATE access SET %1 = %2 WHERE client = 'com.example.zz';"_s.arg(column, longText));
    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    // Room for the rows once, not twice.
    bounds.rows = 21;
    // Each row holds a 1,014-byte client plus its other columns, about 1,100 bytes: 21 rows take
    // about 23,000 bytes, within 28,000 once, while counting any of them twice would pass the
    // 21-row bound and, near 46,000 bytes, the byte bound.
    bounds.bytes = 28'000;
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator, nullptr, bounds);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.issues.size(), 1);
    QCOMPARE(
        result.issues.first().message,
        u"TCC database “%1” holds a value far larger than any real one, too large to read, in 1 row. %2. Its "
        "other rows were read."_s.arg(database, named));
    QCOMPARE(result.grants.size(), listed);
}

// The description is SQLite's error text: "unable to open database file" and "authorization
// denied" in any letter case become the access message with the Full Disk Access suggestion, other
// texts pass through unchanged without a suggestion, and an empty text becomes a generic one.
void tst_TCCScanner::issueTexts_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("suggestion");
    const std::optional<QString> fullDiskAccess = fullDiskAccessSuggestion;
    const QString denied = u"Authorization denied while reading TCC.db."_s;
    QTest::addRow("cannot open") << u"unable to open database file"_s << denied << fullDiskAccess;
    QTest::addRow("authorization, any case") << u"AUTHORIZATION DENIED"_s << denied << fullDiskAccess;
    QTest::addRow("other") << u"disk I/O error"_s << u"disk I/O error"_s << std::optional<QString>();
    QTest::addRow("no message") << QString() << u"Unknown SQLite error."_s << std::optional<QString>();
}

void tst_TCCScanner::issueTexts()
{
    QFETCH(QString, description);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, suggestion);
    // scanIssue is static, so the mapping is tested on a ScannerError alone, without any database.
    const ScanIssue issue = TCCScanner::scanIssue(u"/x/TCC.db"_s, ScannerError::sqlite(description));
    QCOMPARE(issue, (ScanIssue{u"/x/TCC.db"_s, message, suggestion}));
}

// Two location paths are tried in order: the first that reads supplies the grants, and an issue
// appears only when none is present, sourced at the first path. When the TCC database was denied,
// the suggestion for the missing file is the protected one rather than the absent one.
void tst_TCCScanner::location_data()
{
    QTest::addColumn<bool>("firstExists");
    QTest::addColumn<bool>("secondExists");
    QTest::addColumn<bool>("databaseDenied");
    QTest::addColumn<QList<ScanIssue>>("locationIssues");
    const QString first = u"/var/db/locationd/clients.plist"_s;
    const ScanIssue absent{first, u"Location data isn't present on this Mac."_s, locationAbsentSuggestion};
    const ScanIssue absentProtected{first, u"Location data isn't present on this Mac."_s,
                                    locationProtectedSuggestion};
    QTest::addRow("first missing, second reads") << false << true << false << QList<ScanIssue>{};
    // With the first file present, a denied database changes nothing about location: no location
    // issue appears.
    QTest::addRow("first reads") << true << false << true << QList<ScanIssue>{};
    QTest::addRow("all missing") << false << false << false << QList<ScanIssue>{absent};
    QTest::addRow("all missing, database denied") << false << false << true << QList<ScanIssue>{absentProtected};
}

void tst_TCCScanner::location()
{
    QFETCH(bool, firstExists);
    QFETCH(bool, secondExists);
    QFETCH(bool, databaseDenied);
    QFETCH(QList<ScanIssue>, locationIssues);
    FixtureRoot fixture;
    const QString first = u"/var/db/locationd/clients.plist"_s;
    const QString second = u"/Library/Caches/locationd/clients.plist"_s;
    if (firstExists)
        fixture.writePlist(first, QVariantMap{{u"com.example.first"_s, QVariantMap{{u"Authorized"_s, true}}}});
    // The second file uses the binary format and the Authorization key with 4, which must also
    // give an allowed grant.
    if (secondExists) {
        fixture.writePlist(second, QVariantMap{{u"com.example.second"_s, QVariantMap{{u"Authorization"_s, 4}}}},
                           FixtureRoot::PlistFormat::Binary);
    }
    QString database = fixture.userDatabase();
    if (databaseDenied) {
        // A path longer than SQLite accepts: it exists but cannot be opened, as a protected file cannot.
        database = fixture.home() + u'/' + QString(200, u'd') + u'/' + QString(200, u'e') + u'/' + QString(200, u'f')
                   + u"/TCC.db"_s;
        // Only the start of a SQLite header is written; the file exists but SQLite cannot open it
        // by this path, which the scanner reports as access denied.
        fixture.writeFile(database, "SQLite format 3");
    }

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}, {first, second}), fixture.root(), locator);
    const ScanResult result = scanner.scan();

    QList<ScanIssue> expected;
    if (databaseDenied)
        expected.append({database, u"Authorization denied while reading TCC.db."_s, fullDiskAccessSuggestion});
    else
        expected.append({database, u"Database not found."_s, std::nullopt});
    expected += locationIssues;
    QCOMPARE(result.issues, expected);
    // databases lists the TCC path and both location paths, whether or not they exist.
    QCOMPARE(result.databases, (QStringList{database, first, second}));
    if (firstExists)
        QCOMPARE(services(result), QStringList{u"kTCCServiceLocation|com.example.first|allowed"_s});
    else if (secondExists)
        QCOMPARE(services(result), QStringList{u"kTCCServiceLocation|com.example.second|allowed"_s});
    else
        QVERIFY(result.grants.isEmpty());
}

void tst_TCCScanner::unreadableLocation()
{
    FixtureRoot fixture;
    const QString garbage = u"/var/db/locationd/clients.plist"_s;
    const QString folder = u"/var/db/locationd/other.plist"_s;
    const QString missing = u"/var/db/locationd/missing.plist"_s;
    fixture.writeFile(garbage, "\x00\x01 not a property list");
    fixture.makeFolder(folder);
    RegisteredApplications locator(fixture.root());

    // The last path tried decides the message; the source is the first path.
    TCCScanner lastMissing(options({}, {garbage, missing}), fixture.root(), locator);
    QCOMPARE(lastMissing.scan().issues, (QList<ScanIssue>{{garbage, u"Location data isn't present on this Mac."_s,
                                                          locationAbsentSuggestion}}));
    TCCScanner lastGarbage(options({}, {missing, folder, garbage}), fixture.root(), locator);
    QCOMPARE(lastGarbage.scan().issues,
             (QList<ScanIssue>{{missing, u"Location data couldn't be read."_s,
                                locationUnreadableSuggestion(u"the file is empty."_s)}}));

    // Nested far deeper than a recursive reader survives: unreadable like any other bad list, and the
    // database beside it is still read.
    const QString deep = u"/var/db/locationd/deep.plist"_s;
    fixture.writeFile(deep, PlistBuilders::nestedArraysBinary(100000));
    fixture.writeDatabase(fixture.userDatabase(), TccLayouts::macOS14 + tccInsert({camera, u"com.example.a"_s}));
    TCCScanner deepList(options({fixture.userDatabase()}, {deep}), fixture.root(), locator);
    const ScanResult deepResult = deepList.scan();
    const QString tooDeep = u"the property list is nested too deeply."_s;
    QCOMPARE(deepResult.issues, (QList<ScanIssue>{{deep, u"Location data couldn't be read."_s,
                                                   locationUnreadableSuggestion(tooDeep)}}));
    QCOMPARE(services(deepResult), QStringList{camera + u"|com.example.a|allowed"_s});

}

void tst_TCCScanner::locationBehindPermissions_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QFileDevice::Permissions>("filePermissions");
    QTest::addColumn<QFileDevice::Permissions>("folderPermissions");
    QTest::addColumn<QList<ScanIssue>>("issues");
    // An empty permission set: the file exists but no one may read it.
    const QFileDevice::Permissions none;
    const ScanIssue missing{locationPath, u"Location data isn't present on this Mac."_s,
                            locationAbsentSuggestion};
    const ScanIssue unreadable{locationPath, u"Location data couldn't be read."_s,
                               locationProtectedSuggestion};
    QTest::addRow("readable file") << true << readable << enterable << QList<ScanIssue>{};
    QTest::addRow("missing file") << false << readable << enterable << QList<ScanIssue>{missing};
    QTest::addRow("file that may not be read") << true << none << enterable << QList<ScanIssue>{unreadable};
    // A folder without execute bits cannot be entered, so its file cannot be opened although the
    // file's own bits allow reading.
    QTest::addRow("folder that may not be entered")
        << true << readable << readable << QList<ScanIssue>{unreadable};
    // Whether anything is there cannot be known from outside the folder: it is a failure to read.
    QTest::addRow("missing file in a folder that may not be entered")
        << false << readable << readable << QList<ScanIssue>{unreadable};
}

void tst_TCCScanner::locationBehindPermissions()
{
    QFETCH(bool, fileExists);
    QFETCH(QFileDevice::Permissions, filePermissions);
    QFETCH(QFileDevice::Permissions, folderPermissions);
    QFETCH(QList<ScanIssue>, issues);
    FixtureRoot fixture;
    const QString folder = u"/var/db/locationd"_s;
    fixture.makeFolder(folder);
    if (fileExists) {
        fixture.writePlist(locationPath,
                           QVariantMap{{u"com.example.maps"_s, QVariantMap{{u"Authorized"_s, true}}}});
        QVERIFY(QFile::setPermissions(fixture.local(locationPath), filePermissions));
    }
    // The fixture root's own folder is made enterable, so only the locationd folder's bits decide
    // the outcome.
    QVERIFY(QFile::setPermissions(fixture.local(u"/"_s), enterable));
    QVERIFY(QFile::setPermissions(fixture.local(folder), folderPermissions));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({}, {locationPath}), fixture.root(), locator);
    // result lives outside the block, so the rights are taken back as soon as the scan returns,
    // before any comparison.
    ScanResult result;
    {
        const UnprivilegedRights rights;
        // As root the permission bits would not stop the read, so the case skips where it cannot
        // drop root rights.
        if (!rights.holds())
            QSKIP("cannot give up root rights here");
        result = scanner.scan();
    }
    // Restored before the comparisons, which return early on failure, so the folder is enterable
    // again whatever the outcome.
    QVERIFY(QFile::setPermissions(fixture.local(folder), enterable));
    QCOMPARE(result.issues, issues);
    QCOMPARE(result.grants.size(), issues.isEmpty() ? 1 : 0);
}

void tst_TCCScanner::notificationFiles()
{
    FixtureRoot fixture;
    const QString prefs = fixture.home() + u"/Library/Preferences/com.apple.ncprefs.plist"_s;
    const QString garbage = fixture.home() + u"/Library/Preferences/broken.plist"_s;
    const QString missing = fixture.home() + u"/Library/Preferences/missing.plist"_s;
    fixture.writeFile(garbage, "garbage");
    // Bit 25 of an app's flags is the bit these cases set to give an allowed notification grant.
    const qint64 allowed = qint64(1) << 25;
    fixture.writePlist(prefs, QVariantMap{{u"apps"_s, QVariantList{QVariantMap{{u"bundle-id"_s, u"com.example.chat"_s},
                                                                               {u"flags"_s, allowed}}}}});
    RegisteredApplications locator(fixture.root());
    // The files are read in the order given, the missing one first; includeDenied is false here.
    TCCScanner scanner(options({}, {}, {missing, garbage, prefs}, false), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    // A missing file holds no grants and says nothing; one that cannot be read is reported, and the next
    // file is still read.
    QCOMPARE(result.issues, (QList<ScanIssue>{{garbage, notificationsUnreadable, notificationsLeftOut}}));
    // unreadServices derives from the result which services may hold grants that could not be
    // read; the missing file adds nothing, the unreadable one adds Notifications.
    QCOMPARE(scanner.unreadServices(result), QSet<QString>{u"Notifications"_s});
    QVERIFY(result.databases.isEmpty()); // notification files are not listed
    QCOMPARE(services(result), QStringList{u"Notifications|com.example.chat|allowed"_s});
    QCOMPARE(result.grants.first().sourceDatabase, prefs);

    TCCScanner onlyMissing(options({}, {}, {missing}, false), fixture.root(), locator);
    const ScanResult nothing = onlyMissing.scan();
    QVERIFY(nothing.issues.isEmpty());
    QVERIFY(onlyMissing.unreadServices(nothing).isEmpty());
}

void tst_TCCScanner::unreadableSources_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<ScanIssue>("issue");
    QTest::addColumn<QSet<QString>>("unreadServices");
    const QString prefs = u"/Users/tester/Library/Preferences/com.apple.ncprefs.plist"_s;
    const QString user = u"/Users/tester/Library/Application Support/com.apple.TCC/TCC.db"_s;
    const ScanIssue notifications{prefs, notificationsUnreadable, notificationsLeftOut};
    const ScanIssue location{locationPath, u"Location data couldn't be read."_s,
                             locationUnreadableSuggestion(u"the data is not a property list."_s)};
    // Builds the missing-columns issue, where "or" joins columns of which either would serve, as
    // auth_value or allowed for the decision.
    const auto lacking = [&user](const QString &columns) {
        return ScanIssue{user, u"TCC database's access table lacks columns needed to read it: "_s + columns + u'.',
                         std::nullopt};
    };
    const QSet<QString> none;
    QTest::addRow("truncated notification preferences, binary")
        << u"ncprefs binary"_s << notifications << QSet<QString>{u"Notifications"_s};
    QTest::addRow("truncated notification preferences, XML")
        << u"ncprefs XML"_s << notifications << QSet<QString>{u"Notifications"_s};
    QTest::addRow("truncated location clients")
        << u"clients"_s << location << QSet<QString>{u"kTCCServiceLocation"_s};
    QTest::addRow("access table of service and client only")
        << u"CREATE TABLE access (service TEXT, client TEXT);"_s << lacking(u"client_type, auth_value or allowed"_s)
        << none;
    QTest::addRow("access table without a decision")
        << u"CREATE TABLE access (service TEXT, client TEXT, client_type INTEGER, flags INTEGER);"_s
        << lacking(u"auth_value or allowed"_s) << none;
    QTest::addRow("access table without client types")
        << u"CREATE TABLE access (service TEXT, client TEXT, allowed INTEGER);"_s << lacking(u"client_type"_s)
        << none;
    QTest::addRow("truncated database")
        << u"database"_s
        << ScanIssue{user, u"TCC database is damaged (SQLite: “database disk image is malformed”)."_s, std::nullopt}
        << none;
}

void tst_TCCScanner::unreadableSources()
{
    QFETCH(QString, broken);
    QFETCH(ScanIssue, issue);
    QFETCH(QSet<QString>, unreadServices);

    // Every source holds grants; one of them is then broken.
    FixtureRoot fixture;
    // Every source starts with grants, 40 camera rows, 2 location clients and 5 notification apps,
    // so the counts at the end show which source was lost.
    QList<TccRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.append({camera, u"com.example.app%1"_s.arg(i)});
    fixture.writeDatabase(fixture.userDatabase(), TccLayouts::macOS14 + inserts(rows));
    fixture.writePlist(locationPath, QVariantMap{{u"com.example.maps"_s, QVariantMap{{u"Authorized"_s, true}}},
                                                 {u"com.example.weather"_s, QVariantMap{{u"Authorized"_s, true}}}},
                       FixtureRoot::PlistFormat::Binary);
    // The first notification default for this home is the file the scanner is then given.
    const QString prefs = TCCDatabasePaths::notificationDefaults(fixture.home()).first();
    QVariantList apps;
    for (int i = 0; i < 5; ++i)
        apps.append(QVariantMap{{u"bundle-id"_s, u"com.example.chat%1"_s.arg(i)}, {u"flags"_s, qint64(1) << 25}});
    fixture.writePlist(prefs, QVariantMap{{u"apps"_s, apps}},
                       broken == u"ncprefs XML"_s ? FixtureRoot::PlistFormat::Xml : FixtureRoot::PlistFormat::Binary);
    // broken either names a file to halve or is itself a CREATE TABLE script that rewrites the
    // user database with a reduced layout.
    if (broken.startsWith(u"ncprefs"_s))
        truncateToHalf(fixture.local(prefs));
    else if (broken == u"clients"_s)
        truncateToHalf(fixture.local(locationPath));
    else if (broken == u"database"_s)
        truncateToHalf(fixture.local(fixture.userDatabase()));
    else
        fixture.writeDatabase(fixture.userDatabase(), broken + u"INSERT INTO access (service, client) VALUES "
                                                               "('kTCCServiceCamera', 'com.example.app1');"_s);

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(TCCScannerOptions{{fixture.userDatabase()}, TCCDatabasePaths::locationDefaults(), {prefs}, true},
                       fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.issues, QList<ScanIssue>{issue});
    QCOMPARE(scanner.unreadServices(result), unreadServices);
    // The broken source gives no grants; the others give all of theirs.
    QHash<QString, int> counts;
    for (const Grant &grant : result.grants)
        ++counts[grant.service];
    // The broken source contributes nothing, each other source its full count.
    QCOMPARE(counts.value(camera), issue.sourceDatabase == fixture.userDatabase() ? 0 : 40);
    QCOMPARE(counts.value(u"kTCCServiceLocation"_s), issue.sourceDatabase == locationPath ? 0 : 2);
    QCOMPARE(counts.value(u"Notifications"_s), issue.sourceDatabase == prefs ? 0 : 5);
}

void tst_TCCScanner::propertyListsThatCannotBeRead_data()
{
    QTest::addColumn<QString>("source"); // "location" or "notifications"
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ScanIssue>("issue");
    const QString prefs = u"/Users/tester/Library/Preferences/com.apple.ncprefs.plist"_s;
    const ScanIssue notifications{prefs, notificationsUnreadable, notificationsLeftOut};
    const auto location = [](const QString &reason) {
        return ScanIssue{locationPath, u"Location data couldn't be read."_s, locationUnreadableSuggestion(reason)};
    };
    // Whatever is at the path where the file belongs, it holds grants that cannot be read.
    QTest::addRow("location: link loop")
        << u"location"_s << u"link loop"_s << location(u"“%1” is a loop of symbolic links."_s.arg(locationPath));
    QTest::addRow("location: dangling link")
        << u"location"_s << u"dangling link"_s
        << location(u"“%1” is a symbolic link to something that does not exist."_s.arg(locationPath));
    QTest::addRow("location: folder") << u"location"_s << u"folder"_s
                                      << location(u"“%1” is a folder."_s.arg(locationPath));
    // A file of 32 MiB plus one byte crosses the reader's size limit, which the message gives as
    // 32 MB.
    QTest::addRow("location: larger than any real one")
        << u"location"_s << u"too large"_s
        << location(u"the file is larger than 32 MB, far more than a file of its kind holds."_s);
    QTest::addRow("notifications: link loop") << u"notifications"_s << u"link loop"_s << notifications;
    QTest::addRow("notifications: dangling link") << u"notifications"_s << u"dangling link"_s << notifications;
    QTest::addRow("notifications: folder") << u"notifications"_s << u"folder"_s << notifications;
    QTest::addRow("notifications: larger than any real one") << u"notifications"_s << u"too large"_s << notifications;
}

void tst_TCCScanner::propertyListsThatCannotBeRead()
{
    QFETCH(QString, source);
    QFETCH(QString, kind);
    QFETCH(ScanIssue, issue);
    FixtureRoot fixture;
    const QString prefs = TCCDatabasePaths::notificationDefaults(fixture.home()).first();
    fixture.writeDatabase(fixture.userDatabase(), TccLayouts::macOS14 + tccInsert({camera, u"com.example.a"_s}));
    fixture.writePlist(locationPath, QVariantMap{{u"com.example.maps"_s, QVariantMap{{u"Authorized"_s, true}}}});
    fixture.writePlist(prefs, QVariantMap{{u"apps"_s, QVariantList{QVariantMap{{u"bundle-id"_s, u"com.example.chat"_s},
                                                                               {u"flags"_s, qint64(1) << 25}}}}});
    const QString broken = source == u"location"_s ? locationPath : prefs;
    // The good file is removed first, so the link, folder or oversized file takes exactly its
    // path.
    QVERIFY(QFile::remove(fixture.local(broken)));
    if (kind == u"link loop"_s) {
        fixture.makeLink(broken, broken + u".other"_s);
        fixture.makeLink(broken + u".other"_s, broken);
    } else if (kind == u"dangling link"_s) {
        fixture.makeLink(broken, u"/nowhere/file.plist"_s);
    } else if (kind == u"folder"_s) {
        fixture.makeFolder(broken);
    } else {
        fixture.writeFile(broken, {});
        QFile file(fixture.local(broken));
        QVERIFY(file.resize((qint64(32) << 20) + 1)); // sparse: costs no disk
    }

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(TCCScannerOptions{{fixture.userDatabase()}, {locationPath}, {prefs}, true}, fixture.root(),
                       locator);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.issues, QList<ScanIssue>{issue});
    // Its grants are not gone, only unknown; the other sources are read.
    QCOMPARE(scanner.unreadServices(result),
             QSet<QString>{source == u"location"_s ? u"kTCCServiceLocation"_s : u"Notifications"_s});
    QStringList expected{camera + u"|com.example.a|allowed"_s};
    expected.append(source == u"location"_s ? u"Notifications|com.example.chat|allowed"_s
                                            : u"kTCCServiceLocation|com.example.maps|allowed"_s);
    QStringList found = services(result);
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void tst_TCCScanner::integerColumnsHoldingOtherValues_data()
{
    // The SQL values of client_type, auth_value, allowed, auth_reason and last_modified.
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("identityKind");
    QTest::addColumn<std::optional<qint64>>("authReason");
    QTest::addColumn<std::optional<QString>>("lastModified");
    QTest::addColumn<QString>("rawKey");
    QTest::addColumn<QString>("rawValue");
    const std::optional<qint64> reason = 4;
    const std::optional<QString> modified = u"2023-11-14T22:13:20Z"_s;
    const std::optional<qint64> noReason;
    const std::optional<QString> noDate;
    // Integers read as usual: auth_value 2 is allowed, auth_reason 4 is kept, and 1,700,000,000
    // seconds become the expected ISO text.
    QTest::addRow("integers") << u"0, 2, NULL, 4, 1700000000"_s << u"allowed"_s << u"bundleIdentifier"_s << reason
                              << modified << u"auth_value"_s << u"2"_s;
    // An integer column's affinity stores a numeral as the integer.
    QTest::addRow("numeral text") << u"0, '2', NULL, 4, 1700000000"_s << u"allowed"_s << u"bundleIdentifier"_s
                                  << reason << modified << u"auth_value"_s << u"2"_s;
    QTest::addRow("text decision") << u"0, 'allowed', NULL, 4, 1700000000"_s << u"unknown"_s
                                   << u"bundleIdentifier"_s << reason << modified << u"auth_value"_s
                                   << u"allowed"_s;
    // A text auth_value leaves the decision unknown even though allowed holds 1, because the
    // legacy column decides only when auth_value is NULL.
    QTest::addRow("text decision beside a legacy one")
        << u"0, 'denied', 1, 4, 1700000000"_s << u"unknown"_s << u"bundleIdentifier"_s << reason << modified
        << u"allowed"_s << u"1"_s;
    QTest::addRow("real decision") << u"0, 2.5, NULL, 4, 1700000000"_s << u"unknown"_s << u"bundleIdentifier"_s
                                   << reason << modified << u"auth_value"_s << u"2.5"_s;
    QTest::addRow("blob decision") << u"0, X'32', NULL, 4, 1700000000"_s << u"unknown"_s << u"bundleIdentifier"_s
                                   << reason << modified << u"auth_value"_s << u"2"_s;
    QTest::addRow("text legacy decision") << u"0, NULL, 'yes', 4, 1700000000"_s << u"unknown"_s
                                          << u"bundleIdentifier"_s << reason << modified << u"allowed"_s
                                          << u"yes"_s;
    // Text in last_modified gives no date and text in auth_reason no reason, yet the grant is
    // still read with its decision.
    QTest::addRow("text date") << u"0, 2, NULL, 4, 'yesterday'"_s << u"allowed"_s << u"bundleIdentifier"_s
                               << reason << noDate << u"last_modified"_s << u"yesterday"_s;
    QTest::addRow("text reason") << u"0, 2, NULL, 'user', 1700000000"_s << u"allowed"_s << u"bundleIdentifier"_s
                                 << noReason << modified << u"auth_reason"_s << u"user"_s;
    // A text client_type makes the identity kind unknown, as an unrecognised type number does.
    QTest::addRow("text client type") << u"'bundle', 2, NULL, 4, 1700000000"_s << u"allowed"_s << u"unknown"_s
                                      << reason << modified << u"client_type"_s << u"bundle"_s;
}

void tst_TCCScanner::integerColumnsHoldingOtherValues()
{
    QFETCH(QString, values);
    QFETCH(QString, state);
    QFETCH(QString, identityKind);
    QFETCH(std::optional<qint64>, authReason);
    QFETCH(std::optional<QString>, lastModified);
    QFETCH(QString, rawKey);
    QFETCH(QString, rawValue);
    FixtureRoot fixture;
    // Every column has INTEGER affinity, so SQLite stores a numeral text as an integer but keeps
    // other texts, reals such as 2.5, and blobs as they are.
    fixture.writeDatabase(fixture.userDatabase(),
                          u"CREATE TABLE access (service TEXT, client TEXT, client_type INTEGER, auth_value INTEGER, "
                          "allowed INTEGER, auth_reason INTEGER, last_modified INTEGER);"
                          "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.example.cam', %1);"_s.arg(values));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);
    const ScanResult result = scanner.scan();
    QVERIFY(result.issues.isEmpty());
    QCOMPARE(result.grants.size(), 1);
    const Grant &grant = result.grants.first();
    // A value that is no integer is unknown, not read as 0; the raw record shows what is stored.
    QCOMPARE(grant.state, state);
    QCOMPARE(grant.identityKind, identityKind);
    QCOMPARE(grant.authReason, authReason);
    QCOMPARE(grant.lastModified, lastModified);
    QCOMPARE(grant.raw.value(rawKey, u"absent"_s), rawValue);
}

void tst_TCCScanner::sourcesAreNotChanged()
{
    FixtureRoot fixture;
    const QString prefs = fixture.home() + u"/Library/Preferences/com.apple.ncprefs.plist"_s;
    fixture.writeDatabase(fixture.userDatabase(), TccLayouts::macOS14 + tccInsert({camera, u"com.example.a"_s}));
    // An empty 10.14-layout system database opens and gives no grant; the two grants are the
    // user's camera row and the location client.
    fixture.writeDatabase(FixtureRoot::systemDatabase(), TccLayouts::macOS10_14);
    fixture.writePlist(locationPath, QVariantMap{{u"com.example.maps"_s, QVariantMap{{u"Authorized"_s, true}}}});
    fixture.writePlist(prefs, QVariantMap{{u"apps"_s, QVariantList{}}}, FixtureRoot::PlistFormat::Binary);
    const QStringList files{fixture.userDatabase(), FixtureRoot::systemDatabase(), locationPath, prefs};
    QList<Fingerprint> before;
    for (const QString &file : files)
        before.append(fingerprint(fixture.local(file)));
    // The folder's listing before the scan, to catch any journal, log, index or lock file a read
    // might leave behind.
    const QStringList folderBefore = QDir(fixture.local(u"/Library/Application Support/com.apple.TCC"_s)).entryList();

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(TCCScannerOptions{TCCDatabasePaths::defaults(fixture.home()), TCCDatabasePaths::locationDefaults(),
                                         TCCDatabasePaths::notificationDefaults(fixture.home()), true},
                       fixture.root(), locator);
    QCOMPARE(scanner.scan().grants.size(), 2);

    QList<Fingerprint> after;
    for (const QString &file : files)
        after.append(fingerprint(fixture.local(file)));
    // Digest and time must match for every source, so the scan neither rewrote nor wrote to any of
    // them.
    QCOMPARE(after, before);
    // No journal or lock file is left beside a database.
    QCOMPARE(QDir(fixture.local(u"/Library/Application Support/com.apple.TCC"_s)).entryList(), folderBefore);
}

// Crosses a WAL database with or without an uncheckpointed log against a folder the dropped user
// may or may not write, since SQLite in WAL mode would make a -shm index beside the database.
void tst_TCCScanner::walDatabases_data()
{
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<bool>("writableFolder");
    QTest::addRow("no log, folder the user may write") << false << true;
    QTest::addRow("no log, folder the user may not write") << false << false;
    QTest::addRow("log without index, folder the user may write") << true << true;
    QTest::addRow("log without index, folder the user may not write") << true << false;
}

void tst_TCCScanner::walDatabases()
{
    QFETCH(bool, withLog);
    QFETCH(bool, writableFolder);
    FixtureRoot fixture;
    const QString database = FixtureRoot::systemDatabase();
    const QString rows = TccLayouts::macOS14 + inserts({{camera, u"com.example.a"_s}, {microphone, u"com.example.b"_s}});
    if (withLog) {
        fixture.makeFolder(u"/Library/Application Support/com.apple.TCC"_s);
        writeDatabaseWithLog(fixture.local(database), rows, inserts({{screenCapture, u"com.example.c"_s}}));
        QVERIFY(!QFileInfo::exists(fixture.local(database) + u"-shm"_s));
    } else {
        // Closing the last connection checkpoints the log and removes it; the file stays in WAL mode.
        fixture.writeDatabase(database, u"PRAGMA journal_mode=WAL;"_s + rows);
        QVERIFY(!QFileInfo::exists(fixture.local(database) + u"-wal"_s));
    }
    const QString folder = fixture.local(u"/Library/Application Support/com.apple.TCC"_s);
    const QStringList listingBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const QString root = fixture.root().rootDirectory();
    // Walks from the database folder up to the fixture root, making each level enterable so the
    // unprivileged scan can reach the file.
    for (QString path = folder; path.startsWith(root); path = QFileInfo(path).path())
        QVERIFY(QFile::setPermissions(path, enterable));
    // Group and other write bits let the dropped user create files beside the database, so the
    // final listing shows the scan makes none even where it could.
    if (writableFolder)
        QVERIFY(QFile::setPermissions(folder, enterable | QFileDevice::WriteGroup | QFileDevice::WriteOther));

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    ScanResult result;
    {
        const UnprivilegedRights rights;
        if (!rights.holds())
            QSKIP("cannot give up root rights here");
        result = scanner.scan();
    }
    QCOMPARE(result.issues, QList<ScanIssue>{});
    // A row only in the log is read too, and nothing is made beside the database.
    QCOMPARE(services(result).size(), withLog ? 3 : 2);
    // The screen-capture row exists only in -wal, so seeing it proves the log was read.
    if (withLog)
        QVERIFY(services(result).contains(screenCapture + u"|com.example.c|allowed"_s));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), listingBefore);
}

void tst_TCCScanner::hugeLogIsNotCopied()
{
    // A log without its index is read through a private copy. A sparse log of terabytes costs its folder no
    // disk, but a copy of it would fill the disk that holds the copy.
    FixtureRoot fixture;
    const QString database = FixtureRoot::systemDatabase();
    fixture.makeFolder(u"/Library/Application Support/com.apple.TCC"_s);
    writeDatabaseWithLog(fixture.local(database),
                         TccLayouts::macOS14 + inserts({{camera, u"com.example.a"_s}}),
                         inserts({{screenCapture, u"com.example.c"_s}}));
    QFile log(fixture.local(database) + u"-wal"_s);
    // 4 << 40 bytes is four tebibytes, a sparse log that takes no disk in its folder.
    QVERIFY(log.resize(qint64(4) << 40));

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    ScanResult result;
    {
        const FileSizeLimit bounded(qint64(64) << 20); // however far a copy would go
        QVERIFY(bounded.holds());
        result = scanner.scan();
    }
    // Without its log the database gives no rows at all, not even those in the main file, and the
    // single issue gives the 256 MB limit on the log.
    QCOMPARE(result.grants, QList<Grant>{});
    QCOMPARE(result.issues.size(), 1);
    QCOMPARE(
        result.issues.constFirst().message,
        u"The database's write-ahead log could not be read through a private copy: TCC.db-wal holds more "
        "than 256 MB."_s);
}

void tst_TCCScanner::readBounds_data()
{
    QTest::addColumn<TCCReadBounds>("bounds");
    QTest::addColumn<int>("grants"); // of the large database's rows, in their order
    QTest::addColumn<QList<ScanIssue>>("issues");
    // The first default path for /Users/tester is where the fixture writes its user database, so
    // the expected issue names it.
    const QString database = TCCDatabasePaths::defaults(u"/Users/tester"_s).first();
    const auto cutAfter = [&database](int rows) {
        return QList<ScanIssue>{
            {database,
             u"TCC database “%1” holds far more than any real one: the rows after its first %2 were not read."_s
                 .arg(database)
                 .arg(rows),
             u"The rest of its permissions are left out of the lists, and changes since your last review are "
             u"not "
             "checked while it is this large."_s}};
    };
    // Default bounds read all 300 rows without an issue.
    QTest::addRow("within the bounds") << TCCReadBounds{} << 300 << QList<ScanIssue>{};
    // Fields in order are rows, bytes and the bound this data calls work; 120 rows with the others
    // at 1 GiB cuts after app119.
    QTest::addRow("rows") << TCCReadBounds{120, qint64(1) << 30, qint64(1) << 30} << 120 << cutAfter(120);
    // The first row already reaches it; a bound met by the last row cuts nothing.
    QTest::addRow("bytes") << TCCReadBounds{1000, 1, qint64(1) << 30} << 1 << cutAfter(1);
    // A work bound of 2,000 stops reading before any row is listed, and the issue says reading was
    // stopped rather than cut.
    QTest::addRow("work") << TCCReadBounds{1000, qint64(1) << 30, 2000} << 0
                          << QList<ScanIssue>{{database,
                                               u"Reading the TCC database was stopped: it takes far longer than "
                                               "reading any real one."_s,
                                               std::nullopt}};
}

void tst_TCCScanner::readBounds()
{
    QFETCH(TCCReadBounds, bounds);
    QFETCH(int, grants);
    QFETCH(QList<ScanIssue>, issues);
    FixtureRoot fixture;
    QList<TccRow> rows;
    QStringList expected;
    // Rows app000 to app299; expected keeps the first grants of them, the ones read first since
    // the read is ordered by service and client.
    for (int i = 0; i < 300; ++i) {
        rows.append({camera, u"com.example.app%1"_s.arg(i, 3, 10, QChar(u'0'))});
        if (i < grants)
            expected.append(camera + u"|com.example.app%1|allowed"_s.arg(i, 3, 10, QChar(u'0')));
    }
    fixture.writeDatabase(fixture.userDatabase(), TccLayouts::macOS14 + u"BEGIN;"_s + inserts(rows) + u"COMMIT;"_s);
    // The small system database is read whole whatever cuts the user's, so the bounds apply to
    // each database on its own.
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({microphone, u"com.example.system"_s}));
    expected.append(microphone + u"|com.example.system|allowed"_s);
    expected.sort();

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase(), FixtureRoot::systemDatabase()}), fixture.root(), locator,
                       nullptr, bounds);
    // Twice: the rescan takes the rows it read from the last scan's.
    for (int scan = 0; scan < 2; ++scan) {
        const ScanResult result = scanner.scan();
        QCOMPARE(result.issues, issues);
        // The rows read are kept, and the small database is read whole.
        QStringList found = services(result);
        found.sort();
        QCOMPARE(found, expected);
    }
}

void tst_TCCScanner::computedColumnsAreNeverMade()
{
    // SQLite's list of a table's columns leaves out computed (generated) ones, and the query names only the
    // columns listed: no computed value is made while reading, however costly its expression (this one
    // fails when it is made), and a needed column that is computed is missing.
    FixtureRoot fixture;
    // 0 − 9223372036854775807 − 1 is the smallest 64-bit integer, and abs() of it overflows, so
    // merely computing flags for the single row would make the query fail.
    fixture.writeDatabase(fixture.userDatabase(),
                          nullableLayout
                              + u"INSERT INTO access VALUES ('kTCCServiceCamera', 'com.example.a', 0, 2, NULL);"
                                "ALTER TABLE access ADD COLUMN flags INTEGER GENERATED ALWAYS AS "
                                "(abs(client_type - 9223372036854775807 - 1)) VIRTUAL;"_s);
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          u"CREATE TABLE access (service TEXT, client TEXT GENERATED ALWAYS AS (service) VIRTUAL, "
                          "client_type INTEGER, auth_value INTEGER); INSERT INTO access (service, client_type, "
                          "auth_value) VALUES ('kTCCServiceCamera', 0, 2);"_s);
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase(), FixtureRoot::systemDatabase()}), fixture.root(),
                       locator);
    const ScanResult result = scanner.scan();
    // The system table's client is generated, so it is missing from the column list and the table
    // is reported as lacking client rather than read.
    QCOMPARE(result.issues,
             (QList<ScanIssue>{{FixtureRoot::systemDatabase(),
                                u"TCC database's access table lacks columns needed to read it: client."_s,
                                std::nullopt}}));
    QCOMPARE(services(result), QStringList{camera + u"|com.example.a|allowed"_s});
    // flags never reaches raw, as it was never selected.
    QVERIFY(!result.grants.constFirst().raw.contains(u"flags"_s));
}

void tst_TCCScanner::expensiveRowsAreBounded_data()
{
    // Designated initialisers leave every other bound at its default; each row lowers one of the
    // two costs that sorting large rows drives up.
    QTest::addColumn<TCCReadBounds>("bounds");
    // Each bound alone: the other is far above what the whole read takes.
    QTest::addRow("CPU time") << TCCReadBounds{.cpuTime = std::chrono::milliseconds(5),
                                               .temporaryBytes = qint64(1) << 40};
    QTest::addRow("temporary files")
        << TCCReadBounds{.cpuTime = std::chrono::hours(1), .temporaryBytes = qint64(4) << 20};
}

void tst_TCCScanner::expensiveRowsAreBounded()
{
    // Every row takes its code requirement from the column's default, 64 KB stored once: a row costs SQLite
    // a few instructions, yet each one it sorts (no index orders the table) copies the value, and what it
    // sorts goes to temporary files. Read whole, the rows would take 128 MB, and far more CPU time than
    // the bound here.
    QFETCH(TCCReadBounds, bounds);
    FixtureRoot fixture;
    // 2,000 rows are inserted before csreq is added with a 64 KiB default of one repeated byte;
    // the rows take the default from the schema, so the file stays small while each row read
    // carries 64 KiB.
    fixture.writeDatabase(
        fixture.userDatabase(),
        nullableLayout
            + u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
              "INSERT INTO access SELECT 'kTCCServiceCamera', printf('com.example.app%d', i), 0, 2, NULL "
              "FROM n;"
              "ALTER TABLE access ADD COLUMN csreq BLOB DEFAULT x'"_s
            + QString::fromLatin1(QByteArray(64 << 10, '\xab').toHex()) + u"';"_s);
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({microphone, u"com.example.system"_s}));

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase(), FixtureRoot::systemDatabase()}), fixture.root(),
                       locator, nullptr, bounds);
    const ScanResult result = scanner.scan();
    const QString stopped =
        u"Reading the TCC database was stopped: it takes far longer than reading any real one."_s;
    // Only the expensive database is stopped; the system database is read in full.
    QCOMPARE(result.issues, (QList<ScanIssue>{{fixture.userDatabase(), stopped, std::nullopt}}));
    QCOMPARE(services(result), QStringList{microphone + u"|com.example.system|allowed"_s});
}

void tst_TCCScanner::namingAppsIsNotReadingTime()
{
    // Naming the apps of the rows reads bundles (all the system's apps, the first time), not the database:
    // however long it takes, a database of real rows is read whole.
    FixtureRoot fixture;
    writeHundredClients(fixture);

    SlowLocator locator(fixture.root());
    // A 50 ms CPU bound against 500 ms of lookups: the bound must cover reading alone, or this
    // database would be stopped.
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator, nullptr,
                       TCCReadBounds{.cpuTime = std::chrono::milliseconds(50)});
    const ScanResult result = scanner.scan();
    QCOMPARE(result.issues, QList<ScanIssue>{});
    QCOMPARE(result.grants.size(), 100);
}

// Naming that takes far longer than for any real database ends the reading of that database where reading
// would end at its bounds: the rows named so far stay, with an issue, and the other sources are read.
void tst_TCCScanner::namingAppsIsBounded()
{
    FixtureRoot fixture;
    writeHundredClients(fixture);
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + inserts({{microphone, u"com.example.other"_s}}));

    SlowLocator locator(fixture.root());
    // The seventh argument bounds naming: 52 ms allows about ten 5 ms lookups, so some but not all
    // hundred clients are named.
    TCCScanner scanner(options({fixture.userDatabase(), FixtureRoot::systemDatabase()}), fixture.root(),
                       locator, nullptr, TCCReadBounds{}, std::chrono::milliseconds(52));
    const ScanResult result = scanner.scan();
    const qsizetype named =
        std::count_if(result.grants.cbegin(), result.grants.cend(),
                      [&](const Grant &grant) { return grant.sourceDatabase == fixture.userDatabase(); });
    // Only a range is checked, because per-row work beyond the lookups shifts the exact count.
    QVERIFY2(named > 1 && named < 100, qPrintable(QString::number(named)));
    const ScanIssue stopped{
        fixture.userDatabase(),
        u"Naming the apps of the TCC database was stopped: it takes far longer than for any real "
        "one. The rows after its first %1 were not read."_s.arg(named),
        u"The rest of its permissions are left out of the lists, and changes since your last "
        "review are not checked until its apps can be named in time."_s};
    QCOMPARE(result.issues, QList<ScanIssue>{stopped});
    // The named rows plus the system database's single grant.
    QCOMPARE(result.grants.size(), named + 1);
}

void tst_TCCScanner::memoryRunningOutIsAnIssue()
{
    // Between ordinary rows, one whose client SQLite has no memory for, though short of the length the
    // reading refuses: every other row and database needs little.
    constexpr int longClient = 8 << 20;
    // 8 MiB of client text against 2 MiB of headroom: that row needs far more than SQLite may
    // take, while the short rows and the other sources fit easily.
    constexpr sqlite3_int64 headroom = 2 << 20;
    FixtureRoot fixture;
    // hex of longClient / 2 zero bytes gives longClient characters, so the stored client is 8 MiB
    // plus its prefix.
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14
                              + inserts({{camera, u"com.example.before"_s}})
                              + u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                                "auth_version) VALUES ('kTCCServiceCamera', 'com.example.' || "
                                "hex(zeroblob(%1)), 0, 2, 4, 1);"_s.arg(longClient / 2)
                              + inserts({{microphone, u"com.example.after"_s}}));
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({microphone, u"com.example.system"_s}));
    const QString prefs = fixture.home() + u"/Library/Preferences/com.apple.ncprefs.plist"_s;
    fixture.writePlist(prefs, QVariantMap{{u"apps"_s, QVariantList{QVariantMap{{u"bundle-id"_s, u"com.example.chat"_s},
                                                                               {u"flags"_s, qint64(1) << 25}}}}});
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase(), FixtureRoot::systemDatabase()}, {}, {prefs}),
                       fixture.root(), locator);
    ScanResult result;
    {
        // The cap lasts only for this scan; the destructor lifts it before the rescan below.
        const SqliteHeapLimit limited(headroom);
        // Fails instead of passing without a cap where SQLite does not count its memory.
        QVERIFY(limited.holds());
        result = scanner.scan();
    }
    QCOMPARE(result.issues,
             (QList<ScanIssue>{{fixture.userDatabase(),
                                u"TCC database could not be read: there was not enough memory for it."_s,
                                std::nullopt}}));
    // The database gives none of its rows, and what it took is given back: the other sources are read.
    QStringList found = services(result);
    found.sort();
    QCOMPARE(found, (QStringList{u"Notifications|com.example.chat|allowed"_s,
                                 microphone + u"|com.example.system|allowed"_s}));
    // Nothing is lost: with the memory it needs, the same scanner reads that database's rows again.
    const QStringList readAgain = services(scanner.scan());
    QVERIFY(readAgain.contains(camera + u"|com.example.before|allowed"_s));
    QVERIFY(readAgain.contains(microphone + u"|com.example.after|allowed"_s));
}

void tst_TCCScanner::privateCopyIsRemovedForAProcessThatEnds()
{
    // A log without its index is read through a private copy, which a scan held up in a read that never
    // returns keeps for as long as it is held. Both databases need one.
    FixtureRoot fixture;
    const QStringList databases{fixture.userDatabase(), FixtureRoot::systemDatabase()};
    for (const QString &database : databases) {
        // Both databases get their folders and a WAL log holding one uncheckpointed row, with no
        // index beside it.
        fixture.makeFolder(QFileInfo(database).path());
        writeDatabaseWithLog(fixture.local(database), TccLayouts::macOS14,
                             inserts({{camera, u"com.example.a"_s}}));
    }
    GatedLocator locator(fixture.root());
    // The locator is gated before the scan starts, so the scan stops inside a lookup until open()
    // is called below.
    locator.hold();
    TCCScanner scanner(options(databases), fixture.root(), locator);
    QTemporaryDir temporary;
    // TMPDIR points at an empty folder of this case, so every private copy the scan makes can be
    // listed and counted.
    const QByteArray previousTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    // The guard restores TMPDIR and allows private copies again when the case returns, even
    // through a failing comparison, so later cases can still copy.
    const auto restore = qScopeGuard([&previousTemporary] {
        qputenv("TMPDIR", previousTemporary);
        TCCScanner::allowPrivateCopies();
    });
    QFuture<ScanResult> scan = QtConcurrent::run([&scanner] { return scanner.scan(); });
    locator.waitUntilEntered();
    // Taken while the scan is held after copying the first database: one entry.
    const QStringList copies = entriesOf(temporary.path());

    // Removes the copies still in use; as the result shows, copies asked for afterwards are
    // refused with the quitting message.
    TCCScanner::removePrivateCopies();
    const QStringList left = entriesOf(temporary.path());
    // The scan goes on to the second database, until the process ends: it makes no copy that would stay.
    locator.open();
    // The gate is opened before any comparison, which could return early and leave the worker
    // thread blocked.
    const ScanResult result = scan.result();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(left, QStringList{});
    const QString quitting =
        u"The database's write-ahead log could not be read through a private copy: the app is quitting."_s;
    // Only the second database, whose copy would come after the removal, reports the quitting
    // issue.
    QCOMPARE(result.issues, (QList<ScanIssue>{{databases.last(), quitting, std::nullopt}}));
    // Nothing is left in the folder once the scan has ended.
    QCOMPARE(entriesOf(temporary.path()), QStringList{});
}

void tst_TCCScanner::fifoInPlaceOfASource_data()
{
    QTest::addColumn<QString>("fifo");
    QTest::addColumn<QList<ScanIssue>>("issues");
    // A fixture is made only for its paths, which equal those of the fixture the test itself
    // builds.
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    const ScanIssue notRegular{database, u"TCC database is not a regular file."_s, std::nullopt};
    QTest::addRow("user database") << database << QList<ScanIssue>{notRegular};
    // SQLite opens the log of a database in WAL mode itself, and the journal of one in rollback mode.
    QTest::addRow("its WAL log") << database + u"-wal"_s
                                 << QList<ScanIssue>{{database,
                                                      u"TCC database can't be read: its write-ahead log "
                                                      "“TCC.db-wal” is not a regular file."_s,
                                                      std::nullopt}};
    const QString system = FixtureRoot::systemDatabase();
    QTest::addRow("the system database's journal")
        << system + u"-journal"_s
        << QList<ScanIssue>{{system,
                             u"TCC database can't be read: its rollback journal “TCC.db-journal” is not a "
                             "regular file."_s,
                             std::nullopt}};
    QTest::addRow("location clients")
        << locationPath
        << QList<ScanIssue>{{locationPath, u"Location data couldn't be read."_s,
                             locationUnreadableSuggestion(u"“%1” is not a regular file."_s.arg(locationPath))}};
    // A FIFO in place of the notification file must not hang the scan; any issue it causes is
    // filtered out in the test.
    QTest::addRow("notification preferences")
        << fixture.home() + u"/Library/Preferences/com.apple.ncprefs.plist"_s << QList<ScanIssue>{};
}

void tst_TCCScanner::fifoInPlaceOfASource()
{
    // Opening a FIFO for reading waits for a writer, and so would the scan, for ever.
    QFETCH(QString, fifo);
    QFETCH(QList<ScanIssue>, issues);
    FixtureRoot fixture;
    const QString prefs = fixture.home() + u"/Library/Preferences/com.apple.ncprefs.plist"_s;
    // The user database is put in WAL mode and the system one stays in rollback mode, so each data
    // row's FIFO sits where SQLite looks for that database's log or journal.
    fixture.writeDatabase(fixture.userDatabase(), u"PRAGMA journal_mode=WAL;"_s + TccLayouts::macOS14 +
                                                      tccInsert({camera, u"com.example.user"_s}));
    fixture.writeDatabase(FixtureRoot::systemDatabase(),
                          TccLayouts::macOS14 + tccInsert({microphone, u"com.example.system"_s}));
    fixture.writePlist(locationPath,
                       QVariantMap{{u"com.example.maps"_s, QVariantMap{{u"Authorized"_s, true}}}});
    const qint64 allowed = qint64(1) << 25;
    fixture.writePlist(
        prefs, QVariantMap{{u"apps"_s, QVariantList{QVariantMap{{u"bundle-id"_s, u"com.example.chat"_s},
                                                                {u"flags"_s, allowed}}}}});
    // The FIFO is made after every source is written, at the path the data row names.
    QVERIFY(makeFifo(fixture.local(fifo)));

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(
        options({fixture.userDatabase(), FixtureRoot::systemDatabase()}, {locationPath}, {prefs}),
        fixture.root(), locator);
    QFuture<ScanResult> scan = QtConcurrent::run([&scanner] { return scanner.scan(); });
    // Passes only if the scan finishes on its own, with no writer ever opening the FIFO to release
    // a blocked open.
    QVERIFY(finishesWithoutAWriter(fixture.local(fifo), [&scan] { return scan.isFinished(); }));
    const ScanResult result = scan.result();

    QList<ScanIssue> otherIssues = result.issues;
    // Whether a notification file that cannot be read is an issue is not what this test is about.
    otherIssues.removeIf([&prefs](const ScanIssue &issue) { return issue.sourceDatabase == prefs; });
    QCOMPARE(otherIssues, issues);
    // The sources in place of files are still read.
    QStringList expected;
    // startsWith also matches the -wal and -journal paths, so a FIFO beside a database costs that
    // database's grants as well.
    if (!fifo.startsWith(fixture.userDatabase()))
        expected.append(camera + u"|com.example.user|allowed"_s);
    if (!fifo.startsWith(FixtureRoot::systemDatabase()))
        expected.append(microphone + u"|com.example.system|allowed"_s);
    if (fifo != locationPath)
        expected.append(u"kTCCServiceLocation|com.example.maps|allowed"_s);
    if (fifo != prefs)
        expected.append(u"Notifications|com.example.chat|allowed"_s);
    QStringList found = services(result);
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void tst_TCCScanner::sqliteNeverOpensAFifo()
{
    // The scanner tests the database before SQLite opens it; a FIFO put in its place just after that
    // test must not hold SQLite's own open.
    SqliteFiles::openRegularFilesOnly();
    // openRegularFilesOnly, called just above, changes SQLite's file opening for the whole
    // process, so every connection below runs under it.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"TCC.db"_s);
    QVERIFY(makeFifo(fifo));
    // The open runs on a worker thread, so a blocking open would show as a failed finish check
    // instead of hanging the test thread.
    QFuture<std::pair<int, bool>> opening = QtConcurrent::run([&fifo] {
        sqlite3 *connection = nullptr;
        const int result = sqlite3_open_v2(QFile::encodeName(fifo).constData(), &connection,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        // Tells SQLite's refusal of the FIFO apart from any other reason the open failed.
        const bool refused = SqliteFiles::refusedIrregularFile(connection);
        sqlite3_close(connection);
        return std::pair(result, refused);
    });
    QVERIFY(finishesWithoutAWriter(fifo, [&opening] { return opening.isFinished(); }));
    // SQLITE_CANTOPEN, with the refusal recorded on the connection.
    QCOMPARE(opening.result(), std::pair(SQLITE_CANTOPEN, true));

    // Regular files and the folders SQLite opens to sync them still open, for reading and for writing.
    const QString database = dir.filePath(u"plain.db"_s);
    sqlite3 *connection = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(database).constData(), &connection,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    QCOMPARE(
        sqlite3_exec(connection, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(connection);
    QVERIFY(QFileInfo(database).size() > 0);

    // The devices SQLite itself opens still open: /dev/urandom seeds its random numbers (its temporary
    // files' names among them), which would otherwise come from the time and the process id.
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    QVERIFY(vfs && vfs->iVersion >= 3);
    // xGetSystemCall exists from VFS version 3 on and returns the open() the VFS will call, so
    // opening the devices through it checks whatever replaced it.
    const auto open = reinterpret_cast<int (*)(const char *, int, int)>(vfs->xGetSystemCall(vfs, "open"));
    QVERIFY(open);
    for (const char *device : {"/dev/urandom", "/dev/null"}) {
        // Each device must open read-only and is closed at once.
        const int descriptor = open(device, O_RDONLY | O_CLOEXEC, 0);
        QVERIFY2(descriptor >= 0, device);
        ::close(descriptor);
    }
}

void tst_TCCScanner::concurrentScansRunOneAfterTheOther()
{
    FixtureRoot fixture;
    QList<TccRow> rows;
    for (int i = 0; i < 100; ++i) {
        fixture.makeApp(u"/Applications/App%1.app"_s.arg(i), u"com.example.app%1"_s.arg(i));
        // Odd indices get camera and even ones microphone, each client with its own installed app.
        rows.append({i % 2 ? camera : microphone, u"com.example.app%1"_s.arg(i)});
    }
    fixture.writeDatabase(fixture.userDatabase(), TccLayouts::macOS14 + inserts(rows));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({fixture.userDatabase()}), fixture.root(), locator);

    // Both start before either is done; the lock serialises them and each sees the whole database.
    QFuture<ScanResult> first = QtConcurrent::run([&scanner] { return scanner.scan(); });
    // Both scans are started before either result is taken, so they overlap in time.
    QFuture<ScanResult> second = QtConcurrent::run([&scanner] { return scanner.scan(); });
    const ScanResult a = first.result();
    const ScanResult b = second.result();
    QCOMPARE(a.grants.size(), 100);
    QCOMPARE(a.grants, b.grants);
    // Camera sorts first and App1 is the first odd-numbered name in code-point order, so the first
    // grant's display name is App1, proving names were filled in during the contended scans.
    QCOMPARE(a.grants.first().app.displayName, u"App1"_s);
}

void tst_TCCScanner::rescanSeesChangedRows()
{
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database, TccLayouts::macOS14
                                        + inserts({{camera, u"com.example.a"_s, 0, 2},
                                                   {microphone, u"com.example.a"_s, 0, 2},
                                                   {microphone, u"com.example.b"_s, 0, 2}}));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    const ScanResult first = scanner.scan();
    QCOMPARE(first.grants.size(), 3);
    QCOMPARE(scanner.scan().grants, first.grants);

    // One statement denies camera and sets its date, the other deletes com.example.b, so the
    // rescan must pick up both an update and a deletion.
    fixture.execSql(database, u"UPDATE access SET auth_value = 0, last_modified = 1800000000 WHERE service = "
                              "'kTCCServiceCamera'; DELETE FROM access WHERE client = 'com.example.b';"_s);
    const ScanResult second = scanner.scan();
    QCOMPARE(services(second), (QStringList{u"kTCCServiceCamera|com.example.a|denied"_s,
                                            u"kTCCServiceMicrophone|com.example.a|allowed"_s}));
    // 1,800,000,000 Unix seconds rendered as ISO 8601, while raw keeps the stored integer.
    QCOMPARE(second.grants.first().lastModified, u"2027-01-15T08:00:00Z"_s);
    QCOMPARE(second.grants.first().raw.value(u"last_modified"_s), u"1800000000"_s);
}

// Of two bundles that declare one identifier, each record names the one that satisfies the code
// requirement it stored; a record without one names the first in location order where the signatures
// stand as high.
void tst_TCCScanner::storedRequirementNamesTheBundle()
{
    FixtureRoot fixture;
    const QString identifier = u"io.framecast.recorder"_s;
    // The planted bundle's path sorts first in /Applications, so it is the one named when no
    // stored requirement decides.
    const QString planted = u"/Applications/AAA Screen Helper.app"_s;
    const QString real = u"/Applications/Framecast.app"_s;
    fixture.makeApp(planted, identifier);
    fixture.makeApp(real, identifier);
    const QString requirement =
        u"identifier \"io.framecast.recorder\" and certificate leaf[subject.OU] = F4CSTL8B2Q"_s;
    FakeCodeSigning signing;
    // Both fake signatures satisfy the generic requirement; only the other bundle's list also
    // holds the stored requirement text.
    signing.byPath.insert(planted, FakeSignature::signedBy(u"Planted"_s, u"ZZZZZZZZZZ"_s, identifier,
                                                           {u"anchor apple generic"_s}));
    signing.byPath.insert(real, FakeSignature::signedBy(u"Framecast Labs"_s, u"F4CSTL8B2Q"_s, identifier,
                                                        {u"anchor apple generic"_s, requirement}));
    const QString database = fixture.userDatabase();
    // Only the camera row gets the requirement, stored as a blob; any single quote is doubled for
    // the SQL literal.
    fixture.writeDatabase(database,
                          TccLayouts::macOS14 +
                              inserts({{camera, identifier, 0, 2}, {microphone, identifier, 0, 2}}) +
                              u"UPDATE access SET csreq = CAST('%1' AS BLOB) WHERE service = '%2';"_s.arg(
                                  QString(requirement).replace(u'\'', u"''"_s), camera));
    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator, &signing);
    const ScanResult result = scanner.scan();
    QCOMPARE(result.grants.size(), 2);
    for (const Grant &grant : result.grants)
        QCOMPARE(grant.app.path, grant.service == camera ? real : planted);
    // sharedIdentifiers lists both bundles that declare the identifier, in path order.
    QCOMPARE(result.sharedIdentifiers, (QHash<QString, QStringList>{{identifier, {planted, real}}}));
    // The requirement decides which bundle is named, yet never appears in raw.
    QVERIFY(!result.grants.first().raw.contains(u"csreq"_s));
}

// Naming the clients of one scan asks for the same Info.plists again and again: the system's registry,
// the index of bundles below the search roots, each client's identity and the signatures of bundles that
// share an identifier. Each file is opened once a scan, and the next scan reads it afresh.
void tst_TCCScanner::scanReadsEachInfoPlistOnce()
{
    FixtureRoot fixture;
    const QString framecast = u"io.framecast.recorder"_s;
    const QStringList apps{
        fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s),
        // Inside a search root that lies in another one: the index walk visits it twice.
        fixture.makeApp(u"/Applications/Utilities/Tool.app"_s, u"com.example.tool"_s),
        // Not registered: only the index finds it.
        fixture.makeApp(u"/Applications/Suite/Nested.app"_s, u"com.example.nested"_s),
        fixture.makeApp(u"/Users/tester/Applications/Mine.app"_s, u"com.example.mine"_s),
        fixture.makeApp(u"/Applications/Framecast.app"_s, framecast, {},
                        MachOSigner::executable(MachOSigner::Architecture::Arm64)),
        fixture.makeApp(u"/Users/tester/Applications/Framecast.app"_s, framecast, {},
                        MachOSigner::executable(MachOSigner::Architecture::Arm64)),
    };
    MachOSigner::Options adHoc;
    adHoc.identifier = framecast;
    // apps.mid(4) is the two bundles that share one identifier, each signed with it.
    for (const QString &app : apps.mid(4))
        MachOSigner::signBundle(fixture.local(app), adHoc);
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database,
                          TccLayouts::macOS14 +
                              inserts({{camera, u"us.zoom.xos"_s, 0, 2},
                                       {microphone, u"/Applications/Zoom.app/Contents/MacOS/Zoom"_s, 1, 2},
                                       {accessibility, u"com.example.nested"_s, 0, 2},
                                       {screenCapture, framecast, 0, 2},
                                       {appleEvents, u"com.example.mine"_s, 0, 2, 2, u"com.example.tool"_s},
                                       {camera, u"com.example.gone"_s, 0, 2}}));
    // The Info.plist of all six apps, whose opens are counted during the first scan.
    QStringList infoPlists;
    for (const QString &app : apps)
        infoPlists.append(fixture.local(app + u"/Contents/Info.plist"_s));

    const RegisteredApplications locator(fixture.root());
    const MachOCodeSigning signing(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator, &signing);
    FileOpenCounter first(infoPlists);
    const ScanResult result = scanner.scan();
    // Six rows give six grants; com.example.gone has no app and is still listed.
    QCOMPARE(result.grants.size(), 6);
    QCOMPARE(result.sharedIdentifiers.value(framecast).size(), 2);
    const QHash<QString, int> opens = first.take();
    for (const QString &infoPlist : std::as_const(infoPlists))
        QVERIFY2(opens.value(infoPlist) == 1,
                 qPrintable(u"%1 opened %2 times"_s.arg(infoPlist).arg(opens.value(infoPlist))));

    // A new client of a bundle whose Info.plist changed: the next scan names it from the file as it is now.
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.renamed"_s);
    // Making the first app again rewrites its Info.plist with a new identifier, and the row added
    // next names that bundle by path under client type 1.
    fixture.execSql(database,
                    tccInsert({screenCapture, u"/Applications/Zoom.app/Contents/MacOS/Zoom Helper"_s, 1, 2}));
    FileOpenCounter second({infoPlists.first()});
    const ScanResult rescan = scanner.scan();
    QCOMPARE(rescan.grants.size(), 7);
    const auto helper = std::find_if(rescan.grants.cbegin(), rescan.grants.cend(), [](const Grant &grant) {
        return grant.client.endsWith(u"Zoom Helper"_s);
    });
    QVERIFY(helper != rescan.grants.cend());
    QCOMPARE(helper->app.bundleIdentifier, u"us.zoom.renamed"_s);
    // The rescan opens the changed file again, exactly once.
    QCOMPARE(second.take().value(infoPlists.first()), 1);
}

// The program runs while the user installs an app that a permission names, then moves and removes it: the
// next scan names it as a fresh start would, though the rows did not change.
void tst_TCCScanner::appInstalledWhileRunningIsNamed()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Other.app"_s, u"com.example.other"_s);
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database, TccLayouts::macOS14 + inserts({{camera, u"com.newapp.x"_s},
                                                                   {microphone, u"com.example.other"_s},
                                                                   {appleEvents, u"com.example.other"_s, 0, 2,
                                                                    2, u"com.newapp.x"_s}}));
    const RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    // Scans and collects the new client's path and every Automation target's path, "-" where none
    // was found, sorted.
    const auto named = [&scanner] {
        const ScanResult result = scanner.scan();
        QStringList names;
        for (const Grant &grant : result.grants) {
            if (grant.client == u"com.newapp.x"_s)
                names.append(grant.app.path.value_or(u"-"_s));
            if (grant.automationTarget)
                names.append(u"target "_s + grant.automationTarget->path.value_or(u"-"_s));
        }
        names.sort();
        return names;
    };
    // Two scans before the install, so a remembered "not found" exists when the app appears.
    QCOMPARE(named(), (QStringList{u"-"_s, u"target -"_s}));
    QCOMPARE(named(), (QStringList{u"-"_s, u"target -"_s}));

    fixture.makeApp(u"/Applications/New App.app"_s, u"com.newapp.x"_s);
    QCOMPARE(named(), (QStringList{u"/Applications/New App.app"_s, u"target /Applications/New App.app"_s}));
    // Moving the bundle into a subfolder changes its path but not its identifier.
    QVERIFY(QDir().mkpath(fixture.local(u"/Applications/Suite"_s)));
    QVERIFY(QDir().rename(fixture.local(u"/Applications/New App.app"_s),
                          fixture.local(u"/Applications/Suite/New App.app"_s)));
    QCOMPARE(named(), (QStringList{u"/Applications/Suite/New App.app"_s,
                                   u"target /Applications/Suite/New App.app"_s}));
    QVERIFY(QDir(fixture.local(u"/Applications/Suite"_s)).removeRecursively());
    // After removal both the client and the target are unnamed again.
    QCOMPARE(named(), (QStringList{u"-"_s, u"target -"_s}));
}

void tst_TCCScanner::deepAppsAreNamedWithoutIssue_data()
{
    QTest::addColumn<int>("nested"); // the folders between the home's Applications and the app
    QTest::addRow("15 folders deep") << 15;
    QTest::addRow("16 folders deep") << 16;
    QTest::addRow("17 folders deep") << 17;
}

// However deep below the home's Applications an app lies, its permission is named from the first scan on,
// and no scan says that apps were not looked for there.
void tst_TCCScanner::deepAppsAreNamedWithoutIssue()
{
    QFETCH(int, nested);
    FixtureRoot fixture;
    const QString applications = fixture.home() + u"/Applications"_s;
    const QString deep = applications + u"/d"_s.repeated(nested) + u"/Deep.app"_s;
    fixture.makeApp(deep, u"com.example.deep"_s);
    // An empty folder one level below the app, so the tree goes deeper than the app itself.
    fixture.makeFolder(applications + u"/d"_s.repeated(nested + 1));
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database, TccLayouts::macOS14 + inserts({{camera, u"com.example.deep"_s}}));
    const RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    // Both the first scan and the rescan must name the app with no issue.
    for (int scan = 1; scan <= 2; ++scan) {
        const ScanResult result = scanner.scan();
        QCOMPARE(result.issues, QList<ScanIssue>{});
        QCOMPARE(result.grants.size(), 1);
        QCOMPARE(result.grants.first().app.path, deep);
        QCOMPARE(result.grants.first().app.displayName, u"Deep"_s);
    }
}

void tst_TCCScanner::appRewrittenUntoldIsNamedAtALookAtEverything_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("clientType");
    QTest::addColumn<QString>("renamed"); // the grant's app as a fresh start names it then
    QTest::addColumn<bool>("asked");      // else by the scans that take the system's word alone
    QTest::addColumn<bool>("mapped");     // else written through a hard link in another folder
    const QString registered = u"/Applications/Camera.app"_s;
    const QString indexed = u"/Applications/Suite/Camera.app"_s;
    const QString executable = registered + u"/Contents/MacOS/Camera"_s;
    // Twelve rows: two ways of rewriting, two kinds of scan, and three ways the app was named.
    for (const bool mapped : {false, true}) {
        const char *through = mapped ? "a shared mapping" : "a hard link";
        for (const bool asked : {true, false}) {
            const char *how = asked ? "a scan asked to look at everything" : "every tenth scan";
            // A registered app named by its identifier loses its bundle once the identifier
            // changes, so fresh naming gives the old identifier and no path.
            QTest::addRow("registered app, %s, %s", through, how)
                << registered << u"com.example.camera"_s << 0 << u"com.example.camera|-"_s << asked << mapped;
            // A client by path keeps its path, and fresh naming reads the new identifier from the
            // rewritten file.
            QTest::addRow("client by path, %s, %s", through, how)
                << registered << executable << 1 << u"com.example.webcam|"_s + registered << asked << mapped;
            QTest::addRow("app found below a search root, %s, %s", through, how)
                << indexed << u"com.example.camera"_s << 0 << u"com.example.camera|-"_s << asked << mapped;
        }
    }
}

// An app's Info.plist rewritten where no watch is told of it, for each file the naming was drawn from.
// Written through a hard link in another folder, it changes the file's times, at which the scan that looks
// at everything and one of every ten scans that take the system's word look. Written through a shared
// mapping to a page that the mapping has written already, it keeps its size, inode and times: only the scan
// asked to look at everything (the user's Refresh) reads the file again; the watch timer's stay as cheap.
void tst_TCCScanner::appRewrittenUntoldIsNamedAtALookAtEverything()
{
    QFETCH(QString, app);
    QFETCH(QString, client);
    QFETCH(int, clientType);
    QFETCH(QString, renamed);
    QFETCH(bool, asked);
    QFETCH(bool, mapped);
    FixtureRoot fixture;
    fixture.makeApp(app, u"com.example.camera"_s);
    const QString infoPlist = app + u"/Contents/Info.plist"_s;
    const QString elsewhere = u"/Elsewhere/Camera.app"_s;
    QFile mapping(fixture.local(infoPlist));
    uchar *bytes = nullptr;
    if (mapped) {
        QVERIFY(mapping.open(QIODevice::ReadWrite));
        // The whole file is mapped read-write, so writes through bytes reach it without any write
        // call.
        bytes = mapping.map(0, mapping.size());
        QVERIFY(bytes);
        // The page written once, at which the file's times change.
        *static_cast<volatile uchar *>(bytes) = bytes[0];
    } else {
        fixture.makeFolder(elsewhere + u"/Contents"_s);
        // The hard link gives the file a second name in an unrelated folder, so writing through it
        // leaves the app's folder untouched.
        QCOMPARE(::link(QFile::encodeName(fixture.local(infoPlist)).constData(),
                        QFile::encodeName(fixture.local(elsewhere + u"/Contents/Info.plist"_s)).constData()),
                 0);
    }
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database, TccLayouts::macOS14 + inserts({{camera, client, clientType}}));
    const RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator);
    // Scans with the given extent and returns "identifier|path" of the single grant, "-" for parts
    // not found, or an empty text when the scan gives other than one grant.
    const auto named = [&scanner](FileStamps::Look extent) -> QString {
        const ScanResult result = scanner.scan(nullptr, extent);
        if (result.grants.size() != 1)
            return QString();
        const AppIdentity &identity = result.grants.first().app;
        return identity.bundleIdentifier.value_or(u"-"_s) + u'|' + identity.path.value_or(u"-"_s);
    };
    const QString before = u"com.example.camera|"_s + app;
    // One scan looking at everything, then one looking at watched files only; both name the app as
    // written.
    QCOMPARE(named(FileStamps::Look::Everything), before);
    QCOMPARE(named(FileStamps::Look::Watched), before);

    if (mapped) {
        const QByteArray rewritten = QByteArray(reinterpret_cast<const char *>(bytes), mapping.size())
                                         .replace("com.example.camera", "com.example.webcam");
        // Both identifiers are 18 characters, so the rewrite keeps the file's size.
        std::copy(rewritten.cbegin(), rewritten.cend(), bytes);
    } else {
        fixture.makeApp(elsewhere, u"com.example.webcam"_s);
    }
    // A watched scan right after the rewrite still gives what it knew.
    QCOMPARE(named(FileStamps::Look::Watched), before);
    if (asked) {
        // A scan asked to look at everything reads the file again and names the app as a fresh
        // start would.
        QCOMPARE(named(FileStamps::Look::Everything), renamed);
        return;
    }
    // Two scans so far since the last look at everything.
    for (int scan = 3; scan < TCCScanner::scansPerLookAtEverything; ++scan)
        QCOMPARE(named(FileStamps::Look::Watched), before);
    // The loop leaves the count one short of scansPerLookAtEverything, so this scan is the
    // periodic look: it catches the hard-link rewrite by its changed times, but not the mapped
    // one, whose times stayed.
    QCOMPARE(named(FileStamps::Look::Watched), mapped ? before : renamed);
}

// A stored requirement far longer than a real one is neither kept as the row's key nor as the client's: its
// digest stands for it, and still tells apart requirements that differ in their last byte.
void tst_TCCScanner::longRequirementsAreNotKept()
{
    FixtureRoot fixture;
    const QString identifier = u"io.framecast.recorder"_s;
    const QString first = u"/Applications/Framecast.app"_s;
    const QString second = u"/Applications/Framecast copy.app"_s;
    fixture.makeApp(first, identifier);
    fixture.makeApp(second, identifier);
    // 32,768 characters of padding make each requirement far longer than a real one but keep it
    // under the 65,536-byte read bound, so it is read.
    const QString padding(32 * 1024, u'A');
    const QString requirementA = u"identifier \"io.framecast.recorder\" and cdhash "_s + padding + u'1';
    // The two requirements differ only in their last character.
    const QString requirementB = u"identifier \"io.framecast.recorder\" and cdhash "_s + padding + u'2';
    FakeCodeSigning signing;
    signing.byPath.insert(first,
                          FakeSignature::signedBy(u"A"_s, u"AAAAAAAAAA"_s, identifier, {requirementA}));
    signing.byPath.insert(second,
                          FakeSignature::signedBy(u"B"_s, u"BBBBBBBBBB"_s, identifier, {requirementB}));
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database,
                          TccLayouts::macOS14 + inserts({{camera, identifier}, {microphone, identifier}}) +
                              u"UPDATE access SET csreq = CAST('%1' AS BLOB) WHERE service = '%2';"
                              "UPDATE access SET csreq = CAST('%3' AS BLOB) WHERE service = '%4';"_s.arg(
                                  requirementA, camera, requirementB, microphone));

    // The reader is opened directly on the fixture's file, to inspect rows as read.
    tl::expected<TCCDatabaseReader, ScannerError> reader =
        TCCDatabaseReader::open(fixture.local(database), TCCReadBounds{});
    QVERIFY(reader);
    for (int row = 0; row < 2; ++row) {
        const tl::expected<const TCCDatabaseReader::Row *, ScannerError> next = reader->next();
        QVERIFY(next && *next);
        // The requirement text is read whole; its size equals requirementA's since both have the
        // same length.
        QCOMPARE((*next)->texts[TCCDatabaseReader::CsreqColumn]->size(), requirementA.size());
        // The row's key stays under 1,024 characters, so the requirement cannot be in it verbatim.
        QVERIFY2((*next)->key.size() < 1024, qPrintable(QString::number((*next)->key.size())));
    }

    RegisteredApplications locator(fixture.root());
    TCCScanner scanner(options({database}), fixture.root(), locator, &signing);
    // Each requirement picks its own bundle, on the first scan and again on the rescan from cached
    // rows.
    for (int scan = 0; scan < 2; ++scan) {
        const ScanResult result = scanner.scan();
        QCOMPARE(result.grants.size(), 2);
        for (const Grant &grant : result.grants)
            QCOMPARE(grant.app.path, grant.service == camera ? first : second);
    }
}

// Runs every case without a GUI application object; the scanner needs none.
QTEST_GUILESS_MAIN(tst_TCCScanner)
#include "tst_TCCScanner.moc"
