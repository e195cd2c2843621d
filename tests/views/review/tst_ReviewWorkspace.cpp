// The Review page: its header and mode switch, and the list of each mode.

#include "views/browse/DetailView.h"
#include "views/components/Accessibility.h"
#include "views/components/EmptySelection.h"
#include "views/components/SearchField.h"
#include "views/components/TwoOptionToggle.h"
#include "views/frame/ContentArea.h"
#include "views/review/RemovedGrantsNote.h"
#include "views/review/ReviewWorkspaceView.h"
#include "views/support/ViewsTestMain.h"

#include "ReviewTestData.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;
using namespace ReviewTestData;

namespace {

// Delta is installed but left out of the second scan, so it becomes the removed grant.
const Grant deltaGrant = grantOf(u"Delta"_s, accessibility, 85);

/// Alpha and Beta need review; since the baseline Gamma is new and Delta is gone.
bool showMixedReview(ViewScene &scene)
{
    // Installing all four apps keeps any grant from counting as one whose app is missing.
    install(scene.fixture.root, {alphaGrant, betaGrant, gammaGrant, deltaGrant});
    // The first scan, holding Alpha, Beta and Delta, becomes the baseline. The second drops Delta
    // and adds Gamma. Returns false if either scan fails to show.
    if (!scene.show(scanOf({alphaGrant, betaGrant, deltaGrant})) ||
        !scene.show(scanOf({alphaGrant, betaGrant, gammaGrant})))
        return false;
    // Marking Alpha and Beta Remove soon puts them under Needs review.
    markRemoveSoon(*scene.model, {alphaGrant, betaGrant});
    return true;
}

// Null when the Review page is not visible. toggle dereferences the result, so it needs the page
// on screen.
ReviewWorkspaceView *page(const ViewScene &scene)
{
    return scene.visible<ReviewWorkspaceView>();
}

TwoOptionToggle *toggle(const ViewScene &scene)
{
    return page(scene)->modePicker()->toggle();
}

} // namespace

class tst_ReviewWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headerAndTitles();
    void countsIgnoreTheSearch();
    void changesWithOnlyRemovedRows();
    void unreadableBaselineIsNoClaimOfNoChanges();
    void switchFlipsTheMode_data();
    void switchFlipsTheMode();
    void switchSlidesOnlyAfterAClick();
    void eachModeStartsUnticked();
    void enteringThroughTheBannerKeepsSearchAndSelection();
    void eachModeListsItsGrants();
};

void tst_ReviewWorkspace::headerAndTitles()
{
    ViewScene scene;
    QVERIFY(showMixedReview(scene));
    scene.open(SidebarItem::needsAttention);
    // The page's first QLabel child is taken as its title, which must carry the Heading role and
    // sit left of the mode switch.
    auto *title = page(scene)->findChild<QLabel *>();
    QVERIFY(title);
    QCOMPARE(title->text(), u"Review"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    QVERIFY(title->mapTo(page(scene), QPoint()).x() < toggle(scene)->mapTo(page(scene), QPoint()).x());

    // Needs review: 2; Changes: the new grant and the removed row.
    QCOMPARE(toggle(scene)->leadingTitle(), u"Needs review 2"_s);
    QCOMPARE(toggle(scene)->trailingTitle(), u"Changes 2"_s);
    QVERIFY(!toggle(scene)->isTrailingSelected());
    QCOMPARE(Accessibility::label(toggle(scene)), u"Review category"_s);
    QCOMPARE(Accessibility::value(toggle(scene)), u"Needs review 2"_s);
    // The hint names the other option, because activating the switch moves to it.
    QCOMPARE(Accessibility::hint(toggle(scene)), u"Switches to Changes 2"_s);

    scene.open(SidebarItem::recentChanges);
    QVERIFY(toggle(scene)->isTrailingSelected());
    QCOMPARE(Accessibility::value(toggle(scene)), u"Changes 2"_s);
    QCOMPARE(Accessibility::hint(toggle(scene)), u"Switches to Needs review 2"_s);
}

void tst_ReviewWorkspace::countsIgnoreTheSearch()
{
    ViewScene scene;
    QVERIFY(showMixedReview(scene));
    scene.open(SidebarItem::needsAttention);
    // Typing "alp" narrows the list to Alpha, but both option titles keep counting every grant of
    // their mode.
    ViewDriver::type(page(scene)->grantList()->searchField()->lineEdit(), u"alp"_s);
    scene.refresh();
    QCOMPARE(page(scene)->grantList()->rowIDs(), QStringList{alphaGrant.id()});
    QCOMPARE(toggle(scene)->leadingTitle(), u"Needs review 2"_s);
    QCOMPARE(toggle(scene)->trailingTitle(), u"Changes 2"_s);
    // The Changes list follows the same search.
    scene.open(SidebarItem::recentChanges);
    // The search carried over to Changes filters out Gamma, leaving the list empty, while the
    // count stays 2.
    QVERIFY(page(scene)->grantList()->grants().isEmpty());
    QCOMPARE(toggle(scene)->trailingTitle(), u"Changes 2"_s);
}

void tst_ReviewWorkspace::changesWithOnlyRemovedRows()
{
    ViewScene scene;
    install(scene.fixture.root, {alphaGrant, deltaGrant});
    QVERIFY(scene.show(scanOf({alphaGrant, deltaGrant})));
    QVERIFY(scene.show(scanOf({alphaGrant})));
    scene.open(SidebarItem::recentChanges);
    // Alpha is unchanged and Delta is removed, so the only change is the note's row, counted as 1.
    QCOMPARE(toggle(scene)->trailingTitle(), u"Changes 1"_s);
    UtilityGrantView *list = page(scene)->grantList();
    auto *note = scene.visible<RemovedGrantsNote>();
    QVERIFY(note);
    QVERIFY(list->emptySelection()->isVisible());
    // The note above it lists a change: the empty list does not say there is none.
    QCOMPARE(list->emptySelection()->text(), u"No other changes since your last review."_s);
    QVERIFY(note->mapTo(list, QPoint()).y() < list->emptySelection()->mapTo(list, QPoint()).y());
    // The search field hides when the list has no grants.
    QVERIFY(!list->searchField()->isVisible());

    // Once the removal is reviewed, nothing at all has changed.
    QVERIFY(ViewDriver::click(note->markAllButton()));
    scene.refresh();
    QVERIFY(!scene.visible<RemovedGrantsNote>());
    // The same list object is reused, and its empty text and count change in place.
    QCOMPARE(page(scene)->grantList(), list);
    QCOMPARE(list->emptySelection()->text(), u"No changes since your last review."_s);
    QCOMPARE(toggle(scene)->trailingTitle(), u"Changes 0"_s);
}

void tst_ReviewWorkspace::unreadableBaselineIsNoClaimOfNoChanges()
{
    ViewScene scene;
    install(scene.fixture.root, {alphaGrant});
    const QString baselineFile = scene.fixture.dataFolder.path() + u"/LastScan.json"_s;
    QVERIFY(scene.show(scanOf({alphaGrant})));
    // Corrupting the baseline after the first scan makes the next scan report a snapshot error.
    writeLocalFile(baselineFile, "{ not a scan");
    QVERIFY(scene.show(scanOf({alphaGrant})));
    QVERIFY(scene.model->snapshotError());
    scene.open(SidebarItem::recentChanges);
    UtilityGrantView *list = page(scene)->grantList();
    QVERIFY(list->emptySelection()->isVisible());
    const QString failed = list->emptySelection()->text();
    QVERIFY2(failed.startsWith(u"Changes since your last review couldn't be checked."_s), qPrintable(failed));
    // The message ends with a blank line followed by the model's error text.
    QVERIFY(failed.endsWith(u"\n\n"_s + *scene.model->snapshotError()));
    QVERIFY(!failed.contains(u"No changes"_s));

    // Once the baseline can be read again, the same list says that nothing changed.
    QVERIFY(QFile::remove(baselineFile));
    QVERIFY(scene.show(scanOf({alphaGrant})));
    QVERIFY(!scene.model->snapshotError());
    QCOMPARE(page(scene)->grantList(), list);
    QCOMPARE(list->emptySelection()->text(), u"No changes since your last review."_s);
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

void tst_ReviewWorkspace::switchFlipsTheMode_data()
{
    QTest::addColumn<SidebarItem>("from");
    QTest::addColumn<bool>("clickLeadingHalf");
    QTest::addColumn<SidebarItem>("to");
    // Clicking either half flips to the other mode, whichever half is hit.
    QTest::addRow("needs review, left half")
        << SidebarItem::needsAttention << true << SidebarItem::recentChanges;
    QTest::addRow("needs review, right half")
        << SidebarItem::needsAttention << false << SidebarItem::recentChanges;
    QTest::addRow("changes, left half") << SidebarItem::recentChanges << true << SidebarItem::needsAttention;
    QTest::addRow("changes, right half")
        << SidebarItem::recentChanges << false << SidebarItem::needsAttention;
}

void tst_ReviewWorkspace::switchFlipsTheMode()
{
    QFETCH(SidebarItem, from);
    QFETCH(bool, clickLeadingHalf);
    QFETCH(SidebarItem, to);
    ViewScene scene;
    QVERIFY(showMixedReview(scene));
    scene.model->openDestination(from, SidebarItem::apps);
    scene.model->setSearchText(u"a"_s);
    scene.model->setSelectedGrantID(alphaGrant.id());
    scene.refresh();
    ContentArea *area = scene.visible<ContentArea>();
    QWidget *shownPage = area->page();

    TwoOptionToggle *pill = toggle(scene);
    // The click lands ten pixels in from the left or right edge, at the vertical middle.
    const QPoint at(clickLeadingHalf ? 10 : pill->width() - 10, pill->height() / 2);
    QVERIFY(ViewDriver::click(pill, at));
    QCOMPARE(scene.model->viewMode(), to);
    // Switching with the toggle clears both the search and the selected grant.
    QCOMPARE(scene.model->searchText(), QString());
    QCOMPARE(scene.model->selectedGrantID(), std::nullopt);
    QCOMPARE(scene.model->focusedReturnDestination(), SidebarItem::apps);
    scene.refresh();
    // The same page shows the other mode's list.
    QCOMPARE(area->page(), shownPage);
    QCOMPARE(toggle(scene)->isTrailingSelected(), to == SidebarItem::recentChanges);
    QCOMPARE(page(scene)->grantList()->reviewAction(), to == SidebarItem::recentChanges
                                                           ? UtilityReviewAction::acknowledgeChanges
                                                           : UtilityReviewAction::markExpected);
    QCOMPARE(page(scene)->grantList()->searchField()->text(), QString());
}

void tst_ReviewWorkspace::switchSlidesOnlyAfterAClick()
{
    ViewScene scene;
    QVERIFY(showMixedReview(scene));
    scene.open(SidebarItem::needsAttention);
    TwoOptionToggle *pill = toggle(scene);
    QVERIFY(ViewDriver::click(pill));
    scene.refresh();
    QVERIFY(pill->isTrailingSelected());
    // Only a click starts the slide animation. It lasts slideMilliseconds and ends with the
    // highlight at 1.0, the trailing half.
    QVERIFY(pill->isSliding());
    QCOMPARE(pill->slide()->duration(), TwoOptionToggle::slideMilliseconds);
    QTRY_VERIFY(!pill->isSliding());
    QCOMPARE(pill->highlightPosition(), 1.0);

    // The sidebar or a banner changing the mode moves the highlight at once.
    scene.open(SidebarItem::needsAttention);
    QVERIFY(!pill->isTrailingSelected());
    QVERIFY(!pill->isSliding());
    QCOMPARE(pill->highlightPosition(), 0.0);
}

void tst_ReviewWorkspace::eachModeStartsUnticked()
{
    ViewScene scene;
    QVERIFY(showMixedReview(scene));
    scene.open(SidebarItem::needsAttention);
    UtilityGrantView *needsReview = page(scene)->grantList();
    QVERIFY(ViewDriver::click(needsReview->selectAllButton()));
    // Select all ticks both Needs review grants, Alpha and Beta.
    QCOMPARE(needsReview->reviewSelection().size(), 2);

    QVERIFY(ViewDriver::click(toggle(scene)));
    scene.refresh();
    UtilityGrantView *changes = page(scene)->grantList();
    // Each mode gets its own list object, and every newly built list starts with nothing ticked.
    QVERIFY(changes != needsReview);
    QVERIFY(changes->reviewSelection().isEmpty());
    QVERIFY(ViewDriver::click(changes->selectAllButton()));

    QVERIFY(ViewDriver::click(toggle(scene)));
    scene.refresh();
    // Coming back builds the Needs review list fresh again, so the two earlier ticks are gone.
    QVERIFY(page(scene)->grantList()->reviewSelection().isEmpty());
    QCOMPARE(page(scene)->grantList()->selectionStatusLabel()->text(), u"Select permissions"_s);
}

void tst_ReviewWorkspace::enteringThroughTheBannerKeepsSearchAndSelection()
{
    ViewScene scene;
    QVERIFY(showMixedReview(scene));
    scene.open(SidebarItem::apps, false);
    scene.model->setSearchText(u"be"_s);
    scene.model->setSelectedGrantID(betaGrant.id());
    scene.refresh();
    // Open Review is found by its text anywhere in the view, while the Apps page is showing.
    QAbstractButton *open = ViewDriver::button(scene.view.get(), u"Open Review"_s);
    QVERIFY(open);
    QVERIFY(ViewDriver::click(open));
    scene.refresh();
    // Entering through this button keeps the search "be" and Beta's selection, and records Apps as
    // the return destination.
    QCOMPARE(scene.model->viewMode(), SidebarItem::needsAttention);
    QCOMPARE(scene.model->focusedReturnDestination(), SidebarItem::apps);
    UtilityGrantView *list = page(scene)->grantList();
    QCOMPARE(list->searchField()->text(), u"be"_s);
    QCOMPARE(list->rowIDs(), QStringList{betaGrant.id()});
    QCOMPARE(scene.model->selectedGrantID(), betaGrant.id());
    QVERIFY(Accessibility::isSelected(list->rowButton(betaGrant.id())));
}

void tst_ReviewWorkspace::eachModeListsItsGrants()
{
    ViewScene scene;
    QVERIFY(showMixedReview(scene));
    scene.open(SidebarItem::needsAttention);
    // Needs review lists Beta before Alpha. Changes lists only Gamma, because Delta's removal
    // shows in the note and not in the list.
    QCOMPARE(page(scene)->grantList()->rowIDs(), (QStringList{betaGrant.id(), alphaGrant.id()}));
    scene.open(SidebarItem::recentChanges);
    QCOMPARE(page(scene)->grantList()->rowIDs(), QStringList{gammaGrant.id()});
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

TESSIVO_VIEWS_TEST_MAIN(tst_ReviewWorkspace)
#include "tst_ReviewWorkspace.moc"
