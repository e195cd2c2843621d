// The rows of the review lists, the deleted-apps banner and the removed-permissions note.

#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/StateBadge.h"
#include "views/components/Symbols.h"
#include "views/review/DeletedAppsBanner.h"
#include "views/review/RemovedGrantsNote.h"
#include "views/review/UtilityGrantRow.h"
#include "views/support/ViewsTestMain.h"

#include "ReviewTestData.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace ReviewTestData;

// Registering both optional types with the meta-type system lets them serve as QTest data columns
// and be read back with QFETCH in rowBadgeAndAccessibility.
Q_DECLARE_METATYPE(std::optional<GrantChangeKind>)
Q_DECLARE_METATYPE(std::optional<JournalStatus>)

namespace {

// How rowBadgeAndAccessibility sets up the app behind its grant. installed writes the app under
// the fixture root. missing keeps the path but writes nothing. noPath clears the path altogether.
enum class AppFile { installed, missing, noPath };

/// `count` grants that the baseline holds and the next scan has lost.
QList<Grant> lostGrants(int count)
{
    // Each grant is a camera grant at rank 60. The first six take the listed names, and later ones
    // are numbered with two zero-padded digits, so index 6 gives "App 06" and index 39 gives "App
    // 39".
    QList<Grant> grants;
    const QStringList names{u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"Delta"_s, u"Epsilon"_s, u"Zeta"_s};
    for (int index = 0; index < count; ++index) {
        grants << grantOf(index < names.size() ? names.at(index) : u"App %1"_s.arg(index, 2, 10, QChar(u'0')),
                          camera, 60);
    }
    return grants;
}

/// Whether every Mark Reviewed of the open note ends where Mark All Reviewed ends.
bool buttonsInLine(RemovedGrantsNote *note)
{
    // Takes the right edge of a button in the note's own coordinates, so rows at different depths
    // inside the scroll area compare against one line. QRect::topRight is x + width - 1, but both
    // sides use it, so the offset cancels.
    const auto right = [note](QWidget *button) { return button->mapTo(note, button->rect().topRight()).x(); };
    // Mark All Reviewed sets the reference edge that every row button must match.
    const int line = right(note->markAllButton());
    for (RemovedGrantRow *row : note->rows()) {
        // Stops at the first row that is off the line and logs both x values, so a QTRY_VERIFY
        // failure shows by how much the row is off.
        if (right(row->markButton()) != line) {
            qWarning("Mark Reviewed ends at %d, Mark All Reviewed at %d", right(row->markButton()), line);
            return false;
        }
    }
    return true;
}

/// Shows the Changes mode after a baseline with `kept` and `lost` and a scan with `kept` only.
bool showRemoved(ViewScene &scene, const QList<Grant> &kept, const QList<Grant> &lost)
{
    // Installs every app, kept and lost, so the lost grants count as removed grants and not as
    // grants of missing apps.
    install(scene.fixture.root, kept + lost);
    // The order matters. The first scan, with all grants, becomes the baseline, and the second
    // scan drops the lost ones, so they show as removed since the last review. Returns false if
    // either scan fails to show.
    if (!scene.show(scanOf(kept + lost)) || !scene.show(scanOf(kept)))
        return false;
    // The removed-permissions note appears only in the Changes mode.
    scene.open(SidebarItem::recentChanges);
    return true;
}

RemovedGrantsNote *note(const ViewScene &scene)
{
    // Null when no note is visible. Several tests rely on this to check that the note has gone.
    return scene.visible<RemovedGrantsNote>();
}

} // namespace

class tst_ReviewRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowBadgeAndAccessibility_data();
    void rowBadgeAndAccessibility();
    void rowFollowsTheJournalAtOnce();
    void rowCutsLongNamesToOneLine();
    void bannerMessage_data();
    void bannerMessage();
    void bannerCountsRowsAndOpensTheCleanupHelp();
    void bannerOnlyWhereTheHostAllowsIt();
    void noteSummaryAndDisclosure();
    void noteListHeight_data();
    void noteListHeight();
    void noteButtonsStayInLineAsRowsGo();
    void noteMarkReviewedRemovesOnlyItsRow();
    void noteMarkReviewedByKeyboardKeepsTheFocus_data();
    void noteMarkReviewedByKeyboardKeepsTheFocus();
    void noteMarkAllReviewed();
    void noteRowsStayWhenScanIssuesBlock();
    void noteStartsCollapsedWhenShownAgain();
    void noteCutsALongIdentifierInTheMiddle();
};

void tst_ReviewRows::rowBadgeAndAccessibility_data()
{
    // A rank of 45 or more reads Medium risk and 80 or more reads High risk; a negative rank reads
    // Unknown risk.
    QTest::addColumn<qint64>("rank");
    // The change marker set on the model for this grant. If none is set, the row shows no change
    // state.
    QTest::addColumn<std::optional<GrantChangeKind>>("marker");
    QTest::addColumn<std::optional<JournalStatus>>("status");
    // Days from now to the review date; it is used only when the status is ReviewLater. Zero or a
    // negative number means the date has come, so "Review due"; 1 means "Review later".
    QTest::addColumn<int>("reviewInDays"); // with status review later
    QTest::addColumn<AppFile>("app");
    // The badge shows a single label while the accessible value lists every state in turn: risk,
    // then change marker, then journal status, then "App not installed".
    QTest::addColumn<QString>("badge"); // empty: none
    QTest::addColumn<QString>("value");
    const std::optional<GrantChangeKind> none;
    const std::optional<JournalStatus> noEntry;
    QTest::addRow("nothing to say") << qint64(10) << none << noEntry << 0 << AppFile::installed << QString()
                                    << u"Low risk"_s;
    QTest::addRow("negative rank") << qint64(-1) << none << noEntry << 0 << AppFile::installed << QString()
                                   << u"Unknown risk"_s;
    QTest::addRow("rank 44") << qint64(44) << none << noEntry << 0 << AppFile::installed << QString()
                             << u"Low risk"_s;
    QTest::addRow("rank 45") << qint64(45) << none << noEntry << 0 << AppFile::installed << QString()
                             << u"Medium risk"_s;
    QTest::addRow("rank 79") << qint64(79) << none << noEntry << 0 << AppFile::installed << QString()
                             << u"Medium risk"_s;
    QTest::addRow("rank 80") << qint64(80) << none << noEntry << 0 << AppFile::installed << QString()
                             << u"High risk"_s;
    // The badge is "Not installed" rather than "New" when the app file is missing, while the value
    // still names both. The Unknown journal status adds nothing to the value.
    QTest::addRow("missing app marked new")
        << qint64(90) << std::optional(GrantChangeKind::New) << std::optional(JournalStatus::Unknown) << 0
        << AppFile::missing << u"Not installed"_s << u"High risk, New, App not installed"_s;
    // AppRemoved keeps its own badge even though the app file exists again. The value then leaves
    // out "App not installed".
    QTest::addRow("app removed, file back")
        << qint64(50) << std::optional(GrantChangeKind::AppRemoved) << noEntry << 0 << AppFile::installed
        << u"App removed"_s << u"Medium risk, App removed"_s;
    // Here the app is both removed and missing, and the badge still says "App removed" rather than
    // "Not installed".
    QTest::addRow("app removed and gone")
        << qint64(50) << std::optional(GrantChangeKind::AppRemoved) << noEntry << 0 << AppFile::missing
        << u"App removed"_s << u"Medium risk, App removed, App not installed"_s;
    QTest::addRow("changed") << qint64(50) << std::optional(GrantChangeKind::Changed) << noEntry << 0
                             << AppFile::installed << u"Changed"_s << u"Medium risk, Changed"_s;
    // With both a Disabled marker and RemoveSoon status set, the badge shows the marker ("Turned
    // off") and the value lists both.
    QTest::addRow("turned off, remove soon")
        << qint64(50) << std::optional(GrantChangeKind::Disabled) << std::optional(JournalStatus::RemoveSoon)
        << 0 << AppFile::installed << u"Turned off"_s << u"Medium risk, Turned off, Remove soon"_s;
    QTest::addRow("review day today")
        << qint64(50) << none << std::optional(JournalStatus::ReviewLater) << 0 << AppFile::installed
        << u"Review due"_s << u"Medium risk, Review due"_s;
    QTest::addRow("review day passed")
        << qint64(50) << none << std::optional(JournalStatus::ReviewLater) << -3 << AppFile::installed
        << u"Review due"_s << u"Medium risk, Review due"_s;
    QTest::addRow("review day tomorrow")
        << qint64(50) << none << std::optional(JournalStatus::ReviewLater) << 1 << AppFile::installed
        << u"Review later"_s << u"Medium risk, Review later"_s;
    // The New marker takes the badge over the due review, while the value keeps both states.
    QTest::addRow("new, review due") << qint64(50) << std::optional(GrantChangeKind::New)
                                     << std::optional(JournalStatus::ReviewLater) << 0 << AppFile::installed
                                     << u"New"_s << u"Medium risk, New, Review due"_s;
    QTest::addRow("expected") << qint64(50) << none << std::optional(JournalStatus::Expected) << 0
                              << AppFile::installed << u"Expected"_s << u"Medium risk, Expected"_s;
    // A grant with no app path at all counts as not installed, even though no marker or status is
    // set.
    QTest::addRow("no app path") << qint64(50) << none << noEntry << 0 << AppFile::noPath
                                 << u"Not installed"_s << u"Medium risk, App not installed"_s;
}

void tst_ReviewRows::rowBadgeAndAccessibility()
{
    QFETCH(qint64, rank);
    QFETCH(std::optional<GrantChangeKind>, marker);
    QFETCH(std::optional<JournalStatus>, status);
    QFETCH(int, reviewInDays);
    QFETCH(AppFile, app);
    QFETCH(QString, badge);
    QFETCH(QString, value);

    ViewScene scene;
    Grant grant = grantOf(u"Alpha"_s, camera, rank);
    // noPath clears the path, and missing keeps it without installing anything, so only installed
    // writes the app file.
    if (app == AppFile::noPath)
        grant.app.path.reset();
    if (app == AppFile::installed)
        install(scene.fixture.root, {grant});
    QVERIFY(scene.show(scanOf({grant})));
    // Markers and journal entries go onto the model after the scan is shown and before the row is
    // built, so the row reads them when it is constructed.
    if (marker)
        scene.model->setChangeMarkers({{grant.journalKey(), *marker}});
    if (status) {
        const QDateTime now = QDateTime::currentDateTime();
        // Only ReviewLater entries carry a review date. For example, reviewInDays = -3 dates it
        // three days ago, which still reads "Review due".
        const std::optional<QDateTime> reviewDate =
            *status == JournalStatus::ReviewLater ? std::optional(now.addDays(reviewInDays)) : std::nullopt;
        scene.model->setJournalEntries({{grant.journalKey(), JournalEntry{grant.journalKey(), QString(),
                                                                          *status, now, now, reviewDate}}});
    }

    // The row is built straight from the model, outside any list, so the test checks visibility
    // with isVisibleTo(&row) rather than isVisible().
    UtilityGrantRow row(*scene.model, grant);
    // resolvedState yields no value when the badge has nothing to show. That case is compared as
    // an empty string, which matches the data's "none" rows.
    const std::optional<ResolvedBadgeState> shown = StateBadge::resolvedState(row.stateBadge()->state());
    QCOMPARE(shown ? shown->label : QString(), badge);
    QCOMPARE(row.stateBadge()->isVisibleTo(&row), !badge.isEmpty());
    QCOMPARE(Accessibility::label(&row), u"Alpha, Camera"_s);
    QCOMPARE(Accessibility::value(&row), value);
    // Any app that is not installed, whether missing or without a path, draws the placeholder
    // icon.
    QCOMPARE(row.icon()->showsPlaceholder(), app != AppFile::installed);
    // A missing or removed app explains itself on hover.
    const bool explains = badge == u"Not installed"_s || badge == u"App removed"_s;
    QCOMPARE(!QuickHoverHelp::of(row.stateBadge())->text().isEmpty(), explains);
}

void tst_ReviewRows::rowFollowsTheJournalAtOnce()
{
    ViewScene scene;
    const Grant grant = grantOf(u"Alpha"_s, camera, 90);
    install(scene.fixture.root, {grant});
    QVERIFY(scene.show(scanOf({grant})));
    markRemoveSoon(*scene.model, {grant});
    scene.open(SidebarItem::highRisk);
    // grantList comes from ReviewTestData; the row is looked up by grant id in the list on screen.
    UtilityGrantRow *row = grantList(scene)->row(grant.id());
    QVERIFY(row);
    QCOMPARE(row->stateBadge()->spec().text, u"Remove soon"_s);

    // An edit elsewhere (the journal editor) shows in the same row on the next refresh.
    scene.model->updateStatus(JournalStatus::Expected, grant);
    scene.refresh();
    // The same row object survives the refresh, so the journal change is applied to the existing
    // row in place.
    QCOMPARE(grantList(scene)->row(grant.id()), row);
    QCOMPARE(row->stateBadge()->spec().text, u"Expected"_s);
    QCOMPARE(Accessibility::value(row), u"High risk, Expected"_s);
}

void tst_ReviewRows::rowCutsLongNamesToOneLine()
{
    ViewScene scene;
    Grant grant = grantOf(u"Alpha"_s, camera, 90);
    grant.app.displayName = u"An application whose name goes on and on far beyond any list column"_s;
    grant.permission = u"A permission whose name is also much longer than the column it sits in"_s;
    QVERIFY(scene.show(scanOf({grant})));
    scene.open(SidebarItem::highRisk);
    UtilityGrantRow *row = grantList(scene)->row(grant.id());
    QVERIFY(row);
    // The row draws its text with exactly two elided labels, one for the app name and one for the
    // permission.
    const QList<ElidedLabel *> lines = row->findChildren<ElidedLabel *>();
    QCOMPARE(lines.size(), 2);
    for (ElidedLabel *line : lines) {
        QVERIFY(line->displayedText().endsWith(u'…'));
        // Each label is exactly one font line high, so long text is cut with an ellipsis instead
        // of wrapping.
        QCOMPARE(line->height(), line->fontMetrics().height());
    }
    // The accessible label keeps the full, uncut names, joined by a comma.
    QCOMPARE(Accessibility::label(row), grant.app.displayName.value() + u", "_s + grant.permission);
}

void tst_ReviewRows::bannerMessage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::addRow("one")
        << 1
        << u"1 permission belongs to an app no longer on this Mac. Removing it takes a few manual "
           "steps because macOS doesn't let an app do it for you."_s;
    QTest::addRow("two")
        << 2
        << u"2 permissions belong to apps no longer on this Mac. Removing them takes a few manual "
           "steps because macOS doesn't let an app do it for you."_s;
    // A count of zero takes the plural wording, the same as two.
    QTest::addRow("none") << 0
                          << u"0 permissions belong to apps no longer on this Mac. Removing them takes a few "
                             "manual steps because macOS doesn't let an app do it for you."_s;
}

void tst_ReviewRows::bannerMessage()
{
    QFETCH(int, count);
    QFETCH(QString, message);
    ViewScene scene;
    DeletedAppsBanner banner(*scene.model, count);
    QCOMPARE(banner.messageLabel()->text(), message);
    // Plain text means the message is never interpreted as rich text markup.
    QCOMPARE(banner.messageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(banner.removeButton()->text(), u"How to remove…"_s);
}

void tst_ReviewRows::bannerCountsRowsAndOpensTheCleanupHelp()
{
    ViewScene scene;
    // An uninstalled app with three permissions and an installed one, all needing review.
    const QList<Grant> gone{grantOf(u"Gone"_s, camera), grantOf(u"Gone"_s, microphone),
                            grantOf(u"Gone"_s, screenCapture, 90)};
    const Grant here = grantOf(u"Here"_s, camera);
    install(scene.fixture.root, {here});
    // Three grants of one uninstalled app and one grant of an installed app, all marked Remove
    // soon.
    QVERIFY(scene.show(scanOf(gone + QList<Grant>{here})));
    markRemoveSoon(*scene.model, gone + QList<Grant>{here});
    scene.open(SidebarItem::needsAttention);

    auto *banner = scene.visible<DeletedAppsBanner>();
    QVERIFY(banner);
    // The banner counts grants rather than apps: three permissions of the single app "Gone", with
    // "Here" left out because its app is installed.
    QCOMPARE(banner->count(), 3);
    QVERIFY(banner->messageLabel()->text().startsWith(u"3 permissions belong"_s));
    // The banner sits above the list's split area.
    QVERIFY(banner->mapTo(grantList(scene), QPoint()).y() < grantList(scene)->split()->y());

    QVERIFY(ViewDriver::click(banner->removeButton()));
    // The click only sets the model flag. The sheet appears after the next refresh, and QTRY
    // allows for it to present asynchronously.
    QVERIFY(scene.model->isShowingCleanupHelp());
    scene.refresh();
    QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::cleanupHelp));
    // Presenting the sheet must not write back to the model during the refresh.
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

void tst_ReviewRows::bannerOnlyWhereTheHostAllowsIt()
{
    ViewScene scene;
    const Grant gone = grantOf(u"Gone"_s, screenCapture, 90);
    // An empty first scan makes the baseline, so Gone counts as new and is also listed under
    // Changes.
    QVERIFY(scene.show(scanOf({})));
    QVERIFY(scene.show(scanOf({gone}))); // new since the baseline
    markRemoveSoon(*scene.model, {gone});

    scene.open(SidebarItem::needsAttention);
    QVERIFY(scene.visible<DeletedAppsBanner>());
    // The row is listed in Changes and High risk as well, but the banner shows only in Needs
    // attention.
    scene.open(SidebarItem::recentChanges);
    QVERIFY(grantList(scene)->row(gone.id()));
    QVERIFY(!scene.visible<DeletedAppsBanner>());
    scene.open(SidebarItem::highRisk);
    QVERIFY(grantList(scene)->row(gone.id()));
    QVERIFY(!scene.visible<DeletedAppsBanner>());
}

void tst_ReviewRows::noteSummaryAndDisclosure()
{
    ViewScene scene;
    QVERIFY(showRemoved(scene, {}, lostGrants(3)));
    RemovedGrantsNote *shown = note(scene);
    QVERIFY(shown);
    QCOMPARE(shown->summaryLabel()->text(), u"3 permissions removed since your last review"_s);
    // summary is static and switches to the singular for a count of one.
    QCOMPARE(RemovedGrantsNote::summary(1), u"1 permission removed since your last review"_s);
    QCOMPARE(shown->markAllButton()->text(), u"Mark All Reviewed"_s);
    QCOMPARE(QuickHoverHelp::of(shown->markAllButton())->text(), u"Dismiss all removed-permission changes"_s);
    QAbstractButton *disclosure = shown->disclosureButton();
    const auto chevron = [disclosure] { return disclosure->findChildren<SymbolView *>().first()->name(); };
    QCOMPARE(chevron(), u"chevron.right"_s);
    QCOMPARE(Accessibility::value(disclosure), u"Collapsed"_s);
    // The list widget exists only while the note is expanded; list() is null when collapsed.
    QVERIFY(!shown->list());

    // Anywhere on the disclosure line opens and closes it.
    QVERIFY(ViewDriver::click(disclosure, QPoint(disclosure->width() - 2, disclosure->height() / 2)));
    QCOMPARE(chevron(), u"chevron.down"_s);
    QCOMPARE(Accessibility::value(disclosure), u"Expanded"_s);
    QVERIFY(shown->list() && shown->list()->isVisible());
    QCOMPARE(shown->rows().size(), 3);
    // Rows follow lostGrants' order, so the first is Alpha's camera grant, titled "permission for
    // app".
    QCOMPARE(shown->rows().first()->titleLabel()->text(), u"Camera for Alpha"_s);
    QCOMPARE(shown->rows().first()->identifierLabel()->text(), u"com.example.alpha"_s);

    // Expanded survives a rescan.
    QVERIFY(scene.show(scanOf({})));
    QCOMPARE(note(scene), shown);
    QVERIFY(shown->isExpanded());

    QVERIFY(ViewDriver::click(disclosure));
    QCOMPARE(chevron(), u"chevron.right"_s);
    QCOMPARE(Accessibility::value(disclosure), u"Collapsed"_s);
    // Collapsing drops the list again instead of hiding it.
    QVERIFY(!shown->list());
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

void tst_ReviewRows::noteListHeight_data()
{
    QTest::addColumn<int>("rows");
    // Each row is 38 pixels high, so 1, 4, 5 and 6 rows give 38, 152, 190 and 228. Up to six rows
    // the list fits its content without scrolling.
    QTest::addColumn<int>("height"); // 0: the room the page has
    QTest::addColumn<bool>("scrolls");
    QTest::addRow("one") << 1 << 38 << false;
    QTest::addRow("four") << 4 << 152 << false;
    QTest::addRow("five") << 5 << 190 << false;
    QTest::addRow("six") << 6 << 228 << false;
    QTest::addRow("more than the page holds") << 40 << 0 << true;
}

void tst_ReviewRows::noteListHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QFETCH(bool, scrolls);
    // The window at the size it opens at, the Changes list empty under the note.
    ViewScene scene;
    QVERIFY(showRemoved(scene, {}, lostGrants(rows)));
    QVERIFY(ViewDriver::click(note(scene)->disclosureButton()));
    QScrollArea *list = note(scene)->list();
    // QTRY allows for the layout to settle after the expansion before the scroll range is read.
    QTRY_COMPARE(list->verticalScrollBar()->maximum() > 0, scrolls);
    if (height) {
        QCOMPARE(list->height(), height);
    } else {
        // All the room but what the empty list's text needs, and never under four rows.
        EmptySelection *empty = grantList(scene)->emptySelection();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->height(), empty->minimumSizeHint().height());
        // With 40 rows, the list takes the remaining page height. The check asks for more than ten
        // rows' worth, 380 pixels.
        QVERIFY2(list->height() > 38 * 10, qPrintable(QString::number(list->height())));
    }
    // Every row that shows whole is a row the list holds whole: only the last may be cut.
    int whole = 0;
    for (RemovedGrantRow *row : note(scene)->rows()) {
        // Row geometry is relative to the scrolled content widget. Adding the widget's position,
        // which is the scroll offset, gives the row's place in the viewport.
        const QRect shown = row->geometry().translated(list->widget()->pos());
        if (list->viewport()->rect().contains(shown))
            ++whole;
    }
    // At most one row may be cut at the bottom. For example, a 400-pixel viewport must hold
    // min(rows, 400 / 38) = 10 whole rows.
    QCOMPARE(whole, std::min(rows, list->viewport()->height() / 38));
}

void tst_ReviewRows::noteButtonsStayInLineAsRowsGo()
{
    ViewScene scene;
    const QList<Grant> lost = lostGrants(40);
    QVERIFY(showRemoved(scene, {}, lost));
    QVERIFY(ViewDriver::click(note(scene)->disclosureButton()));
    // The bar is read once at 40 rows. Later checks reuse this pointer, so the test relies on the
    // same scroll area staying through the row removals.
    QScrollBar *bar = note(scene)->list()->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // The vertical scroll bar takes width inside the list, yet the row buttons must still line up
    // with Mark All Reviewed.
    QVERIFY(buttonsInLine(note(scene)));

    QVERIFY(ViewDriver::click(note(scene)->rows().first()->markButton()));
    scene.refresh();
    QCOMPARE(note(scene)->rows().size(), 39);
    QTRY_VERIFY(buttonsInLine(note(scene)));

    // Down to three rows, the scroll bar goes and the buttons stay.
    QSet<QString> keys;
    // Row 0 is already reviewed. Marking indices 1 to 36 through the model leaves rows 37, 38 and
    // 39, which is three rows.
    for (const Grant &grant : lost.mid(1, 36))
        keys.insert(grant.journalKey());
    QVERIFY(scene.model->markReviewed(keys));
    scene.refresh();
    QCOMPARE(note(scene)->rows().size(), 3);
    // Three rows fit without scrolling, so the bar hides. QTRY waits for the layout, and then the
    // buttons must realign with no bar beside them.
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY(buttonsInLine(note(scene)));
}

void tst_ReviewRows::noteMarkReviewedRemovesOnlyItsRow()
{
    ViewScene scene;
    const QList<Grant> lost = lostGrants(3);
    QVERIFY(showRemoved(scene, {}, lost));
    QVERIFY(ViewDriver::click(note(scene)->disclosureButton()));
    RemovedGrantRow *middle = note(scene)->rows().at(1);
    QCOMPARE(middle->entry().key, lost.at(1).journalKey());
    // baselineOnDisk maps journal keys read from the stored baseline. The row's key must be there
    // before it is marked.
    QVERIFY(baselineOnDisk(scene.fixture).contains(lost.at(1).journalKey()));

    QVERIFY(ViewDriver::click(middle->markButton()));
    scene.refresh();
    // Marking one row removes only that grant from the model's removed list and from the summary
    // count.
    QCOMPARE(scene.model->removedGrants().size(), 2);
    QCOMPARE(note(scene)->summaryLabel()->text(), u"2 permissions removed since your last review"_s);
    QCOMPARE(note(scene)->rows().size(), 2);
    QCOMPARE(note(scene)->rows().at(0)->entry().key, lost.at(0).journalKey());
    // The remaining rows keep their order: the first and third grants.
    QCOMPARE(note(scene)->rows().at(1)->entry().key, lost.at(2).journalKey());
    // The acknowledged row has left the baseline on disk; the others are still there.
    const QHash<QString, QString> baseline = baselineOnDisk(scene.fixture);
    QVERIFY(!baseline.contains(lost.at(1).journalKey()));
    QVERIFY(baseline.contains(lost.at(0).journalKey()));
    QVERIFY(baseline.contains(lost.at(2).journalKey()));
}

void tst_ReviewRows::noteMarkReviewedByKeyboardKeepsTheFocus_data()
{
    QTest::addColumn<int>("lost");
    QTest::addColumn<bool>("all"); // Mark All Reviewed, else the first row's Mark Reviewed
    // Three lost grants leave two rows, so the note stays. One lost grant leaves no rows, so the
    // note goes. Mark All Reviewed on two grants also removes the note.
    QTest::addRow("a row, others stay") << 3 << false;
    QTest::addRow("the last row") << 1 << false;
    QTest::addRow("all rows") << 2 << true;
}

void tst_ReviewRows::noteMarkReviewedByKeyboardKeepsTheFocus()
{
    QFETCH(int, lost);
    QFETCH(bool, all);
    ViewScene scene;
    QVERIFY(showRemoved(scene, {}, lostGrants(lost)));
    QVERIFY(ViewDriver::click(note(scene)->disclosureButton()));
    QPushButton *mark = all ? note(scene)->markAllButton() : note(scene)->rows().at(0)->markButton();
    QWidget *window = mark->window();
    // TabFocusReason gives focus the way keyboard navigation would, and the space key then presses
    // the focused button.
    mark->setFocus(Qt::TabFocusReason);
    QCOMPARE(window->focusWidget(), mark);

    QTest::keyClick(mark, Qt::Key_Space);
    scene.refresh();
    // For example, three lost grants with one row marked leave 2, while Mark All Reviewed leaves
    // 0.
    QCOMPARE(scene.model->removedGrants().size(), all ? 0 : lost - 1);
    // A control on screen has the focus, so the keyboard goes on from there: the list the row stood in
    // while the note stays.
    QVERIFY(window->focusWidget());
    QVERIFY(window->focusWidget()->isVisible());
    // When the note stays, focus must move to its scroll area, the first QScrollArea found under
    // the note. When the note is gone, any visible widget will do.
    if (note(scene))
        QCOMPARE(window->focusWidget(), note(scene)->findChild<QScrollArea *>());
}

void tst_ReviewRows::noteMarkAllReviewed()
{
    ViewScene scene;
    const Grant kept = grantOf(u"Kept"_s, microphone);
    // A microphone grant is kept across both scans, so it stays in the baseline after the two lost
    // grants are marked reviewed.
    QVERIFY(showRemoved(scene, {kept}, lostGrants(2)));
    QVERIFY(ViewDriver::click(note(scene)->markAllButton()));
    scene.refresh();
    QVERIFY(scene.model->removedGrants().isEmpty());
    // With no removed row left the note goes, and so does its divider.
    QVERIFY(!note(scene));
    // Only the kept grant's key remains in the baseline on disk.
    QCOMPARE(baselineOnDisk(scene.fixture).keys(), QList<QString>{kept.journalKey()});
    // With the note gone and the kept grant unchanged, the empty list claims no changes at all.
    QCOMPARE(grantList(scene)->emptySelection()->text(), u"No changes since your last review."_s);
}

void tst_ReviewRows::noteRowsStayWhenScanIssuesBlock()
{
    ViewScene scene;
    const QList<Grant> lost = lostGrants(2);
    QVERIFY(showRemoved(scene, {}, lost));
    QVERIFY(ViewDriver::click(note(scene)->disclosureButton()));
    // The next scan could not read a database; the rows on screen are those of the last good one.
    ScanResult blocked = scene.model->result();
    blocked.issues.append(damagedDatabaseIssue());
    scene.model->setResult(blocked);
    const QByteArray baselineBefore = readLocalFile(scene.fixture.dataFolder.path() + u"/LastScan.json"_s);

    // Both the row's Mark Reviewed button and Mark All Reviewed are tried. The casts give the
    // initializer list a single element type.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(note(scene)->rows().first()->markButton()),
                                    static_cast<QAbstractButton *>(note(scene)->markAllButton())}) {
        QVERIFY(ViewDriver::click(button));
        QCOMPARE(scene.model->actionMessage(), u"Resolve scan issues before marking changes reviewed."_s);
        // Each refused press shows a modal alert. It must be dismissed with OK before the next
        // button is tried.
        QWidget *alert = ViewDriver::waitForModal();
        QVERIFY(alert);
        QVERIFY(ViewDriver::press(alert, u"OK"_s));
        QTRY_VERIFY(!ViewDriver::activeModal());
        QCOMPARE(scene.model->removedGrants().size(), 2);
        QCOMPARE(note(scene)->rows().size(), 2);
    }
    // The baseline file's bytes are unchanged, so neither refused press wrote anything.
    QCOMPARE(readLocalFile(scene.fixture.dataFolder.path() + u"/LastScan.json"_s), baselineBefore);
}

void tst_ReviewRows::noteStartsCollapsedWhenShownAgain()
{
    ViewScene scene;
    const QList<Grant> lost = lostGrants(1);
    QVERIFY(showRemoved(scene, {}, lost));
    QVERIFY(ViewDriver::click(note(scene)->disclosureButton()));
    QVERIFY(note(scene)->isExpanded());
    // Gone (its grant is back), then another removal: a new note, closed.
    QVERIFY(scene.show(scanOf(lost)));
    QVERIFY(!note(scene));
    QVERIFY(scene.show(scanOf({})));
    QVERIFY(note(scene));
    // A note that appears again starts collapsed, even though the earlier one was left open.
    QVERIFY(!note(scene)->isExpanded());
}

void tst_ReviewRows::noteCutsALongIdentifierInTheMiddle()
{
    ViewScene scene;
    const QString folder = u"/A Folder With A Rather Long Name"_s;
    // The app name is empty and its path is repeated eight folders deep, far wider than the row.
    Grant grant =
        makeGrant(QString(), u"/Applications"_s + folder.repeated(8) + u"/An Application.app"_s, camera);
    // Without a bundle identifier, the client and identity kind are the path, so the identifier
    // label shows the path.
    grant.app.bundleIdentifier.reset();
    grant.client = *grant.app.path;
    grant.identityKind = u"path"_s;
    QVERIFY(showRemoved(scene, {}, {grant}));
    QVERIFY(ViewDriver::click(note(scene)->disclosureButton()));
    ElidedLabel *identifier = note(scene)->rows().first()->identifierLabel();
    // The label keeps the full path as its text and cuts only what it displays.
    QCOMPARE(identifier->text(), *grant.app.path);
    const QString shown = identifier->displayedText();
    // The cut falls in the middle: the start, /Applications/, and the ending, .app, both survive.
    QVERIFY(shown.contains(u'…'));
    QVERIFY(shown.startsWith(u"/Applications/"_s));
    QVERIFY(shown.endsWith(u".app"_s));
    // The title, which names the app by its path here, is cut too, in its middle so that the path's
    // tail stays; the button stays in the note.
    RemovedGrantRow *row = note(scene)->rows().first();
    const QString title = row->titleLabel()->displayedText();
    QVERIFY2(title.contains(u'…'), qPrintable(title));
    QVERIFY2(title.endsWith(u"/An Application.app"_s), qPrintable(title));
    // The translation moves the button's geometry from its parent's coordinates into the note's,
    // so the whole button must lie inside the note.
    QVERIFY(note(scene)->rect().contains(row->markButton()->geometry().translated(
        row->markButton()->mapTo(note(scene), QPoint()) - row->markButton()->pos())));
}

TESSIVO_VIEWS_TEST_MAIN(tst_ReviewRows)
#include "tst_ReviewRows.moc"
