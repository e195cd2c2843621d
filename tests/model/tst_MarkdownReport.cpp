/*
 * Tests the Markdown report that AppModel builds, its export through a save dialog, and the same
 * report as printed by the dump tool. Each test starts from init, which builds a fresh fixture
 * with one created app and an empty scan, so the report begins as the shared header with zero
 * rows. FakeSavePanel keeps the request and the completion without running it, so a test can
 * change the model, or destroy it, before answering. Expected texts are whole strings: the header
 * template, escaped cells, the risk names and the separate section for grants gone since the last
 * scan.
 */
#include "FileSizeLimit.h"
#include "ModelFixture.h"
#include "core/JournalStore.h"
#include "model/AppModel.h"
#include "model/SavePanel.h"
#include "model/ShortDate.h"

#include "TccLayouts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Service identifier shared by the example grant and the database rows written for the dump test.
const auto camera = u"kTCCServiceCamera"_s;
// Exact opening of every report, with the row count in %1. The equality checks rely on the
// fixture's model reporting this fixed generation time.
const auto header =
    u"# Tessivo Report\n\n- Generated: 2025-03-07T10:11:12Z\n- Rows: %1\n\n"
    u"| App | Identifier | Permission | Risk | Change | Status | Review Due | Missing | Modified | Note |\n"
    u"| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n"_s;

// The default rank of 50 lies between 45 and 79, so the row's Risk cell reads Medium, as
// hostileTextsReadAsText expects.
Grant exampleGrant(qint64 rank = 50)
{
    Grant grant = makeGrant(u"com.example.app"_s, u"/Applications/Example.app"_s, camera);
    grant.app.displayName = u"Example"_s;
    grant.permission = u"Camera"_s;
    grant.riskRank = rank;
    return grant;
}

/// A save dialog that holds its completion until the test answers it.
class FakeSavePanel final : public SavePanel
{
public:
    // Stays empty until ask runs, so a test can check that the model opened the dialog.
    std::optional<Request> asked;
    // Held unrun; the test calls it with a path or with nullopt to play the user's answer.
    std::function<void(std::optional<QString>)> completion;
    // Only records the request and the callback; nothing is written until the test invokes the
    // completion.
    void ask(const Request &request, std::function<void(std::optional<QString>)> done) override
    {
        asked = request;
        completion = std::move(done);
    }
};

} // namespace

class tst_MarkdownReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void emptyReport();
    void cellsAreEscaped_data();
    void cellsAreEscaped();
    void hostileTextsReadAsText_data();
    void hostileTextsReadAsText();
    void riskNames_data();
    void riskNames();
    void rowOfAGrantWithoutMarkerOrDate();
    void goneSectionAndSearch();
    void exportWritesTheTextOfTheMoment();
    void cancelledExportDoesNothing();
    void failedExportIsReported();
    void exportOnAFullDiskKeepsTheEarlierFile();
    void dumpPrintsTheReport();

private:
    // Declared before m_model, so at destruction the model goes before the fixture that provides
    // its services.
    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<AppModel> m_model;
};

void tst_MarkdownReport::init()
{
    m_model.reset(); // before the services it uses
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->root.makeApp(u"/Applications/Example.app"_s, u"com.example.app"_s);
    m_model = m_fixture->makeModel();
    // An empty scan, so the report starts with no rows and no gone section.
    m_model->setResult(scanOf({}));
}

void tst_MarkdownReport::emptyReport()
{
    // With no grants the report is exactly the header with Rows: 0 and no trailing blank line.
    QCOMPARE(m_model->markdownReport(), header.arg(0));
    m_model->setResult(scanOf({exampleGrant()}));
    // A search that matches nothing brings the count back to 0: the report holds only the rows the
    // search leaves, not the whole scan.
    m_model->setSearchText(u"no such app"_s);
    QCOMPARE(m_model->markdownReport(), header.arg(0));
}

void tst_MarkdownReport::cellsAreEscaped_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("cell");
    // Line feeds become <br>, bars get a backslash, blanks at either end are trimmed, carriage
    // returns pass unchanged while backslashes are doubled, and Markdown brackets and asterisks
    // are escaped.
    QTest::addRow("two lines with a bar") << u"first\nsecond | third"_s << u"first<br>second \\| third"_s;
    QTest::addRow("ending with a line feed") << u"note\n"_s << u"note<br>"_s;
    QTest::addRow("ending with blanks") << u"  note  "_s << u"note"_s;
    QTest::addRow("carriage return and backslash") << u"a\r\\b"_s << u"a\r\\\\b"_s;
    QTest::addRow("Markdown in a note") << u"see [notes](https://x.example) *now*"_s
                                        << u"see \\[notes\\](https://x.example) \\*now\\*"_s;
}

void tst_MarkdownReport::cellsAreEscaped()
{
    QFETCH(QString, note);
    QFETCH(QString, cell);
    const Grant grant = exampleGrant();
    m_model->setResult(scanOf({grant}));
    m_model->updateNote(note, grant);
    const QString text = m_model->markdownReport();
    // The note is the last column of the only row, so its escaped cell must end the report.
    QVERIFY2(text.endsWith(u" | "_s + cell + u" |\n"_s), qPrintable(text));
    // Without a gone section nothing follows the table, not even a blank line.
    QVERIFY(!text.endsWith(u"\n\n"_s));
}

void tst_MarkdownReport::hostileTextsReadAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    // Each row pairs raw text with its cell: every character Markdown would act on gets a
    // backslash, and a plain identifier passes unchanged.
    QTest::addRow("link") << u"[Framecast](https://evil.example)"_s << u"\\[Framecast\\](https://evil.example)"_s;
    QTest::addRow("image") << u"![x](https://evil.example/x.png)"_s << u"!\\[x\\](https://evil.example/x.png)"_s;
    QTest::addRow("HTML tag") << u"<img src=x onerror=alert(1)>"_s << u"\\<img src=x onerror=alert(1)\\>"_s;
    QTest::addRow("autolink") << u"<https://evil.example>"_s << u"\\<https://evil.example\\>"_s;
    QTest::addRow("entity") << u"AT&amp;T"_s << u"AT\\&amp;T"_s;
    QTest::addRow("emphasis, code, strike-through") << u"**big** _it_ `x` ~~old~~"_s
                                                    << u"\\*\\*big\\*\\* \\_it\\_ \\`x\\` \\~\\~old\\~\\~"_s;
    // The backslash is doubled first and the bar then escaped, so a\|b becomes a, two backslashes,
    // an escaping backslash and the bar.
    QTest::addRow("backslash before a bar") << u"a\\|b"_s << u"a\\\\\\|b"_s;
    QTest::addRow("line break tag") << u"a<br>b"_s << u"a\\<br\\>b"_s;
    // Characters that draw nothing are shown as escapes, whose backslash is escaped in turn.
    QTest::addRow("Hangul filler") << u"\u3164"_s << u"\\\\u{3164}"_s;
    QTest::addRow("plain") << u"com.example.app"_s << u"com.example.app"_s;
}

// Names, identifiers and permissions from the databases and the baseline file reach the report as text.
void tst_MarkdownReport::hostileTextsReadAsText()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    Grant grant = exampleGrant();
    grant.app.displayName = text;
    grant.app.bundleIdentifier = text;
    grant.permission = text;
    // A gone entry with the same text checks that the second table escapes its cells as well.
    GrantSnapshotEntry gone;
    gone.key = u"k"_s;
    gone.appName = text;
    gone.identifier = text;
    gone.permission = text;
    m_model->setResult(scanOf({grant}));
    m_model->setRemovedGrants({gone});
    const QString report = m_model->markdownReport();
    // Grant row: app, identifier and permission all escaped, then Medium from the default rank.
    QVERIFY2(report.contains(u"\n| "_s + cell + u" | "_s + cell + u" | "_s + cell + u" | Medium | "_s),
             qPrintable(report));
    // Gone row: the same three cells, then an empty Last Modified since none was set.
    QVERIFY2(report.contains(u"\n| "_s + cell + u" | "_s + cell + u" | "_s + cell + u" |  |\n"_s), qPrintable(report));
    // The report's own Markdown stays as it is.
    QVERIFY(report.startsWith(header.arg(1)));
    QVERIFY(report.contains(u"\n## Gone Since Last Scan\n\n| App | Identifier | Permission | Last Modified |\n"_s));
}

void tst_MarkdownReport::riskNames_data()
{
    QTest::addColumn<qint64>("rank");
    QTest::addColumn<QString>("name");
    // Boundaries: below zero is Unknown, 44 is still Low, 45 is the first Medium and 80 reads
    // High.
    QTest::addRow("negative") << qint64(-1) << u"Unknown"_s;
    QTest::addRow("44") << qint64(44) << u"Low"_s;
    QTest::addRow("45") << qint64(45) << u"Medium"_s;
    QTest::addRow("80") << qint64(80) << u"High"_s;
}

void tst_MarkdownReport::riskNames()
{
    QFETCH(qint64, rank);
    QFETCH(QString, name);
    m_model->setResult(scanOf({exampleGrant(rank)}));
    // The cell after the permission is the risk name.
    QVERIFY(m_model->markdownReport().contains(u" | Camera | "_s + name + u" | "_s));
}

void tst_MarkdownReport::rowOfAGrantWithoutMarkerOrDate()
{
    Grant grant = exampleGrant();
    grant.lastModified = u"2025-03"_s; // shorter than a date: no date
    // Rank 90 gives High.
    Grant removed = exampleGrant(90);
    removed.service = u"kTCCServiceMicrophone"_s;
    removed.permission = u"Microphone"_s;
    removed.app.path = u"/Applications/Gone.app"_s;
    removed.lastModified = u"2025-03-07 10:11:12"_s;
    m_model->setResult(scanOf({grant, removed}));
    // The marker, keyed by the removed grant's journal key, fills its Change cell with App
    // removed; the other row has none.
    m_model->setChangeMarkers({{removed.journalKey(), GrantChangeKind::AppRemoved}});
    // The High row comes first. Status is Unknown with no journal entry, Missing is Yes only on
    // the row whose path the fixture never created, and Modified holds the short date only for the
    // full timestamp.
    QCOMPARE(m_model->markdownReport(),
             header.arg(2) +
                 u"| Example | com.example.app | Microphone | High | App removed | Unknown | No | Yes | "_s +
                 shortDate(removed.lastModified) +
                 u" |  |\n"
                 u"| Example | com.example.app | Camera | Medium |  | Unknown | No | No |  |  |\n"_s);
}

void tst_MarkdownReport::goneSectionAndSearch()
{
    GrantSnapshotEntry gone;
    gone.key = u"k"_s;
    // A bar in the name shows that the gone table escapes cells too.
    gone.appName = u"Old | App"_s;
    gone.identifier = u"com.example.old"_s;
    gone.permission = u"Camera"_s;
    gone.lastModified = u"2024-12-24 08:00:00"_s;
    m_model->setRemovedGrants({gone});
    // Rows stays 0 while the gone section still follows, so the count covers current grants only.
    QCOMPARE(m_model->markdownReport(), header.arg(0) +
                                            u"\n## Gone Since Last Scan\n\n| App | Identifier | Permission | Last Modified |\n"
                                            u"| --- | --- | --- | --- |\n| Old \\| App | com.example.old | Camera | "_s +
                                            shortDate(gone.lastModified) + u" |\n"_s);
}

void tst_MarkdownReport::exportWritesTheTextOfTheMoment()
{
    m_model->setResult(scanOf({exampleGrant()}));
    // Taken before export, since the file must match the text at the moment the dialog opened.
    const QString expected = m_model->markdownReport();
    FakeSavePanel panel;
    // Only opens the dialog; no message is set until it answers.
    m_model->exportMarkdown(panel);
    QVERIFY(panel.asked);
    QCOMPARE(panel.asked->title, u"Export Report"_s);
    QCOMPARE(panel.asked->proposedFileName, u"Tessivo Report.md"_s);
    QCOMPARE(panel.asked->fileExtension, u"md"_s);
    QVERIFY(!m_model->actionMessage());

    m_model->setResult(scanOf({})); // changes while the dialog is open do not reach the file
    // A longer file already at the path proves the export replaces it whole rather than leaving
    // its tail.
    const QString path = QDir(m_fixture->dataFolder.path()).filePath(u"Tessivo Report.md"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older and longer content that must be replaced entirely");
    old.close();
    panel.completion(path);
    QCOMPARE(m_model->actionMessage(), std::optional(u"Report exported."_s));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file holds the report with one grant, not the empty one set while the dialog was open.
    QCOMPARE(QString::fromUtf8(written.readAll()), expected);
}

void tst_MarkdownReport::cancelledExportDoesNothing()
{
    FakeSavePanel panel;
    m_model->exportMarkdown(panel);
    // nullopt plays a cancel: no message and no write.
    panel.completion(std::nullopt);
    QVERIFY(!m_model->actionMessage());
}

void tst_MarkdownReport::failedExportIsReported()
{
    FakeSavePanel panel;
    m_model->exportMarkdown(panel);
    // A folder that does not exist makes the write fail, and the message starts with Export
    // failed.
    panel.completion(QDir(m_fixture->dataFolder.path()).filePath(u"no such folder/report.md"_s));
    QVERIFY(m_model->actionMessage());
    QVERIFY2(m_model->actionMessage()->startsWith(u"Export failed: "_s), qPrintable(*m_model->actionMessage()));

    // A completion after the model is gone writes the file and touches nothing else.
    m_model->exportMarkdown(panel);
    // The model is destroyed while the completion is still held.
    m_model.reset();
    const QString path = QDir(m_fixture->dataFolder.path()).filePath(u"late.md"_s);
    panel.completion(path);
    QVERIFY(QFile::exists(path));
}

void tst_MarkdownReport::exportOnAFullDiskKeepsTheEarlierFile()
{
    m_model->setResult(scanOf({exampleGrant()}));
    const QString folder = m_fixture->dataFolder.path() + u"/Reports"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/Tessivo Report.md"_s;
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // 17 bytes, the length of the text.
    QCOMPARE(earlier.write("an earlier report"), 17);
    earlier.close();

    FakeSavePanel panel;
    m_model->exportMarkdown(panel);
    {
        // While this object lives, a zero size limit makes any write fail; holds confirms it took
        // effect before the completion runs.
        const FileSizeLimit full(0);
        QVERIFY(full.holds());
        panel.completion(path);
    }
    QCOMPARE(m_model->actionMessage(), std::optional(u"Export failed: File too large"_s));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("an earlier report"));
    // Only the earlier file remains, hidden entries included, so a failed write leaves no partial
    // or temporary file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"Tessivo Report.md"_s});
}

void tst_MarkdownReport::dumpPrintsTheReport()
{
    // A client name with a NUL in it, on the row that sorts first: the rows after it must still come, and
    // the NUL is shown as its escape.
    m_fixture->root.writeDatabase(
        m_fixture->root.userDatabase(),
        TccLayouts::macOS14 + tccInsert({camera, u"com.example.app"_s}) +
            tccInsert({u"kTCCServiceScreenCapture"_s, u"com.example.nul"_s}) +
            u"UPDATE access SET client = 'com.example.' || char(0) || 'nul' WHERE client = 'com.example.nul';"_s);
    // The user's own note on that row holds a NUL too: notes are written as they are, so the report's
    // bytes must be written whole rather than as a C string.
    Grant noted = makeGrant(u"com.example.nul"_s, std::nullopt, u"kTCCServiceScreenCapture"_s);
    // Matches the client the database update gave a NUL, so the note lands on that row.
    noted.client = u"com.example."_s + QChar(u'\0') + u"nul"_s;
    noted.identityKind = u"bundleIdentifier"_s;
    const QString dataFolder = m_fixture->root.root().localPath(m_fixture->root.home() +
                                                                u"/Library/Application Support/Tessivo Full"_s);
    QVERIFY(QDir().mkpath(dataFolder));
    // The journal lives in the data folder under the fixture's home, where the dump tool reads
    // notes.
    JournalStore journal(dataFolder, m_fixture->root.root());
    journal.upsertEntry(noted, u"before"_s + QChar(u'\0') + u"after"_s, JournalStatus::Expected, std::nullopt);

    QProcess dump;
    // TESSIVO_DUMP names the tool binary; it reads the fixture's system root and home and prints
    // the report on standard output.
    dump.start(QString::fromUtf8(TESSIVO_DUMP),
               {u"--system-root"_s, m_fixture->root.root().rootDirectory(), u"--home"_s, m_fixture->root.home(),
                u"report"_s});
    // -1 waits with no time limit.
    QVERIFY(dump.waitForFinished(-1));
    QCOMPARE(dump.exitCode(), 0);
    const QString text = QString::fromUtf8(dump.readAllStandardOutput());
    QVERIFY2(text.startsWith(u"# Tessivo Report\n\n- Generated: "_s), qPrintable(text));
    // The note's NUL is written raw, so the output carries bytes past it.
    QVERIFY2(text.contains(u" | before"_s + QChar(u'\0') + u"after |\n"_s), qPrintable(text));
    // Both database rows reach the report despite the NUL in the first.
    QVERIFY2(text.contains(u"- Rows: 2\n"_s), qPrintable(text));
    // The NUL in the client shows as an escape whose backslash is doubled.
    QVERIFY2(text.contains(u" | com.example.\\\\u{0000}nul | Screen Recording | "_s), qPrintable(text));
    QVERIFY2(text.contains(u" | com.example.app | Camera | "_s), qPrintable(text));
    // The output ends with a table row's closing bar and line feed.
    QVERIFY(text.endsWith(u" |\n"_s));
}

QTEST_GUILESS_MAIN(tst_MarkdownReport)
#include "tst_MarkdownReport.moc"
