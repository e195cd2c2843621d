/*
 * Drives a ContentView inside a ViewScene and checks which screens, bars and sheets it shows as
 * the AppModel's properties change. Each test builds a fresh Scene and sets model properties such
 * as hasScanned, isFullView and viewMode. Where the view reacts on a later event-loop turn, the
 * test waits with QTRY_* before checking. Each _data slot feeds rows to the test of the same name
 * through QFETCH. Sheets come from presentedSheet and are held in QPointer, so their deletion can
 * be observed. Beyond layout, the tests cover Back, the welcome sheet's write to the defaults, the
 * model's edition, and how names with a U+202E override are escaped.
 */
#include "views/components/Accessibility.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/VisibleTexts.h"
#include "views/frame/ActionBar.h"
#include "views/frame/ContentArea.h"
#include "views/frame/ContentView.h"
#include "views/frame/FocusedNavigationBar.h"
#include "views/frame/GlobalView.h"
#include "views/frame/InitialScanView.h"
#include "views/frame/PlaceholderPage.h"
#include "views/frame/SidebarView.h"
#include "views/help/CleanupHelpView.h"
#include "views/help/CoverageView.h"
#include "views/help/OnboardingView.h"
#include "views/settings/SettingsView.h"
#include "views/support/ViewScene.h"
#include "views/trusted/TrustedPane.h"
#include "views/support/ViewsTestMain.h"

#include "LocalFiles.h"
#include "TccLayouts.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

// Registers ContentView::Mode with Qt's meta-type system, so QTest::addColumn and QFETCH can carry
// it in data rows.
Q_DECLARE_METATYPE(ContentView::Mode)

using Scene = ViewScene;

// Qt Test runs each private slot as a test, in declaration order. A slot ending in _data fills the
// table for the slot of the same name, and that slot runs once per row.
class tst_ContentView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyReadingScreenBeforeFirstScan_data();
    void onlyReadingScreenBeforeFirstScan();
    void modes_data();
    void modes();
    void fullWorkspaceSidebarSwitchesPage();
    void welcomeSheetAtFirstLaunchClosesToFalse_data();
    void welcomeSheetAtFirstLaunchClosesToFalse();
    void sheetFollowsItsFlag();
    void pagesAndSheetsFollowTheModelsEdition_data();
    void pagesAndSheetsFollowTheModelsEdition();
    void back_data();
    void back();
    void backShortcut();
    void namesFromDataShowTheirHiddenCharacters_data();
    void namesFromDataShowTheirHiddenCharacters();
};

// The rows span the overview, a focused page and the full workspace, plus one with a journal error
// set. None of them may replace the reading screen while no scan has been applied.
void tst_ContentView::onlyReadingScreenBeforeFirstScan_data()
{
    QTest::addColumn<bool>("fullView");
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<bool>("journalError");
    QTest::addRow("overview") << false << SidebarItem::global << false;
    QTest::addRow("focused page") << false << SidebarItem::apps << false;
    QTest::addRow("full workspace") << true << SidebarItem::permissions << false;
    QTest::addRow("full workspace with a journal error") << true << SidebarItem::global << true;
}

void tst_ContentView::onlyReadingScreenBeforeFirstScan()
{
    QFETCH(bool, fullView);
    QFETCH(SidebarItem, page);
    QFETCH(bool, journalError);
    Scene scene;
    // The model asks for a non-reading layout, but hasScanned stays false, so the mode must still
    // be reading.
    scene.model->setIsFullView(fullView);
    scene.model->setViewMode(page);
    if (journalError)
        scene.model->setJournalError(u"Journal load failed: broken"_s);
    // refresh is called so that the counts below read the view's present state without a QTRY
    // wait.
    scene.view->refresh();

    // Reading hides all chrome: only InitialScanView is visible, with no action bar, navigation
    // bar, sidebar or content area.
    QCOMPARE(scene.view->mode(), ContentView::Mode::reading);
    QCOMPARE(scene.visibleCount<InitialScanView>(), 1);
    QCOMPARE(scene.visibleCount<ActionBar>(), 0);
    QCOMPARE(scene.visibleCount<FocusedNavigationBar>(), 0);
    QCOMPARE(scene.visibleCount<SidebarView>(), 0);
    QCOMPARE(scene.visibleCount<ContentArea>(), 0);
    QWidget *reading = scene.visible<InitialScanView>();
    QCOMPARE(Accessibility::label(reading), u"Reading permissions"_s);
    QCOMPARE(Accessibility::value(reading), u"Scan in progress"_s);
    // The labels are collected in findChildren order, so the comparison also fixes their order:
    // the title first, then the hint.
    QStringList texts;
    for (QLabel *label : reading->findChildren<QLabel *>())
        texts << label->text();
    QCOMPARE(texts, (QStringList{u"Reading permissions"_s, u"This should only take a moment."_s}));

    // The first applied scan brings up the mode the properties ask for.
    scene.model->setHasScanned(true);
    // modeFor gives the mode the model's properties ask for, so each row needs no separate
    // expectation.
    QTRY_COMPARE(scene.view->mode(), ContentView::modeFor(*scene.model));
    QVERIFY(scene.view->mode() != ContentView::Mode::reading);
    QTRY_COMPARE(scene.visibleCount<InitialScanView>(), 0);
}

void tst_ContentView::modes_data()
{
    QTest::addColumn<bool>("fullView");
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<ContentView::Mode>("mode");
    // For the two overview rows the title is empty, and the test expects a GlobalView instead of a
    // titled page.
    QTest::addColumn<QString>("pageTitle"); // empty: the overview page
    QTest::addRow("overview") << false << SidebarItem::global << ContentView::Mode::overview << QString();
    // The Apps page has no title of its own: its list's switch names it.
    QTest::addRow("focused Apps") << false << SidebarItem::apps << ContentView::Mode::focusedPage
                                  << u"High-risk only"_s;
    QTest::addRow("focused App Identity")
        << false << SidebarItem::securityCheckup << ContentView::Mode::focusedPage << u"App Identity"_s;
    QTest::addRow("full workspace on a page")
        << true << SidebarItem::permissions << ContentView::Mode::fullWorkspace << u"Hide trusted"_s;
    // With isFullView set, even the global page gives fullWorkspace, so isFullView decides the
    // mode before the page does.
    QTest::addRow("full workspace on the overview")
        << true << SidebarItem::global << ContentView::Mode::fullWorkspace << QString();
}

void tst_ContentView::modes()
{
    QFETCH(bool, fullView);
    QFETCH(SidebarItem, page);
    QFETCH(ContentView::Mode, mode);
    QFETCH(QString, pageTitle);
    Scene scene;
    scene.model->setHasScanned(true);
    scene.model->setIsFullView(fullView);
    scene.model->setViewMode(page);
    // Waits for the mode before calling refresh, so the widgets counted below belong to that mode.
    QTRY_COMPARE(scene.view->mode(), mode);
    scene.view->refresh();

    const bool focused = mode == ContentView::Mode::focusedPage;
    const bool full = mode == ContentView::Mode::fullWorkspace;
    // The navigation bar belongs only to focusedPage, and the action bar and sidebar only to
    // fullWorkspace. The content area is absent only in overview. For the "full workspace on the
    // overview" row, a ContentArea and a GlobalView are both counted as visible.
    QCOMPARE(scene.visibleCount<FocusedNavigationBar>(), focused ? 1 : 0);
    QCOMPARE(scene.visibleCount<ActionBar>(), full ? 1 : 0);
    QCOMPARE(scene.visibleCount<SidebarView>(), full ? 1 : 0);
    QCOMPARE(scene.visibleCount<ContentArea>(), mode == ContentView::Mode::overview ? 0 : 1);
    if (pageTitle.isEmpty()) {
        QCOMPARE(scene.visibleCount<GlobalView>(), 1);
        QCOMPARE(scene.visibleCount<PlaceholderPage>(), 0);
    } else {
        QCOMPARE(scene.visibleCount<GlobalView>(), 0);
        // page() is the widget the content area shows. For list/detail pages the title sits in the
        // list half, so the split is unwrapped first.
        QWidget *shown = scene.visible<ContentArea>()->page();
        if (auto *split = qobject_cast<ListDetailSplit *>(shown))
            shown = split->list();
        // The page shows its title, a placeholder as a real page.
        QVERIFY2(VisibleTexts::texts(shown).contains(pageTitle),
                 qPrintable(VisibleTexts::texts(shown).join(u'|')));
    }
    // The sidebar must come out at its fixed width, not at a width chosen by the layout.
    if (full)
        QCOMPARE(scene.visible<SidebarView>()->width(), SidebarView::fixedWidth);
}

void tst_ContentView::fullWorkspaceSidebarSwitchesPage()
{
    Scene scene;
    scene.model->setHasScanned(true);
    scene.model->setIsFullView(true);
    // Starts on recentChanges, which the sidebar marks through its Review row.
    scene.model->setViewMode(SidebarItem::recentChanges);
    QTRY_COMPARE(scene.visibleCount<SidebarView>(), 1);
    SidebarView *sidebar = scene.visible<SidebarView>();
    // Both review pages select the "Review" row.
    QCOMPARE(sidebar->list()->selectedItems().size(), 1);
    QCOMPARE(sidebar->list()->selectedItems().first()->text(), u"Review"_s);

    // Finds the row by its visible text. Exactly one row must match, so the click lands on it.
    const QList<QListWidgetItem *> trusted = sidebar->list()->findItems(u"Trusted"_s, Qt::MatchExactly);
    QCOMPARE(trusted.size(), 1);
    const QRect row = sidebar->list()->visualItemRect(trusted.first());
    // Clicks the viewport at the row's centre, as a user would, instead of setting the selection
    // in code.
    QTest::mouseClick(sidebar->list()->viewport(), Qt::LeftButton, {}, row.center());
    // viewMode and isFullView are already written when the click returns. Only the page swap is
    // waited for.
    QCOMPARE(scene.model->viewMode(), SidebarItem::trusted);
    QVERIFY(scene.model->isFullView());
    QTRY_VERIFY(qobject_cast<TrustedPane *>(scene.visible<ContentArea>()->page()));
    // The workspace stays: only its page changed.
    QCOMPARE(scene.visible<SidebarView>(), sidebar);
}

void tst_ContentView::welcomeSheetAtFirstLaunchClosesToFalse_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::addRow("Get Started") << false;
    QTest::addRow("Return") << true;
}

void tst_ContentView::welcomeSheetAtFirstLaunchClosesToFalse()
{
    QFETCH(bool, byReturn);
    // false means the welcome has not been seen, so the model starts with onboarding showing.
    Scene scene(/*welcomeSeen=*/false);
    QVERIFY(scene.model->isShowingOnboarding());
    // At once, over the reading screen: the view's own first turn presents it. Only that turn runs, as a
    // first scan back by then would take the reading screen away.
    QCoreApplication::sendPostedEvents(scene.view.get(), QEvent::MetaCall);
    QVERIFY(scene.view->presentedSheet(ContentView::Sheet::onboarding));
    QCOMPARE(scene.view->mode(), ContentView::Mode::reading);
    QPointer<OnboardingView> sheet =
        qobject_cast<OnboardingView *>(scene.view->presentedSheet(ContentView::Sheet::onboarding));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    // The sheet is window-modal and parented to the view, so it is attached to the view's window
    // rather than standing as its own top-level window.
    QCOMPARE(sheet->size(), QSize(520, 540));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->parentWidget(), scene.view.get());

    // Neither Escape nor the title bar's close closes it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // close() returns false when the close is refused, which tests the title bar's close path
    // without a window manager.
    QVERIFY(!sheet->close());
    // Lets any posted close or reject work run before checking that the sheet survived.
    QCoreApplication::processEvents();
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(scene.model->isShowingOnboarding());
    QCOMPARE(scene.view->presentedSheet(ContentView::Sheet::onboarding), sheet.data());

    // Return goes to the focused widget, where a default button would take it, or to the sheet
    // itself when nothing has focus.
    if (byReturn)
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet.data(), Qt::Key_Return);
    else
        QVERIFY(ViewDriver::press(sheet, u"Get Started"_s));
    QVERIFY(scene.model->hasCompletedOnboarding());
    // The completion is stored in the fixture's defaults under the model's key, not only held in
    // memory.
    QCOMPARE(scene.fixture.defaults.value(AppModel::hasCompletedOnboardingKey()), QVariant(true));
    QVERIFY(!scene.model->isShowingOnboarding());
    // The QPointer clears when the sheet is deleted, so this waits for deletion rather than mere
    // hiding.
    QTRY_VERIFY(!sheet);
    QVERIFY(!scene.view->presentedSheet(ContentView::Sheet::onboarding));
}

void tst_ContentView::sheetFollowsItsFlag()
{
    Scene scene;
    scene.model->setHasScanned(true);
    scene.model->setIsShowingCoverage(true);
    QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::coverage));
    QPointer<QDialog> sheet = scene.view->presentedSheet(ContentView::Sheet::coverage);
    QVERIFY(qobject_cast<CoverageView *>(sheet));
    QCOMPARE(sheet->size(), QSize(700, 580));
    // Only the requested sheet is presented; the sheet for the other flag stays absent.
    QVERIFY(!scene.view->presentedSheet(ContentView::Sheet::cleanupHelp));

    // Lowered by the model: the sheet goes, and the flag is not written again.
    QSignalSpy writes(scene.model.get(), &AppModel::isShowingCoverageChanged);
    scene.model->setIsShowingCoverage(false);
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!scene.view->presentedSheet(ContentView::Sheet::coverage));
    // Exactly one signal: the model's own lowering. A second signal would mean the view wrote
    // false back while closing.
    QCOMPARE(writes.size(), 1);

    // Dismissed by the user with Escape: the flag goes back to false.
    scene.model->setIsShowingCleanupHelp(true);
    QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::cleanupHelp));
    QPointer<QDialog> cleanup = scene.view->presentedSheet(ContentView::Sheet::cleanupHelp);
    QVERIFY(qobject_cast<CleanupHelpView *>(cleanup));
    QCOMPARE(cleanup->size(), QSize(560, 540));
    QTRY_VERIFY(cleanup->isVisible());
    QTest::keyClick(cleanup, Qt::Key_Escape);
    // The flag is already false right after the key press, with no wait.
    QVERIFY(!scene.model->isShowingCleanupHelp());
    QTRY_VERIFY(!cleanup);

    // Lowered by the model while the welcome is up: the presenter closes it although the user cannot.
    scene.model->setIsShowingOnboarding(true);
    QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::onboarding));
    QPointer<QDialog> welcome = scene.view->presentedSheet(ContentView::Sheet::onboarding);
    QTRY_VERIFY(welcome->isVisible());
    scene.model->setIsShowingOnboarding(false);
    QTRY_VERIFY(!welcome);
}

void tst_ContentView::pagesAndSheetsFollowTheModelsEdition_data()
{
    QTest::addColumn<bool>("appStoreMode");
    QTest::addRow("direct download") << false;
    QTest::addRow("App Store") << true;
}

void tst_ContentView::pagesAndSheetsFollowTheModelsEdition()
{
    // The edition the model was made with, whatever the program's own Info.plist says, as the sidebar
    // and the action bar already follow it.
    QFETCH(bool, appStoreMode);
    // The fixture hook sets the edition to the row's flag and its negation before the scene is
    // built.
    Scene scene(/*welcomeSeen=*/false, [&](ModelFixture &fixture) {
        fixture.edition = {appStoreMode, !appStoreMode};
    });
    QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::onboarding));
    auto *welcome =
        qobject_cast<OnboardingView *>(scene.view->presentedSheet(ContentView::Sheet::onboarding));
    QVERIFY(welcome);
    // With appStoreMode the welcome has no full disk access button, and it lists 3 points instead
    // of 4.
    QCOMPARE(welcome->fullDiskAccessButton() == nullptr, appStoreMode);
    QCOMPARE(welcome->points().size(), appStoreMode ? 3 : 4);
    QVERIFY(ViewDriver::press(welcome, u"Get Started"_s));
    // Waits for the first scan after the welcome closes, before the model's derived overview
    // inputs are compared.
    QVERIFY(scene.waitForFirstScan());

    QCOMPARE(OverviewInputs::of(*scene.model).appStoreMode, appStoreMode);

    // Each privacy caption belongs to one edition. Settings must show this edition's caption and
    // not the other one.
    scene.open(SidebarItem::settings, false);
    const QStringList settings = VisibleTexts::texts(scene.visible<SettingsView>());
    QVERIFY(settings.contains(SettingsView::privacyCaption(appStoreMode)));
    QVERIFY(!settings.contains(SettingsView::privacyCaption(!appStoreMode)));
}

void tst_ContentView::back_data()
{
    // hover is the Back button's hover help and hint its accessibility hint; both name the
    // destination. modeAfter is where Back lands.
    QTest::addColumn<SidebarItem>("destination");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<ContentView::Mode>("modeAfter");
    QTest::addRow("overview") << SidebarItem::global << u"Return to the overview"_s
                              << u"Returns to Overview"_s << ContentView::Mode::overview;
    QTest::addRow("Apps") << SidebarItem::apps << u"Return to Apps"_s << u"Returns to Apps"_s
                          << ContentView::Mode::focusedPage;
    QTest::addRow("App Identity uses the title")
        << SidebarItem::securityCheckup << u"Return to App Identity"_s << u"Returns to App Identity"_s
        << ContentView::Mode::focusedPage;
}

void tst_ContentView::back()
{
    QFETCH(SidebarItem, destination);
    QFETCH(QString, hover);
    QFETCH(QString, hint);
    QFETCH(ContentView::Mode, modeAfter);
    Scene scene;
    scene.model->setHasScanned(true);
    // Opens needsAttention with destination as the place Back returns to.
    scene.model->openDestination(SidebarItem::needsAttention, destination);
    QTRY_COMPARE(scene.visibleCount<FocusedNavigationBar>(), 1);
    QPushButton *backButton = scene.visible<FocusedNavigationBar>()->backButton();
    QCOMPARE(backButton->text(), u"Back"_s);
    // The hover help must sit below the button.
    QCOMPARE(QuickHoverHelp::of(backButton)->text(), hover);
    QCOMPARE(QuickHoverHelp::of(backButton)->placement(), QuickHoverHelpPlacement::Below);
    QCOMPARE(Accessibility::hint(backButton), hint);

    QTest::mouseClick(backButton, Qt::LeftButton);
    // After Back, viewMode is the destination, the return destination resets to global and full
    // view is off.
    QCOMPARE(scene.model->viewMode(), destination);
    QCOMPARE(scene.model->focusedReturnDestination(), SidebarItem::global);
    QVERIFY(!scene.model->isFullView());
    QTRY_COMPARE(scene.view->mode(), modeAfter);

    if (modeAfter == ContentView::Mode::focusedPage) {
        // The destination was consumed: the next Back returns to the overview.
        QTRY_COMPARE(scene.visibleCount<FocusedNavigationBar>(), 1);
        QPushButton *again = scene.visible<FocusedNavigationBar>()->backButton();
        // QTRY is used because the new bar's help text can settle after the mode changes.
        QTRY_COMPARE(QuickHoverHelp::of(again)->text(), u"Return to the overview"_s);
        QTest::mouseClick(again, Qt::LeftButton);
        QTRY_COMPARE(scene.view->mode(), ContentView::Mode::overview);
    }
}

void tst_ContentView::backShortcut()
{
    Scene scene;
    scene.model->setHasScanned(true);
    // Key shortcuts fire only in the active window, so the view is activated and waited on first.
    QApplication::setActiveWindow(scene.view.get());
    QVERIFY(QTest::qWaitForWindowActive(scene.view.get()));

    // From a focused page.
    scene.model->openDestination(SidebarItem::settings, SidebarItem::global);
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::focusedPage);
    // Ctrl+[ acts as Back. On macOS, Qt maps ControlModifier to the Command key.
    QTest::keyClick(scene.view.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::overview);
    QCOMPARE(scene.model->viewMode(), SidebarItem::global);

    // From the full workspace.
    scene.model->setIsFullView(true);
    scene.model->setViewMode(SidebarItem::apps);
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::fullWorkspace);
    QTest::keyClick(scene.view.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::overview);
    QCOMPARE(scene.model->viewMode(), SidebarItem::global);
    // From the full workspace, Back also lands on global and leaves the return destination at
    // global.
    QCOMPARE(scene.model->focusedReturnDestination(), SidebarItem::global);
}

void tst_ContentView::namesFromDataShowTheirHiddenCharacters_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addRow("apps") << SidebarItem::apps;
    QTest::addRow("permissions") << SidebarItem::permissions;
    QTest::addRow("high risk") << SidebarItem::highRisk;
}

void tst_ContentView::namesFromDataShowTheirHiddenCharacters()
{
    QFETCH(SidebarItem, page);
    // A client whose name turns "gnp.exe" round to read as "com.bidi.exe.png".
    const QString client = u"com.bidi.\u202Egnp.exe"_s;
    const QString shown = u"com.bidi.\\u{202E}gnp.exe"_s;
    // true marks the welcome as seen. The hook writes a user database holding one full-disk grant
    // for the client, and an empty system database in the same layout.
    Scene scene(true, [&client](ModelFixture &fixture) {
        fixture.root.writeDatabase(fixture.root.userDatabase(),
                                   TccLayouts::macOS14 +
                                       tccInsert({u"kTCCServiceSystemPolicyAllFiles"_s, client}));
        fixture.root.writeDatabase(FixtureRoot::systemDatabase(), TccLayouts::macOS14);
    });
    QVERIFY(scene.waitForFirstScan());
    // Exactly one grant is read, and its client keeps the raw U+202E unchanged.
    QCOMPARE(scene.model->result().grants.size(), 1);
    const Grant grant = scene.model->result().grants.first();
    QCOMPARE(grant.client, client);
    // Selects the grant so that pages with a detail part show it too.
    scene.model->setSelectedGrantID(grant.id());
    scene.open(page);

    // Collects the visible texts and the accessibility lines separately, since each must show the
    // escaped form.
    const QStringList texts = VisibleTexts::texts(scene.view.get());
    const QStringList lines = VisibleTexts::accessibilityLines(scene.view.get());
    QVERIFY2(texts.contains(shown), qPrintable(texts.join(u'\n')));
    QVERIFY2(!lines.filter(shown).isEmpty(), qPrintable(lines.join(u'\n')));
    const QString report = scene.model->markdownReport();
    const QString details = scene.model->supportDetails(grant);
    // No on-screen text, accessibility line, report or support details may hold the raw U+202E.
    for (const QString &text : texts + lines + QStringList{report, details})
        QVERIFY2(!text.contains(QChar(0x202E)), qPrintable(text));
    // The report escapes the escape's backslash, so that Markdown shows it.
    const QString inReport = u"com.bidi.\\\\u{202E}gnp.exe"_s;
    // In the report table, the escaped name fills two neighbouring cells between pipes.
    QVERIFY(report.contains(u"| "_s + inReport + u" | "_s + inReport + u" | "_s));
    // Support details are not Markdown, so they carry the single-backslash form shown on screen.
    QVERIFY(details.contains(u"Identifier: "_s + shown));

    // What is kept keeps the name as the database holds it, and the search finds it as it is.
    QVERIFY(readLocalFile(scene.fixture.dataFolder.path() + u"/LastScan.json"_s).contains(client.toUtf8()));
    scene.model->setSearchText(u"gnp.exe"_s);
    QVERIFY(scene.model->searchMatches(grant));
}

TESSIVO_VIEWS_TEST_MAIN(tst_ContentView)
#include "tst_ContentView.moc"
