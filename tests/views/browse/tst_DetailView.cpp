// The grant detail on its own, in a window that refreshes it as its grant list does: the selection it
// follows, its review and action buttons, its facts, and the raw record at its end.

#include "GrantDetailScene.h"

#include "model/ShortDate.h"
#include "views/browse/DetailView.h"
#include "views/browse/JournalEditor.h"
#include "views/browse/RawGrantDetails.h"
#include "views/components/Accessibility.h"
#include "views/components/EmptySelection.h"
#include "views/components/HeaderView.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SelectableElidedLine.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Grant and the two optionals are used as QFETCH column types, so they need metatype declarations
// before QTest::addColumn can accept them.
Q_DECLARE_METATYPE(Grant)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<UtilityReviewAction>)

namespace {

using namespace DetailFixtures;

/// An Automation grant of the same app, controlling Finder.
Grant automationGrant()
{
    // Starts from the camera fixture so the app identity, state, date and path stay the same. Rank
    // 60 lies between the Medium boundaries 45 and 79 exercised in facts_data, so the header and
    // Risk row read Medium.
    Grant grant = framecastCamera();
    grant.service = u"kTCCServiceAppleEvents"_s;
    grant.permission = u"Automation"_s;
    grant.riskRank = 60;
    grant.automationTarget =
        AppIdentity{u"Finder"_s, u"com.apple.finder"_s, u"/System/Library/CoreServices/Finder.app"_s};
    return grant;
}

// Walks the seven fact labels in their display order and keeps those whose row is visible, so the
// result can be compared directly with an expected ordered list; a hidden row simply drops out.
QStringList factLabels(const DetailView &detail)
{
    QStringList labels;
    for (const QString &label :
         {u"Permission"_s, u"Risk"_s, u"State"_s, u"Target"_s, u"Modified"_s, u"File"_s, u"Path"_s}) {
        if (detail.infoRow(label)->isVisible())
            labels.append(label);
    }
    return labels;
}

// Both halves are checked because the view swaps the scroll area for the empty-selection text; a
// state with both shown, or both hidden, fails here.
bool showsDetail(const DetailView &detail)
{
    return detail.scrollArea()->isVisible() && !detail.emptySelection()->isVisible();
}

// The text is checked as well, so an empty pane showing some other message does not count as the
// "no grant" state.
bool showsEmpty(const DetailView &detail)
{
    return detail.emptySelection()->isVisible() && !detail.scrollArea()->isVisible() &&
           detail.emptySelection()->text() == u"Select a change"_s;
}

} // namespace

// Each slot builds its own GrantDetailScene, so no state carries between tests; every *_data slot
// feeds the slot of the same name row by row.
class tst_DetailView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectChangeWithoutAGrant_data();
    void selectChangeWithoutAGrant();
    void followsTheSelectionAcrossScans();
    void reviewButtonFollowsTheAction_data();
    void reviewButtonFollowsTheAction();
    void markReviewedClearsTheSelection();
    void actionButtons_data();
    void actionButtons();
    void buttonsAct();
    void facts_data();
    void facts();
    void longPathIsCutInTheMiddleAndCopiedWhole();
    void refreshWritesNothing();
    void keepsItsPartsAcrossGrants();

    void rawLinesInOrder_data();
    void rawLinesInOrder();
    void rawRecordStartsCollapsedAndShowsDashes();
    void rawAreaScrollsBeyondItsCap();
};

void tst_DetailView::selectChangeWithoutAGrant_data()
{
    QTest::addColumn<std::optional<QString>>("selection");
    // Three ways a selection can name no shown grant: none at all, an id the scan lacks, and the
    // grant's journal key, which must not be accepted in place of its id.
    QTest::addRow("nothing selected") << std::optional<QString>();
    QTest::addRow("an id the scan does not hold") << std::optional<QString>(u"c3RhbGU=.c3RhbGU="_s);
    QTest::addRow("the journal key rather than the id")
        << std::optional<QString>(framecastCamera().journalKey());
}

void tst_DetailView::selectChangeWithoutAGrant()
{
    QFETCH(std::optional<QString>, selection);
    GrantDetailScene scene(std::nullopt, makeFramecast);
    QVERIFY(scene.show(scanOf({framecastCamera()})));
    // The selection is set on the model directly rather than through scene.select, and the scene
    // is refreshed explicitly before the view is checked.
    scene.model->setSelectedGrantID(selection);
    scene.refresh();
    QVERIFY(showsEmpty(*scene.detail));
    QVERIFY(!scene.detail->shownGrant());
    // Centred in the pane.
    const QRect pane = scene.detail->rect();
    const QRect empty = scene.detail->emptySelection()->geometry();
    // rect() starts at the origin, while geometry() is in the parent's coordinates, so equal
    // centres place the empty text in the middle of the detail pane.
    QCOMPARE(empty.center(), pane.center());
}

void tst_DetailView::followsTheSelectionAcrossScans()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant camera = framecastCamera();
    const Grant automation = automationGrant();
    QVERIFY(scene.show(scanOf({camera, automation})));
    QVERIFY(scene.select(automation));
    QVERIFY(showsDetail(*scene.detail));
    QCOMPARE(Accessibility::label(scene.detail->header()), u"Framecast"_s);
    // The accessible value joins the permission name with the risk word for the rank; rank 60
    // gives "Automation, Medium risk".
    QCOMPARE(Accessibility::value(scene.detail->header()), u"Automation, Medium risk"_s);

    // A result without the grant shows the empty text at once; the grant coming back with its id shows again.
    scene.model->setResult(scanOf({camera}));
    QTRY_VERIFY(showsEmpty(*scene.detail));
    // The model keeps the selected id even while the scan lacks that grant, which is what lets the
    // detail come back when the grant reappears.
    QCOMPARE(scene.model->selectedGrantID(), automation.id());
    scene.model->setResult(scanOf({camera, automation}));
    // QTRY is used because the view follows setResult asynchronously rather than within the call.
    QTRY_VERIFY(showsDetail(*scene.detail));
    QCOMPARE(scene.detail->shownGrant(), automation);

    // The first grant with the id wins.
    Grant twin = automation;
    twin.explanation = u"second of two"_s;
    // Two grants share one id here; after the scan and a refresh the explanation must come from
    // the earlier one in the list.
    scene.model->applyScan(scanOf({camera, automation, twin}));
    scene.refresh();
    QCOMPARE(scene.detail->explanation()->text(), automation.explanation);
}

void tst_DetailView::reviewButtonFollowsTheAction_data()
{
    QTest::addColumn<std::optional<UtilityReviewAction>>("action");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("status"); // "due" (review later, today), "removeSoon", "later" (tomorrow), ""
    QTest::addColumn<bool>("shown");

    const auto none = std::optional<UtilityReviewAction>();
    const auto acknowledge = std::optional(UtilityReviewAction::acknowledgeChanges);
    const auto expected = std::optional(UtilityReviewAction::markExpected);
    // Rows encode the rule: with no action the button never shows; acknowledge shows it only when
    // the grant carries a change marker; mark-expected shows it only when a review is due today or
    // the status is RemoveSoon, regardless of the marker.
    QTest::addRow("no action, marked and due") << none << true << u"due"_s << false;
    QTest::addRow("acknowledge, marked") << acknowledge << true << QString() << true;
    QTest::addRow("acknowledge, due but not marked") << acknowledge << false << u"due"_s << false;
    QTest::addRow("mark expected, due today") << expected << false << u"due"_s << true;
    QTest::addRow("mark expected, remove soon") << expected << false << u"removeSoon"_s << true;
    QTest::addRow("mark expected, review tomorrow") << expected << false << u"later"_s << false;
    QTest::addRow("mark expected, marked but not due") << expected << true << QString() << false;
}

void tst_DetailView::reviewButtonFollowsTheAction()
{
    QFETCH(std::optional<UtilityReviewAction>, action);
    QFETCH(bool, marked);
    QFETCH(QString, status);
    QFETCH(bool, shown);

    GrantDetailScene scene(action, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    if (marked)
        scene.model->setChangeMarkers({{grant.journalKey(), GrantChangeKind::New}});
    else
        scene.model->setChangeMarkers({});
    // "due" stores the current instant as the review date; "later" stores tomorrow in local time
    // converted to UTC; an empty status changes nothing in the journal.
    if (status == u"due"_s)
        scene.model->updateReviewDate(QDateTime::currentDateTimeUtc(), grant);
    else if (status == u"later"_s)
        scene.model->updateReviewDate(QDateTime::currentDateTime().addDays(1).toUTC(), grant);
    else if (status == u"removeSoon"_s)
        scene.model->updateStatus(JournalStatus::RemoveSoon, grant);
    // The grant is selected only after the model changes so the view is built from the final
    // marker and review state.
    QVERIFY(scene.select(grant));

    QPushButton *review = scene.detail->reviewButton();
    QCOMPARE(review->isVisible(), shown);
    // The remaining checks apply only to a visible button; every row with shown true carries an
    // action, so *action below is set.
    if (!shown)
        return;
    QCOMPARE(review->text(), u"Mark Reviewed"_s);
    QVERIFY(!review->icon().isNull());
    // The button stretches to the header's width rather than sizing to its text.
    QCOMPARE(review->width(), scene.detail->header()->width());
    QuickHoverHelp *help = QuickHoverHelp::of(review);
    QVERIFY(help);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);
    QCOMPARE(help->text(), DetailView::reviewHelp(*action));
}

void tst_DetailView::markReviewedClearsTheSelection()
{
    GrantDetailScene scene(UtilityReviewAction::markExpected, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateStatus(JournalStatus::RemoveSoon, grant);
    scene.model->updateNote(u"kept"_s, grant);
    QVERIFY(scene.select(grant));
    // Marking reviewed should clear the selection and write the journal entry in one step.
    QVERIFY(ViewDriver::click(scene.detail->reviewButton()));

    QTRY_VERIFY(showsEmpty(*scene.detail));
    QVERIFY(!scene.model->selectedGrantID());
    const QJsonObject stored = scene.journalEntryOnDisk(grant);
    // The status becomes "expected" while the note set before the click is kept, so the review
    // rewrites the entry rather than replacing it.
    QCOMPARE(stored.value(u"status"_s).toString(), u"expected"_s);
    QCOMPARE(stored.value(u"note"_s).toString(), u"kept"_s);
}

void tst_DetailView::actionButtons_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<bool>("reveal");
    QTest::addColumn<bool>("disable");
    QTest::addColumn<QString>("file");

    // Reveal needs the app on disk; Disable needs the app on disk, a service that has a reset name
    // and a bundle id; Settings shows exactly when Disable does not.
    QTest::addRow("app on disk, resettable") << framecastCamera() << true << true << u"Present"_s;
    Grant gone = framecastCamera();
    // A path other than the fixture's appPath, so the File row reads Missing and neither Reveal
    // nor Disable shows.
    gone.app.path = u"/Applications/Gone.app"_s;
    QTest::addRow("app no longer on disk") << gone << false << false << u"Missing"_s;
    Grant pathless = framecastCamera();
    pathless.app.path.reset();
    QTest::addRow("no path, although resettable") << pathless << false << false << u"Missing"_s;
    Grant location = framecastCamera();
    location.service = u"kTCCServiceLocation"_s;
    // The location service has no reset name, so Settings replaces Disable while Reveal stays.
    QTest::addRow("service without a reset name") << location << true << false << u"Present"_s;
    Grant pathClient = framecastCamera();
    pathClient.app.bundleIdentifier.reset();
    // Without a bundle id the client is a path with client type 1; the app path still exists, so
    // Reveal shows but Disable does not.
    pathClient.client = appPath;
    pathClient.clientType = 1;
    QTest::addRow("no bundle id, client a path") << pathClient << true << false << u"Present"_s;
}

void tst_DetailView::actionButtons()
{
    QFETCH(Grant, grant);
    QFETCH(bool, reveal);
    QFETCH(bool, disable);
    QFETCH(QString, file);

    GrantDetailScene scene(std::nullopt, makeFramecast);
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    QCOMPARE(scene.detail->revealButton()->isVisible(), reveal);
    QCOMPARE(scene.detail->disableButton()->isVisible(), disable);
    QCOMPARE(scene.detail->settingsButton()->isVisible(), !disable);
    QCOMPARE(scene.detail->infoRow(u"File"_s)->value(), file);
    // The Path row shows only when the grant has an app path, even when the file is missing.
    QCOMPARE(scene.detail->infoRow(u"Path"_s)->isVisible(), grant.app.path.has_value());
    // The buttons keep to the leading side, in their order.
    QList<QPushButton *> shown;
    for (QPushButton *button :
         {scene.detail->revealButton(), scene.detail->disableButton(), scene.detail->settingsButton()}) {
        if (button->isVisible())
            shown.append(button);
    }
    // The first visible button lines up with the header's left edge, whichever buttons are hidden.
    QCOMPARE(shown.first()->x(), scene.detail->header()->x());
    for (qsizetype i = 1; i < shown.size(); ++i)
        QCOMPARE(shown[i]->x(), shown[i - 1]->geometry().right() + 1 + 8);
}

void tst_DetailView::buttonsAct()
{
    GrantDetailScene scene(std::nullopt, [](ModelFixture &fixture) {
        makeFramecast(fixture);
        fixture.workspace.openableSchemes = {u"x-apple.systempreferences"_s};
    });
    const Grant camera = framecastCamera();
    Grant location = framecastCamera();
    location.service = u"kTCCServiceLocation"_s;
    QVERIFY(scene.show(scanOf({camera, location})));

    QVERIFY(scene.select(camera));
    QVERIFY(ViewDriver::click(scene.detail->revealButton()));
    // Reveal hands the grant's app path to the workspace once.
    QCOMPARE(scene.fixture.workspace.revealed, QStringList{appPath});

    // Disable only asks: the grant stays selected, the reset waits for the confirmation.
    QVERIFY(ViewDriver::click(scene.detail->disableButton()));
    QCOMPARE(scene.model->selectedGrantID(), camera.id());
    QVERIFY(scene.model->pendingAction());
    QCOMPARE(scene.model->pendingAction()->kind, PendingGrantAction::Kind::resetPermission);
    QCOMPARE(scene.model->pendingAction()->grant, camera);
    QTRY_VERIFY(showsDetail(*scene.detail));
    QCOMPARE(scene.detail->shownGrant(), camera);

    // The pending reset is cleared before the next selection so the later check that no action is
    // pending reflects only the Settings click.
    scene.model->setPendingAction(std::nullopt);
    QVERIFY(scene.select(location));
    QVERIFY(ViewDriver::click(scene.detail->settingsButton()));
    QCOMPARE(scene.fixture.workspace.openedUrls.size(), 1);
    // The URL is printed on failure; only the Location privacy anchor is checked, not the whole
    // URL.
    QVERIFY2(scene.fixture.workspace.openedUrls[0].toString().contains(u"Privacy_LocationServices"_s),
             qPrintable(scene.fixture.workspace.openedUrls[0].toString()));
    QVERIFY(!scene.model->pendingAction());
}

void tst_DetailView::facts_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("values");

    // Target appears only for Automation grants; this is the label order for every other service
    // with a path.
    const QStringList withoutTarget{u"Permission"_s, u"Risk"_s, u"State"_s,
                                    u"Modified"_s,   u"File"_s, u"Path"_s};
    // The expected date goes through the same shortDate formatting as the view, so the row tracks
    // that format rather than a fixed string.
    const QString modified = shortDate(u"2025-03-07 10:11:12"_s);
    QTest::addRow("camera") << framecastCamera() << withoutTarget
                            << QStringList{u"Camera"_s, u"High"_s,    u"Allowed"_s,
                                           modified,    u"Present"_s, appPath};
    QTest::addRow("automation has a target")
        << automationGrant() << QStringList{u"Permission"_s, u"Risk"_s, u"State"_s, u"Target"_s,
                                            u"Modified"_s,   u"File"_s, u"Path"_s}
        << QStringList{u"Automation"_s, u"Medium"_s,  u"Allowed"_s, u"Finder"_s,
                       modified,        u"Present"_s, appPath};

    const struct
    {
        qint64 rank;
        const char *word;
    } bands[] = {{80, "High"}, {79, "Medium"}, {45, "Medium"}, {44, "Low"}, {0, "Low"}, {-1, "Unknown"}};
    for (const auto &band : bands) {
        Grant grant = framecastCamera();
        grant.riskRank = band.rank;
        // An unrecognised raw state is shown with its first letter capitalised, "unknown(5)"
        // becoming "Unknown(5)"; without a date the Modified row stays visible with an empty
        // value.
        grant.state = u"unknown(5)"_s;
        grant.lastModified.reset();
        QTest::addRow("rank %lld, unknown state, no date", band.rank)
            << grant << withoutTarget << QStringList{u"Camera"_s,     QString::fromLatin1(band.word),
                                                     u"Unknown(5)"_s, QString(),
                                                     u"Present"_s,    appPath};
    }
    Grant pathless = framecastCamera();
    pathless.app.path.reset();
    // Without a path the Path row disappears and File reads Missing; "limited" is shown as
    // "Limited".
    pathless.state = u"limited"_s;
    QTest::addRow("no path") << pathless
                             << QStringList{u"Permission"_s, u"Risk"_s, u"State"_s, u"Modified"_s, u"File"_s}
                             << QStringList{u"Camera"_s, u"High"_s, u"Limited"_s, modified, u"Missing"_s};
}

void tst_DetailView::facts()
{
    QFETCH(Grant, grant);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, values);

    GrantDetailScene scene(std::nullopt, makeFramecast);
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    // factLabels lists visible rows in display order, so this checks both which rows show and
    // their order.
    QCOMPARE(factLabels(*scene.detail), labels);
    QStringList shownValues;
    for (const QString &label : labels)
        shownValues.append(scene.detail->infoRow(label)->value());
    QCOMPARE(shownValues, values);

    // Rows top to bottom in their order, 8 apart; the explanation after them, even when empty.
    QList<InfoRow *> rows;
    for (const QString &label : labels)
        rows.append(scene.detail->infoRow(label));
    for (qsizetype i = 1; i < rows.size(); ++i)
        QCOMPARE(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1 + 8);
    QLabel *explanation = scene.detail->explanation();
    QVERIFY(explanation->isVisible());
    QCOMPARE(explanation->text(), grant.explanation);
    QVERIFY(explanation->y() > rows.last()->geometry().bottom());
    // Plain text format keeps any markup in an explanation from being rendered.
    QCOMPARE(explanation->textFormat(), Qt::PlainText);
}

void tst_DetailView::longPathIsCutInTheMiddleAndCopiedWhole()
{
    const QString longPath =
        u"/Applications/Utilities/Very Long Folder Name For Testing/Another Nested Folder/"
        "And Yet Another One/Framecast Recorder Professional Edition.app"_s;
    Grant grant = framecastCamera();
    grant.app.path = longPath;
    GrantDetailScene scene(std::nullopt,
                           [&](ModelFixture &fixture) { fixture.root.makeApp(longPath, bundleId); });
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));

    SelectableElidedLine *value = scene.detail->infoRow(u"Path"_s)->valueLine();
    QCOMPARE(value->text(), longPath);
    const QString shown = value->displayedText();
    // The stored text stays whole while the drawn text is shorter and holds an ellipsis; the text
    // is printed on failure.
    QVERIFY2(shown.size() < longPath.size() && shown.contains(u'…'), qPrintable(shown));
    const QStringList ends = shown.split(u'…');
    // Exactly two pieces means a single ellipsis; both pieces being non-empty, one a prefix and
    // one a suffix of the path, places the cut in the middle.
    QCOMPARE(ends.size(), 2);
    QVERIFY(longPath.startsWith(ends[0]) && !ends[0].isEmpty());
    QVERIFY(longPath.endsWith(ends[1]) && !ends[1].isEmpty());
    QVERIFY(value->fontMetrics().horizontalAdvance(shown) <= value->width());
    // A row no taller than the value line confirms the path is kept to one line instead of
    // wrapping.
    QCOMPARE(value->height(), scene.detail->infoRow(u"Path"_s)->height()); // one line

    // Selected and copied with the keyboard after a click: the whole path.
    QGuiApplication::clipboard()->clear();
    QVERIFY(ViewDriver::clickInView(value));
    // Focus may arrive after the click, so the key presses wait for it.
    QTRY_VERIFY(value->hasFocus());
    // Qt maps ControlModifier to the Command key on macOS, so these are the platform select-all
    // and copy shortcuts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(value->selectedText(), longPath);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), longPath);

    // A double click on the start selects within the whole text too; the text itself never changes.
    QVERIFY(ViewDriver::doubleClick(value, QPoint(6, value->height() / 2)));
    QVERIFY(value->hasSelectedText());
    QVERIFY(longPath.contains(value->selectedText()));
    QCOMPARE(value->text(), longPath);
    QVERIFY(value->isReadOnly());
}

void tst_DetailView::refreshWritesNothing()
{
    GrantDetailScene scene(UtilityReviewAction::markExpected, makeFramecast);
    const Grant grant = automationGrant();
    QVERIFY(scene.show(scanOf({framecastCamera(), grant})));
    QVERIFY(scene.select(grant));
    // Expanding the raw record is included because it is a view change that must not count as a
    // write.
    scene.detail->rawDetails()->disclosure()->click();
    // The scene counts changes made during a refresh; showing a grant and expanding its raw record
    // must make none.
    QCOMPARE(scene.changesDuringRefresh(), 0);
    // Showing a grant without an entry writes no journal.
    QVERIFY(!QFile::exists(scene.journalFile()));
}

void tst_DetailView::keepsItsPartsAcrossGrants()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant camera = framecastCamera();
    const Grant automation = automationGrant();
    QVERIFY(scene.show(scanOf({camera, automation})));
    QVERIFY(scene.select(camera));
    // The editor and raw widget are kept so the same objects can be compared after the next
    // selection.
    JournalEditor *editor = scene.detail->journalEditor();
    RawGrantDetails *raw = scene.detail->rawDetails();
    QVERIFY(ViewDriver::clickInView(raw->disclosure()));
    QVERIFY(raw->isExpanded());

    QVERIFY(scene.select(automation));
    // The detail reuses its editor and raw widget across grants, rebinding the editor to the new
    // grant and keeping the expanded state.
    QCOMPARE(scene.detail->journalEditor(), editor);
    QCOMPARE(editor->grant(), automation);
    QCOMPARE(scene.detail->rawDetails(), raw);
    QVERIFY(raw->isExpanded());
    // The rows are rebuilt for the new grant, so their count follows rawLines of the automation
    // grant.
    QCOMPARE(raw->rows().size(), rawLines(automation).size());
}

void tst_DetailView::rawLinesInOrder_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<QStringList>("lines");

    // A grant with only the fixed fields set: the six fixed lines come first in a set order, with
    // empty values for a missing client type or path.
    Grant plain;
    plain.sourceDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    plain.service = u"kTCCServiceCamera"_s;
    plain.client = u"io.framecast.recorder"_s;
    plain.identityKind = u"bundleID"_s;
    QTest::addRow("no client type, no path, no raw")
        << plain
        << QStringList{u"source=/Library/Application Support/com.apple.TCC/TCC.db"_s,
                       u"service=kTCCServiceCamera"_s,
                       u"client=io.framecast.recorder"_s,
                       u"client_type="_s,
                       u"identity_kind=bundleID"_s,
                       u"app_path="_s};

    Grant sorted = plain;
    sorted.clientType = 1;
    sorted.app.path = appPath;
    // Raw keys sort by code point: "B" (0x42) comes before "a" (0x61), and "a" comes before "a_b"
    // because a prefix sorts first.
    sorted.raw = {{u"b"_s, u"3"_s},
                  {u"a_b"_s, u"2"_s},
                  {u"a"_s, u"1"_s},
                  {u"B"_s, u"0"_s},
                  {u"indirect_object_identifier_type"_s, u"0"_s},
                  {u"indirect_object_identifier"_s, u"x"_s},
                  {u"indirect_object_code_identity"_s, u"y"_s},
                  {u"service"_s, u"again"_s}};
    QTest::addRow("raw keys by code point, a fixed name twice")
        << sorted
        << QStringList{u"source=/Library/Application Support/com.apple.TCC/TCC.db"_s,
                       u"service=kTCCServiceCamera"_s,
                       u"client=io.framecast.recorder"_s,
                       u"client_type=1"_s,
                       u"identity_kind=bundleID"_s,
                       u"app_path="_s + appPath,
                       u"B=0"_s,
                       u"a=1"_s,
                       u"a_b=2"_s,
                       u"b=3"_s,
                       u"indirect_object_code_identity=y"_s,
                       u"indirect_object_identifier=x"_s,
                       u"indirect_object_identifier_type=0"_s,
                       u"service=again"_s};

    // U+FF21 sorts before U+1F600 by code point, after it by UTF-16 unit.
    Grant wide = plain;
    wide.raw = {{QString::fromUtf8("\xF0\x9F\x98\x80"), u"face"_s},
                {QString::fromUtf8("\xEF\xBC\xA1"), u"wide"_s}};
    // The expected lines put the key given second first, the code-point order the comment above
    // describes.
    QTest::addRow("beyond the basic plane")
        << wide
        << QStringList{u"source=/Library/Application Support/com.apple.TCC/TCC.db"_s,
                       u"service=kTCCServiceCamera"_s,
                       u"client=io.framecast.recorder"_s,
                       u"client_type="_s,
                       u"identity_kind=bundleID"_s,
                       u"app_path="_s,
                       QString::fromUtf8("\xEF\xBC\xA1=wide"),
                       QString::fromUtf8("\xF0\x9F\x98\x80=face")};

    // The automation target shows its bundle id when present, otherwise its path, otherwise
    // "(unknown)", and is appended after app_path.
    const struct
    {
        const char *tag;
        AppIdentity target;
        const char *shown;
    } targets[] = {
        {"target by bundle id",
         {u"Finder"_s, u"com.apple.finder"_s, u"/System/Finder.app"_s},
         "com.apple.finder"},
        {"target by path", {u"Finder"_s, std::nullopt, u"/System/Finder.app"_s}, "/System/Finder.app"},
        {"target unknown", {u"Finder"_s, std::nullopt, std::nullopt}, "(unknown)"},
    };
    for (const auto &target : targets) {
        // The service stays Camera, so the target line depends only on automationTarget being set.
        Grant automation = plain;
        automation.automationTarget = target.target;
        QTest::newRow(target.tag) << automation
                                  << QStringList{
                                         u"source=/Library/Application Support/com.apple.TCC/TCC.db"_s,
                                         u"service=kTCCServiceCamera"_s,
                                         u"client=io.framecast.recorder"_s,
                                         u"client_type="_s,
                                         u"identity_kind=bundleID"_s,
                                         u"app_path="_s,
                                         u"automation_target="_s + QString::fromUtf8(target.shown)};
    }
}

void tst_DetailView::rawLinesInOrder()
{
    QFETCH(Grant, grant);
    QFETCH(QStringList, lines);
    QStringList shown;
    for (const RawLine &line : rawLines(grant))
        shown.append(line.label + u'=' + line.value);
    QCOMPARE(shown, lines);
}

void tst_DetailView::rawRecordStartsCollapsedAndShowsDashes()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    Grant grant = framecastCamera();
    // With no client type and no path, the widget shows "-" where rawLines gives an empty value.
    grant.clientType.reset();
    grant.app.path.reset();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));

    RawGrantDetails *raw = scene.detail->rawDetails();
    QCOMPARE(raw->disclosure()->text(), u"Raw"_s);
    QVERIFY(!raw->isExpanded());
    QVERIFY(!raw->area()->isVisible());
    QVERIFY(ViewDriver::clickInView(raw->disclosure()));
    QVERIFY(raw->isExpanded());
    // The area's visibility may lag the click, so it is waited for.
    QTRY_VERIFY(raw->area()->isVisible());

    QStringList labels;
    QStringList values;
    for (RawDetailRow *row : raw->rows()) {
        labels.append(row->label());
        values.append(row->value()->text());
    }
    QCOMPARE(labels,
             (QStringList{u"source"_s, u"service"_s, u"client"_s, u"client_type"_s, u"identity_kind"_s,
                          u"app_path"_s, u"auth_reason"_s, u"auth_value"_s, u"last_modified"_s}));
    QCOMPARE(values[3], u"-"_s);
    QCOMPARE(values[5], u"-"_s);
    // Indexes follow the label list above: 3 is client_type, 5 app_path, 6 auth_reason.
    QCOMPARE(values[6], u"4"_s);

    // The label column is 128 wide; a long column name wraps inside it, and the value's line starts 8
    // after it, on the label's first baseline.
    RawDetailRow *first = raw->rows().first();
    QCOMPARE(first->labelWidget()->width(), RawDetailRow::labelWidth);
    // The value starts 8 pixels past the 128-wide label column, at 136.
    QCOMPARE(first->value()->x(), RawDetailRow::labelWidth + 8);
    // Monospaced as drawn: a narrow, a wide and a digit glyph take the same room. (Some monospaced fonts
    // carry no fixed-pitch flag that Qt could report.)
    const QFontMetricsF metrics(first->value()->font());
    // Equal advances for narrow, wide and digit glyphs show the drawn font is monospaced.
    QCOMPARE(metrics.horizontalAdvance(u'W'), metrics.horizontalAdvance(u'i'));
    QCOMPARE(metrics.horizontalAdvance(u'0'), metrics.horizontalAdvance(u'i'));

    // Closing it hides the lines again.
    QVERIFY(ViewDriver::clickInView(raw->disclosure()));
    QVERIFY(!raw->isExpanded());
    // Collapsing hides the area again, waited for like the opening.
    QTRY_VERIFY(!raw->area()->isVisible());
}

void tst_DetailView::rawAreaScrollsBeyondItsCap()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    Grant few = framecastCamera();
    // With its raw map cleared, the first grant has the fewest rows, keeping its area below the
    // cap.
    few.raw.clear();
    Grant many = automationGrant();
    for (int i = 0; i < 30; ++i)
        many.raw.insert(u"indirect_object_identifier_type_%1"_s.arg(i, 2, 10, QChar(u'0')),
                        QString::number(i));
    QVERIFY(scene.show(scanOf({few, many})));
    QVERIFY(scene.select(few));
    RawGrantDetails *raw = scene.detail->rawDetails();
    QVERIFY(ViewDriver::clickInView(raw->disclosure()));
    QTRY_VERIFY(raw->area()->isVisible());
    // Shorter content makes a shorter area, without scrolling.
    QVERIFY(raw->area()->height() < RawGrantDetails::maximumAreaHeight);
    QCOMPARE(raw->area()->verticalScrollBar()->maximum(), 0);

    QVERIFY(scene.select(many));
    // With 30 extra rows the area stops at its cap and scrolls instead; QTRY waits for the
    // relayout after the selection changes.
    QTRY_COMPARE(raw->area()->height(), RawGrantDetails::maximumAreaHeight);
    QVERIFY(raw->area()->verticalScrollBar()->maximum() > 0);
    // A long column name wraps inside its column: its row is taller than one line.
    RawDetailRow *longRow = nullptr;
    for (RawDetailRow *row : raw->rows()) {
        if (row->label() == u"indirect_object_identifier_type_29"_s)
            longRow = row;
    }
    QVERIFY(longRow);
    // Taller than about two lines, with 2 pixels of slack, shows the label wrapped within its
    // column instead of widening it.
    QVERIFY(longRow->labelWidget()->height() > 2 * longRow->value()->fontMetrics().height() - 2);
}

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end.
TESSIVO_VIEWS_TEST_MAIN(tst_DetailView)
#include "tst_DetailView.moc"
