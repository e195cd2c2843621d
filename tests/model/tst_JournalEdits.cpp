/*
 * Tests how AppModel edits the permission journal: notes, statuses and review dates, plus
 * markExpected and markReviewed, which accept changed grants and write the LastScan.json baseline.
 * init gives each test a new fixture and model whose scan holds two grants of one app, camera and
 * microphone, with no change markers. Failures are forced either with a folder where a data file
 * belongs or with a FileSizeLimit around the failing call. The tests then compare what the model
 * shows with what JournalStore reads back from disk, so a failed save must never look saved.
 */
#include "FileReplacements.h"
#include "FileSizeLimit.h"
#include "LocalFiles.h"
#include "ModelFixture.h"
#include "core/JournalStore.h"
#include "model/AppModel.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// TCC service names used as the grants' services.
const auto camera = u"kTCCServiceCamera"_s;
const auto microphone = u"kTCCServiceMicrophone"_s;
// The message shown when the user's TCC database cannot be read, which the tests treat as missing
// Full Disk Access.
const auto fdaText = u"Grant Full Disk Access first. There isn't any permission data to save as a baseline yet."_s;

/// How many bytes an entry's status takes less as "expected" than as "reviewLater".
constexpr int shrinkOfMarking = 3;

// An unreadable user database maps to the Full Disk Access message. A corrupt system database maps
// to the general scan-issue message.
const ScanIssue unreadableUserDatabase{u"/Users/tester/Library/Application Support/com.apple.TCC/TCC.db"_s,
                                       u"authorization denied"_s, std::nullopt};
const ScanIssue corruptSystemDatabase{u"/Library/Application Support/com.apple.TCC/TCC.db"_s,
                                      u"file is not a database"_s, std::nullopt};

/// Camera grants of `count` apps, each a change since the baseline.
QList<Grant> changedGrants(int count, AppModel &model)
{
    QList<Grant> grants;
    AppModel::ChangeMarkers markers;
    for (int i = 0; i < count; ++i) {
        // Every grant shares the app path but has its own bundle id, so each one has its own
        // journal key.
        grants.append(makeGrant(u"com.example.app%1"_s.arg(i), u"/Applications/Example.app"_s, camera));
        // Each grant is marked New, so markExpected has a change to accept for each of them.
        markers.insert(grants.constLast().journalKey(), GrantChangeKind::New);
    }
    model.setResult(scanOf(grants));
    model.setChangeMarkers(markers);
    return grants;
}

} // namespace

class tst_JournalEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void entryOfAGrantWithoutOneIsFreshAndUnsaved();
    void firstNoteCreatesAnUnknownEntry();
    void reviewLaterGetsADateNinetyDaysOut();
    void otherStatusesKeepTheReviewDate();
    void reviewDateMakesTheStatusReviewLater();
    void failedSaveIsReportedAndAGoodOneClearsIt();
    void noteTypedOnAFullDiskIsNotShownAsSaved();
    void markExpectedWithoutChangesLeavesTheBaseline();
    void markExpectedAcceptsChangedGrantsAndClearsTheSelection();
    void markExpectedSavesEachFileOnce();
    void markExpectedOnAFullDiskSavesNoStatus();
    void markExpectedSavesNoStatusWhenTheBaselineFails_data();
    void markExpectedSavesNoStatusWhenTheBaselineFails();
    void markExpectedIsRefusedWhileScanIssuesBlock_data();
    void markExpectedIsRefusedWhileScanIssuesBlock();
    void markExpectedOfNothingDependsOnTheJournalMessage();
    void markReviewedKeysWithoutChangesWritesNothing();
    void markReviewedKeysKeepsOtherMarkers();
    void markReviewedKeysReportsASnapshotFailure();
    void markReviewedAcceptsTheWholeScan();
    void markReviewedIsRefusedWhileScanIssuesBlock();

private:
    [[nodiscard]] QString dataFile(const QString &name) const { return QDir(m_fixture->dataFolder.path()).filePath(name); }

    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<AppModel> m_model;
    Grant m_camera;
    Grant m_microphone;
};

void tst_JournalEdits::init()
{
    m_model.reset(); // before the services it uses
    // A new fixture for each test, so no journal file carries over, as the first test checks.
    m_fixture = std::make_unique<ModelFixture>();
    m_model = m_fixture->makeModel();
    // The bundle the grants below point to.
    m_fixture->root.makeApp(u"/Applications/Example.app"_s, u"com.example.app"_s);
    m_camera = makeGrant(u"com.example.app"_s, u"/Applications/Example.app"_s, camera);
    m_microphone = makeGrant(u"com.example.app"_s, u"/Applications/Example.app"_s, microphone);
    // The scan shows both grants with no change markers, so nothing counts as changed until a test
    // sets markers.
    m_model->setResult(scanOf({m_camera, m_microphone}));
}

void tst_JournalEdits::entryOfAGrantWithoutOneIsFreshAndUnsaved()
{
    const JournalEntry entry = m_model->entry(m_camera);
    QCOMPARE(entry.key, m_camera.journalKey());
    QCOMPARE(entry.note, QString());
    QCOMPARE(entry.status, JournalStatus::Unknown);
    QVERIFY(!entry.reviewDate);
    // Reading an entry never writes the file.
    QVERIFY(!QFile::exists(dataFile(u"Journal.json"_s)));
}

void tst_JournalEdits::firstNoteCreatesAnUnknownEntry()
{
    m_model->updateNote(u"webcam for calls"_s, m_camera);
    const JournalEntry entry = m_model->journalEntries().value(m_camera.journalKey());
    QCOMPARE(entry.note, u"webcam for calls"_s);
    QCOMPARE(entry.status, JournalStatus::Unknown);
    QVERIFY(!entry.reviewDate);
    // The very first note creates the journal file.
    QVERIFY(QFile::exists(dataFile(u"Journal.json"_s)));
}

void tst_JournalEdits::reviewLaterGetsADateNinetyDaysOut()
{
    // One second of slack on each side of the call. The date must fall between 90 days after the
    // time just before it and 90 days after the time just after it.
    const QDateTime before = QDateTime::currentDateTime().addDays(90).addSecs(-1);
    m_model->updateStatus(JournalStatus::ReviewLater, m_camera);
    const QDateTime after = QDateTime::currentDateTime().addDays(90).addSecs(1);
    const std::optional<QDateTime> date = m_model->entry(m_camera).reviewDate;
    QVERIFY(date);
    QVERIFY2(*date >= before && *date <= after, qPrintable(date->toString(Qt::ISODate)));

    // An entry that has a date keeps it.
    const QDateTime chosen = QDateTime::currentDateTimeUtc().addDays(3);
    m_model->updateReviewDate(chosen, m_microphone);
    m_model->updateStatus(JournalStatus::ReviewLater, m_microphone);
    // Compared in whole seconds, so any sub-second part is ignored.
    QCOMPARE(m_model->entry(m_microphone).reviewDate->toSecsSinceEpoch(), chosen.toSecsSinceEpoch());
}

void tst_JournalEdits::otherStatusesKeepTheReviewDate()
{
    m_model->updateReviewDate(QDateTime::currentDateTimeUtc().addDays(-1), m_camera);
    // A review date in the past marks the grant as needing review while its status allows it.
    QVERIFY(m_model->permissionNeedsReview(m_camera));
    m_model->updateStatus(JournalStatus::Expected, m_camera);
    const JournalEntry entry = m_model->entry(m_camera);
    QCOMPARE(entry.status, JournalStatus::Expected);
    QVERIFY(entry.reviewDate);
    // The date is kept, but the Expected status ends the need for review.
    QVERIFY(!m_model->permissionNeedsReview(m_camera));
}

void tst_JournalEdits::reviewDateMakesTheStatusReviewLater()
{
    m_model->updateStatus(JournalStatus::Expected, m_camera);
    m_model->updateNote(u"kept"_s, m_camera);
    m_model->updateReviewDate(QDateTime::currentDateTimeUtc().addDays(10), m_camera);
    // Setting a date switches Expected to ReviewLater and leaves the note alone.
    QCOMPARE(m_model->entry(m_camera).status, JournalStatus::ReviewLater);
    QCOMPARE(m_model->entry(m_camera).note, u"kept"_s);
}

void tst_JournalEdits::failedSaveIsReportedAndAGoodOneClearsIt()
{
    // A folder where the file belongs makes every save fail.
    QVERIFY(QDir().mkpath(dataFile(u"Journal.json"_s)));
    m_model->updateNote(u"lost for now"_s, m_camera);
    QVERIFY(m_model->journalError());
    QVERIFY2(m_model->journalError()->startsWith(u"Journal save failed: Error Domain="_s),
             qPrintable(*m_model->journalError()));
    // The failed edit is not shown as saved.
    QVERIFY(m_model->journalEntries().isEmpty());

    QVERIFY(QDir(dataFile(u"Journal.json"_s)).removeRecursively());
    m_model->updateNote(u"saved"_s, m_microphone);
    QVERIFY(!m_model->journalError());
    // The failed edit reached the file with the good save.
    QCOMPARE(m_model->journalEntries().value(m_camera.journalKey()).note, u"lost for now"_s);
}

void tst_JournalEdits::noteTypedOnAFullDiskIsNotShownAsSaved()
{
    m_model->updateNote(u"kept"_s, m_camera);
    QVERIFY(!m_model->journalError());
    const QByteArray before = readLocalFile(dataFile(u"Journal.json"_s));
    {
        // The limit covers only the braces, so later writes in this test are unrestricted.
        const FileSizeLimit full(0);
        QVERIFY(full.holds());
        m_model->updateNote(u"kept, and more"_s, m_camera);
    }
    // The message names the file and carries the write error's code.
    QCOMPARE(m_model->journalError(),
             std::optional(
                 u"Journal save failed: Error Domain=Tessivo.FileError Code=%1 \"The file \"Journal.json\" "
                 "could not be written: File too large.\""_s.arg(int(QFileDevice::WriteError))));
    QCOMPARE(m_model->entry(m_camera).note, u"kept"_s);
    // Both the shown note and the file stay as they were before the limit.
    QCOMPARE(readLocalFile(dataFile(u"Journal.json"_s)), before);
}

void tst_JournalEdits::markExpectedWithoutChangesLeavesTheBaseline()
{
    QVERIFY(m_model->markExpected({m_camera, m_microphone}));
    QCOMPARE(m_model->entry(m_camera).status, JournalStatus::Expected);
    QCOMPARE(m_model->entry(m_microphone).status, JournalStatus::Expected);
    // With no change markers, marking Expected writes no baseline.
    QVERIFY(!QFile::exists(dataFile(u"LastScan.json"_s)));
}

void tst_JournalEdits::markExpectedAcceptsChangedGrantsAndClearsTheSelection()
{
    m_model->setChangeMarkers({{m_camera.journalKey(), GrantChangeKind::New},
                               {m_microphone.journalKey(), GrantChangeKind::Changed}});
    m_model->setSelectedGrantID(m_camera.id());
    QVERIFY(m_model->markExpected({m_camera}));
    // Only the accepted grant loses its marker.
    QCOMPARE(m_model->changeMarkers().keys(), QList<QString>{m_microphone.journalKey()});
    // The selected grant was among those accepted, so the selection is cleared.
    QVERIFY(!m_model->selectedGrantID());
    QVERIFY(QFile::exists(dataFile(u"LastScan.json"_s)));

    // A selection among other grants stays.
    m_model->setSelectedGrantID(m_camera.id());
    QVERIFY(m_model->markExpected({m_microphone}));
    // The selected camera grant is not among the grants accepted here, so its selection remains.
    QCOMPARE(m_model->selectedGrantID(), std::optional(m_camera.id()));
}

void tst_JournalEdits::markExpectedSavesEachFileOnce()
{
    const QList<Grant> grants = changedGrants(300, *m_model);
    // Counts the files replaced in the data folder during the call below.
    FileReplacements replacements(m_fixture->dataFolder.path());
    QVERIFY(replacements.holds());
    QVERIFY(m_model->markExpected(grants));
    // 300 grants still cost one journal write and one baseline write.
    QCOMPARE(replacements.count(u"Journal.json"_s), 1);
    QCOMPARE(replacements.count(u"LastScan.json"_s), 1);

    QVERIFY(m_model->changeMarkers().isEmpty());
    // Read back from disk to check that all 300 Expected statuses were written.
    JournalStore written(m_fixture->dataFolder.path(), SystemRoot());
    written.load();
    QCOMPARE(written.entries().size(), grants.size());
    for (const JournalEntry &entry : written.entries())
        QCOMPARE(entry.status, JournalStatus::Expected);
    QCOMPARE(m_model->journalEntries().size(), grants.size());
}

void tst_JournalEdits::markExpectedOnAFullDiskSavesNoStatus()
{
    m_model->updateNote(u"kept"_s, m_camera);
    // The model's entries before the call, to compare after it fails.
    const AppModel::JournalEntries entries = m_model->journalEntries();
    const QByteArray before = readLocalFile(dataFile(u"Journal.json"_s));
    const QList<Grant> grants = changedGrants(300, *m_model);
    // Room for the statuses of some of the grants, not of all.
    const qint64 room = 20000;
    {
        // The current journal plus 20000 bytes, which is too small for 300 more statuses.
        const FileSizeLimit full(rlim_t(before.size() + room));
        QVERIFY(full.holds());
        QVERIFY(!m_model->markExpected(grants));
    }
    QVERIFY(m_model->journalError());
    QVERIFY2(m_model->journalError()->startsWith(u"Journal save failed: Error Domain="_s),
             qPrintable(*m_model->journalError()));
    // A failed markExpected leaves the shown entries, the file and every marker unchanged, and
    // writes no baseline.
    QCOMPARE(m_model->journalEntries(), entries);
    QCOMPARE(readLocalFile(dataFile(u"Journal.json"_s)), before);
    QCOMPARE(m_model->changeMarkers().size(), grants.size());
    QVERIFY(!QFile::exists(dataFile(u"LastScan.json"_s)));

    // The next save writes its own edit and nothing of the failed action.
    m_model->updateNote(u"saved"_s, m_microphone);
    QVERIFY(!m_model->journalError());
    JournalStore written(m_fixture->dataFolder.path(), SystemRoot());
    written.load();
    // Only the camera and microphone entries exist. None of the 300 statuses from the failed
    // action leaked into the file.
    QCOMPARE(written.entries().size(), 2);
    QCOMPARE(written.entry(m_camera)->note, u"kept"_s);

    // With room, all of it is saved, more than the full disk would have taken.
    QVERIFY(m_model->markExpected(grants));
    // The full journal is larger than the limit allowed, so the limit really did block the save
    // earlier.
    QVERIFY(readLocalFile(dataFile(u"Journal.json"_s)).size() > before.size() + room);
}

void tst_JournalEdits::markExpectedSavesNoStatusWhenTheBaselineFails_data()
{
    // What stops the baseline: a folder in its place, or a disk that takes files up to the size of the
    // journal as it was, or only up to that of the journal of the marked statuses.
    QTest::addColumn<bool>("folderAtBaseline");
    QTest::addColumn<QString>("diskTakes");
    QTest::addColumn<bool>("restored");
    // No size limit; the folder alone blocks the baseline, and the old journal can be written
    // back.
    QTest::addRow("folder at LastScan.json") << true << u"anything"_s << true;
    // The limit fits the old journal but not the baseline, so restoring the old journal succeeds.
    QTest::addRow("disk full for the baseline") << false << u"the journal as it was"_s << true;
    // The limit fits only the smaller marked journal, so the restore fails and the marked statuses
    // stay.
    QTest::addRow("disk full for the baseline and the journal as it was")
        << false << u"the marked journal"_s << false;
}

void tst_JournalEdits::markExpectedSavesNoStatusWhenTheBaselineFails()
{
    QFETCH(bool, folderAtBaseline);
    QFETCH(QString, diskTakes);
    QFETCH(bool, restored);
    const QList<Grant> grants = changedGrants(300, *m_model);
    // "reviewLater" is longer than "expected": the journal of the marked statuses is the smaller one, so a
    // disk can take it but not the journal as it was.
    for (const Grant &grant : grants)
        m_model->updateStatus(JournalStatus::ReviewLater, grant);
    // All 300 single saves succeeded, so before is the journal with every status set to
    // reviewLater.
    QVERIFY(!m_model->journalError());
    const AppModel::JournalEntries entries = m_model->journalEntries();
    const QByteArray before = readLocalFile(dataFile(u"Journal.json"_s));
    // With 300 grants the marked journal is 900 bytes smaller, e.g. a 50000-byte journal gives
    // 49100.
    const qint64 marked = before.size() - qint64(grants.size()) * shrinkOfMarking;
    if (folderAtBaseline)
        QVERIFY(QDir().mkpath(dataFile(u"LastScan.json"_s)));
    {
        std::optional<FileSizeLimit> full;
        if (diskTakes != u"anything"_s) {
            // The chosen limit decides which of the two journals can be written.
            const qint64 limit = diskTakes == u"the marked journal"_s ? marked : before.size();
            QVERIFY(full.emplace(rlim_t(limit)).holds());
        }
        // Refused in every row, because the baseline could not be written.
        QVERIFY(!m_model->markExpected(grants));
    }
    QVERIFY(m_model->snapshotError());
    QVERIFY2(m_model->snapshotError()->startsWith(u"Snapshot failed: "_s),
             qPrintable(*m_model->snapshotError()));
    // No partial baseline is left behind: in the folder row the folder remains, and in the other
    // rows there is no file.
    QCOMPARE(QFileInfo(dataFile(u"LastScan.json"_s)).isDir(), folderAtBaseline);
    QVERIFY(folderAtBaseline || !QFile::exists(dataFile(u"LastScan.json"_s)));
    // Every change stays marked, because the review was not recorded.
    QCOMPARE(m_model->changeMarkers().size(), grants.size());

    JournalStore written(m_fixture->dataFolder.path(), SystemRoot());
    written.load();
    // What is shown is what the file holds.
    QCOMPARE(written.entries().size(), m_model->journalEntries().size());
    for (const JournalEntry &entry : m_model->journalEntries())
        QCOMPARE(written.entries().value(entry.key).status, entry.status);
    if (restored) {
        QVERIFY(!m_model->journalError());
        QCOMPARE(m_model->journalEntries(), entries);
        QCOMPARE(readLocalFile(dataFile(u"Journal.json"_s)), before);
    } else {
        // What stays is said.
        QVERIFY(m_model->journalError());
        QVERIFY2(m_model->journalError()->startsWith(u"Journal save failed: Error Domain="_s)
                     && m_model->journalError()->contains(u"File too large"_s)
                     && m_model->journalError()->contains(
                         u"The permissions just marked Expected stay so in the journal, though their changes "
                         "were not marked reviewed."_s),
                 qPrintable(*m_model->journalError()));
        // The file is exactly the marked journal, matching the Expected statuses the model shows.
        QCOMPARE(readLocalFile(dataFile(u"Journal.json"_s)).size(), marked);
        for (const JournalEntry &entry : m_model->journalEntries())
            QCOMPARE(entry.status, JournalStatus::Expected);
    }
}

void tst_JournalEdits::markExpectedIsRefusedWhileScanIssuesBlock_data()
{
    QTest::addColumn<ScanIssue>("issue");
    QTest::addColumn<QString>("message");
    QTest::addRow("no Full Disk Access") << unreadableUserDatabase << fdaText;
    QTest::addRow("other issue") << corruptSystemDatabase << u"Resolve scan issues before marking changes reviewed."_s;
}

void tst_JournalEdits::markExpectedIsRefusedWhileScanIssuesBlock()
{
    QFETCH(ScanIssue, issue);
    QFETCH(QString, message);
    m_model->setResult(scanOf({m_camera}, {issue}));
    m_model->setChangeMarkers({{m_camera.journalKey(), GrantChangeKind::New}});
    QVERIFY(!m_model->markExpected({m_camera}));
    // The statuses are still saved as Expected; only the review of the changes is refused.
    QCOMPARE(m_model->entry(m_camera).status, JournalStatus::Expected);
    QCOMPARE(m_model->actionMessage(), std::optional(message));
    // The marker remains because the review was refused.
    QCOMPARE(m_model->changeMarkers().size(), 1);
}

void tst_JournalEdits::markExpectedOfNothingDependsOnTheJournalMessage()
{
    // An empty list succeeds while no journal error is set.
    QVERIFY(m_model->markExpected({}));
    m_model->setJournalError(u"Journal load failed: broken"_s);
    // An existing journal error makes even an empty list fail.
    QVERIFY(!m_model->markExpected({}));
}

void tst_JournalEdits::markReviewedKeysWithoutChangesWritesNothing()
{
    QVERIFY(QDir().mkpath(dataFile(u"LastScan.json"_s))); // unreadable: it must not be read
    // The camera key has no marker, so nothing changes and the baseline is neither read nor
    // written.
    QVERIFY(m_model->markReviewed(QSet<QString>{m_camera.journalKey()}));
    QVERIFY(!m_model->snapshotError());

    m_model->setResult(scanOf({m_camera}, {corruptSystemDatabase}));
    // A blocking scan issue refuses even a review that would change nothing.
    QVERIFY(!m_model->markReviewed(QSet<QString>{m_camera.journalKey()}));
}

void tst_JournalEdits::markReviewedKeysKeepsOtherMarkers()
{
    const QDateTime baseline = QDateTime::currentDateTimeUtc().addDays(-2);
    GrantSnapshotEntry gone;
    gone.key = u"gone-key"_s;
    GrantSnapshotEntry alsoGone;
    alsoGone.key = u"also-gone"_s;
    m_model->setBaselineDate(baseline);
    m_model->setChangeMarkers({{m_camera.journalKey(), GrantChangeKind::New},
                               {m_microphone.journalKey(), GrantChangeKind::Changed}});
    m_model->setRemovedGrants({gone, alsoGone});
    // One key clears a change marker, the other a removed grant. Other markers and removed grants
    // stay.
    QVERIFY(m_model->markReviewed(QSet<QString>{m_camera.journalKey(), u"gone-key"_s}));
    QCOMPARE(m_model->changeMarkers().keys(), QList<QString>{m_microphone.journalKey()});
    QCOMPARE(m_model->removedGrants(), QList<GrantSnapshotEntry>{alsoGone});
    // Reviewing chosen keys does not move the baseline date.
    QCOMPARE(m_model->baselineDate(), std::optional(baseline));
}

void tst_JournalEdits::markReviewedKeysReportsASnapshotFailure()
{
    QVERIFY(QDir().mkpath(dataFile(u"LastScan.json"_s)));
    m_model->setChangeMarkers({{m_camera.journalKey(), GrantChangeKind::New}});
    m_model->setSelectedGrantID(m_camera.id());
    // The folder at LastScan.json makes the snapshot fail.
    QVERIFY(!m_model->markReviewed(QSet<QString>{m_camera.journalKey()}));
    QVERIFY(m_model->snapshotError());
    QVERIFY(m_model->snapshotError()->startsWith(u"Snapshot failed: "_s));
    QCOMPARE(m_model->changeMarkers().size(), 1);
    // After that failure the marker and the selection both stay.
    QCOMPARE(m_model->selectedGrantID(), std::optional(m_camera.id()));
}

void tst_JournalEdits::markReviewedAcceptsTheWholeScan()
{
    GrantSnapshotEntry gone;
    gone.key = u"gone-key"_s;
    m_model->setChangeMarkers({{m_camera.journalKey(), GrantChangeKind::New}});
    m_model->setRemovedGrants({gone});
    m_model->setSnapshotError(u"Snapshot failed: earlier"_s);
    // One second earlier than now, so a baseline date set during the call compares later than it.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    m_model->markReviewed();
    QVERIFY(m_model->changeMarkers().isEmpty());
    QVERIFY(m_model->removedGrants().isEmpty());
    QVERIFY(m_model->baselineDate() && *m_model->baselineDate() >= before);
    // A successful review clears the earlier snapshot error.
    QVERIFY(!m_model->snapshotError());
    QCOMPARE(m_model->actionMessage(), std::optional(u"Current scan marked reviewed."_s));
    QVERIFY(QFile::exists(dataFile(u"LastScan.json"_s)));
}

void tst_JournalEdits::markReviewedIsRefusedWhileScanIssuesBlock()
{
    m_model->setResult(scanOf({m_camera}, {corruptSystemDatabase}));
    m_model->markReviewed();
    // A corrupt system database gives the general message.
    QCOMPARE(m_model->actionMessage(), std::optional(u"Resolve scan issues before marking this scan reviewed."_s));
    m_model->setResult(scanOf({m_camera}, {unreadableUserDatabase}));
    m_model->markReviewed();
    // An unreadable user database gives the Full Disk Access message.
    QCOMPARE(m_model->actionMessage(), std::optional(fdaText));
    // Neither refused review wrote a baseline.
    QVERIFY(!QFile::exists(dataFile(u"LastScan.json"_s)));
}

QTEST_GUILESS_MAIN(tst_JournalEdits)
#include "tst_JournalEdits.moc"
