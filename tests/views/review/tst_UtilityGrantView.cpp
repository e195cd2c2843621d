// The grant list of the Review page's two modes and of the High risk page.

#include "views/browse/GrantContextMenu.h"
#include "views/components/Accessibility.h"
#include "views/components/EmptySelection.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SearchField.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/components/TwoOptionToggle.h"
#include "views/frame/ContentArea.h"
#include "views/review/ReviewWorkspaceView.h"
#include "views/review/UtilityGrantRow.h"
#include "views/support/ViewsTestMain.h"

#include "ReviewTestData.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitterHandle>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace ReviewTestData;

namespace {

/// The Needs review mode listing `grants`, each marked "remove soon".
bool showNeedsReview(ViewScene &scene, const QList<Grant> &grants)
{
    // The grants are installed, then a scan of the same list is shown; marking and opening the
    // page come only after a successful show, since both use the scene's model.
    install(scene.fixture.root, grants);
    if (!scene.show(scanOf(grants)))
        return false;
    markRemoveSoon(*scene.model, grants);
    scene.open(SidebarItem::needsAttention);
    // Returns false rather than asserting so that callers can wrap the whole setup in one QVERIFY;
    // a null grantList means the page shows no grant list.
    return grantList(scene) != nullptr;
}

/// The Changes mode after a baseline of `before` and a scan of `after`.
bool showChanges(ViewScene &scene, const QList<Grant> &before, const QList<Grant> &after)
{
    install(scene.fixture.root, before + after);
    // The before scan must be shown first and the after scan second; the || stops at a failed
    // first show, so the second is never attempted.
    if (!scene.show(scanOf(before)) || !scene.show(scanOf(after)))
        return false;
    scene.open(SidebarItem::recentChanges);
    return grantList(scene) != nullptr;
}

bool clickRow(const ViewScene &scene, const Grant &grant)
{
    // On the High risk page rowButton returns null, so this returns false without clicking instead
    // of dereferencing a missing row.
    QAbstractButton *row = grantList(scene)->rowButton(grant.id());
    return row && ViewDriver::click(row);
}

bool isTicked(const ViewScene &scene, const Grant &grant)
{
    // A tick is read from the check box's symbol name, where the filled square means ticked. Call
    // this only in the review modes, because on the High risk page checkBox returns null.
    return grantList(scene)->checkBox(grant.id())->name() == u"checkmark.square.fill"_s;
}

/// The id of the highlighted list row; empty when none is.
QString highlightedRow(const ViewScene &scene)
{
    // Anything but exactly one selected item, whether none or several, yields an empty id.
    const QList<QListWidgetItem *> selected = grantList(scene)->list()->selectedItems();
    if (selected.size() != 1)
        return {};
    // The selected item's row number indexes rowIDs, and QList::value gives an empty string if
    // that index is out of range.
    return grantList(scene)->rowIDs().value(grantList(scene)->list()->row(selected.first()));
}

/// Whether the button is drawn filled with a colour close to the accent (else in a grey).
bool drawnInAccent(QPushButton *button)
{
    // Samples one pixel of a fresh grab of the button, 4 px from its left edge at half its height.
    const QColor fill = button->grab().toImage().pixelColor(4, button->height() / 2);
    // The fill counts as accent only when blue exceeds red by more than 60. A grey such as
    // (120,120,120) fails, while (0,122,255) passes with 255 > 0 + 60.
    return fill.blue() > fill.red() + 60;
}

QString statusText(const ViewScene &scene)
{
    // The label in the selection bar: "N selected" while keys are ticked, otherwise a prompt that
    // depends on the mode.
    return grantList(scene)->selectionStatusLabel()->text();
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data adds rows that QFETCH reads in the
// slot of the same name, which then runs once per row.
class tst_UtilityGrantView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickTicksAndHighlights();
    void spaceTicksTheSelectedRow();
    void twoRowsOfOneKeyTickTogether();
    void selectionBarWithNothingTicked_data();
    void selectionBarWithNothingTicked();
    void selectAllAndDeselectAll();
    void disabledMarkReviewedKeepsItsLook();
    void markReviewedMarksExpected();
    void markReviewedAcceptsChanges();
    void reviewRowsReadRiskAndChangeAsTheHighRiskPage();
    void ticksStayWhenMarkingIsRefused();
    void ticksStayWhenTheJournalCannotBeSaved();
    void narrowingTheSearchUnticksHiddenRows();
    void searchThatMatchesNothingKeepsTheField();
    void emptyListWithoutSearchHasNoField();
    void highRiskPageIsAPlainList();
    void highRiskPageEmpty();
    void rowsHaveTheGrantMenu();
    void rowsAreKeptAcrossRescans();
    void longListBuildsRowsAsTheyComeIntoView();
    void splitColumnLimits();
    void refreshWritesNothing_data();
    void refreshWritesNothing();
};

void tst_UtilityGrantView::clickTicksAndHighlights()
{
    // Each test builds its own ViewScene, so the model, ticks and highlight start fresh every
    // time.
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant, gammaGrant}));
    UtilityGrantView *list = grantList(scene);
    QVERIFY(list->searchField());
    // Highest risk first.
    QCOMPARE(list->rowIDs(), (QStringList{gammaGrant.id(), betaGrant.id(), alphaGrant.id()}));
    QAbstractButton *row = list->rowButton(betaGrant.id());
    // The accessible value joins risk, review mark and tick state with commas; its last part
    // switches from Not selected to Selected once the row is ticked.
    QCOMPARE(Accessibility::value(row), u"Medium risk, Remove soon, Not selected"_s);
    QCOMPARE(Accessibility::hint(row), u"Selects this change for review and opens its details"_s);
    QCOMPARE(Accessibility::label(row), u"Beta, Microphone"_s);

    // A click at the far end of the row, away from the check box, ticks it and opens its detail.
    QVERIFY(ViewDriver::click(row, QPoint(row->width() - 3, row->height() / 2)));
    // One click both highlights the grant in the model and ticks it, yet the two stay separate
    // states, as the clicks further down show.
    QCOMPARE(scene.model->selectedGrantID(), betaGrant.id());
    QVERIFY(isTicked(scene, betaGrant));
    QCOMPARE(Accessibility::value(row), u"Medium risk, Remove soon, Selected"_s);
    QCOMPARE(statusText(scene), u"1 selected"_s);
    // The list widget's own selection is compared only after a refresh, here and in every later
    // highlight check.
    scene.refresh();
    QCOMPARE(highlightedRow(scene), betaGrant.id());
    QVERIFY(Accessibility::isSelected(row));

    // Clicking it again unticks it and keeps it highlighted.
    QVERIFY(ViewDriver::click(row));
    QVERIFY(!isTicked(scene, betaGrant));
    scene.refresh();
    // On the highlight the box is drawn in the selection's text colour; elsewhere in grey.
    QCOMPARE(list->checkBox(betaGrant.id())->color(),
             list->list()->palette().color(QPalette::Active, QPalette::HighlightedText));
    QCOMPARE(list->checkBox(alphaGrant.id())->color(), Style::color(StyleColor::Secondary));
    QCOMPARE(scene.model->selectedGrantID(), betaGrant.id());
    QCOMPARE(highlightedRow(scene), betaGrant.id());
    // With nothing ticked, the status falls back to the Needs review prompt.
    QCOMPARE(statusText(scene), u"Select permissions"_s);

    // Another row moves the highlight; both ticks are kept apart from it.
    QVERIFY(clickRow(scene, alphaGrant));
    QVERIFY(clickRow(scene, gammaGrant));
    scene.refresh();
    QCOMPARE(highlightedRow(scene), gammaGrant.id());
    // reviewSelection holds journal keys, not row ids.
    QCOMPARE(list->reviewSelection(), (QSet<QString>{alphaGrant.journalKey(), gammaGrant.journalKey()}));
    // Away from the highlight, a ticked box is drawn in the accent colour rather than the grey of
    // an unticked one.
    QCOMPARE(list->checkBox(alphaGrant.id())->color(), Style::color(StyleColor::Accent));
}

void tst_UtilityGrantView::spaceTicksTheSelectedRow()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant, gammaGrant}));
    UtilityGrantView *list = grantList(scene);
    QListWidget *rows = list->list();
    // Focus goes to the list so that the key clicks reach it. Its accessible interface has one
    // child per row, three here.
    rows->setFocus();
    QAccessibleInterface *listRead = QAccessible::queryAccessibleInterface(rows);
    QVERIFY(listRead);
    QCOMPARE(listRead->childCount(), 3);

    // The first Down selects the first row; Space ticks it, and again unticks it, the row staying selected.
    QTest::keyClick(rows, Qt::Key_Down);
    // Down from no selection lands on the top row, which is gamma because rows are sorted by risk.
    QCOMPARE(scene.model->selectedGrantID(), gammaGrant.id());
    QAbstractButton *row = list->rowButton(gammaGrant.id());
    // The row is exposed as checkable to assistive tools before it is ticked.
    QVERIFY(listRead->child(0)->state().checkable);
    QVERIFY(!listRead->child(0)->state().checked);
    // Space toggles only the tick; the highlight stays on gamma, as checked after each press.
    QTest::keyClick(rows, Qt::Key_Space);
    QVERIFY(isTicked(scene, gammaGrant));
    QCOMPARE(statusText(scene), u"1 selected"_s);
    QVERIFY(Accessibility::isChecked(row));
    QVERIFY(listRead->child(0)->state().checked);
    QCOMPARE(Accessibility::value(row), u"High risk, Remove soon, Selected"_s);
    QCOMPARE(scene.model->selectedGrantID(), gammaGrant.id());
    QTest::keyClick(rows, Qt::Key_Space);
    QVERIFY(!isTicked(scene, gammaGrant));
    QVERIFY(!Accessibility::isChecked(row));
    QVERIFY(listRead->child(0)->state().checkable);
    QCOMPARE(scene.model->selectedGrantID(), gammaGrant.id());

    // A chosen few: the second and the third row, not the first.
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Space);
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Space);
    scene.refresh();
    QCOMPARE(list->reviewSelection(), (QSet<QString>{betaGrant.journalKey(), alphaGrant.journalKey()}));
    QCOMPARE(statusText(scene), u"2 selected"_s);
    QCOMPARE(highlightedRow(scene), alphaGrant.id());
    // Accessible children follow list order: index 0 is gamma, 1 is beta and 2 is alpha.
    QVERIFY(listRead->child(1)->state().checked);
    QVERIFY(listRead->child(2)->state().checked);
    QVERIFY(!listRead->child(0)->state().checked);
}

void tst_UtilityGrantView::twoRowsOfOneKeyTickTogether()
{
    ViewScene scene;
    // inUserDatabase gives a second grant for alpha's app with a different row id but the same
    // journal key, as the next two checks require.
    const Grant userCopy = inUserDatabase(alphaGrant, scene.fixture.root);
    QCOMPARE(userCopy.journalKey(), alphaGrant.journalKey());
    QVERIFY(userCopy.id() != alphaGrant.id());
    QVERIFY(showNeedsReview(scene, {alphaGrant, userCopy, betaGrant}));
    // Both copies get a row of their own, but ticks are kept per journal key, so one key spans two
    // rows.
    QCOMPARE(grantList(scene)->rowIDs().size(), 3);

    // Clicking one copy ticks both. The status counts keys, so one key reads "1 selected", and
    // only the clicked copy is highlighted.
    QVERIFY(clickRow(scene, userCopy));
    QVERIFY(isTicked(scene, alphaGrant));
    QVERIFY(isTicked(scene, userCopy));
    QVERIFY(!isTicked(scene, betaGrant));
    QCOMPARE(statusText(scene), u"1 selected"_s);
    QCOMPARE(scene.model->selectedGrantID(), userCopy.id());

    // Marking writes "expected" under the shared key, while beta keeps its "removeSoon" entry in
    // the journal on disk.
    QVERIFY(ViewDriver::click(grantList(scene)->markReviewedButton()));
    QCOMPARE(journalOnDisk(scene.fixture).value(alphaGrant.journalKey()), u"expected"_s);
    QCOMPARE(journalOnDisk(scene.fixture).value(betaGrant.journalKey()), u"removeSoon"_s);
    // The highlighted grant was marked: the model let it go.
    QCOMPARE(scene.model->selectedGrantID(), std::nullopt);
    scene.refresh();
    // Both copies leave the list together because the mark is per key, and the ticks are cleared
    // after marking.
    QCOMPARE(grantList(scene)->rowIDs(), QStringList{betaGrant.id()});
    QVERIFY(grantList(scene)->reviewSelection().isEmpty());

    // Unticking one of the pair unticks both.
    QVERIFY(scene.show(scanOf({alphaGrant, userCopy, betaGrant})));
    markRemoveSoon(*scene.model, {alphaGrant});
    scene.refresh();
    QVERIFY(clickRow(scene, alphaGrant));
    QVERIFY(isTicked(scene, userCopy));
    QVERIFY(clickRow(scene, userCopy));
    QVERIFY(!isTicked(scene, alphaGrant));
    QVERIFY(!isTicked(scene, userCopy));
}

void tst_UtilityGrantView::selectionBarWithNothingTicked_data()
{
    QTest::addColumn<SidebarItem>("mode");
    QTest::addColumn<QString>("status");
    QTest::addRow("needs review") << SidebarItem::needsAttention << u"Select permissions"_s;
    QTest::addRow("changes") << SidebarItem::recentChanges << u"Select changes"_s;
}

void tst_UtilityGrantView::selectionBarWithNothingTicked()
{
    // The grants are new against an empty baseline and are also marked Remove soon, so both modes
    // list the same two rows from one scene.
    QFETCH(SidebarItem, mode);
    QFETCH(QString, status);
    ViewScene scene;
    QVERIFY(showChanges(scene, {}, {alphaGrant, betaGrant}));
    markRemoveSoon(*scene.model, {alphaGrant, betaGrant});
    scene.open(mode);

    UtilityGrantView *list = grantList(scene);
    QVERIFY(list->selectionBar()->isVisible());
    // The bar sits below the search field, which shows as a larger y for its top corner in the
    // list's coordinates.
    QVERIFY(list->selectionBar()->mapTo(list, QPoint()).y() > list->searchField()->mapTo(list, QPoint()).y());
    QCOMPARE(statusText(scene), status);
    QCOMPARE(list->selectAllButton()->text(), u"Select All"_s);
    QPushButton *mark = list->markReviewedButton();
    QCOMPARE(mark->text(), u"Mark Reviewed"_s);
    // With nothing ticked, the button is disabled and its fill is grey rather than accent.
    QVERIFY(!mark->isEnabled());
    QVERIFY(!drawnInAccent(mark));
    QuickHoverHelp *help = QuickHoverHelp::of(mark);
    QCOMPARE(help->text(), u"Mark the selected permissions expected and acknowledge their changes; macOS "
                           "permissions are unchanged"_s);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);
    // Its help shows on hover while it is disabled, too.
    QTest::mouseMove(scene.view->windowHandle(), mark->mapTo(scene.view.get(), mark->rect().center()));
    QTRY_VERIFY(help->isPresented());

    // A single tick enables the button and switches its fill to the accent.
    QVERIFY(clickRow(scene, alphaGrant));
    QVERIFY(mark->isEnabled());
    QVERIFY(drawnInAccent(mark));
}

void tst_UtilityGrantView::selectAllAndDeselectAll()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant, gammaGrant}));
    UtilityGrantView *list = grantList(scene);
    QVERIFY(clickRow(scene, betaGrant));
    // With only beta ticked, the button still offers Select All; it reads Deselect All only once
    // every listed key is ticked.
    QCOMPARE(list->selectAllButton()->text(), u"Select All"_s);

    // Some ticked: "Select All" ticks every listed key.
    QVERIFY(ViewDriver::click(list->selectAllButton()));
    // reviewKeys is the set of listed keys, and after Select All the ticks equal it exactly.
    QCOMPARE(list->reviewSelection(), list->reviewKeys());
    QCOMPARE(statusText(scene), u"3 selected"_s);
    QCOMPARE(list->selectAllButton()->text(), u"Deselect All"_s);
    for (const Grant &grant : {alphaGrant, betaGrant, gammaGrant})
        QVERIFY(isTicked(scene, grant));
    // The highlight is not part of the ticks.
    QCOMPARE(scene.model->selectedGrantID(), betaGrant.id());

    // Clicked again while every key is ticked, the same button clears all ticks and disables Mark
    // Reviewed.
    QVERIFY(ViewDriver::click(list->selectAllButton()));
    QVERIFY(list->reviewSelection().isEmpty());
    QCOMPARE(list->selectAllButton()->text(), u"Select All"_s);
    QVERIFY(!list->markReviewedButton()->isEnabled());

    // Every key ticked by hand reads "Deselect All" too.
    for (const Grant &grant : {alphaGrant, betaGrant, gammaGrant})
        QVERIFY(clickRow(scene, grant));
    QCOMPARE(list->selectAllButton()->text(), u"Deselect All"_s);
}

void tst_UtilityGrantView::disabledMarkReviewedKeepsItsLook()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant}));
    UtilityGrantView *list = grantList(scene);
    QPushButton *mark = list->markReviewedButton();
    // Reads the fill at the same spot as drawnInAccent, 4 px from the left at half height, so that
    // colours can be compared for exact equality.
    const auto fill = [mark] { return mark->grab().toImage().pixelColor(4, mark->height() / 2); };
    const QColor disabled = fill();
    QVERIFY(!mark->isEnabled());
    // Its white title stands out from the grey: the button reads as a disabled button, not a blank.
    QVERIFY2(Style::contrastRatio(disabled, Qt::white) > 1.5, qPrintable(disabled.name()));

    // A tick and an untick, then Select All and Deselect All: each time back to the same grey.
    QVERIFY(clickRow(scene, alphaGrant));
    QVERIFY(mark->isEnabled());
    QVERIFY(clickRow(scene, alphaGrant));
    QVERIFY(!mark->isEnabled());
    // Back at disabled, the pixel must equal the first reading exactly, not merely be some grey;
    // the same check repeats after Select All and Deselect All.
    QCOMPARE(fill(), disabled);
    QVERIFY(ViewDriver::click(list->selectAllButton()));
    QVERIFY(mark->isEnabled());
    QVERIFY(ViewDriver::click(list->selectAllButton()));
    QVERIFY(!mark->isEnabled());
    QCOMPARE(fill(), disabled);
}

void tst_UtilityGrantView::markReviewedMarksExpected()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant, gammaGrant}));
    // The baseline is read before marking so the test can show afterwards that marking grants with
    // no change leaves it as it was.
    const QHash<QString, QString> baselineBefore = baselineOnDisk(scene.fixture);
    QVERIFY(clickRow(scene, alphaGrant));
    QVERIFY(clickRow(scene, gammaGrant));
    // Alpha and gamma are ticked, and beta, left unticked, keeps its "removeSoon" entry.
    QVERIFY(ViewDriver::click(grantList(scene)->markReviewedButton()));

    const QHash<QString, QString> journal = journalOnDisk(scene.fixture);
    QCOMPARE(journal.value(alphaGrant.journalKey()), u"expected"_s);
    QCOMPARE(journal.value(betaGrant.journalKey()), u"removeSoon"_s);
    QCOMPARE(journal.value(gammaGrant.journalKey()), u"expected"_s);
    // The ticks are already cleared before any refresh once marking succeeds.
    QVERIFY(grantList(scene)->reviewSelection().isEmpty());
    scene.refresh();
    // After the refresh only beta still needs review, since the marked grants drop out of the
    // list.
    QCOMPARE(grantList(scene)->rowIDs(), QStringList{betaGrant.id()});
    // Nothing had changed since the baseline: it is left as it was.
    QCOMPARE(baselineOnDisk(scene.fixture), baselineBefore);
}

void tst_UtilityGrantView::markReviewedAcceptsChanges()
{
    ViewScene scene;
    Grant alphaLimited = alphaGrant;
    // A copy of alpha that differs only in its state, so the second scan sees alpha as changed.
    alphaLimited.state = u"limited"_s;
    // Alpha changed, Gamma is new, Beta is as it was.
    QVERIFY(showChanges(scene, {alphaGrant, betaGrant}, {alphaLimited, betaGrant, gammaGrant}));
    // Only changed and new grants are listed, gamma first by risk; beta, the same in both scans,
    // is not listed.
    QCOMPARE(grantList(scene)->rowIDs(), (QStringList{gammaGrant.id(), alphaLimited.id()}));
    // The trailing title of the mode toggle carries the count of listed changes, 2 here.
    QCOMPARE(scene.visible<ReviewWorkspaceView>()->modePicker()->toggle()->trailingTitle(), u"Changes 2"_s);

    QVERIFY(ViewDriver::click(grantList(scene)->selectAllButton()));
    QCOMPARE(statusText(scene), u"2 selected"_s);
    QVERIFY(ViewDriver::click(grantList(scene)->markReviewedButton()));

    // Marking accepts the changes into the baseline: alpha's key now holds its new state and
    // gamma's key is present. Gamma is also journaled as expected, and no change markers remain.
    const QHash<QString, QString> baseline = baselineOnDisk(scene.fixture);
    QCOMPARE(baseline.value(alphaGrant.journalKey()), u"limited"_s);
    QCOMPARE(baseline.value(gammaGrant.journalKey()), u"allowed"_s);
    QCOMPARE(baseline.value(betaGrant.journalKey()), u"allowed"_s);
    QCOMPARE(journalOnDisk(scene.fixture).value(gammaGrant.journalKey()), u"expected"_s);
    QVERIFY(scene.model->changeMarkers().isEmpty());
    scene.refresh();
    // With no changes left, the split is hidden in favour of the empty text, and the toggle count
    // drops to 0.
    QVERIFY(!grantList(scene)->split()->isVisible());
    QCOMPARE(grantList(scene)->emptySelection()->text(), u"No changes since your last review."_s);
    QVERIFY(grantList(scene)->emptySelection()->isVisible());
    QCOMPARE(scene.visible<ReviewWorkspaceView>()->modePicker()->toggle()->trailingTitle(), u"Changes 0"_s);
}

void tst_UtilityGrantView::reviewRowsReadRiskAndChangeAsTheHighRiskPage()
{
    ViewScene scene;
    Grant alphaLimited = alphaGrant;
    alphaLimited.state = u"limited"_s;
    QVERIFY(showChanges(scene, {alphaGrant, betaGrant}, {alphaLimited, betaGrant, gammaGrant}));
    QAbstractButton *gamma = grantList(scene)->rowButton(gammaGrant.id());
    QAbstractButton *alpha = grantList(scene)->rowButton(alphaLimited.id());
    // Labels read the app name and then the service; values read the risk, then New or Changed,
    // then the tick state.
    QCOMPARE(Accessibility::label(gamma), u"Gamma, ScreenCapture"_s);
    QCOMPARE(Accessibility::value(gamma), u"High risk, New, Not selected"_s);
    QCOMPARE(Accessibility::value(alpha), u"Medium risk, Changed, Not selected"_s);
    QVERIFY(ViewDriver::click(gamma));
    QCOMPARE(Accessibility::value(gamma), u"High risk, New, Selected"_s);

    // The same grant on the High risk page: the same words, without the tick.
    scene.open(SidebarItem::highRisk);
    // On this page the grant has no row button, so the row widget itself carries the accessible
    // text, which has no tick part.
    UtilityGrantRow *row = grantList(scene)->row(gammaGrant.id());
    QVERIFY(row);
    QCOMPARE(Accessibility::label(row), u"Gamma, ScreenCapture"_s);
    QCOMPARE(Accessibility::value(row), u"High risk, New"_s);
}

void tst_UtilityGrantView::ticksStayWhenMarkingIsRefused()
{
    ViewScene scene;
    // Alpha is in the baseline and unchanged, while beta and gamma are new, so two rows are
    // listed.
    QVERIFY(showChanges(scene, {alphaGrant}, {alphaGrant, betaGrant, gammaGrant}));
    QVERIFY(clickRow(scene, betaGrant));
    // A damaged-database issue is appended to a copy of the current result, and the copy is set
    // back on the model so that the next mark is refused.
    ScanResult blocked = scene.model->result();
    blocked.issues.append(damagedDatabaseIssue());
    scene.model->setResult(blocked);
    const QHash<QString, QString> baselineBefore = baselineOnDisk(scene.fixture);

    QVERIFY(ViewDriver::click(grantList(scene)->markReviewedButton()));
    // The refusal appears as a modal alert; the model's action message carries the reason.
    QWidget *alert = ViewDriver::waitForModal();
    QVERIFY(alert);
    QCOMPARE(scene.model->actionMessage(), u"Resolve scan issues before marking changes reviewed."_s);
    // The alert is dismissed with OK, and QTRY_VERIFY waits until no modal is active before the
    // list is checked.
    QVERIFY(ViewDriver::press(alert, u"OK"_s));
    QTRY_VERIFY(!ViewDriver::activeModal());

    // The ticks wait for another try; the change is still listed and the baseline untouched.
    QCOMPARE(grantList(scene)->reviewSelection(), QSet<QString>{betaGrant.journalKey()});
    QVERIFY(isTicked(scene, betaGrant));
    QCOMPARE(statusText(scene), u"1 selected"_s);
    QVERIFY(grantList(scene)->markReviewedButton()->isEnabled());
    // Both new grants are still listed, gamma first by risk, because nothing was accepted.
    QCOMPARE(grantList(scene)->rowIDs(), (QStringList{gammaGrant.id(), betaGrant.id()}));
    QCOMPARE(baselineOnDisk(scene.fixture), baselineBefore);
}

void tst_UtilityGrantView::ticksStayWhenTheJournalCannotBeSaved()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant}));
    QVERIFY(clickRow(scene, alphaGrant));
    // A folder where the journal file goes: the next save fails.
    const QString journal = scene.fixture.dataFolder.path() + u"/Journal.json"_s;
    // The journal file has to exist for remove to succeed; its removal makes room for the folder.
    QVERIFY(QFile::remove(journal));
    // mkpath creates a directory at the journal file's path, so writing the journal there fails.
    QVERIFY(QDir().mkpath(journal));

    QVERIFY(ViewDriver::click(grantList(scene)->markReviewedButton()));
    // The failed save is recorded on the model as journalError, which the test reads instead of an
    // alert.
    QVERIFY(scene.model->journalError().has_value());
    scene.refresh();
    QCOMPARE(grantList(scene)->reviewSelection(), QSet<QString>{alphaGrant.journalKey()});
    QVERIFY(isTicked(scene, alphaGrant));
    // Alpha stays listed after beta because nothing was marked.
    QCOMPARE(grantList(scene)->rowIDs(), (QStringList{betaGrant.id(), alphaGrant.id()}));
}

void tst_UtilityGrantView::narrowingTheSearchUnticksHiddenRows()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant, gammaGrant}));
    UtilityGrantView *list = grantList(scene);
    // All three grants are ticked before the search narrows the list.
    QVERIFY(ViewDriver::click(list->selectAllButton()));
    QCOMPARE(statusText(scene), u"3 selected"_s);

    // Typing in the list's own search field updates the model's search text straight away.
    ViewDriver::type(list->searchField()->lineEdit(), u"alp"_s);
    QCOMPARE(scene.model->searchText(), u"alp"_s);
    scene.refresh();
    QCOMPARE(list->rowIDs(), QStringList{alphaGrant.id()});
    // The search hides beta and gamma and drops their ticks. The one visible key remains ticked,
    // so every listed key is ticked and the button reads Deselect All.
    QCOMPARE(list->reviewSelection(), QSet<QString>{alphaGrant.journalKey()});
    QCOMPARE(statusText(scene), u"1 selected"_s);
    QCOMPARE(list->selectAllButton()->text(), u"Deselect All"_s);

    // Clearing the search brings the rows back, unticked.
    QVERIFY(ViewDriver::click(list->searchField()->clearButton()));
    scene.refresh();
    QCOMPARE(list->rowIDs(), (QStringList{gammaGrant.id(), betaGrant.id(), alphaGrant.id()}));
    // Only alpha, still ticked through the search, keeps its tick; beta and gamma do not come back
    // ticked.
    QVERIFY(isTicked(scene, alphaGrant));
    QVERIFY(!isTicked(scene, betaGrant));
    QVERIFY(!isTicked(scene, gammaGrant));
}

void tst_UtilityGrantView::searchThatMatchesNothingKeepsTheField()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant, gammaGrant}));
    UtilityGrantView *list = grantList(scene);
    QLineEdit *edit = list->searchField()->lineEdit();
    // "zz" matches none of the three names, so grants() comes back empty.
    ViewDriver::type(edit, u"zz"_s);
    scene.refresh();
    QVERIFY(list->grants().isEmpty());

    // The empty text says the search found nothing (not that nothing needs review), and the search that
    // hides the three stays in sight.
    QVERIFY(list->emptySelection()->isVisible());
    QCOMPARE(list->emptySelection()->text(), u"No matches."_s);
    QVERIFY(!list->split()->isVisible());
    QVERIFY(list->searchField()->isVisible());
    QVERIFY(list->searchField()->mapTo(list, QPoint()).y() <
            list->emptySelection()->mapTo(list, QPoint()).y());
    // The typed text stays in the field.
    QCOMPARE(list->searchField()->text(), u"zz"_s);
    // With no rows there is nothing to tick, so the selection bar is hidden.
    QVERIFY(!list->selectionBar()->isVisible());
    // The mode count ignores the search and still shows all 3 that need review.
    QCOMPARE(scene.visible<ReviewWorkspaceView>()->modePicker()->toggle()->leadingTitle(),
             u"Needs review 3"_s);
    // Typing goes on in the same field.
    QVERIFY(edit->hasFocus());
    // The new keystroke appends to the existing text: "zz" plus "z" gives "zzz" in the model.
    ViewDriver::type(edit, u"z"_s);
    QCOMPARE(scene.model->searchText(), u"zzz"_s);

    QVERIFY(ViewDriver::click(list->searchField()->clearButton()));
    scene.refresh();
    // Clearing brings back the split with all three rows, and the search field sits inside the
    // split again rather than above the empty text.
    QVERIFY(list->split()->isVisible());
    QCOMPARE(list->rowIDs().size(), 3);
    QVERIFY(list->searchField()->isVisible());
    QVERIFY(list->split()->isAncestorOf(list->searchField()));
}

void tst_UtilityGrantView::emptyListWithoutSearchHasNoField()
{
    ViewScene scene;
    // The single grant is scanned but never marked Remove soon, so Needs review has nothing to
    // list.
    QVERIFY(scene.show(scanOf({alphaGrant})));
    scene.open(SidebarItem::needsAttention);
    UtilityGrantView *list = grantList(scene);
    QVERIFY(list->emptySelection()->isVisible());
    QCOMPARE(
        list->emptySelection()->text(),
        u"Nothing needs review right now.\n\nPermissions appear here when their review date arrives or you "
        "mark them Remove soon."_s);
    // Without a search, the field is hidden along with the selection bar and the split.
    QVERIFY(!list->searchField()->isVisible());
    QVERIFY(!list->selectionBar()->isVisible());
    QVERIFY(!list->split()->isVisible());
}

void tst_UtilityGrantView::highRiskPageIsAPlainList()
{
    ViewScene scene;
    // Delta and Epsilon differ only by one in grantOf's last argument, 79 against 80, and only
    // Epsilon is listed next to gamma.
    const Grant low = grantOf(u"Delta"_s, camera, 79);
    const Grant high = grantOf(u"Epsilon"_s, accessibility, 80);
    install(scene.fixture.root, {low, high, gammaGrant});
    QVERIFY(scene.show(scanOf({low, high, gammaGrant})));
    scene.open(SidebarItem::highRisk);
    UtilityGrantView *list = grantList(scene);
    QCOMPARE(list->rowIDs(), (QStringList{gammaGrant.id(), high.id()}));
    // This page has no search field, selection bar, row buttons, check boxes or review keys, so
    // nothing can be ticked or marked.
    QVERIFY(!list->searchField());
    QVERIFY(!list->selectionBar());
    QVERIFY(!list->rowButton(gammaGrant.id()));
    QVERIFY(!list->checkBox(gammaGrant.id()));
    QVERIFY(list->reviewKeys().isEmpty());
    QVERIFY(!scene.visible<QAbstractButton>(u"Mark Reviewed"_s));

    // A click on a row only highlights it.
    QVERIFY(ViewDriver::click(list->row(high.id())));
    QCOMPARE(scene.model->selectedGrantID(), high.id());
    scene.refresh();
    QCOMPARE(highlightedRow(scene), high.id());
    // After the refresh, only the clicked row reports itself highlighted.
    QVERIFY(list->row(high.id())->isHighlighted());
    QVERIFY(!list->row(gammaGrant.id())->isHighlighted());

    // The area's search row narrows it.
    ViewDriver::type(scene.visible<ContentArea>()->searchField()->lineEdit(), u"gam"_s);
    scene.refresh();
    QCOMPARE(list->rowIDs(), QStringList{gammaGrant.id()});
}

void tst_UtilityGrantView::highRiskPageEmpty()
{
    ViewScene scene;
    // Delta at 79 is left off the High risk page, as in the test above, so the page is empty.
    QVERIFY(scene.show(scanOf({grantOf(u"Delta"_s, camera, 79)})));
    scene.open(SidebarItem::highRisk);
    UtilityGrantView *list = grantList(scene);
    QVERIFY(list->emptySelection()->isVisible());
    QCOMPARE(list->emptySelection()->text(), u"No high-risk permissions are granted."_s);
    QVERIFY(!list->split()->isVisible());
}

void tst_UtilityGrantView::rowsHaveTheGrantMenu()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant}));
    // One row is checked on each page: alpha in Needs review, then gamma on the High risk page
    // after a new scan.
    for (SidebarItem page : {SidebarItem::needsAttention, SidebarItem::highRisk}) {
        if (page == SidebarItem::highRisk) {
            QVERIFY(scene.show(scanOf({gammaGrant})));
            scene.open(page);
        }
        const Grant &grant = page == SidebarItem::highRisk ? gammaGrant : alphaGrant;
        // Review rows have a button but High risk rows do not, so the row widget is used there
        // instead.
        QWidget *row = grantList(scene)->rowButton(grant.id());
        if (!row)
            row = grantList(scene)->row(grant.id());
        // The menu is returned owned and freed when the unique_ptr leaves scope at the end of each
        // pass.
        const std::unique_ptr<QMenu> menu = buildContextMenu(row);
        QVERIFY(menu);
        QStringList items;
        for (QAction *action : menu->actions())
            items << action->text();
        // The action texts are joined into the failure message so that a failure shows what the
        // menu held.
        QVERIFY2(items.contains(u"Copy Details for Support"_s), qPrintable(items.join(u", "_s)));
    }
}

void tst_UtilityGrantView::rowsAreKeptAcrossRescans()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, gammaGrant}));
    UtilityGrantView *list = grantList(scene);
    // The row widgets are kept so that, after the rescan, the test can show the same widgets are
    // reused.
    UtilityGrantRow *alphaRow = list->row(alphaGrant.id());
    UtilityGrantRow *gammaRow = list->row(gammaGrant.id());
    QVERIFY(clickRow(scene, gammaGrant));

    // Beta comes between them: the two rows stay what they were, and so does the tick.
    QVERIFY(scene.show(scanOf({alphaGrant, betaGrant, gammaGrant})));
    markRemoveSoon(*scene.model, {betaGrant});
    scene.refresh();
    QCOMPARE(list->rowIDs(), (QStringList{gammaGrant.id(), betaGrant.id(), alphaGrant.id()}));
    QCOMPARE(list->row(alphaGrant.id()), alphaRow);
    QCOMPARE(list->row(gammaGrant.id()), gammaRow);
    QVERIFY(isTicked(scene, gammaGrant));
    // The scene reports no changes made during the refresh after the rescan.
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

void tst_UtilityGrantView::longListBuildsRowsAsTheyComeIntoView()
{
    ViewScene scene;
    QList<Grant> grants;
    for (int index = 0; index < 150; ++index)
        grants << grantOf(u"App%1"_s.arg(index, 3, 10, QLatin1Char('0')), camera, 60);
    QVERIFY(showNeedsReview(scene, grants));
    UtilityGrantView *list = grantList(scene);
    QListWidget *items = list->list();
    QCOMPARE(items->count(), grants.size());
    // The last listed id is looked up in the source list, where find_if finds it because every row
    // comes from grants.
    const QString lastID = list->rowIDs().constLast();
    const Grant &last = *std::find_if(grants.cbegin(), grants.cend(),
                                      [&lastID](const Grant &grant) { return grant.id() == lastID; });
    QListWidgetItem *lastItem = items->item(items->count() - 1);
    // Far below the view nothing is built yet; what is in view is, each row showing its own grant.
    QVERIFY(!items->itemWidget(lastItem));
    // The item at the viewport's top-left corner is built and visible, and it is the same widget
    // rowButton returns for that row's id.
    const QModelIndex top = items->indexAt(QPoint(0, 0));
    QVERIFY(top.isValid());
    QWidget *topRow = items->indexWidget(top);
    QVERIFY(topRow && topRow->isVisible());
    QCOMPARE(topRow, list->rowButton(list->rowIDs().at(top.row())));

    // Ticks and the highlight set while the last row is unbuilt show on it once it is scrolled to.
    QVERIFY(ViewDriver::click(list->selectAllButton()));
    // The highlight is set directly on the model, and it picks the last row, which is not built
    // yet.
    scene.model->setSelectedGrantID(lastID);
    scene.refresh();
    // After scrolling to the bottom, QTRY_VERIFY polls until the last item has its widget.
    items->scrollToBottom();
    QTRY_VERIFY(items->itemWidget(lastItem));
    QAbstractButton *lastRow = list->rowButton(lastID);
    QCOMPARE(items->itemWidget(lastItem), lastRow);
    QVERIFY(lastRow->isVisible());
    // The built row's geometry meets the viewport, so it is placed where it is seen.
    QVERIFY(items->viewport()->rect().intersects(lastRow->geometry()));
    // A row built late has the same height as the rows built at the start.
    QCOMPARE(lastRow->height(), topRow->height());
    QVERIFY(isTicked(scene, last));
    QVERIFY(list->row(lastID)->isHighlighted());
    QCOMPARE(Accessibility::label(lastRow), u"%1, Camera"_s.arg(last.app.bestDisplayName()));
    QCOMPARE(Accessibility::value(lastRow), u"Medium risk, Remove soon, Selected"_s);
    QVERIFY(Accessibility::isSelected(lastRow));

    // Assistive technology reads every row, built or not, in list order.
    scene.refresh();
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(items);
    QVERIFY(reader);
    QCOMPARE(reader->childCount(), grants.size());
    // With 150 children the middle index is 75. That child must be the button of the 75th row id,
    // and indexOfChild must return 75 for it.
    const int middle = reader->childCount() / 2;
    QAccessibleInterface *middleRow = reader->child(middle);
    QVERIFY(middleRow);
    const QString middleID = list->rowIDs().at(middle);
    QCOMPARE(middleRow->object(), list->rowButton(middleID));
    QCOMPARE(reader->indexOfChild(middleRow), middle);
    QVERIFY(middleRow->text(QAccessible::Name).endsWith(u", Camera"_s));
    QCOMPARE(middleRow->text(QAccessible::Value), u"Medium risk, Remove soon, Selected"_s);
}

void tst_UtilityGrantView::splitColumnLimits()
{
    ViewScene scene;
    QVERIFY(showNeedsReview(scene, {alphaGrant, betaGrant}));
    ListDetailSplit *split = grantList(scene)->split();
    // The list starts at its ideal width.
    QCOMPARE(split->list()->width(), UtilityGrantView::listIdealWidth);
    QSplitterHandle *handle = split->handle(1);
    const auto drag = [handle](int by) { ViewDriver::drag(handle, QPoint(by, 0)); };
    // Dragged shut, the list keeps its minimum, and more where its selection bar needs more.
    drag(-2000);
    QCOMPARE(split->list()->width(),
             std::max(UtilityGrantView::listMinimumWidth, split->list()->minimumSizeHint().width()));
    // A drag far to the right stops at listMaximumWidth, while the detail keeps at least its
    // minimum.
    drag(+2000);
    QCOMPARE(split->list()->width(), UtilityGrantView::listMaximumWidth);
    QVERIFY(split->detail()->width() >= UtilityGrantView::detailMinimumWidth);

    // The window at its narrowest: the detail gives way down to its minimum, the list keeps the rest.
    const int listWidth = split->list()->width();
    scene.view->resize(1040, 640);
    // After the resize, QTRY_VERIFY waits until the split is narrower than 940, that is 1040 less
    // 100.
    QTRY_VERIFY(split->width() < 1040 - 100);
    QVERIFY(split->detail()->width() >= UtilityGrantView::detailMinimumWidth);
    QVERIFY(split->list()->width() >= UtilityGrantView::listMinimumWidth);
    QVERIFY(split->list()->width() <= listWidth);
    // The list, handle and detail widths add up exactly to the split's width.
    QCOMPARE(split->list()->width() + split->handleWidth() + split->detail()->width(), split->width());
}

void tst_UtilityGrantView::refreshWritesNothing_data()
{
    // The same check runs once for each of the three pages.
    QTest::addColumn<SidebarItem>("page");
    QTest::addRow("needs review") << SidebarItem::needsAttention;
    QTest::addRow("changes") << SidebarItem::recentChanges;
    QTest::addRow("high risk") << SidebarItem::highRisk;
}

void tst_UtilityGrantView::refreshWritesNothing()
{
    QFETCH(SidebarItem, page);
    ViewScene scene;
    // Alpha is dropped while beta and gamma are new, marked, highlighted and filtered by "a", so
    // every page opens with rows and state to show.
    QVERIFY(showChanges(scene, {alphaGrant}, {betaGrant, gammaGrant}));
    markRemoveSoon(*scene.model, {betaGrant, gammaGrant});
    scene.model->setSelectedGrantID(gammaGrant.id());
    scene.model->setSearchText(u"a"_s);
    scene.open(page);
    // reviewAction is null on the High risk page, so the tick click runs only in the two review
    // modes.
    if (grantList(scene)->reviewAction())
        QVERIFY(clickRow(scene, gammaGrant));
    // Neither opening the page nor ticking a row may show up as a change during refresh.
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

TESSIVO_VIEWS_TEST_MAIN(tst_UtilityGrantView)
#include "tst_UtilityGrantView.moc"
