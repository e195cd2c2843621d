/*
 * Exercises the store that keeps a reviewed scan as the JSON baseline LastScan.json: which rows it
 * derives from grants and how it writes them, what loading accepts or rejects with which
 * StoreError domain and code, how a comparison turns baseline and scan into per-key markers and
 * removed rows, and how acknowledging, saving and resetting change the file. Setup ties a fixture
 * root, the store's folder and a clock the test moves to one store, and builds grants whose app
 * bundle exists, is gone or has no path. A comparison with no usable baseline first writes the
 * scan as the baseline; with a readable one, the file is left as it is.
 */
#include "FixtureRoot.h"
#include "LocalFiles.h"
#include "StoreLinks.h"

#include "core/Records.h"
#include "core/ScanSnapshotStore.h"
#include "core/StoreError.h"
#include "platform/TextOrder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parses ISO text with optional milliseconds and turns it into UTC, so expected times compare
// equal to the store's UTC values whatever offset the text carries.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

// How a test grant points at its app: no path, a path to a bundle the fixture creates, or a path
// to nothing; the store writes appPresent false for both None and Gone.
enum class AppPath { None, Existing, Gone };

/// A fixture root with a store in the user's application folder and a clock the test sets.
struct Setup
{
    FixtureRoot fixture;
    // The store's folder as a path inside the fixture root; emptying or replacing it is how tests
    // make the baseline vanish.
    QString folder = fixture.local(fixture.home() + u"/Library/Application Support/Tessivo Full"_s);
    // The quarter second lets tests tell results that carry the clock's fraction from the stored
    // whole-second time.
    QDateTime now = utc(u"2024-03-01T12:00:00.250Z"_s);
    // Declared after folder and now so both exist first; the clock lambda reads now on every call,
    // so moving setup.now changes later results, and since it holds this, Setup must stay where it
    // was built.
    ScanSnapshotStore store{folder, fixture.root(), [this] { return now; }};

    // Display name is the upper-cased client and bundle identifier the client; only Existing
    // creates the bundle in the fixture, so appPresent comes out true for that case alone.
    Grant grant(const QString &client, const QString &state, AppPath path = AppPath::Existing,
                const QString &permission = u"Camera"_s)
    {
        Grant grant;
        grant.sourceDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
        grant.service = u"kTCCServiceCamera"_s;
        grant.permission = permission;
        grant.state = state;
        grant.client = client;
        grant.identityKind = u"bundleIdentifier"_s;
        grant.app.displayName = client.toUpper();
        grant.app.bundleIdentifier = client;
        grant.lastModified = u"2023-11-14T22:13:20Z"_s;
        if (path != AppPath::None) {
            grant.app.path = u"/Applications/"_s + client + u".app"_s;
            if (path == AppPath::Existing)
                fixture.makeApp(*grant.app.path, client);
        }
        return grant;
    }

    // Raw bytes, so tests compare the exact written layout rather than a decoded form.
    [[nodiscard]] QByteArray file() const { return readLocalFile(store.fileURL()); }
};

// The entry the store should write for a grant: the state serves as both fingerprint and state,
// and name and identifier come from the identity fallbacks.
GrantSnapshotEntry row(const Grant &grant, const QString &state, std::optional<bool> appPresent)
{
    return GrantSnapshotEntry{grant.journalKey(), state, grant.app.bestDisplayName(), grant.app.bestIdentifier(),
                              grant.permission, state, grant.lastModified, appPresent};
}

// generatedAt differs from the clock, so tests show the stored scannedAt comes from the store's
// clock and not from this value.
ScanResult scanOf(const QList<Grant> &grants)
{
    ScanResult result;
    result.generatedAt = u"2020-01-01T00:00:00Z"_s;
    result.grants = grants;
    return result;
}

// The order saved baselines are expected in: plain text order of keys, with the stable sort
// keeping rows of one key in scan order.
QList<GrantSnapshotEntry> sortedByKey(QList<GrantSnapshotEntry> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return TextOrder::comparePlain(a.key, b.key) < 0;
    });
    return rows;
}

const QDateTime baselineTime = utc(u"2024-02-01T09:00:00Z"_s);

// A minimal current-version file with one row; badFile breaks it one fault at a time and
// linkAtTheFile places it at a link's target.
const QByteArray validFile = R"({"grants": [{"appName": "A", "fingerprint": "allowed", "identifier": "a",
 "key": "K", "permission": "Camera", "state": "allowed"}], "scannedAt": "2024-02-01T09:00:00Z", "version": 3})";

} // namespace

class tst_ScanSnapshotStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeKinds_data();
    void changeKinds();
    void defaultFileURL();
    void snapshotRows();
    void writtenFormAndRoundTrip();
    void writtenAsQtWritesJson_data();
    void writtenAsQtWritesJson();
    void writtenLayoutFailsAsAnyOther_data();
    void writtenLayoutFailsAsAnyOther();
    void loadAccepts_data();
    void loadAccepts();
    void badFile_data();
    void badFile();
    void saveCreatesFoldersAndResetRemoves();
    void firstComparisonTakesTheScan();
    void otherVersionIsReplaced_data();
    void otherVersionIsReplaced();
    void markers_data();
    void markers();
    void removedRows();
    void emptyScanRemovesEverything();
    void acknowledgeTouchesOnlyChosenKeys();
    void acknowledgeWithoutUsableBaselineTakesWholeScan_data();
    void acknowledgeWithoutUsableBaselineTakesWholeScan();
    void saveBaselineTakesWholeScan();
    void unreadRowsStayInTheBaseline();
    void vanishedBaselineIsWrittenBack();
    void failedFirstSaveIsReported();
    void baselineLargerThanAFileHoldsIsNotWritten();
    void scanTooLargeToKeepIsRefusedAsTheBaseline_data();
    void scanTooLargeToKeepIsRefusedAsTheBaseline();
    void linkAtTheFile_data();
    void linkAtTheFile();
};

void tst_ScanSnapshotStore::changeKinds_data()
{
    QTest::addColumn<GrantChangeKind>("kind");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("display");
    QTest::addRow("new") << GrantChangeKind::New << u"new"_s << u"New"_s;
    QTest::addRow("changed") << GrantChangeKind::Changed << u"changed"_s << u"Changed"_s;
    QTest::addRow("appRemoved") << GrantChangeKind::AppRemoved << u"appRemoved"_s << u"App removed"_s;
    QTest::addRow("disabled") << GrantChangeKind::Disabled << u"disabled"_s << u"Turned off"_s;
}

// Each kind's raw text round-trips, while its display name is not accepted as raw text.
void tst_ScanSnapshotStore::changeKinds()
{
    QFETCH(GrantChangeKind, kind);
    QFETCH(QString, raw);
    QFETCH(QString, display);
    QCOMPARE(rawValue(kind), raw);
    QCOMPARE(displayName(kind), display);
    QCOMPARE(grantChangeKindFromRawValue(raw), kind);
    QCOMPARE(grantChangeKindFromRawValue(display), std::nullopt);
}

void tst_ScanSnapshotStore::defaultFileURL()
{
    FixtureRoot fixture;
    // The file sits under the home's Application Support in a folder of the given name, mapped
    // into the fixture root.
    QCOMPARE(ScanSnapshotStore::defaultFileURL(fixture.root(), u"Tessivo Full"_s),
             fixture.local(u"/Users/tester/Library/Application Support/Tessivo Full/LastScan.json"_s));
}

// twin shares present's journal key because the key holds no state, so the baseline gets two rows
// with one key. scannedAt is the clock cut to whole seconds, not generatedAt; appPresent is true
// only where the fixture made the bundle, and an empty identity falls back to placeholders with
// lastModified left out.
void tst_ScanSnapshotStore::snapshotRows()
{
    Setup setup;
    const Grant present = setup.grant(u"present"_s, u"allowed"_s, AppPath::Existing);
    const Grant gone = setup.grant(u"gone"_s, u"denied"_s, AppPath::Gone);
    const Grant pathless = setup.grant(u"pathless"_s, u"unknown(7)"_s, AppPath::None);
    Grant unresolved = setup.grant(u"unresolved"_s, u"limited"_s, AppPath::None);
    unresolved.app = AppIdentity{};
    unresolved.lastModified.reset();
    Grant twin = present;
    twin.state = u"denied"_s;

    setup.store.saveBaseline(scanOf({twin, gone, present, pathless, unresolved}));
    const std::optional<ScanSnapshot> saved = setup.store.load();
    QVERIFY(saved);
    QCOMPARE(saved->version, 3);
    QCOMPARE(saved->scannedAt, utc(u"2024-03-01T12:00:00Z"_s));
    const QList<GrantSnapshotEntry> expected = sortedByKey({
        row(twin, u"denied"_s, true),
        row(gone, u"denied"_s, false),
        row(present, u"allowed"_s, true),
        row(pathless, u"unknown(7)"_s, false),
        GrantSnapshotEntry{unresolved.journalKey(), u"limited"_s, u"(unresolved)"_s, u"(unknown)"_s, u"Camera"_s,
                           u"limited"_s, std::nullopt, false},
    });
    QCOMPARE(saved->grants, expected);
    // The twin came first in the scan and keeps its place before the other row of its key.
    QVERIFY(saved->grants.indexOf(row(twin, u"denied"_s, true)) < saved->grants.indexOf(row(present, u"allowed"_s, true)));
}

// save writes rows as given, without sorting, and drops even .999 of a second, so the time is cut
// rather than rounded. Loading and saving again yields identical bytes.
void tst_ScanSnapshotStore::writtenFormAndRoundTrip()
{
    Setup setup;
    const ScanSnapshot snapshot{
        3, utc(u"2024-02-01T09:00:00.999Z"_s),
        {GrantSnapshotEntry{u"b"_s, u"denied"_s, u"Zoom"_s, u"us.zoom.xos"_s, u"Camera"_s, u"denied"_s,
                            u"2023-11-14T22:13:20Z"_s, false},
         GrantSnapshotEntry{u"a"_s, u"allowed"_s, u"Arc \"beta\""_s, u"/Applications/Arc.app"_s, u"Microphone"_s,
                            u"allowed"_s, std::nullopt, std::nullopt}}};
    setup.store.save(snapshot);
    // Rows stay in the order given; keys of every object are sorted; absent optionals are left out.
    const QByteArray expected = R"({
    "grants": [
        {
            "appName": "Zoom",
            "appPresent": false,
            "fingerprint": "denied",
            "identifier": "us.zoom.xos",
            "key": "b",
            "lastModified": "2023-11-14T22:13:20Z",
            "permission": "Camera",
            "state": "denied"
        },
        {
            "appName": "Arc \"beta\"",
            "fingerprint": "allowed",
            "identifier": "/Applications/Arc.app",
            "key": "a",
            "permission": "Microphone",
            "state": "allowed"
        }
    ],
    "scannedAt": "2024-02-01T09:00:00Z",
    "version": 3
}
)";
    QCOMPARE(setup.file(), expected);

    ScanSnapshot reread = *setup.store.load();
    QCOMPARE(reread.grants, snapshot.grants);
    QCOMPARE(reread.scannedAt, utc(u"2024-02-01T09:00:00Z"_s));
    setup.store.save(reread);
    QCOMPARE(setup.file(), expected);
}

// Texts that need escaping or are not plain ASCII, including a lone surrogate and an empty string,
// plus one snapshot whose version is absent.
void tst_ScanSnapshotStore::writtenAsQtWritesJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withVersion");
    QTest::addRow("quote and backslash") << u"Arc \"beta\" \\ C:\\"_s << true;
    QTest::addRow("control characters") << u"a\tb\nc\rd\be\ff\x01g\x1fh"_s << true;
    QTest::addRow("delete and slash") << u"x\x7f/y"_s << true;
    QTest::addRow("accents") << u"Café Crème"_s << true;
    QTest::addRow("outside the basic plane") << u"Notes \U0001F4DD"_s << true;
    QTest::addRow("lone surrogate") << QString(QChar(0xd800)) + u"z"_s << true;
    QTest::addRow("empty") << QString() << true;
    QTest::addRow("no version") << u"Zoom"_s << false;
}

void tst_ScanSnapshotStore::writtenAsQtWritesJson()
{
    QFETCH(QString, text);
    QFETCH(bool, withVersion);
    Setup setup;
    // With no version the store must write no version member at all, not a null.
    const std::optional<qint64> version = withVersion ? std::optional<qint64>(3) : std::nullopt;
    const ScanSnapshot snapshot{version,
                                baselineTime,
                                {GrantSnapshotEntry{text, text, text, text, text, text, text, true},
                                 GrantSnapshotEntry{u"k"_s, u"denied"_s, text, u"id"_s, u"Camera"_s, u"denied"_s,
                                                    std::nullopt, std::nullopt}}};
    setup.store.save(snapshot);

    // The file is what Qt's JSON writer makes of the same values, whatever the texts hold.
    QJsonArray rows;
    for (const GrantSnapshotEntry &entry : snapshot.grants) {
        QJsonObject object{{u"appName"_s, entry.appName},       {u"fingerprint"_s, entry.fingerprint},
                           {u"identifier"_s, entry.identifier}, {u"key"_s, entry.key},
                           {u"permission"_s, entry.permission}, {u"state"_s, entry.state}};
        if (entry.appPresent)
            object.insert(u"appPresent"_s, *entry.appPresent);
        if (entry.lastModified)
            object.insert(u"lastModified"_s, *entry.lastModified);
        rows.append(object);
    }
    // QJsonObject keeps its keys sorted, so this document lists members in the order the store
    // writes them; scannedAt is the baseline time in whole seconds.
    QJsonObject document{{u"grants"_s, rows}, {u"scannedAt"_s, u"2024-02-01T09:00:00Z"_s}};
    if (version)
        document.insert(u"version"_s, *version);
    QCOMPARE(setup.file(), QJsonDocument(document).toJson(QJsonDocument::Indented));

    // The file reads back as the same document in any other layout reads, each text as its own.
    const std::optional<ScanSnapshot> written = setup.store.load();
    // The first load's result is kept before this compact rewrite, so the two loads of differently
    // laid out bytes can be compared.
    writeLocalFile(setup.store.fileURL(), QJsonDocument(document).toJson(QJsonDocument::Compact));
    QCOMPARE(written, setup.store.load());
    QCOMPARE(written->grants.at(1).appName, text);
    QCOMPARE(written->grants.at(1).identifier, u"id"_s);
}

// Each row swaps one fragment of the written file for a faulty one: a fraction in the time, a byte
// that is not UTF-8, a fractional or text version, a number where a boolean belongs, or the rows'
// closing bracket removed.
void tst_ScanSnapshotStore::writtenLayoutFailsAsAnyOther_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addRow("fractional scannedAt") << QByteArray("09:00:00Z") << QByteArray("09:00:00.5Z");
    QTest::addRow("not UTF-8") << QByteArray("\"Zoom\"") << QByteArray("\"Zo\xff" "om\"");
    QTest::addRow("version with fraction") << QByteArray("\"version\": 3") << QByteArray("\"version\": 3.5");
    QTest::addRow("version as text") << QByteArray("\"version\": 3") << QByteArray("\"version\": \"3\"");
    QTest::addRow("appPresent as text") << QByteArray("\"appPresent\": false") << QByteArray("\"appPresent\": 0");
    QTest::addRow("truncated") << QByteArray("    ],\n") << QByteArray("    ,\n");
}

void tst_ScanSnapshotStore::writtenLayoutFailsAsAnyOther()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    Setup setup;
    setup.store.save(ScanSnapshot{3, baselineTime,
                                  {GrantSnapshotEntry{u"k"_s, u"denied"_s, u"Zoom"_s, u"id"_s, u"Camera"_s,
                                                      u"denied"_s, std::nullopt, false}}});
    const QByteArray file = setup.file();
    QVERIFY(file.contains(from));
    // Writes the bytes over the file and loads; an empty pair means no StoreError was thrown,
    // which the check that follows rules out for the written layout.
    const auto errorOf = [&setup](const QByteArray &content) -> std::pair<QString, int> {
        writeLocalFile(setup.store.fileURL(), content);
        try {
            (void)setup.store.load();
        } catch (const StoreError &error) {
            return {error.domain(), error.code()};
        }
        return {};
    };
    // A fault in the layout the store writes is the error the same fault gives in any other layout.
    const std::pair<QString, int> written = errorOf(QByteArray(file).replace(from, to));
    QVERIFY(!written.first.isEmpty());
    // Replacing every newline with a space puts the same content on one line, so both errors must
    // agree in domain and code.
    QCOMPARE(written, errorOf(QByteArray(file).replace(from, to).replace("\n", " ")));
}

void tst_ScanSnapshotStore::loadAccepts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ScanSnapshot>("expected");
    const GrantSnapshotEntry bare{u"K"_s, u"allowed"_s, u"A"_s, u"a"_s, u"Camera"_s, u"allowed"_s, std::nullopt,
                                 std::nullopt};

    // Members that are absent or null read as absent, unknown members at either level are ignored,
    // and a version other than the current one still loads when its layout decodes.
    QTest::addRow("no version, no optional row fields")
        << QByteArray(R"({"grants":[{"appName":"A","fingerprint":"allowed","identifier":"a","key":"K",
                         "permission":"Camera","state":"allowed"}],"scannedAt":"2024-02-01T09:00:00Z"})")
        << ScanSnapshot{std::nullopt, baselineTime, {bare}};
    // The offset time names the same instant as baselineTime, so only the UTC value is kept.
    QTest::addRow("nulls, unknown keys, offset")
        << QByteArray(R"({"grants":[{"appName":"A","appPresent":null,"fingerprint":"allowed","identifier":"a",
                         "key":"K","lastModified":null,"permission":"Camera","state":"allowed","extra":[1]}],
                         "scannedAt":"2024-02-01T10:00:00+01:00","version":null,"markers":{}})")
        << ScanSnapshot{std::nullopt, baselineTime, {bare}};
    QTest::addRow("version 2 in this layout")
        << QByteArray(R"({"grants":[],"scannedAt":"2024-02-01T09:00:00Z","version":2})")
        << ScanSnapshot{2, baselineTime, {}};
}

void tst_ScanSnapshotStore::loadAccepts()
{
    QFETCH(QByteArray, json);
    QFETCH(ScanSnapshot, expected);
    Setup setup;
    writeLocalFile(setup.store.fileURL(), json);
    QCOMPARE(setup.store.load(), expected);
}

// Syntax faults carry the JSON domain with QJsonParseError's code; shape faults carry the decoding
// domain with WrongType for a value of the wrong kind, MissingValue for a required member absent
// or null, and InvalidValue for a value of the right kind that does not fit, such as a fractional
// version or a time with a fraction.
void tst_ScanSnapshotStore::badFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    const QString syntax = StoreError::jsonDomain.toString();
    const QString shape = StoreError::decodingDomain.toString();
    const auto replaced = [](const char *from, const char *to) { return QByteArray(validFile).replace(from, to); };

    // Forty bytes end inside the fingerprint member's name, so the parser stops on an unterminated
    // string.
    QTest::addRow("truncated") << validFile.left(40) << syntax << int(QJsonParseError::UnterminatedString);
    QTest::addRow("top level array") << QByteArray("[]") << shape << int(StoreError::WrongType);
    QTest::addRow("no fingerprint") << replaced(R"("fingerprint": "allowed",)", "") << shape
                                    << int(StoreError::MissingValue);
    QTest::addRow("fractional scannedAt") << replaced("09:00:00Z", "09:00:00.5Z") << shape
                                          << int(StoreError::InvalidValue);
    QTest::addRow("version as text") << replaced(R"("version": 3)", R"("version": "3")") << shape
                                     << int(StoreError::WrongType);
    QTest::addRow("version with fraction") << replaced(R"("version": 3)", R"("version": 2.5)") << shape
                                           << int(StoreError::InvalidValue);
    QTest::addRow("appPresent as text") << replaced(R"("state": "allowed")", R"("state": "allowed", "appPresent": "yes")")
                                        << shape << int(StoreError::WrongType);
    QTest::addRow("null state") << replaced(R"("state": "allowed")", R"("state": null)") << shape
                                << int(StoreError::MissingValue);
    QTest::addRow("no grants") << QByteArray(R"({"scannedAt": "2024-02-01T09:00:00Z", "version": 3})") << shape
                               << int(StoreError::MissingValue);
    QTest::addRow("row not an object") << QByteArray(R"({"grants": [3], "scannedAt": "2024-02-01T09:00:00Z"})")
                                       << shape << int(StoreError::WrongType);
    // Another version is replaced only when it decodes.
    QTest::addRow("version 2 in another layout")
        << QByteArray(R"({"grants": {"K": "allowed"}, "scannedAt": "2024-02-01T09:00:00Z", "version": 2})") << shape
        << int(StoreError::WrongType);
}

// A bad file makes load, comparison and acknowledging a real key throw the same error naming the
// file, and none of them change it; acknowledging no keys neither throws nor writes, while
// saveBaseline replaces the bad file with the scan.
void tst_ScanSnapshotStore::badFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, domain);
    QFETCH(int, code);
    Setup setup;
    writeLocalFile(setup.store.fileURL(), json);
    const ScanResult scan = scanOf({setup.grant(u"a"_s, u"allowed"_s)});
    // QFAIL inside the lambda records a failure when the operation does not throw; a StoreError of
    // another domain or code fails the comparisons in the handler.
    const auto expectError = [&](const std::function<void()> &operation) {
        try {
            operation();
            QFAIL("the operation should fail");
        } catch (const StoreError &error) {
            QCOMPARE(error.domain(), domain);
            QCOMPARE(error.code(), code);
            QVERIFY(error.localizedDescription().contains(u"LastScan.json"_s));
        }
    };

    expectError([&] { (void)setup.store.load(); });
    expectError([&] { (void)setup.store.compareWithBaseline(scan); });
    expectError([&] { setup.store.acknowledgeChanges({scan.grants.first().journalKey()}, scan); });
    QCOMPARE(setup.file(), json);
    setup.store.acknowledgeChanges({}, scan);
    QCOMPARE(setup.file(), json);

    setup.store.saveBaseline(scan);
    QCOMPARE(setup.store.load()->grants.size(), 1);
}

void tst_ScanSnapshotStore::saveCreatesFoldersAndResetRemoves()
{
    Setup setup;
    // reset with no folder does nothing, and load then returns no snapshot instead of throwing;
    // save builds the missing folders.
    setup.store.reset();
    QVERIFY(!QFileInfo::exists(setup.folder));
    QCOMPARE(setup.store.load(), std::nullopt);

    setup.store.save(ScanSnapshot{3, baselineTime, {}});
    QVERIFY(QFileInfo::exists(setup.store.fileURL()));
    setup.store.reset();
    QVERIFY(!QFileInfo::exists(setup.store.fileURL()));
}

void tst_ScanSnapshotStore::firstComparisonTakesTheScan()
{
    Setup setup;
    const ScanResult scan = scanOf({setup.grant(u"b"_s, u"allowed"_s), setup.grant(u"a"_s, u"denied"_s)});
    // With no file the comparison takes the scan as the baseline and reports nothing; it returns
    // the clock with milliseconds while the file holds whole seconds, so the comparison a day
    // later gets the cut, stored time.
    const ScanChanges first = setup.store.compareWithBaseline(scan);
    QCOMPARE(first, (ScanChanges{{}, {}, setup.now})); // with its fraction of a second
    const ScanSnapshot written = *setup.store.load();
    QCOMPARE(written.version, 3);
    QCOMPARE(written.grants.size(), 2);

    setup.now = setup.now.addDays(1);
    const ScanChanges second = setup.store.compareWithBaseline(scan);
    QCOMPARE(second, (ScanChanges{{}, {}, utc(u"2024-03-01T12:00:00Z"_s)})); // as stored
}

void tst_ScanSnapshotStore::otherVersionIsReplaced_data()
{
    QTest::addColumn<QByteArray>("versionMember");
    QTest::addRow("version 2") << QByteArray(R"(, "version": 2)");
    QTest::addRow("no version") << QByteArray();
    QTest::addRow("version null") << QByteArray(R"(, "version": null)");
}

// A decodable file whose version is 2, absent or null counts as no baseline: the comparison
// overwrites it with the scan and reports no change.
void tst_ScanSnapshotStore::otherVersionIsReplaced()
{
    QFETCH(QByteArray, versionMember);
    Setup setup;
    writeLocalFile(setup.store.fileURL(),
             R"({"grants": [{"appName": "Old", "fingerprint": "allowed", "identifier": "old", "key": "old",
                "permission": "Camera", "state": "allowed"}], "scannedAt": "2024-02-01T09:00:00Z")"
                 + versionMember + "}");
    const Grant grant = setup.grant(u"a"_s, u"allowed"_s);
    QCOMPARE(setup.store.compareWithBaseline(scanOf({grant})), (ScanChanges{{}, {}, setup.now}));
    QCOMPARE(setup.store.load(),
             (ScanSnapshot{3, utc(u"2024-03-01T12:00:00Z"_s), {row(grant, u"allowed"_s, true)}}));
}

void tst_ScanSnapshotStore::markers_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("presentBefore"); // -1: the row has no "appPresent"
    QTest::addColumn<QString>("now");
    QTest::addColumn<AppPath>("pathNow");
    QTest::addColumn<QString>("marker"); // empty: none

    // The rows show the precedence: an app present before and now gone or pathless is appRemoved
    // even if its state also changed; an app absent before, or of unknown presence, is judged by
    // state alone; only allowed or limited turning denied is disabled, any other state difference,
    // unknown included, is changed; an app that came back is not reported.
    QTest::addRow("same state") << u"allowed"_s << 1 << u"allowed"_s << AppPath::Existing << u""_s;
    QTest::addRow("app gone") << u"allowed"_s << 1 << u"allowed"_s << AppPath::Gone << u"appRemoved"_s;
    QTest::addRow("app lost its path") << u"allowed"_s << 1 << u"allowed"_s << AppPath::None << u"appRemoved"_s;
    QTest::addRow("app gone and turned off") << u"allowed"_s << 1 << u"denied"_s << AppPath::Gone << u"appRemoved"_s;
    QTest::addRow("gone before and now") << u"allowed"_s << 0 << u"allowed"_s << AppPath::Gone << u""_s;
    QTest::addRow("no appPresent, same state") << u"allowed"_s << -1 << u"allowed"_s << AppPath::Gone << u""_s;
    QTest::addRow("no appPresent, turned off") << u"allowed"_s << -1 << u"denied"_s << AppPath::Gone
                                               << u"disabled"_s;
    QTest::addRow("allowed to denied") << u"allowed"_s << 1 << u"denied"_s << AppPath::Existing << u"disabled"_s;
    QTest::addRow("limited to denied") << u"limited"_s << 1 << u"denied"_s << AppPath::Existing << u"disabled"_s;
    QTest::addRow("allowed to limited") << u"allowed"_s << 1 << u"limited"_s << AppPath::Existing << u"changed"_s;
    QTest::addRow("denied to allowed") << u"denied"_s << 1 << u"allowed"_s << AppPath::Existing << u"changed"_s;
    QTest::addRow("unknown to denied") << u"unknown"_s << 1 << u"denied"_s << AppPath::Existing << u"changed"_s;
    QTest::addRow("allowed to unknown(5)") << u"allowed"_s << 1 << u"unknown(5)"_s << AppPath::Existing
                                           << u"changed"_s;
    QTest::addRow("app came back") << u"allowed"_s << 0 << u"allowed"_s << AppPath::Existing << u""_s;
}

void tst_ScanSnapshotStore::markers()
{
    QFETCH(QString, before);
    QFETCH(int, presentBefore);
    QFETCH(QString, now);
    QFETCH(AppPath, pathNow);
    QFETCH(QString, marker);
    Setup setup;
    const Grant grant = setup.grant(u"app"_s, now, pathNow);
    // added has no baseline row and must be New in every row.
    const Grant added = setup.grant(u"added"_s, u"allowed"_s);
    // Name, identifier, permission and last-modified text of the baseline differ: they never count.
    GrantSnapshotEntry baselineRow{grant.journalKey(), before, u"Old name"_s, u"old.identifier"_s, u"Old permission"_s,
                                   before, u"2001-01-01T00:00:00Z"_s,
                                   presentBefore < 0 ? std::nullopt : std::optional<bool>(presentBefore == 1)};
    setup.store.save(ScanSnapshot{3, baselineTime, {baselineRow}});
    const QByteArray baselineFile = setup.file();

    const ScanChanges changes = setup.store.compareWithBaseline(scanOf({grant, added}));
    QHash<QString, GrantChangeKind> expected{{added.journalKey(), GrantChangeKind::New}};
    if (!marker.isEmpty())
        expected.insert(grant.journalKey(), *grantChangeKindFromRawValue(marker));
    // baselineScannedAt is the baseline's own time, and a comparison against an existing baseline
    // leaves its file byte for byte unchanged.
    QCOMPARE(changes, (ScanChanges{expected, {}, baselineTime}));
    QCOMPARE(setup.file(), baselineFile);
}

void tst_ScanSnapshotStore::removedRows()
{
    Setup setup;
    const auto baselineRow = [](const QString &key, const QString &permission, const QString &appName) {
        return GrantSnapshotEntry{key, u"allowed"_s, appName, appName.toLower(), permission, u"allowed"_s,
                                  std::nullopt, true};
    };
    const Grant kept = setup.grant(u"kept"_s, u"allowed"_s);
    const QList<GrantSnapshotEntry> rows{
        baselineRow(u"k1"_s, u"Camera"_s, u"Zoom"_s),
        baselineRow(u"k2"_s, u"Camera"_s, u"zoom"_s),
        baselineRow(u"k3"_s, u"Accessibility"_s, u"Zoom"_s),
        baselineRow(u"k4"_s, u"Camera"_s, u"Arc"_s),
        baselineRow(kept.journalKey(), u"Camera"_s, u"Kept"_s),
        baselineRow(u"k0"_s, u"Camera"_s, u"Arc"_s),
    };
    setup.store.save(ScanSnapshot{3, baselineTime, rows});

    // Every baseline row whose key is missing from the scan comes back in removed; markers stay
    // empty because the kept grant matches its row.
    const ScanChanges changes = setup.store.compareWithBaseline(scanOf({kept}));
    QVERIFY(changes.markers.isEmpty());
    // Permission, then app name, in plain order (capitals first); equal ones keep the file's order.
    QCOMPARE(changes.removed, (QList<GrantSnapshotEntry>{rows.at(2), rows.at(3), rows.at(5), rows.at(0), rows.at(1)}));
}

void tst_ScanSnapshotStore::emptyScanRemovesEverything()
{
    Setup setup;
    const Grant a = setup.grant(u"a"_s, u"allowed"_s);
    const Grant b = setup.grant(u"b"_s, u"allowed"_s, AppPath::Existing, u"Accessibility"_s);
    setup.store.saveBaseline(scanOf({a, b}));
    // An empty scan reports every baseline row removed, b first because its permission sorts
    // before a's.
    const ScanChanges changes = setup.store.compareWithBaseline(scanOf({}));
    QCOMPARE(changes, (ScanChanges{{}, {row(b, u"allowed"_s, true), row(a, u"allowed"_s, true)},
                                   utc(u"2024-03-01T12:00:00Z"_s)}));
}

void tst_ScanSnapshotStore::acknowledgeTouchesOnlyChosenKeys()
{
    Setup setup;
    const Grant changed = setup.grant(u"changed"_s, u"denied"_s);
    const Grant untouched = setup.grant(u"untouched"_s, u"limited"_s);
    const Grant added = setup.grant(u"added"_s, u"allowed"_s);
    const Grant addedAndChosen = setup.grant(u"chosen"_s, u"allowed"_s);
    const GrantSnapshotEntry changedBefore = row(changed, u"allowed"_s, true);
    const GrantSnapshotEntry untouchedBefore = row(untouched, u"allowed"_s, true);
    const GrantSnapshotEntry removed{u"removed"_s, u"allowed"_s, u"Gone"_s, u"gone"_s, u"Camera"_s, u"allowed"_s,
                                     std::nullopt, true};
    setup.store.save(ScanSnapshot{3, baselineTime, {changedBefore, untouchedBefore, removed}});

    const ScanResult scan = scanOf({changed, untouched, added, addedAndChosen});
    // A chosen key in the scan takes the scan's row, a chosen key only in the baseline is dropped,
    // and a key in neither is ignored; unchosen rows keep their old values and unchosen new grants
    // stay out. Version and scannedAt are kept and rows are written sorted by key.
    setup.store.acknowledgeChanges({changed.journalKey(), removed.key, addedAndChosen.journalKey(), u"nowhere"_s},
                                   scan);
    const ScanSnapshot after = *setup.store.load();
    QCOMPARE(after.version, 3);
    QCOMPARE(after.scannedAt, baselineTime);
    QCOMPARE(after.grants, sortedByKey({row(changed, u"denied"_s, true), untouchedBefore,
                                        row(addedAndChosen, u"allowed"_s, true)}));

    // So the next comparison still reports the unchosen change and the unchosen new grant, and
    // nothing removed.
    const ScanChanges changes = setup.store.compareWithBaseline(scan);
    QCOMPARE(changes.markers, (QHash<QString, GrantChangeKind>{{untouched.journalKey(), GrantChangeKind::Changed},
                                                                {added.journalKey(), GrantChangeKind::New}}));
    QVERIFY(changes.removed.isEmpty());

    // The file is rewritten even when nothing changes.
    setup.store.save(ScanSnapshot{3, baselineTime, {untouchedBefore, changedBefore}});
    setup.store.acknowledgeChanges({u"nowhere"_s}, scan);
    QCOMPARE(setup.store.load()->grants, sortedByKey({untouchedBefore, changedBefore}));
}

void tst_ScanSnapshotStore::acknowledgeWithoutUsableBaselineTakesWholeScan_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: none
    QTest::addRow("no file") << QByteArray();
    QTest::addRow("version 2") << QByteArray(R"({"grants": [], "scannedAt": "2024-02-01T09:00:00Z", "version": 2})");
}

// With no file or a version 2 file there is nothing to merge into, so acknowledging one key stores
// the whole scan, unchosen b included, stamped with the clock.
void tst_ScanSnapshotStore::acknowledgeWithoutUsableBaselineTakesWholeScan()
{
    QFETCH(QByteArray, file);
    Setup setup;
    if (!file.isEmpty())
        writeLocalFile(setup.store.fileURL(), file);
    const Grant a = setup.grant(u"a"_s, u"allowed"_s);
    const Grant b = setup.grant(u"b"_s, u"denied"_s);
    setup.store.acknowledgeChanges({a.journalKey()}, scanOf({a, b}));
    QCOMPARE(setup.store.load(), (ScanSnapshot{3, utc(u"2024-03-01T12:00:00Z"_s),
                                               sortedByKey({row(a, u"allowed"_s, true), row(b, u"denied"_s, true)})}));
}

void tst_ScanSnapshotStore::saveBaselineTakesWholeScan()
{
    Setup setup;
    setup.store.save(ScanSnapshot{3, baselineTime, {row(setup.grant(u"old"_s, u"allowed"_s), u"allowed"_s, true)}});
    const Grant a = setup.grant(u"a"_s, u"allowed"_s);
    // saveBaseline drops the earlier rows entirely rather than merging the scan into them.
    setup.store.saveBaseline(scanOf({a}));
    QCOMPARE(setup.store.load(), (ScanSnapshot{3, utc(u"2024-03-01T12:00:00Z"_s), {row(a, u"allowed"_s, true)}}));
}

void tst_ScanSnapshotStore::unreadRowsStayInTheBaseline()
{
    Setup setup;
    const Grant seen = setup.grant(u"seen"_s, u"allowed"_s);
    const GrantSnapshotEntry gone = row(setup.grant(u"gone"_s, u"allowed"_s), u"allowed"_s, true);
    const GrantSnapshotEntry unreadRow = row(setup.grant(u"unread"_s, u"allowed"_s), u"allowed"_s, true);
    setup.store.save(ScanSnapshot{3, baselineTime, sortedByKey({row(seen, u"allowed"_s, true), gone, unreadRow})});
    // Only unreadRow is accepted, so gone is still judged as removed.
    const ScanSnapshotStore::UnreadRows unread = [&unreadRow](const GrantSnapshotEntry &row) {
        return row.key == unreadRow.key;
    };
    const ScanResult scan = scanOf({seen});

    // A row of a source that was not read is not removed, and no acknowledgement deletes it.
    QCOMPARE(setup.store.compareWithBaseline(scan, {}, {}, unread).removed, QList<GrantSnapshotEntry>{gone});
    setup.store.acknowledgeChanges({gone.key, unreadRow.key}, scan, unread);
    QCOMPARE(setup.store.load()->grants, sortedByKey({row(seen, u"allowed"_s, true), unreadRow}));
    // Taking the whole scan keeps it as well.
    setup.store.saveBaseline(scan, unread);
    QCOMPARE(setup.store.load(), (ScanSnapshot{3, utc(u"2024-03-01T12:00:00Z"_s),
                                               sortedByKey({row(seen, u"allowed"_s, true), unreadRow})}));
    // A file that cannot be read has nothing to keep: the scan replaces it, as without unread rows.
    writeLocalFile(setup.store.fileURL(), "{ not a scan");
    setup.store.saveBaseline(scan, unread);
    QCOMPARE(setup.store.load()->grants, QList<GrantSnapshotEntry>{row(seen, u"allowed"_s, true)});
}

void tst_ScanSnapshotStore::vanishedBaselineIsWrittenBack()
{
    Setup setup;
    const Grant a = setup.grant(u"a"_s, u"allowed"_s);
    const Grant b = setup.grant(u"b"_s, u"allowed"_s);
    const GrantSnapshotEntry gone = row(setup.grant(u"gone"_s, u"allowed"_s), u"allowed"_s, true);
    const QList<GrantSnapshotEntry> reviewedRows = sortedByKey({row(a, u"allowed"_s, true), gone});
    setup.store.save(ScanSnapshot{3, baselineTime, reviewedRows});
    const QByteArray reviewed = setup.file();
    const ScanResult scan = scanOf({a, b});
    const auto expectChanges = [&](const ScanChanges &changes) {
        QCOMPARE(changes.markers, (QHash<QString, GrantChangeKind>{{b.journalKey(), GrantChangeKind::New}}));
        QCOMPARE(changes.removed, QList<GrantSnapshotEntry>{gone});
        QCOMPARE(changes.baselineScannedAt, baselineTime);
    };
    // This first comparison reads the baseline; the later steps recover it after the file is gone.
    expectChanges(setup.store.compareWithBaseline(scan));

    // Its folder replaced by an empty one: the baseline comes back as it was, and the changes with it.
    QVERIFY(QDir(setup.folder).removeRecursively());
    QVERIFY(QDir().mkpath(setup.folder));
    expectChanges(setup.store.compareWithBaseline(scan));
    QCOMPARE(setup.file(), reviewed);

    // Chosen changes are taken into it, the others stay to be reviewed.
    QVERIFY(QFile::remove(setup.store.fileURL()));
    // The file is gone again, yet the result keeps baselineTime and the gone row, so the merge
    // works on the baseline read earlier rather than on an empty one.
    setup.store.acknowledgeChanges({b.journalKey()}, scan);
    QCOMPARE(setup.store.load(),
             (ScanSnapshot{3, baselineTime,
                           sortedByKey({row(a, u"allowed"_s, true), row(b, u"allowed"_s, true), gone})}));

    // A reset forgets it: the next comparison takes the scan.
    setup.store.reset();
    QVERIFY(!QFile::exists(setup.store.fileURL()));
    const ScanChanges fresh = setup.store.compareWithBaseline(scan);
    QVERIFY(fresh.markers.isEmpty() && fresh.removed.isEmpty());
    QCOMPARE(setup.store.load(),
             (ScanSnapshot{3, utc(u"2024-03-01T12:00:00Z"_s),
                           sortedByKey({row(a, u"allowed"_s, true), row(b, u"allowed"_s, true)})}));
}

void tst_ScanSnapshotStore::failedFirstSaveIsReported()
{
    Setup setup;
    // A plain file where the folder's parent belongs makes folder creation fail, so the comparison
    // that would write the first baseline throws a file-domain error naming the folder.
    writeLocalFile(QFileInfo(setup.folder).absolutePath(), "a file where the folders should be");
    try {
        (void)setup.store.compareWithBaseline(scanOf({setup.grant(u"a"_s, u"allowed"_s)}));
        QFAIL("the comparison should fail");
    } catch (const StoreError &error) {
        QCOMPARE(error.domain(), StoreError::fileDomain.toString());
        QCOMPARE(error.code(), StoreError::folderCreationCode);
        QVERIFY(error.localizedDescription().contains(u"Tessivo Full"_s));
    }
}

void tst_ScanSnapshotStore::baselineLargerThanAFileHoldsIsNotWritten()
{
    // What could not be loaded again is not written: the old baseline stays.
    Setup setup;
    setup.store.saveBaseline(scanOf({setup.grant(u"a"_s, u"allowed"_s)}));
    const QByteArray before = setup.file();
    Grant huge = setup.grant(u"b"_s, u"allowed"_s);
    // A display name of maximumFileSize characters alone makes the written baseline too large, so
    // saveBaseline refuses before writing.
    huge.app.displayName = QString(ScanSnapshotStore::maximumFileSize, u'n');
    try {
        setup.store.saveBaseline(scanOf({huge}));
        QFAIL("the save should fail");
    } catch (const StoreError &error) {
        QCOMPARE(error.domain(), StoreError::fileDomain.toString());
        QCOMPARE(
            error.localizedDescription(),
            u"The scan can't be kept as the reviewed baseline: its permissions would take at least 32 MiB in "
            "\"LastScan.json\", and this file never holds more than 32 MiB."_s);
    }
    QCOMPARE(setup.file(), before);
}

void tst_ScanSnapshotStore::scanTooLargeToKeepIsRefusedAsTheBaseline_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addRow("the first comparison") << u"compare"_s;
    QTest::addRow("acknowledging without a usable baseline") << u"acknowledge"_s;
    QTest::addRow("taking the scan as the baseline") << u"save"_s;
}

// A scan whose baseline the file could never hold (12,000 grants of 1,000-character clients, each in its
// row's key, name and identifier) is refused as the baseline, with a message that says so, whatever takes
// it; the file stays as it was.
void tst_ScanSnapshotStore::scanTooLargeToKeepIsRefusedAsTheBaseline()
{
    QFETCH(QString, operation);
    Setup setup;
    // A version 2 file is no usable baseline, so each of the three operations tries to take the
    // whole scan.
    const QByteArray oldVersion = R"({"grants": [], "scannedAt": "2024-02-01T09:00:00Z", "version": 2})";
    writeLocalFile(setup.store.fileURL(), oldVersion);
    QList<Grant> grants;
    const QString padding(1000, u'x');
    for (int i = 0; i < 12'000; ++i)
        grants.append(setup.grant(u"com.example.%1."_s.arg(i) + padding, u"allowed"_s, AppPath::None));
    const ScanResult scan = scanOf(grants);
    try {
        if (operation == u"compare"_s)
            (void)setup.store.compareWithBaseline(scan);
        else if (operation == u"acknowledge"_s)
            setup.store.acknowledgeChanges({grants.first().journalKey()}, scan);
        else
            setup.store.saveBaseline(scan);
        QFAIL("the scan should be refused");
    } catch (const StoreError &error) {
        // The figure before MiB depends on the estimate, so only digits are matched there; the
        // limit text is fixed.
        static const QRegularExpression refusal(
            u"^The scan can't be kept as the reviewed baseline: its permissions would take at least \\d+ MiB "
            "in \"LastScan.json\", and this file never holds more than 32 MiB\\.$"_s);
        QVERIFY2(refusal.match(error.localizedDescription()).hasMatch(),
                 qPrintable(error.localizedDescription()));
    }
    QCOMPARE(setup.file(), oldVersion);
}

QTEST_GUILESS_MAIN(tst_ScanSnapshotStore)
void tst_ScanSnapshotStore::linkAtTheFile_data()
{
    // StoreLinks adds the rows and the target, targetHoldsFile and writtenAt columns fetched
    // below.
    StoreLinks::addRows();
}

void tst_ScanSnapshotStore::linkAtTheFile()
{
    QFETCH(QString, target);
    QFETCH(bool, targetHoldsFile);
    QFETCH(QString, writtenAt);
    Setup setup;
    const QString logicalFolder = setup.fixture.home() + u"/Library/Application Support/Tessivo Full"_s;
    // outside is built with validFile, and its content must still equal it at the end.
    const StoreLinks::Outside outside(logicalFolder, validFile);
    const QString logicalFile = logicalFolder + u"/LastScan.json"_s;
    const QString logicalTarget = outside.place(target);
    if (targetHoldsFile)
        setup.fixture.writeFile(logicalTarget, validFile);
    // LastScan.json becomes a link to the target, which holds validFile only when the row says so.
    setup.fixture.makeLink(logicalFile, logicalTarget);

    // A link to nothing is no baseline: the first comparison takes the scan. Only a file reached inside
    // the root counts; the one outside is never read or written.
    const Grant grant = setup.grant(u"a"_s, u"allowed"_s);
    const ScanChanges changes = setup.store.compareWithBaseline(scanOf({grant}));
    if (targetHoldsFile) {
        // A target holding the file is read as the baseline, so its time comes back and the scan's
        // grant is New.
        QCOMPARE(changes.baselineScannedAt, baselineTime);
        QCOMPARE(changes.markers.value(grant.journalKey()), GrantChangeKind::New);
    } else {
        QCOMPARE(changes, (ScanChanges{{}, {}, setup.now}));
        QCOMPARE(setup.store.load()->grants, (QList<GrantSnapshotEntry>{row(grant, u"allowed"_s, true)}));
        // The taken scan lands at the place writtenAt names, and the store's path itself stays a
        // link.
        QVERIFY(QFileInfo(setup.fixture.local(outside.place(writtenAt))).isFile());
    }
    QVERIFY(QFileInfo(setup.store.fileURL()).isSymLink());
    QCOMPARE(outside.content(), validFile);
}

#include "tst_ScanSnapshotStore.moc"
