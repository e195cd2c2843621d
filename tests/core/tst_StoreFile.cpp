// What the stores that keep their files in the application's folder say when that folder cannot be made.

#include "FixtureRoot.h"

#include "core/InstalledAppScanStore.h"
#include "core/JournalStore.h"
#include "core/Records.h"
#include "core/ScanSnapshotStore.h"
#include "core/StoreError.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The data folder as the Mac knows it; each test row puts a file at it or at one of its parents,
// and every expected message names this path in full.
const auto dataFolder = u"/Users/tester/Library/Application Support/Tessivo Full"_s;

/// Saves something with one of the stores in `folder` (a local path); the error text, if it failed.
using Save = std::function<std::optional<QString>(const QString &folder, const SystemRoot &root)>;

// Runs `save` and gives nullopt if nothing is thrown. A StoreError of the file domain with the
// folder-creation code gives its localized description, which the test compares. Any other
// StoreError gives its printed form, so an unexpected error shows up in full in a failed
// comparison rather than matching.
std::optional<QString> thrown(const std::function<void()> &save)
{
    try {
        save();
    } catch (const StoreError &error) {
        if (error.domain() != StoreError::fileDomain || error.code() != StoreError::folderCreationCode)
            return error.printedForm();
        return error.localizedDescription();
    }
    return std::nullopt;
}

// A single Camera grant, so the journal and the baseline stores have something to write.
Grant cameraGrant()
{
    Grant grant;
    grant.service = u"kTCCServiceCamera"_s;
    grant.client = u"com.example.camera"_s;
    grant.state = u"allowed"_s;
    return grant;
}

} // namespace

// QTest needs a column type registered as a metatype before `addColumn` and `QFETCH` can use it.
Q_DECLARE_METATYPE(Save)

class tst_StoreFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void folderThatCannotBeMadeIsNamedAsOnTheMac_data();
    void folderThatCannotBeMadeIsNamedAsOnTheMac();
};

void tst_StoreFile::folderThatCannotBeMadeIsNamedAsOnTheMac_data()
{
    QTest::addColumn<Save>("save");
    QTest::addColumn<QString>("inTheWay"); // a file where a folder belongs
    QTest::addColumn<QString>("reason");
    const Save journal = [](const QString &folder, const SystemRoot &root) {
        JournalStore store(folder, root);
        return thrown(
            [&] { (void)store.upsertEntry(cameraGrant(), u"note"_s, JournalStatus::Expected, {}); });
    };
    const Save baseline = [](const QString &folder, const SystemRoot &root) {
        ScanSnapshotStore store(folder, root);
        ScanResult scan;
        scan.grants = {cameraGrant()};
        return thrown([&] { (void)store.compareWithBaseline(scan); });
    };
    // This store returns a Result instead of throwing, so its error text is taken from the Result.
    const Save installedApps = [](const QString &folder, const SystemRoot &root) {
        InstalledAppScanStore store(folder + u"/InstalledApps.json"_s, root);
        const Result<void> saved = store.save({});
        return saved ? std::nullopt : std::optional(saved.error());
    };
    const QList<std::pair<const char *, Save>> stores = {
        {"journal", journal}, {"baseline", baseline}, {"installed-app cache", installedApps}};
    // Three stores times three places gives nine rows. Each place is a file where a folder of the
    // data folder's path belongs: Library, then Application Support, then the data folder itself.
    for (const auto &[name, save] : stores) {
        QTest::addRow("%s, Application Support a file", name)
            << save << u"/Users/tester/Library/Application Support"_s
            << u"\"/Users/tester/Library/Application Support\" is not a folder"_s;
        QTest::addRow("%s, Library a file", name)
            << save << u"/Users/tester/Library"_s << u"\"/Users/tester/Library\" is not a folder"_s;
        QTest::addRow("%s, the data folder a file", name)
            << save << dataFolder
            << u"\"/Users/tester/Library/Application Support/Tessivo Full\" is not a folder"_s;
    }
}

void tst_StoreFile::folderThatCannotBeMadeIsNamedAsOnTheMac()
{
    QFETCH(Save, save);
    QFETCH(QString, inTheWay);
    QFETCH(QString, reason);
    FixtureRoot fixture;
    // The file stands at a Mac path inside the fixture. A save that succeeds becomes "(saved)"
    // through `value_or`, so it fails the comparison with a readable value.
    fixture.writeFile(inTheWay, "not a folder");
    // The message names the folder and what is in the way as the Mac knows them, not by this machine's
    // local paths.
    QCOMPARE(save(fixture.local(dataFolder), fixture.root()).value_or(u"(saved)"_s),
             u"The folder \"%1\" could not be created: %2."_s.arg(dataFolder, reason));
}

QTEST_GUILESS_MAIN(tst_StoreFile)
#include "tst_StoreFile.moc"
