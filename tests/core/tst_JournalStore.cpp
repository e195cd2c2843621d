/*
 * Tests JournalStore, which keeps notes and statuses about permission grants in memory, keyed by
 * each grant's journalKey(), and writes them as a JSON array to Journal.json in a given folder.
 * Most tests build a store over a temporary folder that does not exist yet, with a clock the test
 * sets. They drive load, upsertEntry, upsertEntries, save and reset, then check both the in-memory
 * entries and the bytes on disk, often by reloading through a second store on the same folder. The
 * failure tests check three things: an unreadable file is renamed aside under a timestamped name,
 * a failed write leaves the old file whole, and a rule decides which edits stay in memory
 * afterwards. Included fixtures cap file sizes through a resource limit, count file replacements
 * and build symbolic links under a fixture root.
 */
#include "FileReplacements.h"
#include "FileSizeLimit.h"
#include "FixtureRoot.h"
#include "LocalFiles.h"
#include "StoreLinks.h"

#include "core/JournalStore.h"
#include "core/Records.h"
#include "core/StoreError.h"

#include <QDir>
#include <QFile>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Grant grantOf(const QString &service, const QString &client)
{
    Grant grant;
    grant.sourceDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    grant.service = service;
    grant.client = client;
    grant.identityKind = u"bundleIdentifier"_s;
    grant.state = u"allowed"_s;
    return grant;
}

QDateTime utc(const QString &text)
{
    // The assertion makes a typo in a fixture string stop a debug build instead of yielding an
    // invalid QDateTime. Converting to UTC matches the Z form the store writes.
    QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    Q_ASSERT(dateTime.isValid());
    return dateTime.toUTC();
}

QStringList filesIn(const QString &folder)
{
    // Directories are listed as well as files, sorted by name, so a set-aside folder or a leftover
    // temporary file would show up in the comparisons of folder contents.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

/// A store in a folder that does not exist yet, with a clock the test sets.
struct Setup
{
    // Members initialise in declaration order: the directory exists before folder is built from
    // its path, and folder is set before store is constructed from it.
    QTemporaryDir dir;
    // The folder sits two levels below the temporary directory and is not created, so tests can
    // see whether the store creates it only when it writes.
    QString folder = dir.path() + u"/Library/Application Support/Tessivo Full"_s;
    // The 250 ms fraction lets tests show that written timestamps drop fractions. Set-aside names
    // derived from this clock read 20240301T120000Z.
    QDateTime now = utc(u"2024-03-01T12:00:00.250Z"_s);
    // The lambda captures this, so assigning setup.now between calls moves the store's clock. A
    // Setup must stay where it was built, since the captured pointer would dangle after a move.
    JournalStore store{folder, SystemRoot(), [this] { return now; }};
};

// A one-element array with its members in alphabetical order. The bad-file rows splice a second
// object after this one, so the file holds one good entry, key K, next to the faulty one.
const QByteArray validEntry = R"([{"createdAt": "2024-01-01T00:00:00Z", "key": "K", "note": "kept",
 "status": "expected", "updatedAt": "2024-01-02T00:00:00Z"}])";

} // namespace

// QTest runs these slots in declaration order, and each slot with a _data partner runs once for
// every row that partner adds.
class tst_JournalStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statuses_data();
    void statuses();
    void defaultFileURL();
    void loadWithoutFile();
    void upsertKeepsCreatedAtAndReplacesTheRest();
    void writtenForm();
    void roundTripIsByteStable();
    void loadAccepts_data();
    void loadAccepts();
    void badFileIsSetAsideAndEntriesKept_data();
    void badFileIsSetAsideAndEntriesKept();
    void unreadableFileIsSetAside();
    void setAsideNameIsNeverReused();
    void fileThatCannotBeSetAsideIsNotOverwritten();
    void failedSaveKeepsEntryInMemory();
    void fullDiskKeepsTheFileWhole_data();
    void fullDiskKeepsTheFileWhole();
    void journalTooLargeIsNotWritten();
    void upsertEntriesSavesOnce();
    void journalTooLargeSaysWhy_data();
    void journalTooLargeSaysWhy();
    void failedUpsertEntriesKeepNone_data();
    void failedUpsertEntriesKeepNone();
    void reset();
    void linkAtTheFile_data();
    void linkAtTheFile();
    void isReviewDue_data();
    void isReviewDue();
};

void tst_JournalStore::statuses_data()
{
    QTest::addColumn<JournalStatus>("status");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("position");
    // Position is the index in allJournalStatuses(), so the rows also pin the order of the four
    // statuses.
    QTest::addRow("expected") << JournalStatus::Expected << u"expected"_s << u"Expected"_s << 0;
    QTest::addRow("unknown") << JournalStatus::Unknown << u"unknown"_s << u"Unknown"_s << 1;
    QTest::addRow("reviewLater") << JournalStatus::ReviewLater << u"reviewLater"_s << u"Review later"_s << 2;
    QTest::addRow("removeSoon") << JournalStatus::RemoveSoon << u"removeSoon"_s << u"Remove soon"_s << 3;
}

void tst_JournalStore::statuses()
{
    QFETCH(JournalStatus, status);
    QFETCH(QString, raw);
    QFETCH(QString, display);
    QFETCH(int, position);
    QCOMPARE(rawValue(status), raw);
    QCOMPARE(displayName(status), display);
    QCOMPARE(journalStatusFromRawValue(raw), status);
    // The uppercased display name, such as EXPECTED or REVIEW LATER, must not parse: only the raw
    // value is accepted.
    QCOMPARE(journalStatusFromRawValue(display.toUpper()), std::nullopt);
    QCOMPARE(allJournalStatuses().size(), 4);
    QCOMPARE(allJournalStatuses().at(position), status);
}

void tst_JournalStore::defaultFileURL()
{
    FixtureRoot fixture;
    // The default path is the fixture home's Library/Application Support/<folder
    // name>/Journal.json, mapped to a real path through fixture.local().
    QCOMPARE(JournalStore::defaultFileURL(fixture.root(), u"Tessivo Full"_s),
             fixture.local(u"/Users/tester/Library/Application Support/Tessivo Full/Journal.json"_s));
}

void tst_JournalStore::loadWithoutFile()
{
    Setup setup;
    setup.store.load();
    QVERIFY(setup.store.entries().isEmpty());
    // Loading a missing file gives an empty journal without error, and it does not create the
    // folder.
    QVERIFY(!QFileInfo::exists(setup.folder));
}

void tst_JournalStore::upsertKeepsCreatedAtAndReplacesTheRest()
{
    Setup setup;
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"us.zoom.xos"_s);
    // created keeps the clock's .250 fraction; in memory both createdAt and updatedAt carry it.
    const QDateTime created = setup.now;
    const JournalEntry first = setup.store.upsertEntry(camera, u"first"_s, JournalStatus::ReviewLater,
                                                       utc(u"2024-04-01T09:00:00Z"_s));
    QCOMPARE(first, (JournalEntry{camera.journalKey(), u"first"_s, JournalStatus::ReviewLater, created, created,
                                  utc(u"2024-04-01T09:00:00Z"_s)}));
    QVERIFY(QFileInfo::exists(setup.store.fileURL()));

    // After the clock moves, the second upsert keeps the first createdAt and stamps updatedAt with
    // the new time. Passing nullopt clears the review date rather than keeping the old one.
    setup.now = utc(u"2024-03-05T08:30:00Z"_s);
    const JournalEntry second = setup.store.upsertEntry(camera, u"second"_s, JournalStatus::Expected, std::nullopt);
    QCOMPARE(second, (JournalEntry{camera.journalKey(), u"second"_s, JournalStatus::Expected, created, setup.now,
                                   std::nullopt}));
    QCOMPARE(setup.store.entries().size(), 1);
    QCOMPARE(setup.store.entry(camera), second);
    QCOMPARE(setup.store.entry(grantOf(u"kTCCServiceCamera"_s, u"other"_s)), std::nullopt);

    // What reached the file: the fraction of a second of createdAt is dropped, the review date gone.
    JournalStore reread(setup.folder, SystemRoot());
    reread.load();
    // The reread createdAt is 12:00:00Z where memory held 12:00:00.250Z, because the file stores
    // whole seconds only.
    QCOMPARE(reread.entries().value(camera.journalKey()),
             (JournalEntry{camera.journalKey(), u"second"_s, JournalStatus::Expected,
                           utc(u"2024-03-01T12:00:00Z"_s), setup.now, std::nullopt}));
}

void tst_JournalStore::writtenForm()
{
    Setup setup;
    // Whole seconds, so the stamped times match the expected text exactly.
    setup.now = utc(u"2024-03-01T12:00:00Z"_s);
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"us.zoom.xos"_s);
    // This grant's note holds a newline, which must come out as the two-character escape \n in the
    // file.
    const Grant microphone = grantOf(u"kTCCServiceMicrophone"_s, u"com/slash \"quoted\""_s);
    setup.store.upsertEntry(microphone, u"line one\nline two"_s, JournalStatus::RemoveSoon, std::nullopt);
    // The .900 fraction is truncated, not rounded: the file shows 09:00:00Z.
    setup.store.upsertEntry(camera, u"Zoom calls"_s, JournalStatus::ReviewLater, utc(u"2024-04-01T09:00:00.900Z"_s));

    // The expected layout: four-space indentation, members in alphabetical order, and reviewDate
    // omitted entirely when absent, as in the microphone block.
    const QString cameraBlock = uR"(    {
        "createdAt": "2024-03-01T12:00:00Z",
        "key": "%1",
        "note": "Zoom calls",
        "reviewDate": "2024-04-01T09:00:00Z",
        "status": "reviewLater",
        "updatedAt": "2024-03-01T12:00:00Z"
    })"_s.arg(camera.journalKey());
    const QString microphoneBlock = uR"(    {
        "createdAt": "2024-03-01T12:00:00Z",
        "key": "%1",
        "note": "line one\nline two",
        "status": "removeSoon",
        "updatedAt": "2024-03-01T12:00:00Z"
    })"_s.arg(microphone.journalKey());
    // Entries are written in ascending key order; this check pins the assumption that the camera
    // block comes first in the expected text.
    QVERIFY(camera.journalKey() < microphone.journalKey());
    // The array closes with a newline after the final bracket.
    const QString expected = u"[\n"_s + cameraBlock + u",\n"_s + microphoneBlock + u"\n]\n"_s;
    QCOMPARE(QString::fromUtf8(readLocalFile(setup.store.fileURL())), expected);
}

void tst_JournalStore::roundTripIsByteStable()
{
    Setup setup;
    // The note mixes accented letters, a symbol and a character outside the Basic Multilingual
    // Plane, which needs a surrogate pair in a QString. The other grant has an empty note.
    setup.store.upsertEntry(grantOf(u"kTCCServiceCamera"_s, u"b"_s), u"ünïcödé ✓ 𝄞"_s, JournalStatus::Unknown,
                            utc(u"2024-04-01T09:00:00Z"_s));
    setup.store.upsertEntry(grantOf(u"kTCCServiceCamera"_s, u"a"_s), u""_s, JournalStatus::Expected, std::nullopt);
    const QByteArray written = readLocalFile(setup.store.fileURL());

    JournalStore second(setup.folder, SystemRoot());
    second.load();
    QCOMPARE(second.entries().size(), 2);
    // Saving what was loaded must reproduce the exact bytes, so load and save neither reorder
    // entries nor change escaping or number formatting.
    second.save();
    QCOMPARE(readLocalFile(second.fileURL()), written);
}

void tst_JournalStore::loadAccepts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<JournalEntry>>("expected");
    const QDateTime jan1 = utc(u"2024-01-01T00:00:00Z"_s);
    const QDateTime jan2 = utc(u"2024-01-02T00:00:00Z"_s);

    // Each row gives raw file bytes and the entries load must produce from them, compared by key.
    QTest::addRow("empty array") << QByteArray("[]") << QList<JournalEntry>{};
    // A null reviewDate reads as no date, and an unknown member such as colour is ignored instead
    // of rejected.
    QTest::addRow("reviewDate null, unknown keys ignored")
        << QByteArray(R"([{"createdAt":"2024-01-01T00:00:00Z","key":"K","note":"n","reviewDate":null,
                        "status":"removeSoon","updatedAt":"2024-01-02T00:00:00Z","colour":"red"}])")
        << QList<JournalEntry>{{u"K"_s, u"n"_s, JournalStatus::RemoveSoon, jan1, jan2, std::nullopt}};
    // Offsets are converted to UTC. 02:00+02:00 on January 1 is midnight January 1 UTC, and
    // 19:00-05:00 on January 1 is midnight January 2 UTC.
    QTest::addRow("time-zone offset")
        << QByteArray(R"([{"createdAt":"2024-01-01T02:00:00+02:00","key":"K","note":"","status":"unknown",
                        "updatedAt":"2024-01-02T00:00:00Z","reviewDate":"2024-01-01T19:00:00-05:00"}])")
        << QList<JournalEntry>{{u"K"_s, u""_s, JournalStatus::Unknown, jan1, jan2, jan2}};
    // Two array elements with the same key: the later one replaces the earlier, so the second
    // entry wins with note new.
    QTest::addRow("later entry of one key wins")
        << QByteArray(R"([{"createdAt":"2024-01-01T00:00:00Z","key":"K","note":"old","status":"expected",
                         "updatedAt":"2024-01-01T00:00:00Z"},
                        {"createdAt":"2024-01-02T00:00:00Z","key":"K","note":"new","status":"reviewLater",
                         "updatedAt":"2024-01-02T00:00:00Z"}])")
        << QList<JournalEntry>{{u"K"_s, u"new"_s, JournalStatus::ReviewLater, jan2, jan2, std::nullopt}};
    // A member named twice in one object takes its last value, here b.
    QTest::addRow("repeated member: the last one counts")
        << QByteArray(R"([{"createdAt":"2024-01-01T00:00:00Z","key":"K","note":"a","note":"b",
                         "status":"expected","updatedAt":"2024-01-01T00:00:00Z"}])")
        << QList<JournalEntry>{{u"K"_s, u"b"_s, JournalStatus::Expected, jan1, jan1, std::nullopt}};
}

void tst_JournalStore::loadAccepts()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<JournalEntry>, expected);
    Setup setup;
    writeLocalFile(setup.store.fileURL(), json);
    setup.store.load();
    QCOMPARE(setup.store.entries().size(), expected.size());
    for (const JournalEntry &entry : std::as_const(expected))
        QCOMPARE(setup.store.entries().value(entry.key), entry);
    // Loading never rewrites the file, even when it dropped a duplicate entry or an unknown
    // member.
    QCOMPARE(readLocalFile(setup.store.fileURL()), json);
}

void tst_JournalStore::badFileIsSetAsideAndEntriesKept_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");

    const QString syntax = StoreError::jsonDomain.toString();
    const QString shape = StoreError::decodingDomain.toString();
    // mid(1, size - 2) strips validEntry's outer brackets. The result is "[" + the valid object +
    // ",{" + fields + "}]", so entry K parses and entry B carries the fault.
    const auto entry = [](const char *fields) -> QByteArray {
        return "[" + QByteArray(validEntry).mid(1, validEntry.size() - 2) + ",{" + QByteArray(fields) + "}]";
    };
    // Dropping the last five bytes, 0Z"}], leaves the text ending inside the updatedAt string, so
    // Qt's parser reports an unterminated string.
    QTest::addRow("truncated") << validEntry.left(validEntry.size() - 5) << syntax
                               << int(QJsonParseError::UnterminatedString);
    // Qt's JSON parser reports empty input as an illegal value, in the syntax domain.
    QTest::addRow("empty file") << QByteArray() << syntax << int(QJsonParseError::IllegalValue);
    // Syntactically valid JSON of the wrong shape is reported in the decoding domain, not the JSON
    // domain.
    QTest::addRow("object, not array") << QByteArray("{}") << shape << int(StoreError::WrongType);
    QTest::addRow("entry not an object") << QByteArray("[1]") << shape << int(StoreError::WrongType);
    QTest::addRow("missing note")
        << entry(R"("createdAt":"2024-01-01T00:00:00Z","key":"B","status":"expected","updatedAt":"2024-01-01T00:00:00Z")")
        << shape << int(StoreError::MissingValue);
    // For a required member, null counts as missing rather than as the wrong type. For the
    // optional reviewDate, loadAccepts shows that null is simply accepted.
    QTest::addRow("null note")
        << entry(R"("createdAt":"2024-01-01T00:00:00Z","key":"B","note":null,"status":"expected","updatedAt":"2024-01-01T00:00:00Z")")
        << shape << int(StoreError::MissingValue);
    QTest::addRow("number as note")
        << entry(R"("createdAt":"2024-01-01T00:00:00Z","key":"B","note":5,"status":"expected","updatedAt":"2024-01-01T00:00:00Z")")
        << shape << int(StoreError::WrongType);
    QTest::addRow("unknown status")
        << entry(R"("createdAt":"2024-01-01T00:00:00Z","key":"B","note":"","status":"Expected","updatedAt":"2024-01-01T00:00:00Z")")
        << shape << int(StoreError::InvalidValue);
    // The file format allows whole seconds only, so a half-second createdAt is rejected on read,
    // though offsets are accepted.
    QTest::addRow("fractional seconds")
        << entry(R"("createdAt":"2024-01-01T00:00:00.5Z","key":"B","note":"","status":"expected","updatedAt":"2024-01-01T00:00:00Z")")
        << shape << int(StoreError::InvalidValue);
    // A space in place of the T separator is rejected as an invalid value.
    QTest::addRow("blank instead of T")
        << entry(R"("createdAt":"2024-01-01 00:00:00Z","key":"B","note":"","status":"expected","updatedAt":"2024-01-01T00:00:00Z")")
        << shape << int(StoreError::InvalidValue);
    QTest::addRow("review date a number")
        << entry(R"("createdAt":"2024-01-01T00:00:00Z","key":"B","note":"","reviewDate":0,"status":"expected","updatedAt":"2024-01-01T00:00:00Z")")
        << shape << int(StoreError::WrongType);
    QTest::addRow("missing updatedAt")
        << entry(R"("createdAt":"2024-01-01T00:00:00Z","key":"B","note":"","status":"expected")")
        << shape << int(StoreError::MissingValue);
    // Valid, but far larger than any journal: not read at all.
    QTest::addRow("larger than a journal holds")
        << ("[" + QByteArray(JournalStore::maximumFileSize, ' ') + "]") << StoreError::fileDomain.toString()
        << int(QFileDevice::ReadError);
}

void tst_JournalStore::badFileIsSetAsideAndEntriesKept()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, domain);
    QFETCH(int, code);
    Setup setup;
    // A good load first, so the store holds one entry that the failed load must not disturb.
    writeLocalFile(setup.store.fileURL(), validEntry);
    setup.store.load();
    const auto before = setup.store.entries();
    QCOMPARE(before.size(), 1);

    writeLocalFile(setup.store.fileURL(), json);
    // At 12:34:56 the set-aside name gets the suffix unreadable-20240301T123456Z, the UTC time as
    // date, T, time and Z.
    setup.now = utc(u"2024-03-01T12:34:56Z"_s);
    try {
        setup.store.load();
        QFAIL("the load should fail");
    } catch (const StoreError &error) {
        QCOMPARE(error.domain(), domain);
        QCOMPARE(error.code(), code);
        // The message names the file that now holds the bytes, so a user can find them.
        QVERIFY2(error.localizedDescription().contains(u"Journal.json.unreadable-20240301T123456Z"_s),
                 qPrintable(error.localizedDescription()));
        // printedForm begins with the domain and code in the form Error Domain=<domain>
        // Code=<code> followed by a quote.
        QVERIFY(error.printedForm().startsWith(u"Error Domain=%1 Code=%2 \""_s.arg(domain).arg(code)));
    }
    // A failed load leaves the entries from the earlier good load in place.
    QCOMPARE(setup.store.entries(), before);

    // The file's bytes are kept under the new name, and the next save cannot touch them.
    const QString aside = setup.folder + u"/Journal.json.unreadable-20240301T123456Z"_s;
    QCOMPARE(readLocalFile(aside), json);
    // Once the original path is empty, the following upsert writes a fresh Journal.json, while the
    // set-aside file keeps its bytes.
    QVERIFY(!QFileInfo::exists(setup.store.fileURL()));
    setup.store.upsertEntry(grantOf(u"kTCCServiceCamera"_s, u"a"_s), u"new"_s, JournalStatus::Expected,
                            std::nullopt);
    QCOMPARE(readLocalFile(aside), json);
    // The folder holds exactly the new journal and the set-aside file, with no temporary file left
    // behind.
    QCOMPARE(filesIn(setup.folder), (QStringList{u"Journal.json"_s, u"Journal.json.unreadable-20240301T123456Z"_s}));
}

void tst_JournalStore::unreadableFileIsSetAside()
{
    // A folder where the file should be cannot be read as a file; it is moved aside whole.
    Setup setup;
    // A directory at the journal's path fails to load. It is renamed whole, contents included,
    // using the default clock: 12:00:00.250 gives 120000Z, the fraction dropped.
    QVERIFY(QDir().mkpath(setup.store.fileURL()));
    writeLocalFile(setup.store.fileURL() + u"/inside"_s, "data");
    QVERIFY_THROWS_EXCEPTION(StoreError, setup.store.load());
    QVERIFY(!QFileInfo::exists(setup.store.fileURL()));
    QCOMPARE(readLocalFile(setup.folder + u"/Journal.json.unreadable-20240301T120000Z/inside"_s), QByteArray("data"));
}

void tst_JournalStore::setAsideNameIsNeverReused()
{
    Setup setup;
    // Not JSON, so this load fails and the file is set aside.
    writeLocalFile(setup.store.fileURL(), "first");
    QVERIFY_THROWS_EXCEPTION(StoreError, setup.store.load());
    writeLocalFile(setup.store.fileURL(), "second");
    QVERIFY_THROWS_EXCEPTION(StoreError, setup.store.load());
    QCOMPARE(readLocalFile(setup.folder + u"/Journal.json.unreadable-20240301T120000Z"_s), QByteArray("first"));
    // A second set-aside in the same second gets a -2 suffix instead of replacing the first one.
    QCOMPARE(readLocalFile(setup.folder + u"/Journal.json.unreadable-20240301T120000Z-2"_s), QByteArray("second"));
}

void tst_JournalStore::fileThatCannotBeSetAsideIsNotOverwritten()
{
    // The folder's path is so long that Journal.json fits the system's path limit and the set-aside
    // name does not: the rename fails whoever runs the test.
    QTemporaryDir dir;
    // Every set-aside suffix is .unreadable- plus a 16-character timestamp, 28 characters in all,
    // so a path of 4090 fits where the renamed one does not.
    constexpr qsizetype fileLength = 4090;
    QString folder = dir.path();
    // Adds components of a slash plus 200 letters while another one still leaves room for
    // /Journal.json, which is 13 characters long. Each component stays at 200 characters or fewer.
    while (folder.size() + 201 + 13 < fileLength)
        folder += u'/' + QString(200, u'a');
    // Pads the last component so that folder plus /Journal.json comes to exactly 4090 characters.
    folder += u'/' + QString(fileLength - 13 - folder.size() - 1, u'b');
    JournalStore store(folder, SystemRoot(), [] { return utc(u"2024-03-01T12:00:00Z"_s); });
    QCOMPARE(store.fileURL().size(), fileLength);
    // Non-JSON content, so load fails and then tries to rename the file aside.
    writeLocalFile(store.fileURL(), "not json");
    // Qt reports each failed rename (load, upsert, save) on its own too.
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"File name too long"_s));

    try {
        store.load();
        QFAIL("the load should fail");
    } catch (const StoreError &error) {
        // The rename failure does not replace the parse error: the domain stays the JSON one, and
        // the message adds that the file will not be saved over.
        QCOMPARE(error.domain(), StoreError::jsonDomain.toString());
        QVERIFY2(error.localizedDescription().contains(u"will not be saved over"_s),
                 qPrintable(error.localizedDescription()));
    }
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"a"_s);
    // Both calls fail while the unreadable file remains at the path. Each one tries the rename
    // again, which is why three messages are ignored.
    QVERIFY_THROWS_EXCEPTION(StoreError, store.upsertEntry(camera, u"n"_s, JournalStatus::Expected, std::nullopt));
    QVERIFY_THROWS_EXCEPTION(StoreError, store.save());
    QCOMPARE(readLocalFile(store.fileURL()), QByteArray("not json"));
    // The refused upsert still keeps its entry in memory for a later save.
    QVERIFY(store.entry(camera).has_value());

    // Once the file is gone (the user moved it, or a reset removed it) saving works again.
    QVERIFY(QFile::rename(store.fileURL(), folder + u"/kept"_s));
    store.save();
    JournalStore reread(folder, SystemRoot());
    reread.load();
    QCOMPARE(reread.entries(), store.entries());
}

void tst_JournalStore::failedSaveKeepsEntryInMemory()
{
    Setup setup;
    // A file where the folder should be: the folder cannot be created.
    writeLocalFile(setup.dir.path() + u"/blocked"_s, "file");
    JournalStore blocked(setup.dir.path() + u"/blocked/Tessivo Full"_s, SystemRoot());
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"a"_s);
    try {
        blocked.upsertEntry(camera, u"note"_s, JournalStatus::Expected, std::nullopt);
        QFAIL("the save should fail");
    } catch (const StoreError &error) {
        QCOMPARE(error.domain(), StoreError::fileDomain.toString());
        QCOMPARE(error.code(), StoreError::folderCreationCode);
    }
    // The entry survives the failed write in memory, because a later save can still succeed with
    // it.
    QCOMPARE(blocked.entry(camera)->note, u"note"_s);

    QVERIFY(QFile::remove(setup.dir.path() + u"/blocked"_s));
    blocked.save();
    JournalStore reread(setup.dir.path() + u"/blocked/Tessivo Full"_s, SystemRoot());
    reread.load();
    QCOMPARE(reread.entry(camera)->note, u"note"_s);
}

void tst_JournalStore::fullDiskKeepsTheFileWhole_data()
{
    QTest::addColumn<int>("room");
    // Both limits are smaller than the existing file, so the temporary copy is cut off either at
    // once or part way.
    QTest::addRow("no room at all") << 0;
    QTest::addRow("room for a part") << 100;
}

void tst_JournalStore::fullDiskKeepsTheFileWhole()
{
    // The new content is written to a temporary file first; where the disk cannot take it all, that file
    // must not take the old one's place.
    QFETCH(int, room);
    Setup setup;
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"a"_s);
    const Grant microphone = grantOf(u"kTCCServiceMicrophone"_s, u"b"_s);
    setup.store.upsertEntry(camera, u"kept"_s, JournalStatus::Expected, std::nullopt);
    const QByteArray before = readLocalFile(setup.store.fileURL());
    // The limit must be below the old file's size, or writing the new content might succeed.
    QVERIFY(before.size() > room);
    {
        // Scoped so the limit is lifted when the block ends, before the later save. holds() checks
        // that the limit took effect.
        const FileSizeLimit full{rlim_t(room)};
        QVERIFY(full.holds());
        try {
            setup.store.upsertEntry(microphone, u"typed on a full disk"_s, JournalStatus::Unknown,
                                    std::nullopt);
            QFAIL("the save should fail");
        } catch (const StoreError &error) {
            QCOMPARE(error.domain(), StoreError::fileDomain.toString());
            // The message names only the file, not the full path, and ends with the system's text
            // for the failed write.
            QCOMPARE(error.localizedDescription(),
                     u"The file \"Journal.json\" could not be written: File too large."_s);
        }
    }
    QCOMPARE(readLocalFile(setup.store.fileURL()), before);
    // The cut-off temporary file was removed, not left beside the journal.
    QCOMPARE(filesIn(setup.folder), QStringList{u"Journal.json"_s});
    // The edit that could not be written stays in memory.
    QCOMPARE(setup.store.entry(microphone)->note, u"typed on a full disk"_s);

    // The next start reads the old file as it was, and sets nothing aside.
    JournalStore next(setup.folder, SystemRoot());
    next.load();
    QCOMPARE(next.entries().size(), 1);
    QCOMPARE(next.entry(camera)->note, u"kept"_s);
    QCOMPARE(filesIn(setup.folder), QStringList{u"Journal.json"_s});

    // With room again, the next save writes the edit kept in memory.
    setup.store.save();
    next.load();
    QCOMPARE(next.entry(microphone)->note, u"typed on a full disk"_s);
}

void tst_JournalStore::journalTooLargeIsNotWritten()
{
    // What is written must load again: a note that would take the journal past the bound is not saved.
    Setup setup;
    writeLocalFile(setup.store.fileURL(), validEntry);
    setup.store.load();
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"a"_s);
    // The note alone is as many characters as the file bound allows bytes, so with the rest of the
    // journal the file would exceed it.
    const QString hugeNote(JournalStore::maximumFileSize, u'n');
    try {
        setup.store.upsertEntry(camera, hugeNote, JournalStatus::Expected, std::nullopt);
        QFAIL("the save should fail");
    } catch (const StoreError &error) {
        QCOMPARE(error.domain(), StoreError::fileDomain.toString());
        QCOMPARE(error.code(), int(QFileDevice::WriteError));
        // The message states the bound itself, so the user knows the limit.
        QVERIFY2(error.localizedDescription().contains(u"at most 16 MiB"_s),
                 qPrintable(error.localizedDescription()));
    }
    QCOMPARE(readLocalFile(setup.store.fileURL()), validEntry);
    // An edit that can never be saved is not kept: every later save would fail with it.
    QCOMPARE(setup.store.entry(camera), std::nullopt);

    // An edit of another grant saves, with the earlier entry.
    const Grant microphone = grantOf(u"kTCCServiceMicrophone"_s, u"b"_s);
    setup.store.upsertEntry(microphone, u"other"_s, JournalStatus::Expected, std::nullopt);
    // A shorter note saves too.
    setup.store.upsertEntry(camera, u"short"_s, JournalStatus::Expected, std::nullopt);
    JournalStore reread(setup.folder, SystemRoot());
    reread.load();
    // Three entries: K from validEntry, the camera entry and the microphone entry.
    QCOMPARE(reread.entries().size(), 3);
    QCOMPARE(reread.entry(camera)->note, u"short"_s);
    QCOMPARE(reread.entry(microphone)->note, u"other"_s);

    // Made too long, a saved note keeps its saved text.
    try {
        setup.store.upsertEntry(camera, hugeNote, JournalStatus::Expected, std::nullopt);
        QFAIL("the save should fail");
    } catch (const StoreError &) {
    }
    // The rejected edit leaves the previously saved entry in place; it is not dropped along with
    // the edit.
    QCOMPARE(setup.store.entry(camera)->note, u"short"_s);
}

void tst_JournalStore::upsertEntriesSavesOnce()
{
    Setup setup;
    const QDateTime created = utc(u"2024-03-01T12:00:00Z"_s);
    setup.now = created;
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"a"_s);
    const Grant microphone = grantOf(u"kTCCServiceMicrophone"_s, u"b"_s);
    const QDateTime reviewDate = utc(u"2024-04-01T09:00:00Z"_s);
    setup.store.upsertEntry(camera, u"old"_s, JournalStatus::ReviewLater, reviewDate);

    // Counts how many times Journal.json is replaced in the folder; holds() checks that the
    // counting is active.
    FileReplacements replacements(setup.folder);
    QVERIFY(replacements.holds());
    setup.now = utc(u"2024-03-05T08:30:00Z"_s);
    // An Edit carries key, note, status and review date but no timestamps, which the store stamps
    // from its clock. The two microphone edits share a key, and the later one, second, wins.
    setup.store.upsertEntries(
        {{camera.journalKey(), u"old"_s, JournalStatus::Expected, reviewDate},
         {microphone.journalKey(), u"first"_s, JournalStatus::Unknown, std::nullopt},
         {microphone.journalKey(), u"second"_s, JournalStatus::Expected, std::nullopt}});
    // An empty batch writes nothing, so the replacement count stays at one.
    setup.store.upsertEntries({});
    QCOMPARE(replacements.count(u"Journal.json"_s), 1);

    const QHash<QString, JournalEntry> expected{
        {camera.journalKey(),
         {camera.journalKey(), u"old"_s, JournalStatus::Expected, created, setup.now, reviewDate}},
        {microphone.journalKey(),
         {microphone.journalKey(), u"second"_s, JournalStatus::Expected, setup.now, setup.now, std::nullopt}},
    };
    QCOMPARE(setup.store.entries(), expected);
    JournalStore reread(setup.folder, SystemRoot());
    reread.load();
    QCOMPARE(reread.entries(), expected);
}

void tst_JournalStore::journalTooLargeSaysWhy_data()
{
    QTest::addColumn<int>("edits");
    QTest::addColumn<int>("noteLength"); // of the first edit's note; the others have none
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("notAdvised");
    const QString fewer = u"Select fewer permissions."_s;
    const QString shorter = u"Shorten a long note."_s;
    // About 250 bytes an entry without a note: 70,000 of them, as the TCC reader can list, pass the bound.
    QTest::addRow("many permissions, no notes") << 70000 << 0 << fewer << shorter;
    // A 200-character note is too short to be blamed, so only the number of permissions is
    // advised.
    QTest::addRow("many permissions, one short note") << 70000 << 200 << fewer << shorter;
    // A single note as long as the bound overflows the file alone, so the advice is about the
    // note, not the count.
    QTest::addRow("one long note") << 1 << int(JournalStore::maximumFileSize) << shorter << fewer;
    QTest::addRow("two permissions, one long note")
        << 2 << int(JournalStore::maximumFileSize) << shorter << fewer;
}

void tst_JournalStore::journalTooLargeSaysWhy()
{
    QFETCH(int, edits);
    QFETCH(int, noteLength);
    QFETCH(QString, advice);
    QFETCH(QString, notAdvised);
    Setup setup;
    QList<JournalStore::Edit> batch;
    for (int i = 0; i < edits; ++i) {
        // Distinct clients give distinct keys. Only the first edit has a note, of noteLength
        // characters.
        batch.append({grantOf(u"kTCCServiceCamera"_s, u"com.example.app%1"_s.arg(i)).journalKey(),
                      i == 0 ? QString(noteLength, u'n') : QString(), JournalStatus::Expected, std::nullopt});
    }
    try {
        setup.store.upsertEntries(batch);
        QFAIL("the save should fail");
    } catch (const StoreError &error) {
        const QString text = error.localizedDescription();
        QVERIFY2(text.contains(advice) && !text.contains(notAdvised), qPrintable(text));
        QVERIFY2(text.contains(u"at most 16 MiB"_s), qPrintable(text));
        // The count of selected permissions appears in the message only for the large batches.
        if (edits > 2)
            QVERIFY2(text.contains(u"With the 70000 selected"_s), qPrintable(text));
    }
    // None of the batch is applied, and no file is created.
    QVERIFY(setup.store.entries().isEmpty());
    QVERIFY(!QFileInfo::exists(setup.store.fileURL()));
}

void tst_JournalStore::failedUpsertEntriesKeepNone_data()
{
    QTest::addColumn<int>("room"); // bytes the disk takes beyond the size of the old file; -1: no bound
    QTest::addColumn<int>("noteLength");
    QTest::addColumn<QString>("message");
    const QString tooLarge = u"File too large"_s;
    QTest::addRow("no room beyond the old file") << 0 << 10 << tooLarge;
    QTest::addRow("room for a part of the edits") << 2000 << 10 << tooLarge;
    QTest::addRow("more than a journal holds")
        << -1 << int(JournalStore::maximumFileSize) << u"at most 16 MiB"_s;
}

void tst_JournalStore::failedUpsertEntriesKeepNone()
{
    QFETCH(int, room);
    QFETCH(int, noteLength);
    QFETCH(QString, message);
    Setup setup;
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"a"_s);
    setup.store.upsertEntry(camera, u"kept"_s, JournalStatus::ReviewLater, std::nullopt);
    const QHash<QString, JournalEntry> before = setup.store.entries();
    const QByteArray file = readLocalFile(setup.store.fileURL());

    // The batch both changes an existing entry and adds 50 new ones. After the failure none of it
    // remains, not even the change to camera.
    QList<JournalStore::Edit> edits{
        {camera.journalKey(), u"changed"_s, JournalStatus::Expected, std::nullopt}};
    for (int i = 0; i < 50; ++i) {
        edits.append({grantOf(u"kTCCServiceMicrophone"_s, u"client%1"_s.arg(i)).journalKey(),
                      QString(noteLength, u'n'), JournalStatus::Expected, std::nullopt});
    }
    {
        std::optional<FileSizeLimit> full;
        // With room -1 no limit is set, and the third row fails on the journal bound instead: 50
        // notes, each as long as the whole bound.
        if (room >= 0)
            QVERIFY(full.emplace(rlim_t(file.size() + room)).holds());
        try {
            setup.store.upsertEntries(edits);
            QFAIL("the save should fail");
        } catch (const StoreError &error) {
            QCOMPARE(error.domain(), StoreError::fileDomain.toString());
            QVERIFY2(error.localizedDescription().contains(message),
                     qPrintable(error.localizedDescription()));
        }
    }
    QCOMPARE(setup.store.entries(), before);
    QCOMPARE(readLocalFile(setup.store.fileURL()), file);
    QCOMPARE(filesIn(setup.folder), QStringList{u"Journal.json"_s});

    // Nothing of the batch waits in memory for the next save.
    setup.store.save();
    JournalStore reread(setup.folder, SystemRoot());
    reread.load();
    // Only the camera key was written, with its old note.
    QCOMPARE(reread.entries().keys(), QStringList{camera.journalKey()});
    QCOMPARE(reread.entry(camera)->note, u"kept"_s);
}

void tst_JournalStore::reset()
{
    Setup setup;
    // Resetting an empty store with no file completes without error.
    setup.store.reset();
    QVERIFY(setup.store.entries().isEmpty());

    setup.store.upsertEntry(grantOf(u"kTCCServiceCamera"_s, u"a"_s), u"n"_s, JournalStatus::Expected, std::nullopt);
    QVERIFY(QFileInfo::exists(setup.store.fileURL()));
    setup.store.reset();
    QVERIFY(setup.store.entries().isEmpty());
    // reset removes the file as well as the entries in memory.
    QVERIFY(!QFileInfo::exists(setup.store.fileURL()));
}

void tst_JournalStore::linkAtTheFile_data()
{
    // The shared rows supply target, targetHoldsFile and writtenAt for each link layout.
    StoreLinks::addRows();
}

void tst_JournalStore::linkAtTheFile()
{
    QFETCH(QString, target);
    QFETCH(bool, targetHoldsFile);
    QFETCH(QString, writtenAt);
    FixtureRoot fixture;
    const QString logicalFolder = fixture.home() + u"/Library/Application Support/Tessivo Full"_s;
    // Outside places a file holding validEntry beyond the fixture root; its content is checked
    // again at the end.
    const StoreLinks::Outside outside(logicalFolder, validEntry);
    const QString logicalTarget = outside.place(target);
    if (targetHoldsFile)
        fixture.writeFile(logicalTarget, validEntry);
    // Journal.json becomes a symbolic link to the target instead of a regular file.
    fixture.makeLink(logicalFolder + u"/Journal.json"_s, logicalTarget);
    // The store gets the fixture root, so the link is resolved against that root.
    JournalStore store(fixture.local(logicalFolder), fixture.root(),
                       [] { return utc(u"2024-03-01T12:00:00Z"_s); });

    // A link to nothing is an empty journal, not an unreadable one; the file outside the root is
    // never read or written.
    store.load();
    QCOMPARE(store.entries().keys(), targetHoldsFile ? QStringList{u"K"_s} : QStringList{});
    const Grant camera = grantOf(u"kTCCServiceCamera"_s, u"a"_s);
    store.upsertEntry(camera, u"note"_s, JournalStatus::Expected, std::nullopt);
    // When the target held no file, the upsert writes a regular file at the place that writtenAt
    // names.
    if (!targetHoldsFile)
        QVERIFY(QFileInfo(fixture.local(outside.place(writtenAt))).isFile());
    JournalStore reread(fixture.local(logicalFolder), fixture.root());
    reread.load();
    QCOMPARE(reread.entries().size(), targetHoldsFile ? 2 : 1);
    // The link is kept after saving; it is not replaced by a regular file.
    QVERIFY(QFileInfo(store.fileURL()).isSymLink());
    QCOMPARE(QDir(fixture.local(logicalFolder)).entryList(QDir::Files | QDir::System).filter(u"unreadable"_s),
             QStringList());
    // The file outside the root still holds validEntry exactly as it was placed.
    QCOMPARE(outside.content(), validEntry);
}

void tst_JournalStore::isReviewDue_data()
{
    QTest::addColumn<JournalStatus>("status");
    QTest::addColumn<QDateTime>("reviewDate");
    QTest::addColumn<QDateTime>("asOf");
    QTest::addColumn<int>("zoneOffsetHours");
    QTest::addColumn<bool>("due");

    // All but the last two rows ask at 08:00 UTC on March 10 with a zero offset.
    const QDateTime morning = utc(u"2024-03-10T08:00:00Z"_s);
    // Due compares calendar days, not instants: a review at 23:00 the same day is already due at
    // 08:00.
    QTest::addRow("23:00 today, asked at 08:00")
        << JournalStatus::ReviewLater << utc(u"2024-03-10T23:00:00Z"_s) << morning << 0 << true;
    QTest::addRow("tomorrow") << JournalStatus::ReviewLater << utc(u"2024-03-11T00:00:00Z"_s) << morning << 0
                              << false;
    // A review date in the past, here a year back, stays due.
    QTest::addRow("last year") << JournalStatus::ReviewLater << utc(u"2023-03-11T00:00:00Z"_s) << morning << 0
                               << true;
    // Only ReviewLater entries can be due; the same past date with status Expected is not.
    QTest::addRow("status expected") << JournalStatus::Expected << utc(u"2024-03-01T00:00:00Z"_s) << morning << 0
                                     << false;
    // An invalid QDateTime becomes no review date at all in isReviewDue, and no date is never due.
    QTest::addRow("no date") << JournalStatus::ReviewLater << QDateTime() << morning << 0 << false;
    // 01:00 UTC on the 11th is still the 10th in New York, and 23:00 UTC on the 10th is the 11th in Moscow.
    QTest::addRow("tomorrow in UTC, today at UTC-5")
        << JournalStatus::ReviewLater << utc(u"2024-03-11T01:00:00Z"_s) << utc(u"2024-03-10T23:00:00Z"_s) << -5
        << true;
    // At UTC+3, 20:00 UTC is 23:00 on March 10, while the review at 22:00 UTC is 01:00 on March
    // 11, a day later, so it is not due.
    QTest::addRow("tomorrow at UTC+3")
        << JournalStatus::ReviewLater << utc(u"2024-03-10T22:00:00Z"_s) << utc(u"2024-03-10T20:00:00Z"_s) << 3
        << false;
}

void tst_JournalStore::isReviewDue()
{
    QFETCH(JournalStatus, status);
    QFETCH(QDateTime, reviewDate);
    QFETCH(QDateTime, asOf);
    QFETCH(int, zoneOffsetHours);
    QFETCH(bool, due);
    // createdAt and updatedAt are set to asOf; only status and review date matter here.
    const JournalEntry entry{u"K"_s, u""_s, status, asOf, asOf,
                             reviewDate.isValid() ? std::optional(reviewDate) : std::nullopt};
    // The zone is a fixed offset from UTC in seconds, so -5 becomes -18000.
    QCOMPARE(entry.isReviewDue(asOf, QTimeZone(zoneOffsetHours * 3600)), due);
}

// Runs every slot without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_JournalStore)
#include "tst_JournalStore.moc"
