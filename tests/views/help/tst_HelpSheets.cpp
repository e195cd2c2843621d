/*
 * Widget tests for the three help sheets: the welcome, the coverage explanation and the cleanup
 * steps, each checked against the edition switch sets below. A sheet is either built on its own
 * over a SheetHost model, whose fake workspace records every address it is asked to open, or
 * raised through a ContentView or ViewScene by setting the model's showing flag and then fetched
 * with presentedSheet. The tests compare label and visible button texts, check that no wrapped
 * label is clipped, and drive buttons and keys. They then assert on the opened addresses, on
 * whether the sheet is still visible, and on the completion flag in both the model and its
 * defaults store.
 */
#include "app/UserSettings.h"
#include "views/components/Accessibility.h"
#include "views/components/Symbols.h"
#include "views/frame/ContentView.h"
#include "views/help/CleanupHelpView.h"
#include "views/help/CoverageView.h"
#include "views/help/OnboardingPoint.h"
#include "views/help/OnboardingView.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "model/ProductSite.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

// Registers the switch set with the meta-type system so QTest::addColumn and QFETCH can carry it
// as a data column.
Q_DECLARE_METATYPE(AppConfig::Switches)

namespace {

// Switch sets handed to each sheet as its edition; the data rows name them after the edition each
// one builds.
const AppConfig::Switches directDownload{false, true};
const AppConfig::Switches directWithoutExtensions{false, false};
const AppConfig::Switches appStore{true, false};

// Common prefix of the privacy-pane addresses; tests append the anchor a button must open, so a
// button that opens the wrong pane fails the string comparison.
const QString settingsPane = u"x-apple.systempreferences:com.apple.preference.security?"_s;

/// A model for a sheet shown on its own, whose workspace opens System Settings addresses.
struct SheetHost
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;

    // By default the completion key is written to defaults before the model is made, so the model
    // starts without the welcome due; pass false to get a model for which the welcome is still
    // pending.
    explicit SheetHost(bool welcomeSeen = true)
    {
        if (welcomeSeen)
            fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
        // Set before makeModel so the model is created over a workspace that lists the settings
        // scheme; opened() later reads back what was opened through it.
        fixture.workspace.openableSchemes = {u"x-apple.systempreferences"_s};
        model = fixture.makeModel();
    }
    // Destroys the model before the fixture, whose defaults and workspace it was built over.
    ~SheetHost() { model.reset(); }

    // Keeps the order of opening and every repeat, so two presses of one button give two equal
    // entries; strings make QCOMPARE failures print readable addresses.
    [[nodiscard]] QStringList opened() const
    {
        QStringList addresses;
        for (const QUrl &url : fixture.workspace.openedUrls)
            addresses << url.toString();
        return addresses;
    }
};

// Makes the sheet the active window as well as shown, so focus and key clicks reach it; returns
// false if it is never exposed, which callers turn into a failed QVERIFY.
bool showAndWait(QWidget &sheet)
{
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    return QTest::qWaitForWindowExposed(&sheet);
}

QStringList titles(const QList<OnboardingPoint *> &rows)
{
    QStringList result;
    for (OnboardingPoint *row : rows)
        result << row->titleLabel()->text();
    return result;
}

// Hidden buttons are skipped, so a button that exists but is hidden for an edition does not count;
// the order is that of findChildren, which the expected lists follow.
QStringList buttonTexts(QWidget *sheet)
{
    QStringList result;
    for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
        if (button->isVisible())
            result << button->text();
    }
    return result;
}

/// Every wrapping label of `rows` is as tall as its text needs at its width: nothing is cut off.
bool nothingCut(const QList<OnboardingPoint *> &rows)
{
    for (OnboardingPoint *row : rows) {
        for (QLabel *label : {row->titleLabel(), row->detailLabel()}) {
            // Fails on a label that does not wrap, or one shorter than heightForWidth at its
            // current width; e.g. a detail label 40 px high whose text needs 57 px at that width
            // is reported and ends the check.
            if (!label->wordWrap() || label->height() < label->heightForWidth(label->width())) {
                qWarning("cut: %s", qPrintable(label->text()));
                return false;
            }
        }
    }
    return true;
}

// Returns the first label whose text matches exactly, or null; callers wrap it in QVERIFY.
QLabel *labelWithText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class tst_HelpSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void welcomeOfEachEdition_data();
    void welcomeOfEachEdition();
    void welcomeFullDiskAccessButtonKeepsTheSheet();
    void welcomeReturnPressesGetStartedWherever();
    void welcomeOnlyAtTheFirstLaunchOfAHome();
    void welcomeAgainAfterCompletion_data();
    void welcomeAgainAfterCompletion();
    void coverageOfEachEdition_data();
    void coverageOfEachEdition();
    void coverageSettingsButtonsKeepTheSheet();
    void coverageDoneAndReturnLowerTheFlag_data();
    void coverageDoneAndReturnLowerTheFlag();
    void cleanupFirstStepByEdition_data();
    void cleanupFirstStepByEdition();
    void cleanupPrivacySettingsKeepsTheSheet();
    void cleanupStepsScrollBetweenFixedHeaderAndButtons();
};

// Each row gives the edition, the point titles in display order and the visible button texts in
// order; the App Store row has neither the Full Disk Access point nor its button.
void tst_HelpSheets::welcomeOfEachEdition_data()
{
    QTest::addColumn<AppConfig::Switches>("edition");
    QTest::addColumn<QStringList>("points");
    QTest::addColumn<QStringList>("buttons");
    QTest::addRow("direct download") << directDownload
                                     << QStringList{u"Broader permission coverage"_s, u"Local and private"_s,
                                                    u"Changes only when you confirm"_s,
                                                    u"Why Full Disk Access?"_s}
                                     << QStringList{u"Open Full Disk Access settings"_s, u"Get Started"_s};
    QTest::addRow("app store") << appStore
                               << QStringList{u"Checks who signed your apps"_s, u"Local and private"_s,
                                              u"Changes only when you confirm"_s}
                               << QStringList{u"Get Started"_s};
}

void tst_HelpSheets::welcomeOfEachEdition()
{
    QFETCH(AppConfig::Switches, edition);
    QFETCH(QStringList, points);
    QFETCH(QStringList, buttons);
    SheetHost host;
    OnboardingView sheet(*host.model, edition);
    QVERIFY(showAndWait(sheet));

    // The welcome has a fixed size, is window-modal and has no close button in its title bar.
    QCOMPARE(sheet.size(), QSize(520, 540));
    QCOMPARE(sheet.windowModality(), Qt::WindowModal);
    QVERIFY(!(sheet.windowFlags() & Qt::WindowCloseButtonHint));
    QLabel *title = labelWithText(&sheet, u"Welcome to Tessivo Full"_s);
    QVERIFY(title);
    QCOMPARE(Accessibility::label(title), u"Welcome to Tessivo Full"_s);
    QVERIFY(labelWithText(&sheet,
                          u"Review app permissions and turn off supported macOS permissions directly in "
                          u"Tessivo Full."_s));
    QCOMPARE(titles(sheet.points()), points);
    QVERIFY(nothingCut(sheet.points()));
    QCOMPARE(buttonTexts(&sheet), buttons);
    // The accessor is null exactly when the edition's appStoreMode is set, agreeing with the
    // button lists of the data rows.
    QCOMPARE(sheet.fullDiskAccessButton() != nullptr, !edition.appStoreMode);

    // "Get Started" sits at the trailing end of the button row, the default button, at the bottom.
    QPushButton *getStarted = sheet.getStartedButton();
    QVERIFY(getStarted->isDefault());
    // QRect::right() is x + width - 1, so for the 520 px sheet the button's last pixel column must
    // be 491, leaving 28 px to the sheet's right edge.
    QCOMPARE(getStarted->geometry().right(), sheet.width() - 28 - 1);
    QVERIFY(getStarted->geometry().bottom() > sheet.points().last()->geometry().bottom());
    // The decorative symbols are hidden from assistive technology.
    for (OnboardingPoint *point : sheet.points())
        QVERIFY(Accessibility::isHidden(point->findChild<SymbolView *>()));
}

void tst_HelpSheets::welcomeFullDiskAccessButtonKeepsTheSheet()
{
    // The welcome is still due here, so any press that wrongly recorded completion would show up
    // below.
    SheetHost host(/*welcomeSeen=*/false);
    OnboardingView sheet(*host.model, directDownload);
    QVERIFY(showAndWait(sheet));
    QVERIFY(ViewDriver::press(&sheet, u"Open Full Disk Access settings"_s));
    // A second press proves the first did not close the sheet; each press opens the pane again,
    // giving two equal entries.
    QVERIFY(ViewDriver::press(&sheet, u"Open Full Disk Access settings"_s));
    QCOMPARE(host.opened(),
             (QStringList{settingsPane + u"Privacy_AllFiles"_s, settingsPane + u"Privacy_AllFiles"_s}));
    QVERIFY(sheet.isVisible());
    // Nothing recorded: the welcome is still due.
    QVERIFY(host.model->isShowingOnboarding());
    QVERIFY(!host.model->hasCompletedOnboarding());
    QVERIFY(!host.fixture.defaults.contains(AppModel::hasCompletedOnboardingKey()));
}

void tst_HelpSheets::welcomeReturnPressesGetStartedWherever()
{
    SheetHost host(/*welcomeSeen=*/false);
    OnboardingView sheet(*host.model, directDownload);
    QVERIFY(showAndWait(sheet));
    // With the focus on the other button, Return still means "Get Started".
    sheet.fullDiskAccessButton()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), sheet.fullDiskAccessButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // No address was opened, so Return did not press the focused Full Disk Access button.
    QVERIFY(host.opened().isEmpty());
    QVERIFY(host.model->hasCompletedOnboarding());
    QCOMPARE(host.fixture.defaults.value(AppModel::hasCompletedOnboardingKey()), QVariant(true));
    QVERIFY(!host.model->isShowingOnboarding());
}

void tst_HelpSheets::welcomeOnlyAtTheFirstLaunchOfAHome()
{
    // The fixture gets no seeded completion key, so this is a first launch.
    ModelFixture fixture; // a home without settings
    const QString settingsFile =
        fixture.root.local(fixture.root.home() + u"/Library/Preferences/Tessivo.ini"_s);
    QVERIFY(!QFileInfo::exists(settingsFile));
    {
        // Disk-backed defaults under the fixture root rather than fixture.defaults, so the second
        // launch sees only what the first one left in the settings file.
        const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(fixture.root.root());
        AppModel model(fixture.services(*defaults));
        ContentView view(model);
        view.resize(1280, 820);
        view.show();
        QTRY_VERIFY(view.presentedSheet(ContentView::Sheet::onboarding));
        QWidget *sheet = view.presentedSheet(ContentView::Sheet::onboarding);
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(ViewDriver::press(sheet, u"Get Started"_s));
        QTRY_VERIFY(!view.presentedSheet(ContentView::Sheet::onboarding));
        QTRY_VERIFY(model.hasScanned()); // nothing in flight when the model ends
    }
    // With the first launch's objects gone, the settings file exists and holds the record the
    // second launch reads.
    QVERIFY(QFileInfo::exists(settingsFile));
    {
        const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(fixture.root.root());
        AppModel model(fixture.services(*defaults));
        ContentView view(model);
        view.resize(1280, 820);
        view.show();
        QVERIFY(model.hasCompletedOnboarding());
        QVERIFY(!model.isShowingOnboarding());
        QTRY_VERIFY(model.hasScanned());
        // Refresh and process pending events to give the view every chance to present the welcome;
        // none may appear and no modal widget may be active.
        view.refresh();
        QCoreApplication::processEvents();
        QVERIFY(!view.presentedSheet(ContentView::Sheet::onboarding));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
}

void tst_HelpSheets::welcomeAgainAfterCompletion_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addRow("Get Started") << false;
    QTest::addRow("Escape") << true;
}

void tst_HelpSheets::welcomeAgainAfterCompletion()
{
    // Shown again from the settings after it was completed: "Get Started" closes it, and so does Escape
    // as on every other sheet; the record stays.
    QFETCH(bool, escape);
    // A full scene; waiting for the first scan lets the sheet be raised over a settled view.
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    // Raising the model flag is what makes the view present the sheet, hence the polling wait that
    // follows.
    scene.model->setIsShowingOnboarding(true);
    QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::onboarding));
    QWidget *sheet = scene.view->presentedSheet(ContentView::Sheet::onboarding);
    QTRY_VERIFY(sheet->isVisible());
    if (escape)
        QTest::keyClick(sheet, Qt::Key_Escape);
    else
        QVERIFY(ViewDriver::press(sheet, u"Get Started"_s));
    // Polled, since the view drops the sheet only after the key or press has been handled; the
    // completion record written earlier stays true.
    QTRY_VERIFY(!scene.view->presentedSheet(ContentView::Sheet::onboarding));
    QVERIFY(!scene.model->isShowingOnboarding());
    QVERIFY(scene.model->hasCompletedOnboarding());
    QCOMPARE(scene.fixture.defaults.value(AppModel::hasCompletedOnboardingKey()), QVariant(true));
}

// The link column says whether the details link button should exist; only the App Store row has it
// and its own row titles.
void tst_HelpSheets::coverageOfEachEdition_data()
{
    QTest::addColumn<AppConfig::Switches>("edition");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("link");
    QTest::addRow("direct download") << directDownload
                                     << QStringList{u"Covered"_s, u"Turning access off"_s,
                                                    u"Local Network (not shown)"_s, u"Extensions"_s}
                                     << false;
    QTest::addRow("without extensions")
        << directWithoutExtensions
        << QStringList{u"Covered"_s, u"Turning access off"_s, u"Local Network (not shown)"_s,
                       u"Extensions (not in this version)"_s}
        << false;
    QTest::addRow("app store") << appStore
                               << QStringList{u"Covered: high-risk system permissions"_s,
                                              u"Why this App Store version is focused"_s,
                                              u"App Identity coverage"_s, u"Not shown here"_s}
                               << true;
}

void tst_HelpSheets::coverageOfEachEdition()
{
    QFETCH(AppConfig::Switches, edition);
    QFETCH(QStringList, rows);
    QFETCH(bool, link);
    SheetHost host;
    CoverageView sheet(*host.model, edition);
    QVERIFY(showAndWait(sheet));

    // Fixed size and window-modal like the welcome, but larger.
    QCOMPARE(sheet.size(), QSize(700, 580));
    QCOMPARE(sheet.windowModality(), Qt::WindowModal);
    QVERIFY(labelWithText(&sheet, u"What Tessivo can and can't see"_s));
    QVERIFY(labelWithText(&sheet,
                          u"Tessivo reads the system stores that hold privacy permissions. A few "
                          u"capabilities live in other parts of macOS with no readable per-app record. If "
                          u"you don't see them here, check System Settings rather than assume an app has "
                          u"none."_s));
    QCOMPARE(titles(sheet.rows()), rows);
    QVERIFY(nothingCut(sheet.rows()));
    // The ampersand is doubled so that it is drawn, not taken for a mnemonic.
    QStringList buttons{u"Open Local Network Settings"_s, u"Login Items && Extensions"_s, u"Done"_s};
    if (link)
        buttons.prepend(u"Full details on what Tessivo can and can't see"_s);
    QCOMPARE(buttonTexts(&sheet), buttons);
    QCOMPARE(sheet.detailsLink() != nullptr, link);
    if (!link)
        return;

    // Just above the button row, below the rows; it opens the page about this edition, the sheet stays.
    QPushButton *details = sheet.detailsLink();
    QVERIFY(details->geometry().top() > sheet.rows().last()->geometry().bottom());
    QVERIFY(details->geometry().bottom() < ViewDriver::button(&sheet, u"Done"_s)->geometry().top());
    QVERIFY(ViewDriver::click(details));
    // If the site has no page for this key the click must open nothing; otherwise it must open
    // exactly that page, once.
    const std::optional<QUrl> page = ProductSite::appStorePage(u"coverage"_s);
    QCOMPARE(host.fixture.workspace.openedUrls, page ? QList<QUrl>{*page} : QList<QUrl>{});
    QVERIFY(sheet.isVisible());
}

void tst_HelpSheets::coverageSettingsButtonsKeepTheSheet()
{
    SheetHost host;
    CoverageView sheet(*host.model, directDownload);
    QVERIFY(showAndWait(sheet));
    QVERIFY(ViewDriver::press(&sheet, u"Open Local Network Settings"_s));
    // Named with a single ampersand, the text as drawn, whereas buttonTexts returned the raw text
    // with it doubled.
    QVERIFY(ViewDriver::press(&sheet, u"Login Items & Extensions"_s));
    QCOMPARE(host.opened(),
             (QStringList{settingsPane + u"Privacy_LocalNetwork"_s,
                          u"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"_s}));
    QVERIFY(sheet.isVisible());
    // result() is still 0, so neither settings button accepted the dialog.
    QCOMPARE(sheet.result(), 0);
}

void tst_HelpSheets::coverageDoneAndReturnLowerTheFlag_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::addRow("Done") << false;
    QTest::addRow("Return") << true;
}

void tst_HelpSheets::coverageDoneAndReturnLowerTheFlag()
{
    QFETCH(bool, byReturn);
    ViewScene scene;
    QVERIFY(scene.waitForFirstScan());
    for (int round = 0; round < 2; ++round) {
        // The second round: the sheet can be opened again after it was closed.
        scene.model->setIsShowingCoverage(true);
        QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::coverage));
        // QPointer becomes null when the dialog is destroyed, which lets QTRY_VERIFY(!sheet) wait
        // for its deletion.
        QPointer<QDialog> sheet = scene.view->presentedSheet(ContentView::Sheet::coverage);
        QVERIFY(qobject_cast<CoverageView *>(sheet));
        QTRY_VERIFY(sheet->isVisible());
        if (byReturn) {
            // Return with focus on a settings button must close the sheet rather than open the
            // pane; the empty openedUrls check below proves no pane opened.
            ViewDriver::button(sheet, u"Open Local Network Settings"_s)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
        } else {
            QVERIFY(ViewDriver::press(sheet, u"Done"_s));
        }
        // The model flag is already lowered when the press returns, before the dialog itself is
        // gone.
        QVERIFY(!scene.model->isShowingCoverage());
        QTRY_VERIFY(!sheet);
        QVERIFY(!scene.view->presentedSheet(ContentView::Sheet::coverage));
        QVERIFY(scene.fixture.workspace.openedUrls.isEmpty());
    }
}

// Only the first step's detail depends on the edition; the rest of the sheet is shared.
void tst_HelpSheets::cleanupFirstStepByEdition_data()
{
    QTest::addColumn<AppConfig::Switches>("edition");
    QTest::addColumn<QString>("firstStep");
    QTest::addRow("direct download") << directDownload << u"Use the Disable button right here in Tessivo."_s;
    QTest::addRow("app store")
        << appStore
        << u"Select the permission and click Remove in Settings. Tessivo opens the right "
           u"System Settings pane so you can switch it off."_s;
}

void tst_HelpSheets::cleanupFirstStepByEdition()
{
    QFETCH(AppConfig::Switches, edition);
    QFETCH(QString, firstStep);
    SheetHost host;
    CleanupHelpView sheet(*host.model, edition);
    QVERIFY(showAndWait(sheet));

    QCOMPARE(sheet.size(), QSize(560, 540));
    QVERIFY(labelWithText(&sheet, u"Removing leftover permissions"_s));
    QVERIFY(labelWithText(&sheet,
                          u"When you delete an app, macOS keeps its privacy permissions in a protected "
                          u"database. Deleting the app's files doesn't remove these records because they're "
                          u"database entries, not files. Here's how to clear the leftovers, easiest "
                          u"first."_s));
    // Exactly four steps, the first marked with the numbered-circle symbol.
    QCOMPARE(sheet.steps().size(), 4);
    QCOMPARE(sheet.steps().first()->icon(), u"1.circle"_s);
    QCOMPARE(sheet.steps().first()->detailLabel()->text(), firstStep);
    QCOMPARE(sheet.steps().at(1)->titleLabel()->text(),
             u"Deleted app: Camera, Microphone, Photos, Contacts, Calendars, Location\u2026"_s);
    QVERIFY(nothingCut(sheet.steps()));
    QCOMPARE(buttonTexts(&sheet), (QStringList{u"Open Privacy Settings"_s, u"Done"_s}));
    // Done is the default button, which is what lets Return close the sheet in
    // cleanupPrivacySettingsKeepsTheSheet.
    QVERIFY(qobject_cast<QPushButton *>(ViewDriver::button(&sheet, u"Done"_s))->isDefault());
}

void tst_HelpSheets::cleanupPrivacySettingsKeepsTheSheet()
{
    SheetHost host;
    CleanupHelpView sheet(*host.model, directDownload);
    QVERIFY(showAndWait(sheet));
    QVERIFY(ViewDriver::press(&sheet, u"Open Privacy Settings"_s));
    QCOMPARE(host.opened(), QStringList{settingsPane + u"Privacy"_s});
    QVERIFY(sheet.isVisible());
    // Return goes to the default Done button, which hides the dialog with Accepted.
    QTest::keyClick(sheet.focusWidget(), Qt::Key_Return);
    QVERIFY(!sheet.isVisible());
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
}

void tst_HelpSheets::cleanupStepsScrollBetweenFixedHeaderAndButtons()
{
    SheetHost host;
    CleanupHelpView sheet(*host.model, directDownload);
    QVERIFY(showAndWait(sheet));
    QScrollArea *area = sheet.stepsArea();
    // A maximum of 0 means the steps fit without scrolling at the default fonts.
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);

    // A longer translation: the steps outgrow the room between the divider and the buttons.
    QFont large = sheet.steps().first()->detailLabel()->font();
    // A 30 px detail font grows the steps past the available room; the layout is redone later,
    // hence the polling wait for a scroll range.
    large.setPixelSize(30);
    for (OnboardingPoint *step : sheet.steps())
        step->detailLabel()->setFont(large);
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);

    QLabel *title = labelWithText(&sheet, u"Removing leftover permissions"_s);
    QAbstractButton *done = ViewDriver::button(&sheet, u"Done"_s);
    const QRect titleBefore = title->geometry();
    const QRect doneBefore = done->geometry();
    // The steps area lies strictly between the title and the Done button, and Done stays inside
    // the sheet.
    QVERIFY(sheet.rect().contains(done->geometry()));
    QVERIFY(area->geometry().bottom() < doneBefore.top());
    QVERIFY(area->geometry().top() > titleBefore.bottom());

    // Scrolling to the end must leave the title and Done where they were, as both sit outside the
    // scroll area.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCOMPARE(title->geometry(), titleBefore);
    QCOMPARE(done->geometry(), doneBefore);
    // The last step is in view at the end of the scroll.
    OnboardingPoint *last = sheet.steps().last();
    // Maps the last step's origin into viewport coordinates so its rectangle can be compared with
    // the visible viewport area.
    const QRect lastInViewport(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(area->viewport()->rect().intersects(lastInViewport));
    QVERIFY(lastInViewport.bottom() <= area->viewport()->rect().bottom());
}

// Entry point that runs this test class.
TESSIVO_VIEWS_TEST_MAIN(tst_HelpSheets)
#include "tst_HelpSheets.moc"
