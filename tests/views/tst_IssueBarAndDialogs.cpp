#include "app/MainWindow.h"
#include "platform/desktop/DesktopSoftwareUpdater.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/Style.h"
#include "views/frame/ActionBar.h"
#include "views/frame/ActionDialogs.h"
#include "views/frame/FocusedNavigationBar.h"
#include "views/frame/IssueBar.h"
#include "views/frame/MessageDialog.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "DemoRootMaker.h"
#include "TccLayouts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ContentView::Mode)

namespace {

const auto camera = u"kTCCServiceCamera"_s;
const auto appId = u"com.example.app"_s;
const auto tccutil = u"/usr/bin/tccutil"_s;
const auto userDatabaseSource = u"/Users/tester/Library/Application Support/com.apple.TCC/TCC.db"_s;
const auto systemDatabaseSource = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
const auto locationSource = u"/var/db/locationd/clients.plist"_s;
const auto cannotDisable =
    u"This permission can't be disabled automatically. Open Privacy Settings and remove it there."_s;
const auto couldNotDisable =
    u"Couldn't disable Camera for Example. macOS wouldn't let Tessivo reset it, often because the app is no "
    "longer installed or the grant is system-level. Remove it in System Settings \u25B8 Privacy & Security."_s;
const auto unchecked =
    u"Tessivo couldn't check whether Camera was disabled for Example: the permission database couldn't be "
    "read. Check it in System Settings \u25B8 Privacy & Security."_s;
const auto stillGranted =
    u"Couldn't disable Camera for Example. The reset reported success, but the permission is still granted, "
    u"often "
    "because the grant is system-level. Remove it in System Settings \u25B8 Privacy & Security."_s;

ScanIssue issue(const QString &source, const QString &message,
                const std::optional<QString> &suggestion = std::nullopt)
{
    return ScanIssue{source, message, suggestion};
}

/// A reset tool that writes each run's arguments to a log and then hands over to `then`: the demo's
/// stand-in, or a few lines of shell that fail.
QByteArray recordingTool(const QString &log, const QByteArray &then)
{
    return "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log.toUtf8() + "'\n" + then;
}

QStringList loggedRuns(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

/// The widgets of the bar that carry hover help, with their texts, top to bottom.
QStringList hoverTexts(IssueBar *bar)
{
    QList<QWidget *> hosts;
    for (QWidget *widget : bar->findChildren<QWidget *>()) {
        if (QuickHoverHelp::of(widget) && widget->isVisible())
            hosts << widget;
    }
    std::sort(hosts.begin(), hosts.end(), [bar](QWidget *a, QWidget *b) {
        return a->mapTo(bar, QPoint()).y() < b->mapTo(bar, QPoint()).y();
    });
    QStringList texts;
    for (QWidget *host : hosts)
        texts << QuickHoverHelp::of(host)->text();
    return texts;
}

/// The scene of a reset: the fixture root holds a user database with the Example app's camera and
/// microphone grants and the Example bundle; the reset tool is `tool`, logging its runs.
struct ResetScene
{
    QTemporaryDir logFolder;
    QString log = logFolder.filePath(u"runs.log"_s);
    std::unique_ptr<ViewScene> scene;

    explicit ResetScene(const QByteArray &then)
    {
        scene = std::make_unique<ViewScene>(true, [&](ModelFixture &fixture) {
            fixture.root.makeApp(u"/Applications/Example.app"_s, appId, {{u"CFBundleName"_s, u"Example"_s}});
            fixture.root.writeDatabase(fixture.root.userDatabase(),
                                       TccLayouts::macOS14 + tccInsert({camera, appId}) +
                                           tccInsert({u"kTCCServiceMicrophone"_s, appId}));
            fixture.root.writeFile(tccutil, recordingTool(log, then));
            QFile::setPermissions(fixture.root.local(tccutil), QFile::ReadOwner | QFile::ExeOwner);
        });
    }
    [[nodiscard]] AppModel &model() const { return *scene->model; }
    [[nodiscard]] std::optional<Grant> grant(const QString &service) const
    {
        for (const Grant &candidate : model().result().grants) {
            if (candidate.service == service && candidate.client == appId)
                return candidate;
        }
        return std::nullopt;
    }
    /// Asks for an action as a grant's menu does: selects the grant, then sets the pending action.
    void ask(PendingGrantAction::Kind kind, const Grant &target) const
    {
        model().setSelectedGrantID(target.id());
        model().setPendingAction(PendingGrantAction{kind, target});
    }
};

} // namespace

class tst_IssueBarAndDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void issueSummaries_data();
    void issueSummaries();
    void accessIssue_data();
    void accessIssue();
    void suggestionText_data();
    void suggestionText();

    void barPerMode_data();
    void barPerMode();
    void accessRowComesFirstOnOrange();
    void summaryRowsWithSourcesAndSuggestions();
    void unwritableJournalFolderIsReportedEverywhere();
    void failedBaselineWriteIsReportedEverywhere();

    void confirmationTexts_data();
    void confirmationTexts();
    void resetRunsTheToolOnceThenRescans();
    void resetGuardRunsNothing_data();
    void resetGuardRunsNothing();
    void failedReset_data();
    void failedReset();
    void resetToolThatTakesLongLeavesTheWindowGoing();
    void cancelAndDismissalClearOnlyThePendingAction_data();
    void cancelAndDismissalClearOnlyThePendingAction();
    void moveToTrashIsTheModels();
    void alertClears_data();
    void alertClears();
    void alertWaitsForTheConfirmation();
    void updateCheckMessageShows();
    void demoRootResetInTheWindow();
};

void tst_IssueBarAndDialogs::issueSummaries_data()
{
    QTest::addColumn<QList<ScanIssue>>("issues");
    QTest::addColumn<QList<IssueSummary>>("summaries");
    const std::optional<QString> none;
    QTest::addRow("none") << QList<ScanIssue>{} << QList<IssueSummary>{};
    QTest::addRow("same problem from two sources")
        << QList<ScanIssue>{issue(systemDatabaseSource, u"locked"_s, u"wait"_s),
                            issue(locationSource, u"locked"_s, u"wait"_s)}
        << QList<IssueSummary>{{u"locked"_s, u"wait"_s, {systemDatabaseSource, locationSource}}};
    QTest::addRow("a path twice is listed twice")
        << QList<ScanIssue>{issue(locationSource, u"locked"_s), issue(locationSource, u"locked"_s)}
        << QList<IssueSummary>{{u"locked"_s, none, {locationSource, locationSource}}};
    QTest::addRow("different suggestions stay apart")
        << QList<ScanIssue>{issue(systemDatabaseSource, u"locked"_s, u"wait"_s),
                            issue(locationSource, u"locked"_s, u"retry"_s),
                            issue(userDatabaseSource, u"locked"_s)}
        << QList<IssueSummary>{{u"locked"_s, u"wait"_s, {systemDatabaseSource}},
                               {u"locked"_s, u"retry"_s, {locationSource}},
                               {u"locked"_s, none, {userDatabaseSource}}};
    QTest::addRow("a suggestion and none differ, an empty one too")
        << QList<ScanIssue>{issue(systemDatabaseSource, u"x"_s), issue(locationSource, u"x"_s, QString())}
        << QList<IssueSummary>{{u"x"_s, none, {systemDatabaseSource}}, {u"x"_s, QString(), {locationSource}}};
    QTest::addRow("by message, capitals first")
        << QList<ScanIssue>{issue(locationSource, u"b"_s), issue(locationSource, u"a"_s),
                            issue(locationSource, u"B"_s)}
        << QList<IssueSummary>{{u"B"_s, none, {locationSource}},
                               {u"a"_s, none, {locationSource}},
                               {u"b"_s, none, {locationSource}}};
}

void tst_IssueBarAndDialogs::issueSummaries()
{
    QFETCH(QList<ScanIssue>, issues);
    QFETCH(QList<IssueSummary>, summaries);
    QCOMPARE(IssueBar::issueSummaries(issues), summaries);
}

void tst_IssueBarAndDialogs::accessIssue_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("access");
    QTest::addRow("upper case") << u"NEEDS FULL DISK ACCESS"_s << true;
    QTest::addRow("mixed case") << u"Grant Full disk Access first"_s << true;
    QTest::addRow("denied") << u"Authorization Denied while reading TCC.db."_s << true;
    QTest::addRow("unreadable file alone") << u"unable to open database file"_s << false;
    QTest::addRow("other") << u"database is locked"_s << false;
}

void tst_IssueBarAndDialogs::accessIssue()
{
    QFETCH(QString, message);
    QFETCH(bool, access);
    QCOMPARE(IssueBar::hasAccessIssue({issue(locationSource, u"fine"_s), issue(locationSource, message)}),
             access);
}

void tst_IssueBarAndDialogs::suggestionText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("suggestion");
    QTest::addColumn<std::optional<QString>>("shown");
    QTest::addRow("own suggestion") << u"locked"_s << std::optional(u"wait"_s) << std::optional(u"wait"_s);
    QTest::addRow("unreadable database")
        << u"Authorization denied while reading TCC.db."_s << std::optional(u"Run the scanner again."_s)
        << std::optional(u"Grant Full Disk Access to Tessivo, then quit and reopen it."_s);
    QTest::addRow("unreadable database without suggestion")
        << u"Authorization denied while reading TCC.db."_s << std::optional<QString>()
        << std::optional<QString>();
    QTest::addRow("only the exact message") << u"authorization denied while reading TCC.db."_s
                                            << std::optional(u"wait"_s) << std::optional(u"wait"_s);
}

void tst_IssueBarAndDialogs::suggestionText()
{
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, suggestion);
    QFETCH(std::optional<QString>, shown);
    QCOMPARE((IssueSummary{message, suggestion, {}}.suggestionText()), shown);
}

void tst_IssueBarAndDialogs::barPerMode_data()
{
    QTest::addColumn<ContentView::Mode>("mode");
    QTest::addColumn<QList<ScanIssue>>("issues");
    QTest::addColumn<QString>("journalError");
    QTest::addColumn<QStringList>("lines"); // empty: no bar
    const QList<ScanIssue> lockedLocation{issue(locationSource, u"Location data couldn't be read."_s)};
    const QList<ScanIssue> deniedDatabase{
        issue(userDatabaseSource, u"Authorization denied while reading TCC.db."_s, u"Grant access."_s)};
    const QString journal = u"Journal save failed: no room"_s;
    for (const auto &[name, mode] : {std::pair{"full workspace", ContentView::Mode::fullWorkspace},
                                     std::pair{"focused page", ContentView::Mode::focusedPage},
                                     std::pair{"overview", ContentView::Mode::overview}}) {
        const bool full = mode == ContentView::Mode::fullWorkspace;
        QTest::addRow("%s, a scan issue", name)
            << mode << lockedLocation << QString()
            << (full ? QStringList{u"Location data couldn't be read."_s} : QStringList{});
        QTest::addRow("%s, a journal error", name)
            << mode << QList<ScanIssue>{} << journal << QStringList{journal};
        QTest::addRow("%s, both", name)
            << mode << lockedLocation << journal
            << (full ? QStringList{u"Location data couldn't be read."_s, journal} : QStringList{journal});
        // The Full Disk Access state explains the unreadable database on its own.
        QTest::addRow("%s, only missing Full Disk Access", name)
            << mode << deniedDatabase << QString() << QStringList{};
    }
}

void tst_IssueBarAndDialogs::barPerMode()
{
    QFETCH(ContentView::Mode, mode);
    QFETCH(QList<ScanIssue>, issues);
    QFETCH(QString, journalError);
    QFETCH(QStringList, lines);
    ViewScene scene;
    QVERIFY(scene.show(scanOf({makeGrant(appId, std::nullopt, camera)}, issues)));
    if (!journalError.isEmpty())
        scene.model->setJournalError(journalError);
    if (mode == ContentView::Mode::overview) {
        scene.model->setIsFullView(false);
        scene.model->setViewMode(SidebarItem::global);
        scene.refresh();
    } else {
        scene.open(SidebarItem::securityCheckup, mode == ContentView::Mode::fullWorkspace);
    }
    QCOMPARE(scene.view->mode(), mode);
    IssueBar *bar = scene.view->issueBar();
    QVERIFY(bar);
    QCOMPARE(bar->isVisible(), !lines.isEmpty());
    if (lines.isEmpty())
        return;
    QCOMPARE(bar->lines(), lines);
    QCOMPARE(bar->content(), mode == ContentView::Mode::fullWorkspace ? IssueBar::Content::everything
                                                                      : IssueBar::Content::fileErrors);
    // At the very top of the window, above the bars.
    QCOMPARE(bar->mapTo(scene.view.get(), QPoint()).y(), 0);
    QCOMPARE(bar->width(), scene.view->width());
    if (auto *actionBar = scene.visible<ActionBar>())
        QVERIFY(actionBar->mapTo(scene.view.get(), QPoint()).y() >= bar->height());
    if (auto *navigation = scene.visible<FocusedNavigationBar>())
        QVERIFY(navigation->mapTo(scene.view.get(), QPoint()).y() >= bar->height());
    QCOMPARE(bar->backgroundColor(), Style::color(StyleColor::ControlBackground, bar->palette()));
    QCOMPARE(bar->accessibleName(), u"Scan issues"_s);

    // The error goes with a good save, and the bar with it (the scan issue stays in the workspace).
    scene.model->setJournalError(std::nullopt);
    scene.refresh();
    const bool staysForTheScan = mode == ContentView::Mode::fullWorkspace && !issues.isEmpty();
    QCOMPARE(bar->isVisible(), staysForTheScan);
}

void tst_IssueBarAndDialogs::accessRowComesFirstOnOrange()
{
    ViewScene scene;
    QVERIFY(scene.show(
        scanOf({}, {issue(locationSource, u"Location needs FULL DISK ACCESS."_s, u"Grant it."_s)})));
    scene.open(SidebarItem::apps);
    IssueBar *bar = scene.view->issueBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->lines(),
             (QStringList{
                 u"Some data needs Full Disk Access. Location and system-level permissions may be missing."_s,
                 u"Location needs FULL DISK ACCESS."_s, u"Grant it."_s}));
    const QColor orange = Style::withOpacity(Style::color(StyleColor::Orange, bar->palette()), 0.16);
    QCOMPARE(bar->backgroundColor(), orange);
    // Drawn: a corner of the bar, away from the rows, shows the tint over the window.
    const QColor corner = bar->grab().toImage().pixelColor(bar->width() - 3, bar->height() - 3);
    QVERIFY2(corner.red() > corner.blue() + 20, qPrintable(corner.name()));

    QPushButton *open = bar->fullDiskAccessButton();
    QVERIFY(open);
    QCOMPARE(open->text(), u"Open Full Disk Access"_s);
    QVERIFY(ViewDriver::click(open));
    QCOMPARE(scene.fixture.workspace.openedUrls.value(0).toString(),
             u"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"_s);
}

void tst_IssueBarAndDialogs::summaryRowsWithSourcesAndSuggestions()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf({}, {issue(userDatabaseSource, u"database is locked"_s, u"Try again."_s),
                                   issue(locationSource, u"Location data couldn't be read."_s),
                                   issue(systemDatabaseSource, u"database is locked"_s, u"Try again."_s),
                                   issue(locationSource, u"Authorization denied while reading TCC.db."_s,
                                         u"Grant access to the scanner."_s)})));
    scene.open(SidebarItem::apps);
    IssueBar *bar = scene.view->issueBar();
    QVERIFY(bar->isVisible());
    // Sorted by message, after the prompt that the denied authorization brings; the scanner's advice for
    // a denied database gives way to the app's.
    QCOMPARE(bar->lines(),
             (QStringList{
                 u"Some data needs Full Disk Access. Location and system-level permissions may be "
                 "missing."_s,
                 u"Authorization denied while reading TCC.db."_s,
                 u"Grant Full Disk Access to Tessivo, then quit and reopen it."_s,
                 u"Location data couldn't be read."_s,
                 u"database is locked"_s,
                 u"Try again."_s,
             }));
    // One row for the problem of both databases; its help lists them sorted, one per line.
    QCOMPARE(hoverTexts(bar), (QStringList{locationSource, locationSource,
                                           systemDatabaseSource + u'\n' + userDatabaseSource}));

    // Record texts stay plain text.
    QVERIFY(scene.show(scanOf({}, {issue(locationSource, u"<b>bold</b>"_s)})));
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->isVisible())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(bar->lines(), QStringList{u"<b>bold</b>"_s});
}

void tst_IssueBarAndDialogs::unwritableJournalFolderIsReportedEverywhere()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf({makeGrant(appId, std::nullopt, camera)},
                              {issue(locationSource, u"Location data couldn't be read."_s)})));
    const Grant grant = scene.model->result().grants.first();
    // The journal's folder cannot be made: a file stands where it belongs.
    const QString folder = scene.fixture.dataFolder.path();
    // The installed-app scan writes its cache into the folder from another thread.
    QVERIFY(waitUntilIdle(*scene.model));
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // A note typed on a focused page, where the full workspace's bar never shows.
    scene.model->openDestination(SidebarItem::needsAttention, SidebarItem::global);
    scene.refresh();
    QCOMPARE(scene.view->mode(), ContentView::Mode::focusedPage);
    QVERIFY(!scene.view->issueBar()->isVisible());
    scene.model->updateNote(u"typed and not saved"_s, grant);
    QVERIFY(scene.model->journalError());
    scene.refresh();
    IssueBar *slim = scene.view->issueBar();
    QVERIFY(slim->isVisible());
    // Only the error: the scan's issue belongs to the workspace.
    QCOMPARE(slim->lines(), QStringList{*scene.model->journalError()});
    QVERIFY(slim->lines().first().startsWith(u"Journal save failed: "_s));
    QVERIFY(slim->height() < 60);

    // Back on the overview it is still said.
    QVERIFY(ViewDriver::click(scene.visible<FocusedNavigationBar>()->backButton()));
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::overview);
    QVERIFY(scene.view->issueBar()->isVisible());
    QCOMPARE(scene.view->issueBar()->lines(), QStringList{*scene.model->journalError()});

    // A good save clears it.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
    scene.model->updateNote(u"saved"_s, grant);
    QVERIFY(!scene.model->journalError());
    scene.refresh();
    QVERIFY(!scene.view->issueBar()->isVisible());
}

void tst_IssueBarAndDialogs::failedBaselineWriteIsReportedEverywhere()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf({makeGrant(appId, std::nullopt, camera)})));
    scene.model->setChangeMarkers({});
    scene.model->setRemovedGrants({});
    const QString folder = scene.fixture.dataFolder.path();
    // The installed-app scan writes its cache into the folder from another thread.
    QVERIFY(waitUntilIdle(*scene.model));
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    scene.open(SidebarItem::apps);
    QVERIFY(ViewDriver::click(scene.visible<ActionBar>()->markReviewedButton()));
    QVERIFY(scene.model->snapshotError());
    scene.refresh();
    QVERIFY(scene.view->issueBar()->isVisible());
    QCOMPARE(scene.view->issueBar()->lines(), QStringList{*scene.model->snapshotError()});
    QVERIFY(scene.view->issueBar()->lines().first().startsWith(u"Snapshot failed: "_s));

    QVERIFY(ViewDriver::click(scene.visible<ActionBar>()->backButton()));
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::overview);
    QCOMPARE(scene.view->issueBar()->lines(), QStringList{*scene.model->snapshotError()});
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
}

void tst_IssueBarAndDialogs::confirmationTexts_data()
{
    QTest::addColumn<PendingGrantAction::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("buttons");
    QTest::addRow("reset")
        << PendingGrantAction::Kind::resetPermission << u"Disable this permission?"_s
        << u"This revokes Camera for Example using macOS's supported reset. The app will be "
           "asked again next time it needs it."_s
        << QStringList{u"Disable"_s, u"Cancel"_s};
    QTest::addRow("trash")
        << PendingGrantAction::Kind::moveToTrash << u"Move to Trash?"_s
        << u"This moves Example to Trash. It does not directly edit TCC permission records."_s
        << QStringList{u"Move to Trash"_s, u"Cancel"_s};
}

void tst_IssueBarAndDialogs::confirmationTexts()
{
    QFETCH(PendingGrantAction::Kind, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, buttons);
    ResetScene reset("exit 0\n");
    QVERIFY(reset.scene->waitForFirstScan());
    const std::optional<Grant> grant = reset.grant(camera);
    QVERIFY(grant);
    QCOMPARE(grant->permission, u"Camera"_s);
    reset.ask(kind, *grant);
    auto *dialog = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(dialog);
    QCOMPARE(dialog, reset.scene->view->actionDialogs()->confirmation());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->title(), title);
    QCOMPARE(dialog->message(), message);
    QStringList texts;
    for (const QPushButton *button : dialog->buttons())
        texts << button->text();
    QCOMPARE(texts, buttons);
    // The confirming button is not the default: Return cancels a destructive question.
    QVERIFY(!dialog->buttons().first()->isDefault());
    QVERIFY(dialog->buttons().last()->isDefault());

    // Another action asked meanwhile replaces the question.
    Grant other = *reset.grant(u"kTCCServiceMicrophone"_s);
    other.app.displayName = u"Other"_s;
    reset.ask(PendingGrantAction::Kind::moveToTrash, other);
    reset.scene->refresh();
    QCOMPARE(reset.scene->view->actionDialogs()->confirmation(), dialog);
    QCOMPARE(dialog->title(), u"Move to Trash?"_s);
    QCOMPARE(dialog->buttons().first()->text(), u"Move to Trash"_s);
    QVERIFY(dialog->message().startsWith(u"This moves Other to Trash."_s));
    QVERIFY(ViewDriver::press(dialog, u"Cancel"_s));
    QVERIFY(loggedRuns(reset.log).isEmpty());
}

void tst_IssueBarAndDialogs::resetRunsTheToolOnceThenRescans()
{
    ResetScene reset("exec '" + QByteArray(TCCUTIL_STANDIN) + "' \"$@\"\n");
    QVERIFY(reset.scene->waitForFirstScan());
    const std::optional<Grant> grant = reset.grant(camera);
    QVERIFY(grant);
    reset.ask(PendingGrantAction::Kind::resetPermission, *grant);
    MessageDialog *dialog = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(dialog);
    QSignalSpy applied(reset.scene->model.get(), &AppModel::scanApplied);
    // The scan's state at each change: the rescan may come back within the press's own events.
    QList<bool> scanning;
    connect(&reset.model(), &AppModel::isScanningChanged, this,
            [&scanning, &reset] { scanning << reset.model().isScanning(); });

    QVERIFY(ViewDriver::press(dialog, u"Disable"_s));
    QVERIFY(!reset.model().pendingAction());
    QTRY_COMPARE(reset.model().actionMessage(), std::optional(u"Camera was disabled for Example."_s));
    QCOMPARE(loggedRuns(reset.log), QStringList{u"reset Camera com.example.app"_s});
    // The rescan that found the grant gone ran before the message, and the alert shows.
    QCOMPARE(scanning.value(0), true);
    MessageDialog *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    QCOMPARE(alert, reset.scene->view->actionDialogs()->alert());
    QCOMPARE(alert->title(), u"Tessivo"_s);
    QCOMPARE(alert->message(), u"Camera was disabled for Example."_s);

    QTRY_COMPARE(applied.size(), 1);
    QCOMPARE(scanning, (QList<bool>{true, false}));
    QVERIFY(!reset.grant(camera));
    QVERIFY(reset.grant(u"kTCCServiceMicrophone"_s));
    QCOMPARE(loggedRuns(reset.log).size(), 1);
    QVERIFY(ViewDriver::press(alert, u"OK"_s));
    QVERIFY(!reset.model().actionMessage());
}

void tst_IssueBarAndDialogs::resetGuardRunsNothing_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<std::optional<QString>>("bundleId");
    QTest::addColumn<QString>("client");
    QTest::addColumn<std::optional<qint64>>("clientType");
    QTest::addColumn<QString>("expectedRun"); // empty: refused without a run
    const std::optional<QString> none;
    QTest::addRow("no reset name") << u"kTCCServiceLocation"_s << std::optional(appId) << appId
                                   << std::optional<qint64>(0) << QString();
    QTest::addRow("path client without bundle id")
        << camera << none << u"/Applications/Example.app"_s << std::optional<qint64>(1) << QString();
    QTest::addRow("client of no type without bundle id")
        << camera << none << appId << std::optional<qint64>() << QString();
    // Never handed to the tool as an option.
    QTest::addRow("option-like bundle id")
        << camera << std::optional(u"--help"_s) << u"--help"_s << std::optional<qint64>(0) << QString();
    QTest::addRow("bundle-id client without bundle id")
        << camera << none << appId << std::optional<qint64>(0) << u"reset Camera com.example.app"_s;
}

void tst_IssueBarAndDialogs::resetGuardRunsNothing()
{
    QFETCH(QString, service);
    QFETCH(std::optional<QString>, bundleId);
    QFETCH(QString, client);
    QFETCH(std::optional<qint64>, clientType);
    QFETCH(QString, expectedRun);
    ResetScene reset("exit 0\n");
    QVERIFY(reset.scene->waitForFirstScan());
    Grant grant = makeGrant(appId, std::nullopt, service);
    grant.sourceDatabase = userDatabaseSource; // the scene's one database, which the rescan reads
    grant.permission = u"Camera"_s;
    grant.app.displayName = u"Example"_s;
    grant.app.bundleIdentifier = bundleId;
    grant.client = client;
    grant.clientType = clientType;
    reset.ask(PendingGrantAction::Kind::resetPermission, grant);
    QVERIFY(ViewDriver::press(ViewDriver::waitForModal(), u"Disable"_s));

    if (expectedRun.isEmpty()) {
        QCOMPARE(reset.model().actionMessage(), std::optional(cannotDisable));
        QVERIFY(loggedRuns(reset.log).isEmpty());
        QVERIFY(!reset.model().isScanning());
    } else {
        QTRY_COMPARE(reset.model().actionMessage(), std::optional(u"Camera was disabled for Example."_s));
        QCOMPARE(loggedRuns(reset.log), QStringList{expectedRun});
    }
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    QCOMPARE(alert->message(), *reset.model().actionMessage());
}

void tst_IssueBarAndDialogs::failedReset_data()
{
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<QString>("message");
    QTest::addRow("silent") << QByteArray("exit 1\n") << couldNotDisable;
    QTest::addRow("with an error") << QByteArray("echo '  No such bundle identifier \n' >&2\nexit 1\n")
                                   << couldNotDisable + u"\n\n(No such bundle identifier)"_s;
    // The scan after it still finds the grant.
    QTest::addRow("success that removes nothing") << QByteArray("exit 0\n") << stillGranted;
    QTest::addRow("success with a warning that removes nothing")
        << QByteArray("echo 'cached' >&2\nexit 0\n") << stillGranted + u"\n\n(cached)"_s;
    // The scan after it cannot read the database the grant was in.
    QTest::addRow("success that leaves the database unreadable")
        << QByteArray(
               "printf 'not a database' > "
               "\"$TESSIVO_SYSTEM_ROOT$TESSIVO_HOME/Library/Application Support/com.apple.TCC/TCC.db\"\n"
               "echo 'moved' >&2\nexit 0\n")
        << unchecked + u"\n\n(moved)"_s;
}

void tst_IssueBarAndDialogs::failedReset()
{
    QFETCH(QByteArray, tool);
    QFETCH(QString, message);
    ResetScene reset(tool);
    QVERIFY(reset.scene->waitForFirstScan());
    const std::optional<Grant> grant = reset.grant(camera);
    QVERIFY(grant);
    reset.ask(PendingGrantAction::Kind::resetPermission, *grant);
    QVERIFY(ViewDriver::press(ViewDriver::waitForModal(), u"Disable"_s));
    QTRY_COMPARE(reset.model().actionMessage(), std::optional(message));
    QCOMPARE(loggedRuns(reset.log).size(), 1);
    // No rescan after a failure, and none left running after the one that found the grant still there.
    QVERIFY(!reset.model().isScanning());
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    QCOMPARE(alert->message(), message);
}

void tst_IssueBarAndDialogs::resetToolThatTakesLongLeavesTheWindowGoing()
{
    // The tool waits for a file that the test writes (or gives up after five seconds).
    QTemporaryDir gateFolder;
    const QByteArray gate = gateFolder.filePath(u"gate"_s).toUtf8();
    ResetScene reset("i=0\nwhile [ ! -e '" + gate +
                     "' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                     "exec '" +
                     QByteArray(TCCUTIL_STANDIN) + "' \"$@\"\n");
    QVERIFY(reset.scene->waitForFirstScan());
    reset.ask(PendingGrantAction::Kind::resetPermission, *reset.grant(camera));
    QVERIFY(ViewDriver::press(ViewDriver::waitForModal(), u"Disable"_s));

    // Back at once with the tool still running, and the window shows that it works.
    QTRY_COMPARE(loggedRuns(reset.log).size(), 1);
    QVERIFY(!reset.model().actionMessage());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    QVERIFY(QFile(QString::fromUtf8(gate)).open(QIODevice::WriteOnly));
    QTRY_COMPARE(reset.model().actionMessage(), std::optional(u"Camera was disabled for Example."_s));
    QVERIFY(!QApplication::overrideCursor());
}

void tst_IssueBarAndDialogs::cancelAndDismissalClearOnlyThePendingAction_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addRow("Cancel") << false;
    QTest::addRow("Escape") << true;
}

void tst_IssueBarAndDialogs::cancelAndDismissalClearOnlyThePendingAction()
{
    QFETCH(bool, escape);
    ResetScene reset("exit 0\n");
    QVERIFY(reset.scene->waitForFirstScan());
    const Grant grant = *reset.grant(camera);
    // A message written in the same turn waits for the question.
    reset.ask(PendingGrantAction::Kind::resetPermission, grant);
    reset.model().setActionMessage(u"Details copied for support."_s);
    auto *dialog = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(dialog);
    QCOMPARE(dialog, reset.scene->view->actionDialogs()->confirmation());
    QVERIFY(!reset.scene->view->actionDialogs()->alert());

    if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QVERIFY(ViewDriver::press(dialog, u"Cancel"_s));
    QVERIFY(!reset.model().pendingAction());
    QCOMPARE(reset.model().actionMessage(), std::optional(u"Details copied for support."_s));
    QCOMPARE(reset.model().selectedGrantID(), std::optional(grant.id()));
    QVERIFY(loggedRuns(reset.log).isEmpty());
    QVERIFY(!reset.model().isScanning());
    // Then the message has its turn.
    QTRY_VERIFY(reset.scene->view->actionDialogs()->alert());
    QCOMPARE(reset.scene->view->actionDialogs()->alert()->message(), u"Details copied for support."_s);
}

void tst_IssueBarAndDialogs::moveToTrashIsTheModels()
{
    ResetScene reset("exit 0\n");
    QVERIFY(reset.scene->waitForFirstScan());
    const Grant grant = *reset.grant(camera);
    reset.ask(PendingGrantAction::Kind::moveToTrash, grant);
    QVERIFY(ViewDriver::press(ViewDriver::waitForModal(), u"Move to Trash"_s));
    QCOMPARE(reset.scene->fixture.workspace.trashed, QStringList{u"/Applications/Example.app"_s});
    QVERIFY(!reset.model().pendingAction());
    QCOMPARE(reset.model().actionMessage(), std::optional(u"Example was moved to Trash."_s));
    QVERIFY(loggedRuns(reset.log).isEmpty());
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    QCOMPARE(alert->message(), u"Example was moved to Trash."_s);
}

void tst_IssueBarAndDialogs::alertClears_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("OK") << u"OK"_s;
    QTest::addRow("Return") << u"Return"_s;
    QTest::addRow("Escape") << u"Escape"_s;
}

void tst_IssueBarAndDialogs::alertClears()
{
    QFETCH(QString, how);
    ViewScene scene;
    // Over the reading screen too (the first scan's result waits for the event loop). Record texts are plain.
    scene.model->setActionMessage(u"<i>Export failed:</i> disk full"_s);
    scene.view->refresh();
    QCOMPARE(scene.view->mode(), ContentView::Mode::reading);
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::activeModal());
    QVERIFY(alert);
    QVERIFY(scene.waitForFirstScan());
    QCOMPARE(alert->title(), u"Tessivo"_s);
    QStringList texts;
    for (const QPushButton *button : alert->buttons())
        texts << button->text();
    QCOMPARE(texts, QStringList{u"OK"_s});
    for (QLabel *label : alert->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(alert->message(), u"<i>Export failed:</i> disk full"_s);

    // A newer message replaces the text of the open alert.
    scene.model->setActionMessage(u"Report exported."_s);
    scene.refresh();
    QCOMPARE(scene.view->actionDialogs()->alert(), alert);
    QCOMPARE(alert->message(), u"Report exported."_s);

    if (how == u"OK"_s)
        QVERIFY(ViewDriver::press(alert, u"OK"_s));
    else
        QTest::keyClick(alert, how == u"Return"_s ? Qt::Key_Return : Qt::Key_Escape);
    QVERIFY(!scene.model->actionMessage());
    QTRY_VERIFY(!scene.view->actionDialogs()->alert());

    // Cleared by the model: the alert goes, and nothing is written back.
    scene.model->setActionMessage(u"again"_s);
    QTRY_VERIFY(scene.view->actionDialogs()->alert());
    QSignalSpy writes(scene.model.get(), &AppModel::actionMessageChanged);
    scene.model->setActionMessage(std::nullopt);
    QTRY_VERIFY(!scene.view->actionDialogs()->alert());
    QCOMPARE(writes.size(), 1);
}

void tst_IssueBarAndDialogs::alertWaitsForTheConfirmation()
{
    ResetScene reset("exit 0\n");
    QVERIFY(reset.scene->waitForFirstScan());
    reset.model().setActionMessage(u"first"_s);
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    // A question asked meanwhile waits for the alert to close.
    reset.ask(PendingGrantAction::Kind::resetPermission, *reset.grant(camera));
    reset.scene->refresh();
    QVERIFY(!reset.scene->view->actionDialogs()->confirmation());
    QVERIFY(ViewDriver::press(alert, u"OK"_s));
    QTRY_VERIFY(reset.scene->view->actionDialogs()->confirmation());
    QCOMPARE(reset.scene->view->actionDialogs()->confirmation()->title(), u"Disable this permission?"_s);
}

void tst_IssueBarAndDialogs::updateCheckMessageShows()
{
    ModelFixture fixture;
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    AppModel *presenter = nullptr;
    DesktopSoftwareUpdater updater(QUrl(u"https://updates.example.com/tessivo/"_s), fixture.defaults,
                                   [&presenter](const QString &text) {
                                       if (presenter)
                                           presenter->setActionMessage(text);
                                   });
    const AppModel::Services base = fixture.services(fixture.defaults);
    AppModel model(AppModel::Services{base.userDefaults, base.systemRoot, updater, base.userNotifications,
                                      base.processRunner, base.dataFolder, base.applicationLocator,
                                      base.codeSigning, base.workspace, base.edition});
    presenter = &model;
    MainWindow window(model, u"Tessivo"_s);
    window.show();
    QTRY_VERIFY(window.checkForUpdatesAction()->isEnabled());
    window.checkForUpdatesAction()->trigger();
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    QCOMPARE(alert->message(),
             u"New versions of Tessivo are published at https://updates.example.com/tessivo/."_s);
    QVERIFY(ViewDriver::press(alert, u"OK"_s));
    QVERIFY(!model.actionMessage());
}

void tst_IssueBarAndDialogs::demoRootResetInTheWindow()
{
    QTemporaryDir folder;
    const Result<MadeDemoRoot> made = makeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), folder.path());
    QVERIFY2(made, qPrintable(made ? QString() : made.error()));
    const QString rootPath = made->path;

    // The demo's user, with the process runner recording what it runs.
    const SystemRoot root(rootPath, u"/Users/demo"_s);
    const SystemProcessRunner system(root);
    struct Recording final : ProcessRunner
    {
        explicit Recording(const ProcessRunner &wrapped) : inner(wrapped) {}
        const ProcessRunner &inner;
        mutable QMutex mutex;
        mutable QList<QStringList> resets;
        Outcome run(const QString &tool, const QStringList &arguments, ErrorOutput errors) const override
        {
            if (tool == tccutil) {
                QMutexLocker locker(&mutex);
                resets.append(arguments);
            }
            return inner.run(tool, arguments, errors);
        }
    } runner(system);
    MemoryUserDefaults defaults;
    defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    FakeSoftwareUpdater updater;
    FakeUserNotifications notifications;
    QTemporaryDir data;
    RegisteredApplications locator(root);
    FakeCodeSigning signing;
    FakeWorkspace workspace;
    AppModel model(AppModel::Services{defaults, root, updater, notifications, runner, data.path(), locator,
                                      signing, workspace});
    ContentView view(model);
    view.resize(1280, 820);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned(), 10000);

    auto meetlyCamera = [&model]() -> std::optional<Grant> {
        for (const Grant &grant : model.result().grants) {
            if (grant.service == camera && grant.client == u"com.meetly.desktop"_s)
                return grant;
        }
        return std::nullopt;
    };
    const std::optional<Grant> grant = meetlyCamera();
    QVERIFY(grant);
    QVERIFY(grant->isGranted());
    model.setIsFullView(true);
    model.setViewMode(SidebarItem::permissions);
    model.setSelectedGrantID(grant->id());
    model.setPendingAction(PendingGrantAction{PendingGrantAction::Kind::resetPermission, *grant});
    auto *dialog = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(dialog);
    QCOMPARE(dialog->message(),
             u"This revokes Camera for "_s + grant->app.bestDisplayName() +
                 u" using macOS's supported reset. The app will be asked again next time it "
                 "needs it."_s);
    QSignalSpy applied(&model, &AppModel::scanApplied);
    QVERIFY(ViewDriver::press(dialog, u"Disable"_s));
    QTRY_VERIFY(model.actionMessage());

    {
        QMutexLocker locker(&runner.mutex);
        QCOMPARE(runner.resets, (QList<QStringList>{{u"reset"_s, u"Camera"_s, u"com.meetly.desktop"_s}}));
    }
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    QCOMPARE(alert->message(), u"Camera was disabled for "_s + grant->app.bestDisplayName() + u"."_s);
    // The rescan may have come back while the alert was awaited.
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, 10000);
    QVERIFY(!meetlyCamera());
    QVERIFY(ViewDriver::press(alert, u"OK"_s));
}

TESSIVO_VIEWS_TEST_MAIN(tst_IssueBarAndDialogs)
#include "tst_IssueBarAndDialogs.moc"
