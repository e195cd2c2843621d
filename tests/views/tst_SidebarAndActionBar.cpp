/*
 * Tests the sidebar and the action bar in the Qt widget views: which rows each edition lists, how
 * the row selection follows the model's view mode, badge counts and what assistive technology
 * reads, and how the Refresh button tracks two separate scans. It also covers the export and
 * mark-reviewed flows with their dialogs, button spacing, and focus rings at Tab stops. Each test
 * builds a ViewScene, waits for or feeds it a scan, and opens a page by SidebarItem. It then
 * drives real widgets through ViewDriver and checks model state directly or through QSignalSpy.
 * The anonymous-namespace helpers build grants and installed apps and read the sidebar's rows.
 * ringFault compares window grabs taken before and after a Tab to find focus-ring pixels.
 */
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppListPane.h"
#include "views/browse/DetailView.h"
#include "views/browse/RawGrantDetails.h"
#include "views/browse/SearchableListPane.h"
#include "views/components/Accessibility.h"
#include "views/components/BusyIndicator.h"
#include "views/components/FocusRing.h"
#include "views/components/FormSection.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/ReadingOrder.h"
#include "views/components/SearchField.h"
#include "views/frame/ActionBar.h"
#include "views/frame/ActionDialogs.h"
#include "views/frame/MessageDialog.h"
#include "views/frame/SidebarView.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/IdentityFindingGroup.h"
#include "views/identity/SecurityAppRow.h"
#include "views/identity/SecurityAppRowList.h"
#include "views/identity/SecurityCheckupView.h"
#include "views/review/UtilityGrantView.h"
#include "views/support/ButtonInk.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QAccessible>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <atomic>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Service identifiers passed to makeGrant. Camera is used by two grants below, so two apps share
// one service.
const auto camera = u"kTCCServiceCamera"_s;
const auto microphone = u"kTCCServiceMicrophone"_s;
const auto screen = u"kTCCServiceScreenCapture"_s;

/// Three apps' grants, all granted.
QList<Grant> grants()
{
    // Four grants, one per bundle ID. Tests address the model's resulting grants by position
    // (mid(0, 2), at(1) to at(3)), so the count and order matter to them.
    return {makeGrant(u"com.example.a"_s, std::nullopt, camera),
            makeGrant(u"com.example.b"_s, std::nullopt, camera),
            makeGrant(u"com.example.c"_s, std::nullopt, microphone),
            makeGrant(u"com.example.d"_s, std::nullopt, screen)};
}

// A removed-grant snapshot row in which only the key varies. Callers give distinct keys ("gone0",
// "gone1") so several rows can coexist in one removed list.
GrantSnapshotEntry removedRow(const QString &key)
{
    return GrantSnapshotEntry{key,         u"allowed"_s, u"Gone"_s,    u"com.example.gone"_s,
                              u"Camera"_s, u"allowed"_s, std::nullopt, false};
}

/// The list's rows as "[Header]" and page titles, top to bottom.
QStringList listed(const SidebarView *sidebar)
{
    QStringList rows;
    for (int i = 0; i < sidebar->list()->count(); ++i) {
        const QListWidgetItem *item = sidebar->list()->item(i);
        // A row without Qt::ItemIsSelectable is a section title. Wrapping it in brackets lets test
        // data such as "[Audit]" tell titles apart from page rows.
        const bool header = !(item->flags() & Qt::ItemIsSelectable);
        rows << (header ? u"["_s + item->text() + u"]"_s : item->text());
    }
    return rows;
}

/// What assistive technology reads of the list, row by row: "label | value", "*" marking the selection.
QStringList readOut(const SidebarView *sidebar)
{
    QStringList rows;
    // queryAccessibleInterface can return null. The loop tests `list` first, so a missing
    // interface gives an empty list rather than a crash.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(sidebar->list());
    for (int i = 0; list && i < list->childCount(); ++i) {
        QAccessibleInterface *row = list->child(i);
        // For example, a selected Apps row with no value reads "*Apps | ", and the Review row with
        // a badge reads "Review | 6 items need attention".
        rows << (row->state().selected ? u"*"_s : QString()) + row->text(QAccessible::Name) + u" | "_s +
                    row->text(QAccessible::Value);
    }
    return rows;
}

QStringList selectedTitles(const SidebarView *sidebar)
{
    QStringList titles;
    for (const QListWidgetItem *item : sidebar->list()->selectedItems())
        titles << item->text();
    return titles;
}

/// Clicks a page's row through the window.
bool clickRow(SidebarView *sidebar, const QString &title)
{
    // The match is exact, so "Review" does not also pick a row whose title only contains it.
    QList<QListWidgetItem *> found = sidebar->list()->findItems(title, Qt::MatchExactly);
    // The section titles are no pages.
    found.removeIf([](const QListWidgetItem *item) { return !(item->flags() & Qt::ItemIsSelectable); });
    // Exactly one page row must match. Zero or duplicate matches make the click fail instead of
    // hitting an arbitrary row.
    if (found.size() != 1)
        return false;
    // The click goes as a mouse event to the item's centre in viewport coordinates, so the
    // sidebar's own click handling decides which page opens.
    return ViewDriver::click(sidebar->list()->viewport(),
                             sidebar->list()->visualItemRect(found.first()).center());
}

InstalledApp unidentifiedApp(const QString &name)
{
    InstalledApp app;
    app.name = name;
    // For "Alpha" the bundle ID is "com.example.alpha" and the path "/Applications/Alpha.app".
    app.bundleID = u"com.example."_s + name.toLower();
    app.path = u"/Applications/"_s + name + u".app"_s;
    // Unsigned trust plus a per-name fingerprint gives each such app its own identity, which the
    // identity page then counts as needing attention (the badges test expects one per app).
    app.signature.trust = CodeSignature::Trust::unsigned_;
    app.signature.identityFingerprint = u"executable:"_s + name;
    return app;
}

/// The Tab stops whose focus ring the window once clipped or left out.
enum class RingStop {
    // The values are grouped by the page openStop opens: four on Apps, three on App Identity,
    // three on High risk, one on Settings, and two in the Mark Reviewed confirmation dialog.
    markReviewed,
    searchField,
    appsList,
    appDetail,
    identityList,
    recognize,
    identified,
    highRiskList,
    grantDetail,
    rawDisclosure,
    settingsForm,
    confirmButton,
    cancelButton,
};

/// Opens the page (or dialog) of `stop` on a scene that shows `grants()` and a few installed apps, and
/// returns the control that Tab is to bring the focus to.
QWidget *openStop(ViewScene &scene, RingStop stop)
{
    switch (stop) {
    case RingStop::markReviewed:
    case RingStop::searchField:
    case RingStop::appsList:
    case RingStop::appDetail:
        // The four Apps stops share one page; the ifs below only pick which widget on it is the
        // target.
        scene.open(SidebarItem::apps);
        if (stop == RingStop::markReviewed)
            return scene.visible<ActionBar>()->markReviewedButton();
        if (stop == RingStop::searchField)
            return scene.visible<SearchableListPane>()->searchField()->lineEdit();
        if (stop == RingStop::appsList)
            return scene.visible<AppListPane>()->list();
        // The target is the detail pane's scroll area, which is what takes focus, not its
        // contents.
        return scene.visible<AppDetailPane>()->scrollArea();
    case RingStop::identityList:
    case RingStop::recognize:
    case RingStop::identified: {
        scene.open(SidebarItem::securityCheckup);
        auto *page = scene.visible<SecurityCheckupView>();
        if (stop == RingStop::identityList)
            return page->scrollArea();
        if (stop == RingStop::recognize)
            return page->unidentifiedCard()->rows()->rows().constFirst()->actionButton();
        // The Identified section's header is the Tab stop. It exists here because the ring test
        // installs one apple-signed app.
        return page->sectionHeader(SecurityCheckupView::Section::identified);
    }
    case RingStop::highRiskList:
    case RingStop::grantDetail:
    case RingStop::rawDisclosure: {
        scene.open(SidebarItem::highRisk);
        auto *page = scene.visible<UtilityGrantView>();
        if (stop == RingStop::highRiskList)
            return page->list();
        // The grant detail and its Raw disclosure appear only once a row is picked, so the first
        // row is clicked. A failed click returns null, which the caller's QVERIFY(target) rejects.
        if (!ViewDriver::click(page->list()->viewport(),
                               page->list()->visualItemRect(page->list()->item(0)).center()))
            return nullptr;
        scene.refresh();
        if (stop == RingStop::grantDetail)
            return page->detail()->scrollArea();
        return page->detail()->rawDetails()->disclosure();
    }
    case RingStop::settingsForm:
        scene.open(SidebarItem::settings);
        return scene.visible<GroupedForm>();
    case RingStop::confirmButton:
    case RingStop::cancelButton: {
        // A single New marker on the first grant makes Mark Reviewed ask for confirmation. Without
        // changes it acts at once and opens no dialog (see markReviewedWithoutChangesActsAtOnce).
        AppModel::ChangeMarkers markers;
        markers.insert(scene.model->result().grants.constFirst().journalKey(), GrantChangeKind::New);
        scene.model->setChangeMarkers(markers);
        scene.open(SidebarItem::apps);
        if (!ViewDriver::click(scene.visible<ActionBar>()->markReviewedButton()))
            return nullptr;
        // qobject_cast yields null if no modal appears or it is some other dialog type, and that
        // null is passed back to the caller.
        auto *dialog = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
        if (!dialog)
            return nullptr;
        // The dialog button is found by its visible title, so the two stops differ only in the
        // text passed here.
        return ViewDriver::button(dialog, stop == RingStop::confirmButton ? u"Mark Reviewed"_s : u"Cancel"_s);
    }
    }
    // Every enumerator returns inside the switch; this line only covers a value outside the enum.
    return nullptr;
}

/// Empty when the ring shows all along each side of `control` (window coordinates, corners aside) in
/// `shown`: at each point of a side, within the ring's width of the edge, a pixel that leans to the
/// accent's blue and was not there in `plain`. Otherwise the first side with points left out.
QString ringFault(const QImage &plain, const QImage &shown, const QRect &control)
{
    // The search band reaches one pixel past the ring's width on both sides of an edge, so each
    // point checks 2 * reach + 1 pixels across the edge.
    const int reach = FocusRing::width + 1;
    const auto isRing = [&](int x, int y) {
        if (!shown.rect().contains(x, y))
            return false;
        const QColor pixel = shown.pixelColor(x, y);
        // A ring pixel is one whose blue exceeds its red by at least 60 and that differs from the
        // pre-Tab grab. Blue that was already on screen, such as a selection highlight, therefore
        // does not count.
        return pixel.blue() - pixel.red() >= 60 && pixel != plain.pixelColor(x, y);
    };
    struct Side
    {
        QString name;
        bool horizontal;
        int edge;
        int from;
        int to;
    };
    // Corners are skipped by up to 8 px, or a third of the side if that is less, so rounded ring
    // corners are not required. A 120x24 control skips 8 px at both ends of every side; a 120x18
    // control skips 6 px vertically.
    const int cornerX = std::min(8, control.width() / 3);
    const int cornerY = std::min(8, control.height() / 3);
    const QList<Side> sides{
        {u"top"_s, true, control.top(), control.left() + cornerX, control.right() - cornerX},
        {u"bottom"_s, true, control.bottom(), control.left() + cornerX, control.right() - cornerX},
        {u"left"_s, false, control.left(), control.top() + cornerY, control.bottom() - cornerY},
        {u"right"_s, false, control.right(), control.top() + cornerY, control.bottom() - cornerY}};
    for (const Side &side : sides) {
        int missing = 0;
        for (int along = side.from; along <= side.to; ++along) {
            bool found = false;
            // QRect's right() and bottom() are the last pixel inside the rect, so each side's edge
            // is the control's outermost row or column of pixels.
            for (int across = side.edge - reach; across <= side.edge + reach && !found; ++across)
                found = side.horizontal ? isRing(along, across) : isRing(across, along);
            missing += found ? 0 : 1;
        }
        // points counts the pixels along the side, including both ends of the range.
        const int points = side.to - side.from + 1;
        // Up to a twentieth of the points may lack the ring, using integer division: 100 points
        // allow 5 misses, fewer than 20 allow none. A side with no points (a control too small for
        // its corners) is reported as a fault.
        if (points <= 0 || missing > points / 20)
            return u"%1 side: ring at %2 of %3 points"_s.arg(side.name).arg(points - missing).arg(points);
    }
    return {};
}

} // namespace

// Registers the enum so QTest::addColumn and QFETCH can carry it as row data.
Q_DECLARE_METATYPE(RingStop)

class tst_SidebarAndActionBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsPerEdition_data();
    void sectionsPerEdition();
    void selectionFollowsThePage();
    void pickingARowChangesOnlyThePage();
    void emptyClicksKeepThePage_data();
    void emptyClicksKeepThePage();
    void badges();
    void selectedRowIsDrawnOnTheSelection();
    void refreshFollowsBothScans();
    void refreshStartsBothScans();
    void exportOnlyInTheDirectEdition_data();
    void exportOnlyInTheDirectEdition();
    void exportSavesTheReportBuiltWhenAsked();
    void markReviewedWithoutChangesActsAtOnce();
    void markReviewedAsksWithTheCount_data();
    void markReviewedAsksWithTheCount();
    void markReviewedBlockedExplainsWhy();
    void symbolsStandClearOfTheirTitles();
    void barButtonsShareOneMetric();
    void refreshingNeverWritesTheModel();
    void everyTabStopShowsTheWholeRing_data();
    void everyTabStopShowsTheWholeRing();
};

void tst_SidebarAndActionBar::sectionsPerEdition_data()
{
    // appStore and extensions go straight into the fixture's edition pair.
    QTest::addColumn<bool>("appStore");
    QTest::addColumn<bool>("extensions");
    QTest::addColumn<QStringList>("rows");
    // With extensions, the direct edition adds Extensions under Reference; both direct rows keep
    // High risk under Audit, and the App Store row drops it.
    QTest::addRow("direct") << false << true
                            << QStringList{u"[Audit]"_s,     u"App Identity"_s, u"Apps"_s,   u"Permissions"_s,
                                           u"High risk"_s,   u"[Review]"_s,     u"Review"_s, u"Trusted"_s,
                                           u"[Reference]"_s, u"Extensions"_s,   u"Learn"_s,  u"Settings"_s};
    QTest::addRow("direct without extensions")
        << false << false << QStringList{u"[Audit]"_s,     u"App Identity"_s, u"Apps"_s,    u"Permissions"_s,
                                         u"High risk"_s,   u"[Review]"_s,     u"Review"_s,  u"Trusted"_s,
                                         u"[Reference]"_s, u"Learn"_s,        u"Settings"_s};
    QTest::addRow("App Store") << true << false
                               << QStringList{u"[Audit]"_s,     u"App Identity"_s, u"Apps"_s,
                                              u"Permissions"_s, u"[Review]"_s,     u"Review"_s,
                                              u"Trusted"_s,     u"[Reference]"_s,  u"Learn"_s,
                                              u"Settings"_s};
}

void tst_SidebarAndActionBar::sectionsPerEdition()
{
    QFETCH(bool, appStore);
    QFETCH(bool, extensions);
    QFETCH(QStringList, rows);
    // The fixture lambda sets the edition pair {appStore, extensions} for this scene.
    ViewScene scene(true, [&](ModelFixture &fixture) { fixture.edition = {appStore, extensions}; });
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::apps);
    SidebarView *sidebar = scene.visible<SidebarView>();
    QVERIFY(sidebar);
    QCOMPARE(listed(sidebar), rows);
    // Titles are the pages' names; the rows read them out as one element.
    QCOMPARE(Accessibility::label(sidebar->row(SidebarItem::securityCheckup)), u"App Identity"_s);
    // row() returns null for a page the sidebar does not list, so the High risk row exists only
    // outside the App Store edition.
    QCOMPARE(sidebar->row(SidebarItem::highRisk) != nullptr, !appStore);
}

void tst_SidebarAndActionBar::selectionFollowsThePage()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    // Recent changes has no row of its own; its selection shows on the Review row.
    scene.open(SidebarItem::recentChanges);
    SidebarView *sidebar = scene.visible<SidebarView>();
    // The list of changes belongs to the review page.
    QCOMPARE(selectedTitles(sidebar), QStringList{u"Review"_s});

    // Inside the workspace the overview selects no row.
    scene.model->setViewMode(SidebarItem::global);
    scene.refresh();
    // The same sidebar widget survives the page switch, so the selection changes in place.
    QCOMPARE(scene.visible<SidebarView>(), sidebar);
    QVERIFY(selectedTitles(sidebar).isEmpty());

    scene.model->setViewMode(SidebarItem::settings);
    scene.refresh();
    QCOMPARE(selectedTitles(sidebar), QStringList{u"Settings"_s});
}

void tst_SidebarAndActionBar::pickingARowChangesOnlyThePage()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::recentChanges);
    // A return destination is set first, so the test can check that clicking rows leaves it
    // untouched.
    scene.model->setFocusedReturnDestination(SidebarItem::apps);
    SidebarView *sidebar = scene.visible<SidebarView>();
    // These spies must stay empty: a row click may change the view mode, but not the full-view
    // state or the return destination.
    QSignalSpy fullView(scene.model.get(), &AppModel::isFullViewChanged);
    QSignalSpy destination(scene.model.get(), &AppModel::focusedReturnDestinationChanged);

    // "Review" is highlighted for the changes; picking it opens the review list itself.
    QVERIFY(clickRow(sidebar, u"Review"_s));
    // Clicking Review while on recent changes switches to needsAttention, the page that row itself
    // stands for.
    QCOMPARE(scene.model->viewMode(), SidebarItem::needsAttention);

    QVERIFY(clickRow(sidebar, u"High risk"_s));
    QCOMPARE(scene.model->viewMode(), SidebarItem::highRisk);
    // The selection may update only after queued events, hence QTRY.
    QTRY_COMPARE(selectedTitles(sidebar), QStringList{u"High risk"_s});
    QCOMPARE(fullView.size(), 0);
    QCOMPARE(destination.size(), 0);
    QVERIFY(scene.model->isFullView());
    QCOMPARE(scene.model->focusedReturnDestination(), SidebarItem::apps);
}

void tst_SidebarAndActionBar::emptyClicksKeepThePage_data()
{
    QTest::addColumn<QString>("where");
    QTest::addRow("blank space below the rows") << u"blank"_s;
    QTest::addRow("a section title") << u"header"_s;
    QTest::addRow("control-click on the selected row") << u"deselect"_s;
}

void tst_SidebarAndActionBar::emptyClicksKeepThePage()
{
    QFETCH(QString, where);
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::permissions);
    SidebarView *sidebar = scene.visible<SidebarView>();
    QListWidget *list = sidebar->list();
    QSignalSpy pages(scene.model.get(), &AppModel::viewModeChanged);

    if (where == u"blank"_s) {
        // A point 40 px below the last row's bottom edge lies in the list's blank space. This
        // relies on the viewport having room below the rows.
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        QVERIFY(ViewDriver::click(list->viewport(), QPoint(last.center().x(), last.bottom() + 40)));
    } else if (where == u"header"_s) {
        // Row 0 is the "[Audit]" section title, as sectionsPerEdition lists it.
        QVERIFY(ViewDriver::click(list->viewport(), list->visualItemRect(list->item(0)).center()));
    } else {
        const QListWidgetItem *selected = list->selectedItems().value(0);
        QVERIFY(selected);
        // Control-click is how a Qt list deselects a selected row. The sidebar must keep the
        // page's row selected anyway.
        QVERIFY(ViewDriver::click(list->viewport(), list->visualItemRect(selected).center(), Qt::LeftButton,
                                  Qt::ControlModifier));
    }
    QCOMPARE(pages.size(), 0);
    QCOMPARE(scene.model->viewMode(), SidebarItem::permissions);
    // The shown page's row stays highlighted.
    QCOMPARE(selectedTitles(sidebar), QStringList{u"Permissions"_s});
}

void tst_SidebarAndActionBar::badges()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    // The app scan runs separately from the permission scan, so it is awaited on its own before
    // the identity badge is read.
    QTRY_VERIFY(scene.model->hasScannedApps());
    QVERIFY(scene.show(scanOf(grants())));
    scene.open(SidebarItem::apps);
    SidebarView *sidebar = scene.visible<SidebarView>();
    QWidget *review = sidebar->row(SidebarItem::needsAttention);
    QWidget *identity = sidebar->row(SidebarItem::securityCheckup);

    // Nothing waits: no badge and no value.
    scene.model->setChangeMarkers({});
    scene.model->setRemovedGrants({});
    scene.refresh();
    QCOMPARE(sidebar->badgeCount(SidebarItem::needsAttention), 0);
    QCOMPARE(Accessibility::value(review), QString());
    QCOMPARE(sidebar->badgeCount(SidebarItem::securityCheckup), 0);

    // Two grants to review, three changes (one of them also to review) and one removed row.
    const QList<Grant> all = scene.model->result().grants;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    AppModel::JournalEntries entries;
    for (const Grant &grant : all.mid(0, 2))
        entries.insert(
            grant.journalKey(),
            JournalEntry{grant.journalKey(), {}, JournalStatus::RemoveSoon, now, now, std::nullopt});
    scene.model->setJournalEntries(entries);
    scene.model->setChangeMarkers({{all.at(1).journalKey(), GrantChangeKind::New},
                                   {all.at(2).journalKey(), GrantChangeKind::Changed},
                                   {all.at(3).journalKey(), GrantChangeKind::New}});
    scene.model->setRemovedGrants({removedRow(u"gone"_s)});
    scene.refresh();
    QCOMPARE(scene.model->visiblePermissionAttentionGrants().size(), 2);
    // 6 = 2 attention grants + 3 change markers + 1 removed row. Grant 1 is in both the journal
    // and the markers and is counted in each.
    QCOMPARE(sidebar->badgeCount(SidebarItem::needsAttention), 6);
    QCOMPARE(Accessibility::value(review), u"6 items need attention"_s);
    QCOMPARE(Accessibility::label(review), u"Review"_s);
    // Read so through the list, row by row, with the selected row marked.
    const QStringList read = readOut(sidebar);
    QVERIFY2(read.contains(u"Review | 6 items need attention"_s), qPrintable(read.join(u'\n')));
    QVERIFY2(read.contains(u"*Apps | "_s), qPrintable(read.join(u'\n')));
    // The first row is the Audit section title, read with an empty value.
    QCOMPARE(read.first(), u"Audit | "_s);
    // There is one accessible child per list row, section titles included.
    QCOMPARE(read.size(), sidebar->list()->count());

    // One app asks for a look, then two; one recognized app drops out.
    scene.model->setInstalledApps({unidentifiedApp(u"Alpha"_s)});
    scene.refresh();
    // A single unsigned app gives a badge of 1, with singular wording in the value.
    QCOMPARE(sidebar->badgeCount(SidebarItem::securityCheckup), 1);
    QCOMPARE(Accessibility::value(identity), u"1 item needs attention"_s);
    const InstalledApp beta = unidentifiedApp(u"Beta"_s);
    scene.model->setInstalledApps({unidentifiedApp(u"Alpha"_s), beta, unidentifiedApp(u"Gamma"_s)});
    // Beta is trusted through its security key, so of the three unsigned apps only Alpha and Gamma
    // count.
    scene.model->setSecurityTrustedApps({*beta.securityKey()});
    // Read unchanged while the app check runs.
    scene.model->setIsScanningApps(true);
    scene.refresh();
    // With the app scan flagged as running, the badge still shows the new count of 2 rather than
    // holding the old one.
    QCOMPARE(sidebar->badgeCount(SidebarItem::securityCheckup), 2);
    QCOMPARE(Accessibility::value(identity), u"2 items need attention"_s);
    scene.model->setIsScanningApps(false);

    // Other pages never carry one.
    QCOMPARE(sidebar->badgeCount(SidebarItem::apps), 0);
    QCOMPARE(Accessibility::value(sidebar->row(SidebarItem::apps)), QString());
}

void tst_SidebarAndActionBar::selectedRowIsDrawnOnTheSelection()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::trusted);
    SidebarView *sidebar = scene.visible<SidebarView>();
    // The first QLabel child of a row is taken as its title.
    auto titleColour = [sidebar](SidebarItem page) {
        const QList<QLabel *> labels = sidebar->row(page)->findChildren<QLabel *>();
        return labels.first()->palette().color(labels.first()->foregroundRole());
    };
    QCOMPARE(titleColour(SidebarItem::trusted), sidebar->palette().color(QPalette::HighlightedText));
    QVERIFY(titleColour(SidebarItem::apps) != sidebar->palette().color(QPalette::HighlightedText));
    // Drawn: the highlight fills the selected row, and its title is light on it, never dark.
    QWidget *selected = sidebar->row(SidebarItem::trusted);
    // grab() renders the sidebar into an image in sidebar coordinates, hence the mapTo(sidebar,
    // ...) calls for the row and title rects.
    const QImage image = sidebar->grab().toImage();
    const QRect row(selected->mapTo(sidebar, QPoint()), selected->size());
    const QLabel *title = selected->findChildren<QLabel *>().first();
    const QRect text(title->mapTo(sidebar, QPoint()), title->size());
    int highlight = 0;
    int light = 0;
    int dark = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only pixels that exactly equal the palette's Highlight colour are counted.
            highlight += pixel == sidebar->palette().color(QPalette::Highlight) ? 1 : 0;
            if (text.contains(x, y)) {
                // Lightness runs 0 to 255: above 200 counts as light, below 60 as dark.
                light += pixel.lightness() > 200 ? 1 : 0;
                dark += pixel.lightness() < 60 ? 1 : 0;
            }
        }
    }
    // More than half of the row's pixels must be exactly the highlight colour.
    QVERIFY2(highlight > row.width() * row.height() / 2, qPrintable(QString::number(highlight)));
    // At least 21 light pixels must fall inside the title's rect, and none dark, so the title is
    // light on the highlight.
    QVERIFY2(light > 20, qPrintable(QString::number(light)));
    QCOMPARE(dark, 0);
}

void tst_SidebarAndActionBar::refreshFollowsBothScans()
{
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    QTRY_VERIFY(scene.model->hasScannedApps());
    scene.open(SidebarItem::apps);
    ActionBar *bar = scene.visible<ActionBar>();
    QPushButton *refresh = bar->refreshButton();
    QVERIFY(refresh->isEnabled());
    QCOMPARE(Accessibility::label(refresh), u"Refresh"_s);
    QCOMPARE(Accessibility::hint(refresh), u"Scans permissions and app identities again"_s);
    // At rest the button is enabled and the spinner hidden.
    QVERIFY(!bar->refreshSpinner()->isVisible());

    // Only the app check runs: the same look as a permission scan.
    scene.model->setIsScanningApps(true);
    scene.refresh();
    QVERIFY(!refresh->isEnabled());
    QVERIFY(bar->refreshSpinner()->isVisible());
    // Only the accessible label turns into "Refreshing"; the visible label checked next keeps its
    // title.
    QCOMPARE(Accessibility::label(refresh), u"Refreshing"_s);
    // The visible title stays.
    QStringList texts;
    for (const QLabel *label : refresh->findChildren<QLabel *>())
        texts << label->text();
    QCOMPARE(texts, QStringList{u"Refresh"_s});
    // The click is delivered, but the disabled button starts no permission scan.
    QVERIFY(ViewDriver::click(refresh));
    QVERIFY(!scene.model->isScanning());

    scene.model->setIsScanningApps(false);
    // A permission scan on its own disables the button as well; only when neither scan runs is it
    // enabled again.
    scene.model->setIsScanning(true);
    scene.refresh();
    QVERIFY(!refresh->isEnabled());
    scene.model->setIsScanning(false);
    scene.refresh();
    QVERIFY(refresh->isEnabled());
    QVERIFY(!bar->refreshSpinner()->isVisible());
}

void tst_SidebarAndActionBar::refreshStartsBothScans()
{
    // The app check waits at this gate while it is closed, so the app scan is seen running however
    // quickly the permission scan comes back.
    QSemaphore gate;
    // While `closed` is true, each signing onCreate call blocks on the semaphore until openGate
    // releases a permit.
    std::atomic<bool> closed = false;
    ViewScene scene(true, [&gate, &closed](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Quillpad.app"_s, u"org.quillpad.editor"_s);
        fixture.signing.onCreate = [&gate, &closed](const QString &) {
            if (closed)
                gate.acquire();
        };
    });
    const auto openGate = [&gate, &closed] {
        // exchange(false) releases only on the first call after closing, so the scope guard adds
        // no extra permit after an explicit openGate.
        if (closed.exchange(false))
            gate.release();
    };
    // Declared after the scene: should a check fail while the gate is closed, it opens before the scene
    // waits for its scans.
    const auto openAtExit = qScopeGuard(openGate);
    QVERIFY(scene.waitForFirstScan());
    // The first app scan runs with the gate still open and must finish before the test starts.
    QTRY_VERIFY(scene.model->hasScannedApps() && !scene.model->isScanningApps());
    scene.open(SidebarItem::apps);
    ActionBar *bar = scene.visible<ActionBar>();
    QSignalSpy appScans(scene.model.get(), &AppModel::isScanningAppsChanged);
    QSignalSpy applied(scene.model.get(), &AppModel::scanApplied);
    // The permission scan's state at each change: it may come back within the click's own events.
    QList<bool> scanning;
    // The lambda records isScanning at each change, so a scan that starts and ends within the
    // click still leaves both values in the list.
    connect(scene.model.get(), &AppModel::isScanningChanged, this,
            [&scanning, &scene] { scanning << scene.model->isScanning(); });

    // The gate is closed just before the click, so the app check that Refresh starts blocks in
    // onCreate.
    closed = true;
    QVERIFY(ViewDriver::click(bar->refreshButton()));
    // The first recorded state is true: the click started the permission scan.
    QCOMPARE(scanning.value(0), true);
    QVERIFY(appScans.size() >= 1);
    QVERIFY(scene.model->isScanningApps());
    scene.refresh();
    QVERIFY(!bar->refreshButton()->isEnabled());
    // The permission scan's result is applied while the app check is still blocked.
    QTRY_COMPARE(applied.size(), 1);
    // The permission scan started once and finished once.
    QCOMPARE(scanning, (QList<bool>{true, false}));
    // Still disabled while the app scan runs on its own.
    scene.refresh();
    QVERIFY(!bar->refreshButton()->isEnabled());

    // Releasing the gate lets the app check finish, after which the button is enabled again.
    openGate();
    QTRY_VERIFY(!scene.model->isScanningApps());
    scene.refresh();
    QVERIFY(bar->refreshButton()->isEnabled());
}

void tst_SidebarAndActionBar::exportOnlyInTheDirectEdition_data()
{
    QTest::addColumn<bool>("appStore");
    QTest::addColumn<QStringList>("buttons");
    // The empty entry is a visible button whose own text() is empty.
    QTest::addRow("direct") << false << QStringList{u"Back"_s, QString(), u"Export"_s, u"Mark Reviewed"_s};
    QTest::addRow("App Store") << true << QStringList{u"Back"_s, QString(), u"Mark Reviewed"_s};
}

void tst_SidebarAndActionBar::exportOnlyInTheDirectEdition()
{
    QFETCH(bool, appStore);
    QFETCH(QStringList, buttons);
    ViewScene scene(true, [&](ModelFixture &fixture) { fixture.edition = {appStore, false}; });
    QVERIFY(scene.waitForFirstScan());
    scene.open(SidebarItem::apps);
    ActionBar *bar = scene.visible<ActionBar>();
    QList<QPushButton *> shown;
    for (QPushButton *button : bar->findChildren<QPushButton *>()) {
        if (button->isVisible())
            shown << button;
    }
    // Sorting by x position in bar coordinates makes the list read left to right, as the data rows
    // expect.
    std::sort(shown.begin(), shown.end(), [bar](QPushButton *a, QPushButton *b) {
        return a->mapTo(bar, QPoint()).x() < b->mapTo(bar, QPoint()).x();
    });
    QStringList texts;
    for (const QPushButton *button : shown)
        texts << button->text();
    QCOMPARE(texts, buttons);
    // In the App Store edition the export button is not created at all, so its pointer is null.
    QCOMPARE(bar->exportButton() == nullptr, appStore);
    // Back on the leading side, the scan actions on the trailing side.
    QVERIFY(bar->backButton()->geometry().left() < bar->width() / 4);
    QVERIFY(bar->markReviewedHost()->geometry().right() > bar->width() * 3 / 4);
    QCOMPARE(QuickHoverHelp::of(bar->backButton())->text(), u"Return to the overview"_s);
    QCOMPARE(Accessibility::hint(bar->backButton()), u"Returns to Overview"_s);
    if (!appStore) {
        QCOMPARE(QuickHoverHelp::of(bar->exportButton())->text(),
                 u"Save a Markdown report of the permissions and your notes"_s);
        QCOMPARE(QuickHoverHelp::of(bar->exportButton())->placement(), QuickHoverHelpPlacement::Below);
    }
}

void tst_SidebarAndActionBar::exportSavesTheReportBuiltWhenAsked()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf(grants())));
    scene.open(SidebarItem::apps);
    // The temporary folder and its contents are removed when the test ends.
    QTemporaryDir folder;
    const QString target = folder.filePath(u"Audit.md"_s);

    QVERIFY(ViewDriver::click(scene.visible<ActionBar>()->exportButton()));
    auto *dialog = qobject_cast<QFileDialog *>(ViewDriver::waitForModal());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Export Report"_s);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->defaultSuffix(), u"md"_s);
    // The file-name editor is looked up by object name; if the dialog has none, QVERIFY fails
    // before typing.
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(name);
    QCOMPARE(name->text(), u"Tessivo Report.md"_s);

    // What the report holds was fixed when the dialog opened.
    const QString expected = scene.model->markdownReport();
    scene.model->setSearchText(u"com.example.a"_s);
    QVERIFY(expected != scene.model->markdownReport());

    name->selectAll();
    // The full target path typed into the name field decides both the folder and the file name.
    ViewDriver::type(name, target);
    QVERIFY(ViewDriver::press(dialog, u"Save"_s));
    // The file may be written only after the dialog closes, hence QTRY.
    QTRY_VERIFY(QFile::exists(target));
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), expected);
    scene.refresh();
    // The success alert appears only once the scene is refreshed after the save.
    QTRY_VERIFY(scene.view->actionDialogs()->alert());
    QCOMPARE(scene.view->actionDialogs()->alert()->message(), u"Report exported."_s);
}

void tst_SidebarAndActionBar::markReviewedWithoutChangesActsAtOnce()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf(grants())));
    scene.model->setChangeMarkers({});
    scene.model->setRemovedGrants({});
    scene.open(SidebarItem::apps);
    ActionBar *bar = scene.visible<ActionBar>();
    QSignalSpy baseline(scene.model.get(), &AppModel::baselineDateChanged);
    QVERIFY(ViewDriver::click(bar->markReviewedButton()));
    // With nothing to clear, the click updates the baseline at once, emitting the signal once and
    // asking nothing.
    QCOMPARE(baseline.size(), 1);
    QVERIFY(!bar->markReviewedConfirmation());
    // The model's own report is the only dialog.
    scene.refresh();
    MessageDialog *alert = scene.view->actionDialogs()->alert();
    QVERIFY(alert);
    // The alert is the modal that ViewDriver finds, so no confirmation came before it.
    QCOMPARE(ViewDriver::waitForModal(), alert);
    QCOMPARE(alert->message(), u"Current scan marked reviewed."_s);
}

void tst_SidebarAndActionBar::markReviewedAsksWithTheCount_data()
{
    QTest::addColumn<int>("markers");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    // The count in the message is markers + removed. The third row shows that a removed row alone
    // counts as one change marker.
    QTest::addRow("one marker, confirmed")
        << 1 << 0 << u"Mark Reviewed"_s
        << u"This clears 1 change marker and tracks new changes from now on."_s;
    QTest::addRow("two markers and a removed row, cancelled")
        << 2 << 1 << u"Cancel"_s << u"This clears 3 change markers and tracks new changes from now on."_s;
    QTest::addRow("a removed row alone")
        << 0 << 1 << u"Mark Reviewed"_s
        << u"This clears 1 change marker and tracks new changes from now on."_s;
}

void tst_SidebarAndActionBar::markReviewedAsksWithTheCount()
{
    QFETCH(int, markers);
    QFETCH(int, removed);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    ViewScene scene;
    QVERIFY(scene.show(scanOf(grants())));
    AppModel::ChangeMarkers changeMarkers;
    // The first `markers` grants get New markers; mid(0, 0) gives none.
    for (const Grant &grant : scene.model->result().grants.mid(0, markers))
        changeMarkers.insert(grant.journalKey(), GrantChangeKind::New);
    scene.model->setChangeMarkers(changeMarkers);
    QList<GrantSnapshotEntry> rows;
    // Keys "gone0", "gone1" and so on keep the removed rows distinct.
    for (int i = 0; i < removed; ++i)
        rows << removedRow(u"gone"_s + QString::number(i));
    scene.model->setRemovedGrants(rows);
    scene.open(SidebarItem::apps);
    ActionBar *bar = scene.visible<ActionBar>();
    QSignalSpy baseline(scene.model.get(), &AppModel::baselineDateChanged);

    QVERIFY(ViewDriver::click(bar->markReviewedButton()));
    auto *dialog = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(dialog);
    QCOMPARE(dialog, bar->markReviewedConfirmation());
    QCOMPARE(dialog->title(), u"Mark this scan reviewed?"_s);
    QCOMPARE(dialog->message(), message);
    QStringList buttons;
    for (const QPushButton *button : dialog->buttons())
        buttons << button->text();
    QCOMPARE(buttons, (QStringList{u"Mark Reviewed"_s, u"Cancel"_s}));
    // Nothing is written while the dialog waits for an answer.
    QCOMPARE(baseline.size(), 0);

    // The count is read again while the dialog is open.
    changeMarkers.insert(u"another"_s, GrantChangeKind::Changed);
    scene.model->setChangeMarkers(changeMarkers);
    scene.refresh();
    QCOMPARE(dialog->message(), ActionBar::markReviewedMessage(markers + removed + 1));

    QVERIFY(ViewDriver::press(dialog, answer));
    // The dialog closes asynchronously after the press, so its pointer is polled.
    QTRY_VERIFY(!bar->markReviewedConfirmation());
    const bool confirmed = answer == u"Mark Reviewed"_s;
    QCOMPARE(baseline.size(), confirmed ? 1 : 0);
    // Confirming clears the markers; cancelling leaves them in place.
    QCOMPARE(scene.model->changeMarkers().isEmpty(), confirmed);
    scene.refresh();
    // Only a confirmed review produces the success alert.
    QCOMPARE(scene.view->actionDialogs()->alert() != nullptr, confirmed);
}

void tst_SidebarAndActionBar::markReviewedBlockedExplainsWhy()
{
    ViewScene scene;
    // A scan issue on the permission database marks the permission scan as failed. Mark Reviewed
    // is disabled, while Export stays enabled.
    QVERIFY(scene.show(scanOf(grants(), {ScanIssue{u"/Library/Application Support/com.apple.TCC/TCC.db"_s,
                                                   u"database disk image is malformed"_s, std::nullopt}})));
    scene.open(SidebarItem::apps);
    ActionBar *bar = scene.visible<ActionBar>();
    QVERIFY(!bar->markReviewedButton()->isEnabled());
    QVERIFY(bar->exportButton()->isEnabled());
    // The help is found on the host widget around the button, not on the disabled button itself.
    QuickHoverHelp *help = QuickHoverHelp::of(bar->markReviewedHost());
    QVERIFY(help);
    QCOMPARE(help->text(), u"Unavailable until the permission scan succeeds (grant Full Disk Access)"_s);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);
    QCOMPARE(Accessibility::hint(bar->markReviewedButton()),
             u"Saves the current scan as the baseline for future changes"_s);

    // Resting the pointer on the disabled button still brings the explanation.
    QTest::mouseMove(
        bar->window()->windowHandle(),
        bar->markReviewedButton()->mapTo(bar->window(), bar->markReviewedButton()->rect().center()));
    // Up to 3 seconds are allowed for the hover help to present.
    QTRY_VERIFY_WITH_TIMEOUT(help->isPresented(), 3000);

    QSignalSpy baseline(scene.model.get(), &AppModel::baselineDateChanged);
    (void)ViewDriver::click(bar->markReviewedButton());
    QCOMPARE(baseline.size(), 0);

    // A scan without issues enables the button again, and the same help object switches to the
    // normal text.
    QVERIFY(scene.show(scanOf(grants())));
    QVERIFY(bar->markReviewedButton()->isEnabled());
    QCOMPARE(help->text(),
             u"Save this scan as your review baseline. Review > Changes starts fresh from here."_s);
}

void tst_SidebarAndActionBar::symbolsStandClearOfTheirTitles()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf(grants())));
    scene.open(SidebarItem::apps);
    const ActionBar *bar = scene.visible<ActionBar>();
    // As far from their titles as the Refresh symbol is from its own: never flush against the text.
    for (QPushButton *button : {bar->backButton(), bar->exportButton(), bar->markReviewedButton()}) {
        // The gap is measured in pixels between a button's symbol and its title; 6 is the floor.
        const int gap = ButtonInk::symbolTitleGap(button);
        QVERIFY2(gap >= 6, qPrintable(button->text() + u" leaves "_s + QString::number(gap)));
    }
}

void tst_SidebarAndActionBar::barButtonsShareOneMetric()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf(grants())));
    scene.open(SidebarItem::apps);
    const ActionBar *bar = scene.visible<ActionBar>();
    // Refresh, Export and Mark Reviewed: their symbols stand as far from the left border, and no content
    // comes nearer either border than a Mac button's padding.
    const std::pair<int, int> refresh = ButtonInk::sideRoom(bar->refreshButton());
    for (QPushButton *button : {bar->refreshButton(), bar->exportButton(), bar->markReviewedButton()}) {
        const std::pair<int, int> room = ButtonInk::sideRoom(button);
        const QString says = button->text() + u": "_s + QString::number(room.first) + u", "_s +
                             QString::number(room.second) + u"; Refresh: "_s +
                             QString::number(refresh.first) + u", "_s + QString::number(refresh.second);
        // Both sides need at least 10 px of room, and the left side's room must be within 2 px of
        // Refresh's.
        QVERIFY2(room.first >= 10 && room.second >= 10, qPrintable(says));
        QVERIFY2(std::abs(room.first - refresh.first) <= 2, qPrintable(says));
    }
}

void tst_SidebarAndActionBar::refreshingNeverWritesTheModel()
{
    ViewScene scene;
    QVERIFY(scene.show(scanOf(grants())));
    scene.open(SidebarItem::recentChanges);
    QSignalSpy changes(scene.model.get(), &AppModel::changed);
    // Both the scene's and the view's refresh run, and pending events are processed, yet changed
    // must never fire.
    scene.refresh();
    scene.view->refresh();
    QCoreApplication::processEvents();
    QCOMPARE(changes.size(), 0);
}

void tst_SidebarAndActionBar::everyTabStopShowsTheWholeRing_data()
{
    QTest::addColumn<RingStop>("stop");
    QTest::addRow("Mark Reviewed in the action bar") << RingStop::markReviewed;
    QTest::addRow("search field, magnifier included") << RingStop::searchField;
    QTest::addRow("Apps list") << RingStop::appsList;
    QTest::addRow("Apps detail pane") << RingStop::appDetail;
    QTest::addRow("App Identity list") << RingStop::identityList;
    QTest::addRow("Recognize") << RingStop::recognize;
    QTest::addRow("Identified (N)") << RingStop::identified;
    QTest::addRow("High risk list") << RingStop::highRiskList;
    QTest::addRow("grant detail pane") << RingStop::grantDetail;
    QTest::addRow("the grant's Raw disclosure") << RingStop::rawDisclosure;
    QTest::addRow("Settings form") << RingStop::settingsForm;
    QTest::addRow("dialog's Mark Reviewed") << RingStop::confirmButton;
    QTest::addRow("dialog's Cancel") << RingStop::cancelButton;
}

void tst_SidebarAndActionBar::everyTabStopShowsTheWholeRing()
{
    QFETCH(RingStop, stop);
    ViewScene scene;
    Grant highRisk = makeGrant(u"com.example.e"_s, std::nullopt, u"kTCCServiceAccessibility"_s);
    // A rank of 90 puts this grant on the High risk page, whose first row openStop clicks.
    highRisk.riskRank = 90;
    QVERIFY(scene.show(scanOf(grants() + QList<Grant>{highRisk})));
    // Waits for the app scan to finish before the installed apps are set by hand below.
    QVERIFY(QTest::qWaitFor(
        [&scene] { return scene.model->hasScannedApps() && !scene.model->isScanningApps(); }));
    InstalledApp identified = unidentifiedApp(u"Notewise"_s);
    identified.signature.trust = CodeSignature::Trust::apple;
    // Two unsigned apps give the Recognize row, and the apple-signed one gives the Identified
    // section.
    scene.model->setInstalledApps(
        {unidentifiedApp(u"Clipstack"_s), identified, unidentifiedApp(u"Quillpad"_s)});
    // The smallest window, where the edges come closest.
    scene.view->resize(1040, 640);
    QWidget *target = openStop(scene, stop);
    QVERIFY(target);
    QWidget *window = target->window();
    // The target's window may be the confirmation dialog rather than the main view.
    QTRY_VERIFY(window->isActiveWindow());

    // From the stop before it, which a click left without a ring, one Tab.
    const QList<QWidget *> chain = ReadingOrder::chain(window);
    const qsizetype index = chain.indexOf(target);
    QVERIFY(index >= 0);
    // The previous stop in reading order wraps around: for index 0 in a chain of 10, (0 + 9) % 10
    // picks the last one.
    QWidget *previous = chain.at((index + chain.size() - 1) % chain.size());
    // A mouse click at (1, 1) is the click the comment above means, so the following setFocus
    // shows no ring.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(1, 1));
    previous->setFocus(Qt::OtherFocusReason);
    QVERIFY(!FocusRing::shownAround());
    // The ring-free grab is the baseline that ringFault compares against.
    const QImage plain = window->grab().toImage();
    QTest::keyClick(previous, Qt::Key_Tab);
    // Focus may move only after the key event is processed, hence QTRY.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // A search field is ringed whole, around its magnifier too, not only around its editor.
    QWidget *ringed = target;
    if (auto *field = qobject_cast<SearchField *>(target->parentWidget()))
        ringed = field;
    QCOMPARE(FocusRing::shownAround(), ringed);
    const QRect drawn =
        ringed->rect().marginsRemoved(ringed->property(FocusRing::marginsProperty).value<QMargins>());
    const QString fault =
        ringFault(plain, window->grab().toImage(), drawn.translated(ringed->mapTo(window, QPoint(0, 0))));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Rejecting the dialog closes it, so it does not stay modal after the test.
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
}

TESSIVO_VIEWS_TEST_MAIN(tst_SidebarAndActionBar)
#include "tst_SidebarAndActionBar.moc"
