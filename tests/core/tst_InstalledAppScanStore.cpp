/*
 * Tests for InstalledAppScanStore, which writes a list of installed apps to a versioned JSON file
 * with the scan time, and can load it back, remove it, or skip a save whose scan has gone stale.
 * init gives every test a fresh temporary folder and derives the store's file path inside it; the
 * store creates nothing on disk until it saves. load returns a result that holds either an error
 * message or an optional snapshot: a missing file or a file of another version yields an empty
 * optional, while malformed content, a folder, or a FIFO yields an error. The tests check the
 * written form (sorted keys, indentation, no nulls, whole-second UTC times), that a failed or
 * oversized save leaves the previous file untouched, and that saveIfCurrent writes nothing once
 * its predicate turns false.
 */
#include "core/InstalledAppScanStore.h"

#include "LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using Trust = CodeSignature::Trust;

// Three apps covering the trust kinds: developer ID with signer and fingerprint, unsigned with no
// bundle ID and an executable fingerprint of 64 characters, and unreadable with a check failure
// and message; the optionals left empty are the ones fileForm expects to be left out of the file.
QList<InstalledApp> sampleApps()
{
    return {
        {u"Alpha"_s, u"com.example.alpha"_s, u"/Applications/Alpha.app"_s,
         {Trust::developerID, u"Alpha Corp"_s, u"team:A1|identifier:com.example.alpha"_s, std::nullopt,
          std::nullopt}},
        {u"beta"_s, std::nullopt, u"/Applications/beta.app"_s,
         {Trust::unsigned_, std::nullopt, u"executable:"_s + QString(64, u'a'), std::nullopt, std::nullopt}},
        {u"Gone"_s, u"com.example.gone"_s, u"/Applications/Gone.app"_s,
         {Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::couldNotOpen,
          u"Code signatures cannot be read on this platform yet."_s}},
    };
}

// A minimal file in the stored form with one app and a fixed scan time; unreadableFiles_data
// builds its broken variants by replacing exact substrings of the version 3 text, so those
// substrings must stay as written here.
QByteArray validFile(int version)
{
    return QByteArray(R"({"version": )") + QByteArray::number(version) + R"(, "scannedAt": "2024-05-01T10:00:00Z",
        "apps": [{"name": "A", "path": "/Applications/A.app", "signature": {"trust": "apple", "signer": "Apple"}}]})";
}

// Drops milliseconds because the store saves scannedAt in whole seconds: a start time of
// 10:00:00.700 could otherwise compare later than a stored 10:00:00, and roundTrip's lower bound
// would fail.
QDateTime wholeSeconds(const QDateTime &time)
{
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
}

} // namespace

class tst_InstalledAppScanStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void defaultFileURL();
    void noFile();
    void roundTrip();
    void fileForm();
    void emptyList();
    void secondSaveReplaces();
    void otherVersionIsIgnored_data();
    void otherVersionIsIgnored();
    void unreadableFiles_data();
    void unreadableFiles();
    void fifoIsNotWaitedOn();
    void failedSaveKeepsOldFile();
    void listLargerThanAFileHoldsIsNotWritten();
    void resetRemovesOnlyTheFile();
    void staleScanDoesNotWrite();

private:
    // Held by pointer so init can replace it for each test; replacing it destroys the previous
    // QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    void writeRaw(const QByteArray &data) const
    {
        // The store's folder does not exist yet in a fresh temporary folder, so it is made here
        // before raw bytes are written past the store's own serialization.
        QDir().mkpath(QFileInfo(m_file).absolutePath());
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
};

void tst_InstalledAppScanStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Each test gets its own folder, so files left by an earlier test cannot change what load
    // finds.
    m_file = InstalledAppScanStore::defaultFileURL(m_dir->filePath(u"Library/Application Support"_s),
                                                   u"Tessivo Full"_s);
}

void tst_InstalledAppScanStore::defaultFileURL()
{
    QCOMPARE(InstalledAppScanStore::defaultFileURL(u"/home/u/Library/Application Support"_s, u"Tessivo Full"_s),
             u"/home/u/Library/Application Support/Tessivo Full/InstalledApps.json"_s);
    const InstalledAppScanStore store(m_file, SystemRoot());
    QCOMPARE(store.fileURL(), m_file);
    // Constructing a store only records the path; the folder appears only when something is saved.
    QVERIFY(!QFileInfo::exists(QFileInfo(m_file).absolutePath()));
}

void tst_InstalledAppScanStore::noFile()
{
    InstalledAppScanStore store(m_file, SystemRoot());
    const auto loaded = store.load();
    QVERIFY(loaded);
    // A missing file is a successful load with no snapshot, not an error.
    QCOMPARE(loaded->has_value(), false);
}

void tst_InstalledAppScanStore::roundTrip()
{
    InstalledAppScanStore store(m_file, SystemRoot());
    const QDateTime before = wholeSeconds(QDateTime::currentDateTimeUtc());
    QVERIFY(store.save(sampleApps()));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const auto loaded = store.load();
    QVERIFY(loaded && loaded->has_value());
    const InstalledAppScanSnapshot &snapshot = **loaded;
    // Version 3 is the only version load accepts; files of versions 2 and 4 are ignored in
    // otherVersionIsIgnored.
    QCOMPARE(snapshot.version, 3);
    QCOMPARE(snapshot.apps, sampleApps());
    QVERIFY(snapshot.scannedAt >= before && snapshot.scannedAt <= after);
    // The stored time has no fractional part, matching the whole-second format load requires.
    QCOMPARE(snapshot.scannedAt.time().msec(), 0);
    QCOMPARE(snapshot, InstalledAppScanSnapshot(sampleApps(), snapshot.scannedAt));
}

void tst_InstalledAppScanStore::fileForm()
{
    InstalledAppScanStore store(m_file, SystemRoot());
    QVERIFY(store.save(sampleApps()));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Empty optionals are left out rather than written as null.
    QVERIFY(!data.contains("null"));
    // The file is indented, with top-level keys four spaces in.
    QVERIFY(data.contains("\n    \"scannedAt\""));
    // Keys sorted at every level: "apps" < "scannedAt" < "version"; in an app "bundleID" < "name" < ...
    QVERIFY(data.indexOf("\"apps\"") < data.indexOf("\"scannedAt\""));
    QVERIFY(data.indexOf("\"scannedAt\"") < data.indexOf("\"version\""));
    QVERIFY(data.indexOf("\"bundleID\"") < data.indexOf("\"name\""));
    QVERIFY(data.indexOf("\"identityFingerprint\"") < data.indexOf("\"signer\""));
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    QCOMPARE(object.value(u"version"_s).toInt(), 3);
    // The time is written as an ISO date with T and Z and no fractional seconds; the rows with a
    // blank for T and with fractional seconds are rejected on load.
    QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"_s)
                .match(object.value(u"scannedAt"_s).toString())
                .hasMatch());
    const QJsonObject beta = object.value(u"apps"_s).toArray().at(1).toObject();
    QCOMPARE(beta.keys(), (QStringList{u"name"_s, u"path"_s, u"signature"_s}));
    QCOMPARE(beta.value(u"signature"_s).toObject().keys(), (QStringList{u"identityFingerprint"_s, u"trust"_s}));
}

void tst_InstalledAppScanStore::emptyList()
{
    InstalledAppScanStore store(m_file, SystemRoot());
    QVERIFY(store.save({}));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An empty list still writes "apps" as an empty array, since a file without "apps" fails to
    // load.
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(u"apps"_s), QJsonValue(QJsonArray()));
    const auto loaded = store.load();
    QVERIFY(loaded && loaded->has_value());
    QVERIFY((*loaded)->apps.isEmpty());
}

void tst_InstalledAppScanStore::secondSaveReplaces()
{
    InstalledAppScanStore store(m_file, SystemRoot());
    writeRaw(validFile(3));
    QVERIFY(store.save(sampleApps().mid(0, 1)));
    const auto loaded = store.load();
    QVERIFY(loaded && loaded->has_value());
    QCOMPARE((*loaded)->apps, sampleApps().mid(0, 1));
    // The saved time is later than the fixed time in validFile, so a save stamps a new time
    // instead of keeping the old one.
    QVERIFY((*loaded)->scannedAt > QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    // The replace leaves no temporary or backup file beside the result.
    QCOMPARE(QDir(QFileInfo(m_file).absolutePath()).entryList(QDir::Files), QStringList{u"InstalledApps.json"_s});
}

void tst_InstalledAppScanStore::otherVersionIsIgnored_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addRow("version 2") << validFile(2);
    QTest::addRow("version 4") << validFile(4);
    // Version 2 with an "apps" of the wrong shape still counts as another version rather than an
    // error, so the version is checked before the rest is parsed.
    QTest::addRow("version 2 of another form") << QByteArray(R"({"version": 2, "apps": {"A": 1}})");
}

void tst_InstalledAppScanStore::otherVersionIsIgnored()
{
    QFETCH(QByteArray, data);
    writeRaw(data);
    InstalledAppScanStore store(m_file, SystemRoot());
    const auto loaded = store.load();
    QVERIFY(loaded);
    QCOMPARE(loaded->has_value(), false);
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An ignored file is left byte for byte as it was.
    QCOMPARE(file.readAll(), data);
}

void tst_InstalledAppScanStore::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QByteArray valid = validFile(3);
    QTest::addRow("not JSON") << QByteArray("{\"version\": 3,");
    QTest::addRow("an array") << QByteArray("[]");
    QTest::addRow("no version") << QByteArray(valid).replace(R"("version": 3,)", "");
    QTest::addRow("version as text") << QByteArray(valid).replace(R"("version": 3)", R"("version": "3")");
    // A fractional version is rejected, not rounded to 3.
    QTest::addRow("fractional version") << QByteArray(valid).replace(R"("version": 3)", R"("version": 3.5)");
    QTest::addRow("no scannedAt") << QByteArray(valid).replace(R"("scannedAt": "2024-05-01T10:00:00Z",)", "");
    QTest::addRow("fractional seconds") << QByteArray(valid).replace("10:00:00Z", "10:00:00.250Z");
    QTest::addRow("blank for T") << QByteArray(valid).replace("2024-05-01T", "2024-05-01 ");
    QTest::addRow("no apps") << QByteArray(R"({"version": 3, "scannedAt": "2024-05-01T10:00:00Z"})");
    QTest::addRow("app without path") << QByteArray(valid).replace(R"("path": "/Applications/A.app",)", "");
    QTest::addRow("bad trust") << QByteArray(valid).replace(R"("trust": "apple")", R"("trust": "trusted")");
    QTest::addRow("no trust") << QByteArray(valid).replace(R"("trust": "apple",)", "");
    // The signer is replaced by a check failure with an unknown value, so the failure names are
    // checked against a fixed set.
    QTest::addRow("bad check failure")
        << QByteArray(valid).replace(R"("signer": "Apple")", R"("checkFailure": "lost")");
    QTest::addRow("app not an object") << QByteArray(valid).replace(R"([{"name")", R"([1, {"name")");
}

void tst_InstalledAppScanStore::unreadableFiles()
{
    QFETCH(QByteArray, data);
    writeRaw(data);
    InstalledAppScanStore store(m_file, SystemRoot());
    const auto loaded = store.load();
    QVERIFY(!loaded);
    // Every failure carries a message.
    QVERIFY(!loaded.error().isEmpty());
}

void tst_InstalledAppScanStore::fifoIsNotWaitedOn()
{
    // Opening a FIFO for reading would wait for a writer, holding the application's start.
    QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
    // Mode 0600 gives the FIFO read and write for the owner; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(m_file).constData(), 0600), 0);
    InstalledAppScanStore store(m_file, SystemRoot());
    const auto loaded = store.load();
    QVERIFY(!loaded);
    QCOMPARE(loaded.error(), u"The file \"InstalledApps.json\" could not be opened: Not a regular file."_s);
    // reset removes the FIFO just as it would a regular file.
    QVERIFY(store.reset());
    QVERIFY(!QFileInfo::exists(m_file));
}

void tst_InstalledAppScanStore::failedSaveKeepsOldFile()
{
    writeRaw(validFile(3));
    // A folder where the application folder's parent should be makes the save fail.
    const QString blocked = m_dir->filePath(u"Blocked/Tessivo Full/InstalledApps.json"_s);
    // A plain file named Blocked sits where a folder must be created, so the store cannot make its
    // folder and the save fails.
    QFile blocker(m_dir->filePath(u"Blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    InstalledAppScanStore blockedStore(blocked, SystemRoot());
    const auto saved = blockedStore.save(sampleApps());
    QVERIFY(!saved);
    QVERIFY(!saved.error().isEmpty());

    // A folder in place of the file: the old content survives a failed replace.
    InstalledAppScanStore store(m_file, SystemRoot());
    QVERIFY(QFile::remove(m_file));
    // A non-empty folder at the file path cannot be replaced by the new file, and its content must
    // survive.
    QVERIFY(QDir().mkpath(m_file + u"/keep"_s));
    QVERIFY(!store.save(sampleApps()));
    QVERIFY(QFileInfo(m_file + u"/keep"_s).isDir());
    // A folder at the file path is an error on load.
    QVERIFY(!store.load());
}

void tst_InstalledAppScanStore::listLargerThanAFileHoldsIsNotWritten()
{
    // What could not be loaded again is not written: the old list stays.
    InstalledAppScanStore store(m_file, SystemRoot());
    QVERIFY(store.save(sampleApps()));
    const QByteArray before = readLocalFile(m_file);
    QList<InstalledApp> apps = sampleApps();
    // A name of maximumFileSize characters alone makes the encoded file larger than the limit,
    // because the rest of the document adds to it.
    apps.first().name = QString(InstalledAppScanStore::maximumFileSize, u'n');
    const auto saved = store.save(apps);
    QVERIFY(!saved);
    QVERIFY2(
        saved.error().startsWith(u"The file \"InstalledApps.json\" was not written: it would hold 32 MiB, "
                                 u"and this file never holds more than 32 MiB."_s),
        qPrintable(saved.error()));
    // The previous file is unchanged after the refused save.
    QCOMPARE(readLocalFile(m_file), before);
}

void tst_InstalledAppScanStore::resetRemovesOnlyTheFile()
{
    InstalledAppScanStore store(m_file, SystemRoot());
    QVERIFY(store.save(sampleApps()));
    QVERIFY(store.reset());
    QVERIFY(!QFileInfo::exists(m_file));
    // Only the file goes; its folder stays.
    QVERIFY(QFileInfo(QFileInfo(m_file).absolutePath()).isDir());
    const auto loaded = store.load();
    QVERIFY(loaded && !loaded->has_value());
    // Resetting when no file exists still succeeds.
    QVERIFY(store.reset());
}

void tst_InstalledAppScanStore::staleScanDoesNotWrite()
{
    InstalledAppScanStore store(m_file, SystemRoot());
    // Stands in for a counter that a reset bumps; isCurrent compares it with the value captured
    // when the scan began.
    std::atomic<int> generation = 1;
    const int captured = generation.load();
    const auto isCurrent = [&] { return generation.load() == captured; };

    // true means the list was written.
    QCOMPARE(store.saveIfCurrent(sampleApps(), isCurrent), Result<bool>(true));
    QVERIFY(QFileInfo::exists(m_file));

    // A local-data reset: the generation moves first, then the file goes.
    ++generation;
    QVERIFY(store.reset());
    // false means the save was skipped, which is not an error.
    QCOMPARE(store.saveIfCurrent(sampleApps(), isCurrent), Result<bool>(false));
    QVERIFY(!QFileInfo::exists(m_file));
    QVERIFY(!QFileInfo::exists(QFileInfo(m_file).absolutePath() + u"/InstalledApps.json"_s));
}

QTEST_GUILESS_MAIN(tst_InstalledAppScanStore)
#include "tst_InstalledAppScanStore.moc"
