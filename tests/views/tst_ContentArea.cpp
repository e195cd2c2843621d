/*
 * Qt Test suite for the content area beside the sidebar and for the list/detail split it uses.
 * Most tests build a ViewScene, show a synthetic scan of three grants, and sometimes mark grants
 * for review or set a search. They then open a sidebar page in focused or full view and check the
 * area's page, browse header, review banner and search row. Each data-driven slot has a matching
 * _data function whose columns are fetched by name in the test body. The split tests build
 * ListDetailSplit on its own to check how column widths and keyboard focus respond to resizes,
 * drags and detail changes.
 */
#include "model/GrantGroups.h"
#include "views/browse/AppListPane.h"
#include "views/components/Accessibility.h"
#include "views/components/EmptySelection.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/PermissionReviewBanner.h"
#include "views/components/ReadingOrder.h"
#include "views/components/SearchField.h"
#include "views/components/TwoOptionToggle.h"
#include "views/frame/ContentArea.h"
#include "views/frame/FDAEmptyState.h"
#include "views/frame/GlobalView.h"
#include "views/frame/PlaceholderPage.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QStackedLayout>
#include <QToolButton>
#include <QVariantAnimation>

// Registers Columns as a metatype so splitGivesTheWindowsWidthToTheDetail_data can use it as a
// QTest column type.
Q_DECLARE_METATYPE(ListDetailSplit::Columns)

using namespace Qt::StringLiterals;

// The optional types become QTest column types in extensionsFallBackToApps_data and
// detailAppGroup_data, so they need metatypes too.
Q_DECLARE_METATYPE(std::optional<SidebarItem>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Full service identifiers as a scan reports them; grantOf derives the short permission name from
// them.
const QString camera = u"kTCCServiceCamera"_s;
const QString microphone = u"kTCCServiceMicrophone"_s;
const QString screenCapture = u"kTCCServiceScreenCapture"_s;

// Builds a grant whose bundle id is the lowercased name under com.example and whose path is
// /Applications/<name>.app; for example "Beta" gives "com.example.beta" and
// "/Applications/Beta.app". The detailAppGroup rows compare against these ids.
Grant grantOf(const QString &name, const QString &service, qint64 rank = 50)
{
    Grant grant =
        makeGrant(u"com.example."_s + name.toLower(), u"/Applications/"_s + name + u".app"_s, service);
    grant.app.displayName = name;
    // Drops the 11-character "kTCCService" prefix, so "kTCCServiceMicrophone" becomes
    // "Microphone".
    grant.permission = service.mid(11);
    grant.riskRank = rank;
    return grant;
}

// A function-local static, so every scan and markForReview index into the same three grants in the
// same order: Alpha 60, Beta 70, Gamma 90. Because at() is used on a fixed list, a markForReview
// count above three is out of range.
const QList<Grant> &sampleGrants()
{
    static const QList<Grant> grants{grantOf(u"Alpha"_s, camera, 60), grantOf(u"Beta"_s, microphone, 70),
                                     grantOf(u"Gamma"_s, screenCapture, 90)};
    return grants;
}

/// The issue a scan reports when the system database cannot be read for want of Full Disk Access.
ScanIssue fullDiskAccessIssue()
{
    // Three strings: the system database path, the error text and the remedy. A scan carrying this
    // issue makes the pages that need permission data show FDAEmptyState.
    return ScanIssue{u"/Library/Application Support/com.apple.TCC/TCC.db"_s,
                     u"Authorization denied while reading TCC.db."_s,
                     u"Grant Full Disk Access to the app running this command, quit and reopen it."_s};
}

// With the flag set, the scan carries exactly one issue, the Full Disk Access one; otherwise it
// carries no issues.
ScanResult sampleScan(bool needsFullDiskAccess)
{
    return scanOf(sampleGrants(),
                  needsFullDiskAccess ? QList<ScanIssue>{fullDiskAccessIssue()} : QList<ScanIssue>{});
}

/// Marks the first `count` sample grants "remove soon", so they need review.
void markForReview(AppModel &model, int count)
{
    // Builds the whole entry set at once and hands it to the model in one call. The reviewBanner
    // test relies on a later call with a smaller count lowering the banner's number, and a count
    // of 0 hands over an empty set.
    AppModel::JournalEntries entries;
    // One timestamp is reused for both time fields, so the entries differ only by key.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int index = 0; index < count; ++index) {
        // The journal key ties each entry to its grant; index 0 is Alpha, 1 is Beta, 2 is Gamma.
        const QString key = sampleGrants().at(index).journalKey();
        entries.insert(key, JournalEntry{key, QString(), JournalStatus::RemoveSoon, now, now, std::nullopt});
    }
    model.setJournalEntries(entries);
}

// Tests fetch the area again after a refresh and compare pointers, which shows whether the same
// widget was kept or rebuilt.
ContentArea *area(const ViewScene &scene)
{
    return scene.visible<ContentArea>();
}

// A null widget counts as hidden, so a row the area never built and a row it hid both satisfy
// !isShown.
bool isShown(QWidget *widget)
{
    return widget && widget->isVisible();
}

/// The title of the page's placeholder (the list column's, for a split); empty when the page is a real one.
QString placeholderTitle(QWidget *page)
{
    // In a split only the list column can be a placeholder; the detail column is not examined.
    if (auto *split = qobject_cast<ListDetailSplit *>(page))
        page = split->list();
    auto *placeholder = qobject_cast<PlaceholderPage *>(page);
    return placeholder ? placeholder->title() : QString();
}

/// A page still in the making names itself; a finished one is simply there.
bool namesItselfIfPlaceholder(QWidget *page, const QString &name)
{
    // An empty title means a real page, which passes for any expected name.
    const QString shown = placeholderTitle(page);
    if (shown.isEmpty() || shown == name)
        return true;
    // Logs both names before failing, because QVERIFY alone would not say which title was seen.
    qWarning("the placeholder is named \"%s\", not \"%s\"", qPrintable(shown), qPrintable(name));
    return false;
}

} // namespace

// QtTest runs each _data function to build rows and then runs the matching slot once per row.
class tst_ContentArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPageOrItsPlaceholder_data();
    void everyPageOrItsPlaceholder();
    void fullDiskAccessPlaceholderFollowsTheScan();
    void browseHeader_data();
    void browseHeader();
    void browseSwitchClearsSearchAndFlipsPage_data();
    void browseSwitchClearsSearchAndFlipsPage();
    void reviewBanner_data();
    void reviewBanner();
    void openReviewReturnsToThePage_data();
    void openReviewReturnsToThePage();
    void bannerMessage_data();
    void bannerMessage();
    void highRiskSearchRow();
    void searchKeepsFocusAndCursorWhileModelRefreshes();
    void reviewModesShareOnePage();
    void extensionsFallBackToApps_data();
    void extensionsFallBackToApps();
    void detailAppGroup_data();
    void detailAppGroup();
    void splitColumnsKeepTheirMinimums();
    void splitGivesTheWindowsWidthToTheDetail_data();
    void splitGivesTheWindowsWidthToTheDetail();
    void splitKeepsTheListWidthTheUserChose();
    void splitListTakesTheFocusTheDetailLoses_data();
    void splitListTakesTheFocusTheDetailLoses();
    void refreshWritesNothing_data();
    void refreshWritesNothing();
};

// Adds four rows (focused or full, with or without Full Disk Access) for each sidebar item except
// global, then two full-view rows for global. A placeholder is expected only when access is
// missing and ContentArea::needsPermissionData says the page reads grants.
void tst_ContentArea::everyPageOrItsPlaceholder_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<bool>("fullView");
    QTest::addColumn<bool>("needsFullDiskAccess");
    QTest::addColumn<bool>("showsPlaceholder");
    QTest::addColumn<QString>("name");
    for (const SidebarItem page : SidebarItems::allCases()) {
        if (page == SidebarItem::global)
            continue; // the overview is not in the area unless in the full workspace: below
        // The expected placeholder title starts as the sidebar title and is then adjusted for
        // pages whose list column carries a different name.
        QString name = SidebarItems::title(page);
        if (page == SidebarItem::apps || page == SidebarItem::permissions)
            name += u" list"_s;
        // Recent changes shares the Review page (see reviewModesShareOnePage), so its placeholder
        // is named after that page.
        if (page == SidebarItem::recentChanges)
            name = u"Review"_s;
        for (const bool fullView : {false, true}) {
            for (const bool fda : {false, true}) {
                // Row names join the raw value with the view kind, plus a suffix when access is
                // missing.
                const QString row = SidebarItems::rawValue(page) + (fullView ? u" full"_s : u" focused"_s) +
                                    (fda ? u" without Full Disk Access"_s : QString());
                QTest::addRow("%s", qPrintable(row))
                    << page << fullView << fda << (fda && ContentArea::needsPermissionData(page)) << name;
            }
        }
    }
    QTest::addRow("global full") << SidebarItem::global << true << false << false << QString();
    QTest::addRow("global full without Full Disk Access")
        << SidebarItem::global << true << true << false << QString();
}

// Each row sets up two grants needing review and a search of "a", so the header, banner and search
// row could all appear. Rows without access check that none of them shows.
void tst_ContentArea::everyPageOrItsPlaceholder()
{
    QFETCH(SidebarItem, page);
    QFETCH(bool, fullView);
    QFETCH(bool, needsFullDiskAccess);
    QFETCH(bool, showsPlaceholder);
    QFETCH(QString, name);
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(needsFullDiskAccess)));
    // Two marked grants make the review banner eligible, so the no-access branch shows the banner
    // is suppressed and not merely empty.
    markForReview(*scene.model, 2);
    scene.model->setSearchText(u"a"_s);
    scene.open(page, fullView);

    ContentArea *content = area(scene);
    QVERIFY(content);
    QVERIFY(isShown(content->page()));
    QCOMPARE(qobject_cast<FDAEmptyState *>(content->page()) != nullptr, showsPlaceholder);
    if (needsFullDiskAccess) {
        // No row above the page, whatever the page.
        QVERIFY(!isShown(content->browseHeader()));
        QVERIFY(!isShown(content->reviewBanner()));
        QVERIFY(!isShown(content->searchRow()));
    }
    // Exactly one FDAEmptyState must be visible, so the area has not shown a second copy
    // elsewhere.
    if (showsPlaceholder) {
        QCOMPARE(scene.visibleCount<FDAEmptyState>(), 1);
        return;
    }
    // The global row checks for a single visible GlobalView; its page has no placeholder title to
    // compare.
    if (page == SidebarItem::global) {
        QCOMPARE(scene.visibleCount<GlobalView>(), 1);
        return;
    }
    QVERIFY(namesItselfIfPlaceholder(content->page(), name));
}

// Showing scans alone, without reopening the page, swaps the placeholder for the split and back
// again.
void tst_ContentArea::fullDiskAccessPlaceholderFollowsTheScan()
{
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(true)));
    scene.open(SidebarItem::apps, false);
    QVERIFY(qobject_cast<FDAEmptyState *>(area(scene)->page()));
    // Without access the browse header is hidden along with the page.
    QVERIFY(!isShown(area(scene)->browseHeader()));

    // The next scan reads the records: the page returns, with its header.
    QVERIFY(scene.show(sampleScan(false)));
    QVERIFY(qobject_cast<ListDetailSplit *>(area(scene)->page()));
    QVERIFY(isShown(area(scene)->browseHeader()));

    QVERIFY(scene.show(sampleScan(true)));
    QVERIFY(qobject_cast<FDAEmptyState *>(area(scene)->page()));
}

// Only focused Apps and focused Permissions rows expect a shown header; full view and the other
// pages show none.
void tst_ContentArea::browseHeader_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<bool>("fullView");
    QTest::addColumn<bool>("shown");
    QTest::addRow("focused Apps") << SidebarItem::apps << false << true;
    QTest::addRow("focused Permissions") << SidebarItem::permissions << false << true;
    QTest::addRow("full Apps") << SidebarItem::apps << true << false;
    QTest::addRow("full Permissions") << SidebarItem::permissions << true << false;
    QTest::addRow("focused High risk") << SidebarItem::highRisk << false << false;
    QTest::addRow("focused Trusted") << SidebarItem::trusted << false << false;
}

void tst_ContentArea::browseHeader()
{
    QFETCH(SidebarItem, page);
    QFETCH(bool, fullView);
    QFETCH(bool, shown);
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    scene.open(page, fullView);

    ContentArea *content = area(scene);
    QCOMPARE(isShown(content->browseHeader()), shown);
    if (!shown)
        return;
    // Collects every label in the header; there must be exactly one, reading "App Permissions".
    QStringList texts;
    for (QLabel *label : content->browseHeader()->findChildren<QLabel *>())
        texts << label->text();
    QCOMPARE(texts, QStringList{u"App Permissions"_s});
    TwoOptionToggle *toggle = content->browseSwitch();
    QCOMPARE(toggle->leadingTitle(), u"Permissions"_s);
    QCOMPARE(toggle->trailingTitle(), u"Apps"_s);
    // Permissions is the leading half and Apps the trailing one, so the trailing half is selected
    // only on the Apps page.
    QCOMPARE(toggle->isTrailingSelected(), page == SidebarItem::apps);
    // The accessible label is fixed; the accessible value follows the current page's title.
    QCOMPARE(Accessibility::label(toggle), u"Browse App Permissions by"_s);
    QCOMPARE(Accessibility::value(toggle), SidebarItems::title(page));
}

// Click points are in toggle coordinates. The rows click the unselected half, the already selected
// half and a corner, and each is expected to flip the page.
void tst_ContentArea::browseSwitchClearsSearchAndFlipsPage_data()
{
    QTest::addColumn<SidebarItem>("from");
    QTest::addColumn<SidebarItem>("to");
    QTest::addColumn<QPoint>("clickAt"); // in the toggle
    QTest::addRow("Apps to Permissions, on the other half")
        << SidebarItem::apps << SidebarItem::permissions << QPoint(50, 13);
    QTest::addRow("Apps to Permissions, on the chosen half")
        << SidebarItem::apps << SidebarItem::permissions << QPoint(150, 13);
    QTest::addRow("Permissions to Apps, at the edge")
        << SidebarItem::permissions << SidebarItem::apps << QPoint(1, 1);
}

void tst_ContentArea::browseSwitchClearsSearchAndFlipsPage()
{
    QFETCH(SidebarItem, from);
    QFETCH(SidebarItem, to);
    QFETCH(QPoint, clickAt);
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    scene.open(from, false);
    // The search is set and refreshed before the click, so the test shows the switch clears an
    // active search.
    scene.model->setSearchText(u"alp"_s);
    scene.refresh();

    ContentArea *content = area(scene);
    TwoOptionToggle *toggle = content->browseSwitch();
    QWidget *oldPage = content->page();
    // Spying on the highlight animation's state shows that it starts Running instead of jumping
    // straight to the end.
    QSignalSpy slide(toggle->slide(), &QAbstractAnimation::stateChanged);
    QVERIFY(ViewDriver::click(toggle, clickAt));
    QCOMPARE(scene.model->searchText(), QString());
    QCOMPARE(scene.model->viewMode(), to);
    // Switching from the header keeps the focused view.
    QVERIFY(!scene.model->isFullView());

    // The header stays (only the page below it is new), and its highlight slides over.
    QTRY_VERIFY(content->page() != oldPage);
    // Only the page below the header changes: the area and toggle pointers are the same as before
    // the click.
    QCOMPARE(area(scene), content);
    QCOMPARE(content->browseSwitch(), toggle);
    QCOMPARE(toggle->isTrailingSelected(), to == SidebarItem::apps);
    QVERIFY(!slide.isEmpty());
    QCOMPARE(slide.first().first().value<QAbstractAnimation::State>(), QAbstractAnimation::Running);
    // A highlight position of 1.0 is the trailing (Apps) half and 0.0 the leading one; QTRY waits
    // for the slide to finish.
    QTRY_COMPARE(toggle->highlightPosition(), to == SidebarItem::apps ? 1.0 : 0.0);
    QVERIFY(namesItselfIfPlaceholder(content->page(), SidebarItems::title(to) + u" list"_s));
    if (to == SidebarItem::apps)
        QVERIFY(scene.visible<AppListPane>());
}

// The banner shows on Apps and Permissions, in either view, whenever the count is above zero, with
// "permission needs" for one and "permissions need" otherwise.
void tst_ContentArea::reviewBanner_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<bool>("fullView");
    QTest::addColumn<int>("needingReview");
    QTest::addColumn<QString>("message"); // empty: no banner
    QTest::addRow("focused Apps, one")
        << SidebarItem::apps << false << 1 << u"1 app permission needs review"_s;
    QTest::addRow("focused Permissions, two")
        << SidebarItem::permissions << false << 2 << u"2 app permissions need review"_s;
    QTest::addRow("full Apps, three") << SidebarItem::apps << true << 3 << u"3 app permissions need review"_s;
    QTest::addRow("full Permissions, one")
        << SidebarItem::permissions << true << 1 << u"1 app permission needs review"_s;
    // A count of zero means no banner on pages that would otherwise show one.
    QTest::addRow("Apps, none") << SidebarItem::apps << false << 0 << QString();
    QTest::addRow("High risk") << SidebarItem::highRisk << true << 2 << QString();
    QTest::addRow("Trusted") << SidebarItem::trusted << false << 2 << QString();
}

void tst_ContentArea::reviewBanner()
{
    QFETCH(SidebarItem, page);
    QFETCH(bool, fullView);
    QFETCH(int, needingReview);
    QFETCH(QString, message);
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    markForReview(*scene.model, needingReview);
    scene.open(page, fullView);

    // Gets the banner from the area even on rows that expect none; isShown treats a null banner as
    // hidden.
    PermissionReviewBanner *banner = area(scene)->reviewBanner();
    QCOMPARE(isShown(banner), !message.isEmpty());
    if (message.isEmpty())
        return;
    QCOMPARE(banner->text(), message);
    // The open button must be visible and read "Open Review".
    QVERIFY(isShown(banner->openButton()));
    QCOMPARE(banner->openButton()->text(), u"Open Review"_s);
    // For assistive technology one element, a group holding the message and the button (the symbol
    // is not read).
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(banner);
    QVERIFY(strip);
    QCOMPARE(strip->role(), QAccessible::Grouping);
    QStringList read;
    // Only children not marked invisible are collected, so the strip must expose exactly the
    // message and then the button text.
    for (int index = 0; index < strip->childCount(); ++index) {
        if (!strip->child(index)->state().invisible)
            read << strip->child(index)->text(QAccessible::Name);
    }
    QCOMPARE(read, (QStringList{message, u"Open Review"_s}));
    // The button's accessible parent must be the strip itself, so it is reached through the group.
    QCOMPARE(QAccessible::queryAccessibleInterface(banner->openButton())->parent(), strip);
    // Below the browse header when that shows, above the page.
    if (!fullView)
        QVERIFY(banner->y() > area(scene)->browseHeader()->y());
    // The banner's bottom edge lies above the page's top.
    QVERIFY(banner->geometry().bottom() < area(scene)->page()->y());

    // The count follows the journal on the next refresh, in place.
    markForReview(*scene.model, 1);
    scene.refresh();
    QCOMPARE(area(scene)->reviewBanner(), banner);
    QCOMPARE(banner->text(), u"1 app permission needs review"_s);
}

void tst_ContentArea::openReviewReturnsToThePage_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<bool>("fullView");
    QTest::addRow("focused Apps") << SidebarItem::apps << false;
    QTest::addRow("full Permissions") << SidebarItem::permissions << true;
}

// Opening review from the banner moves to needsAttention in focused view, even from full view, and
// records the page to return to.
void tst_ContentArea::openReviewReturnsToThePage()
{
    QFETCH(SidebarItem, page);
    QFETCH(bool, fullView);
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    markForReview(*scene.model, 2);
    scene.open(page, fullView);

    QVERIFY(ViewDriver::click(area(scene)->reviewBanner()->openButton()));
    QCOMPARE(scene.model->viewMode(), SidebarItem::needsAttention);
    QCOMPARE(scene.model->focusedReturnDestination(), page);
    QVERIFY(!scene.model->isFullView());
    // The Review page has no banner.
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::focusedPage);
    QTRY_VERIFY(area(scene) && !isShown(area(scene)->reviewBanner()));
}

// Zero takes the plural wording, like every count but one.
void tst_ContentArea::bannerMessage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::addRow("one") << 1 << u"1 app permission needs review"_s;
    QTest::addRow("two") << 2 << u"2 app permissions need review"_s;
    QTest::addRow("none still plural") << 0 << u"0 app permissions need review"_s;
}

// message is static, so the wording is checked without a scene.
void tst_ContentArea::bannerMessage()
{
    QFETCH(int, count);
    QFETCH(QString, message);
    QCOMPARE(PermissionReviewBanner::message(count), message);
}

// In full High risk the search row shows above the page.
void tst_ContentArea::highRiskSearchRow()
{
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    scene.open(SidebarItem::highRisk, true);

    ContentArea *content = area(scene);
    QVERIFY(isShown(content->searchRow()));
    SearchField *field = content->searchField();
    QCOMPARE(field->placeholder(), u"Search"_s);
    QVERIFY(field->y() < content->page()->y());
    QVERIFY(namesItselfIfPlaceholder(content->page(), u"High risk"_s));

    // Typing searches; the clear button empties the search.
    ViewDriver::type(field->lineEdit(), u"gam"_s);
    QCOMPARE(scene.model->searchText(), u"gam"_s);
    scene.refresh();
    QVERIFY(isShown(field->clearButton()));
    // Clearing empties both the model's search and the field's text.
    QVERIFY(ViewDriver::click(field->clearButton()));
    QCOMPARE(scene.model->searchText(), QString());
    QCOMPARE(field->text(), QString());

    // A search set elsewhere shows in the field.
    scene.model->setSearchText(u"beta"_s);
    scene.refresh();
    QCOMPARE(field->text(), u"beta"_s);

    // The row goes with the page.
    scene.open(SidebarItem::learn, true);
    QVERIFY(!isShown(content->searchRow()));
}

// Cursor 2 in "alpha" sits between "al" and "pha". After a refresh and a new scan the same field
// must keep focus, text and cursor, so typing "X" gives "alXpha" in the model.
void tst_ContentArea::searchKeepsFocusAndCursorWhileModelRefreshes()
{
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    scene.open(SidebarItem::highRisk, false);
    SearchField *field = area(scene)->searchField();
    QLineEdit *edit = field->lineEdit();
    ViewDriver::type(edit, u"alpha"_s);
    edit->setCursorPosition(2);
    // QTRY waits for focus, which a widget only reports once its window is active.
    QTRY_VERIFY(edit->hasFocus());

    // The typed text comes back from the model, and another scan arrives.
    scene.refresh();
    QVERIFY(scene.show(sampleScan(false)));
    QCOMPARE(area(scene)->searchField(), field);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), u"alpha"_s);
    QCOMPARE(edit->cursorPosition(), 2);

    // Typing goes on where the cursor is.
    QTest::keyClicks(edit, u"X"_s);
    QCOMPARE(scene.model->searchText(), u"alXpha"_s);
}

// Moving between needsAttention and recentChanges keeps the same page widget; the area does not
// rebuild it.
void tst_ContentArea::reviewModesShareOnePage()
{
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    scene.open(SidebarItem::needsAttention, false);
    QWidget *page = area(scene)->page();
    scene.model->setViewMode(SidebarItem::recentChanges);
    scene.refresh();
    // The review page switches its mode itself; the area keeps it.
    QCOMPARE(area(scene)->page(), page);
}

// Without extensions, full-view Extensions falls back to Apps. If the user moves elsewhere before
// the fallback runs, the user's choice stands.
void tst_ContentArea::extensionsFallBackToApps_data()
{
    QTest::addColumn<bool>("extensionsEnabled");
    QTest::addColumn<std::optional<SidebarItem>>("userGoesTo"); // before the fallback runs
    QTest::addColumn<SidebarItem>("landsOn");
    QTest::addRow("with extensions") << true << std::optional<SidebarItem>() << SidebarItem::extensions;
    QTest::addRow("without extensions") << false << std::optional<SidebarItem>() << SidebarItem::apps;
    QTest::addRow("without extensions, the user moves on")
        << false << std::optional<SidebarItem>(SidebarItem::learn) << SidebarItem::learn;
}

void tst_ContentArea::extensionsFallBackToApps()
{
    QFETCH(bool, extensionsEnabled);
    QFETCH(std::optional<SidebarItem>, userGoesTo);
    QFETCH(SidebarItem, landsOn);
    // The fixture is configured through the callback, so extensionsEnabled is set before the scene
    // shows its scan.
    ViewScene scene(true, [extensionsEnabled](ModelFixture &fixture) {
        fixture.edition.extensionsEnabled = extensionsEnabled;
    });
    QVERIFY(scene.show(sampleScan(false)));
    scene.model->setIsFullView(true);
    scene.model->setViewMode(SidebarItem::extensions);
    // The view is refreshed with Extensions selected, then any user move is set before
    // processEvents lets pending events run.
    scene.view->refresh();
    if (userGoesTo)
        scene.model->setViewMode(*userGoesTo);
    QCoreApplication::processEvents();
    scene.refresh();

    QCOMPARE(scene.model->viewMode(), landsOn);
    // The fallback keeps the full view the user was in.
    QVERIFY(scene.model->isFullView());
    if (landsOn == SidebarItem::apps)
        QTRY_VERIFY(qobject_cast<ListDetailSplit *>(area(scene)->page()));
}

// With no valid visible selection the first listed app is used. Gamma comes first when nothing
// filters the list, "alpha" hides Beta so Alpha is first, and a search matching nothing yields no
// group.
void tst_ContentArea::detailAppGroup_data()
{
    QTest::addColumn<std::optional<QString>>("selectedKey");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("shown"); // empty: no group
    const std::optional<QString> beta = u"com.example.beta"_s;
    QTest::addRow("the selected app") << beta << QString() << u"com.example.beta"_s;
    QTest::addRow("nothing selected: the first listed")
        << std::optional<QString>() << QString() << u"com.example.gamma"_s;
    QTest::addRow("selection hidden by the search: the first listed")
        << beta << u"alpha"_s << u"com.example.alpha"_s;
    QTest::addRow("unknown selection: the first listed")
        << std::optional<QString>(u"com.example.gone"_s) << QString() << u"com.example.gamma"_s;
    QTest::addRow("empty list: none") << beta << u"nothing matches this"_s << QString();
}

void tst_ContentArea::detailAppGroup()
{
    QFETCH(std::optional<QString>, selectedKey);
    QFETCH(QString, search);
    QFETCH(QString, shown);
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    scene.model->setSelectedAppKey(selectedKey);
    scene.model->setSearchText(search);

    // The spy and the selection check show detailAppGroup only reads the model: it emits no change
    // and does not store the fallback as the selection.
    QSignalSpy writes(scene.model.get(), &AppModel::changed);
    const std::optional<AppGroup> group = ContentArea::detailAppGroup(*scene.model);
    QCOMPARE(group ? group->id : QString(), shown);
    QCOMPARE(writes.size(), 0);
    QCOMPARE(scene.model->selectedAppKey(), selectedKey);
}

// At the default window size the list has its ideal width and the detail gets the rest. List,
// handle and detail add up to the split's width.
void tst_ContentArea::splitColumnsKeepTheirMinimums()
{
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(false)));
    scene.open(SidebarItem::apps, true);
    auto *split = qobject_cast<ListDetailSplit *>(area(scene)->page());
    QVERIFY(split);
    // At the default window size the list has its ideal width and the detail the rest, more than its own.
    QCOMPARE(split->list()->width(), ListDetailSplit::listIdealWidth);
    QVERIFY(split->detail()->width() > ListDetailSplit::detailIdealWidth);
    QCOMPARE(split->list()->width() + split->handleWidth() + split->detail()->width(), split->width());

    QSplitterHandle *handle = split->handle(1);
    // Drags the handle horizontally by the given number of pixels.
    const auto drag = [handle](int by) { ViewDriver::drag(handle, QPoint(by, 0)); };

    // Dragged shut, the list keeps its minimum, and more where its filter bar needs more.
    drag(-2000);
    QCOMPARE(split->list()->width(),
             std::max(ListDetailSplit::listMinimumWidth, split->list()->minimumSizeHint().width()));
    QVERIFY(split->list()->isVisible());
    // Dragging far right stops the detail at its own minimum width, still visible.
    drag(+2000);
    QCOMPARE(split->detail()->width(), ListDetailSplit::detailMinimumWidth);
    QVERIFY(split->detail()->isVisible());

    // A width the user chose stays through a refresh.
    drag(-40);
    const int detailWidth = split->detail()->width();
    QCOMPARE(detailWidth, ListDetailSplit::detailMinimumWidth + 40);
    QVERIFY(scene.show(sampleScan(false)));
    QCOMPARE(area(scene)->page(), split);
    QCOMPARE(split->detail()->width(), detailWidth);
}

void tst_ContentArea::splitGivesTheWindowsWidthToTheDetail_data()
{
    using Columns = ListDetailSplit::Columns;
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<QList<int>>("widths"); // the split's widths, in the order it is given them
    QTest::addColumn<int>("list");
    // Default Columns are the settings shared by the Apps, Permissions, Extensions and Trusted
    // pages.
    const Columns pages;                    // the Apps, Permissions, Extensions and Trusted pages
    const Columns grants{340, 400, 480, 360, 0}; // the Review and High risk grant lists
    // Row widths are written as list + detail + handle. For example, 320 + 440 + 5 = 765 leaves
    // the detail 440 and the list 320, because the list gives way first.
    const int handle = 5;
    QTest::addRow("wide: the list at its ideal") << pages << QList<int>{1700} << 340;
    QTest::addRow("room for both ideals") << pages << QList<int>{340 + 440 + handle} << 340;
    QTest::addRow("short of both ideals: the list gives way")
        << pages << QList<int>{320 + 440 + handle} << 320;
    QTest::addRow("narrow: both at their minimums") << pages << QList<int>{300 + 360 + handle} << 300;
    // Growing from 700 to 1400 brings the list back to its ideal 340; shrinking from 1700 to 760
    // gives 760 - 5 - 440 = 315.
    QTest::addRow("grown after a narrow start") << pages << QList<int>{700, 1400} << 340;
    QTest::addRow("shrunk after a wide start") << pages << QList<int>{1700, 760} << 315;
    QTest::addRow("grant list, wide") << grants << QList<int>{1500} << 400;
    // 375 is what remains of 740 after the 5-pixel handle and a 360-pixel detail.
    QTest::addRow("grant list, short") << grants << QList<int>{740} << 375;
}

void tst_ContentArea::splitGivesTheWindowsWidthToTheDetail()
{
    QFETCH(ListDetailSplit::Columns, columns);
    QFETCH(QList<int>, widths);
    QFETCH(int, list);
    // The split gets bare widgets and no scene, so only its own sizing rules apply.
    ListDetailSplit split(new QWidget, new QWidget, columns);
    split.show();
    for (const int width : widths) {
        // Each resize is awaited before the next, so the rows that resize twice test the order in
        // which the widths arrive.
        split.resize(width, 400);
        QTRY_COMPARE(split.width(), width);
    }
    QCOMPARE(split.list()->width(), list);
    // Checked against the split's real handle width, not the local constant of 5.
    QCOMPARE(split.list()->width() + split.handleWidth() + split.detail()->width(), widths.last());
}

// After the user drags the list 60 pixels wider than its ideal, wider or narrower windows change
// only the detail.
void tst_ContentArea::splitKeepsTheListWidthTheUserChose()
{
    ListDetailSplit split(new QWidget, new QWidget);
    split.show();
    split.resize(1200, 400);
    QTRY_COMPARE(split.list()->width(), ListDetailSplit::listIdealWidth);
    ViewDriver::drag(split.handle(1), QPoint(60, 0));
    QCOMPARE(split.list()->width(), ListDetailSplit::listIdealWidth + 60);
    // A wider or narrower window changes the detail only.
    for (const int width : {1600, 1000}) {
        split.resize(width, 400);
        QTRY_COMPARE(split.width(), width);
        QCOMPARE(split.list()->width(), ListDetailSplit::listIdealWidth + 60);
    }
}

void tst_ContentArea::splitListTakesTheFocusTheDetailLoses_data()
{
    QTest::addColumn<QString>("how");
    // The detail shows its empty page in place of the one with the focused button, as when the change it
    // showed has been reviewed; behind a dialog, as when a confirmation or its result is up meanwhile.
    QTest::addRow("the detail empties") << u"empties"_s;
    QTest::addRow("the detail empties behind a dialog") << u"empties behind a dialog"_s;
    // The detail goes on to show another item: its button would act on that one.
    QTest::addRow("the detail moves on") << u"moves on"_s;
}

// The list column holds a line edit before the list widget, and the detail stacks a scroll area
// holding a button over an EmptySelection. After the focused button's page is replaced or the
// detail moves on, focus must land on the list widget, not the line edit.
void tst_ContentArea::splitListTakesTheFocusTheDetailLoses()
{
    QFETCH(QString, how);
    auto *listColumn = new QWidget;
    auto *column = new QVBoxLayout(listColumn);
    column->addWidget(new QLineEdit(listColumn));
    auto *list = new QListWidget(listColumn);
    list->addItems({u"First"_s, u"Second"_s});
    column->addWidget(list);
    auto *detail = new QWidget;
    auto *pages = new QStackedLayout(detail);
    auto *shown = new QScrollArea(detail);
    auto *content = new QWidget;
    auto *button = new QPushButton(u"Disable"_s, content);
    shown->setWidget(content);
    pages->addWidget(shown);
    auto *empty = new EmptySelection(u"Select a change"_s, detail);
    pages->addWidget(empty);
    ListDetailSplit split(listColumn, detail);
    split.resize(1000, 400);
    split.show();
    // Waiting for the window to be active lets setFocus actually give the button focus.
    QVERIFY(QTest::qWaitForWindowActive(&split));
    // Tab reason, as if the user had tabbed to the button.
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());

    if (how == u"moves on"_s) {
        ReadingOrder::handFocusOn(shown);
    } else if (how == u"empties"_s) {
        pages->setCurrentWidget(empty);
    } else {
        // The dialog is active while the detail empties; after it closes and the split is
        // reactivated, focus must still reach the list.
        QDialog dialog(&split);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        pages->setCurrentWidget(empty);
        dialog.close();
        split.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&split));
    }
    // QTRY allows focus to move after deferred events.
    QTRY_COMPARE(QApplication::focusWidget(), list);
}

// Every page in both views, except global in focused view, plus one Apps row without access.
void tst_ContentArea::refreshWritesNothing_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<bool>("fullView");
    QTest::addColumn<bool>("needsFullDiskAccess");
    for (const SidebarItem page : SidebarItems::allCases()) {
        for (const bool fullView : {false, true}) {
            if (page == SidebarItem::global && !fullView)
                continue;
            const QString row = SidebarItems::rawValue(page) + (fullView ? u" full"_s : u" focused"_s);
            QTest::addRow("%s", qPrintable(row)) << page << fullView << false;
        }
    }
    QTest::addRow("apps focused without Full Disk Access") << SidebarItem::apps << false << true;
}

// Same setup as everyPageOrItsPlaceholder; opening the page must cause no model writes during the
// refresh.
void tst_ContentArea::refreshWritesNothing()
{
    QFETCH(SidebarItem, page);
    QFETCH(bool, fullView);
    QFETCH(bool, needsFullDiskAccess);
    ViewScene scene;
    QVERIFY(scene.show(sampleScan(needsFullDiskAccess)));
    markForReview(*scene.model, 2);
    scene.model->setSearchText(u"a"_s);
    scene.open(page, fullView);
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

// Supplies main for this test class; the moc include provides the meta-object code for the
// Q_OBJECT class defined in this file.
TESSIVO_VIEWS_TEST_MAIN(tst_ContentArea)
#include "tst_ContentArea.moc"
