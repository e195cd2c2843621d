/*
 * Qt Test cases for the main window. They cover the title taken from an info map, the content's
 * default and minimum size, and the menu's commands and shortcuts. They check that closing the
 * window or pressing Ctrl+Q ends the event loop even with a modal open. They also check which
 * window gets the keys when the window is brought forward by a notification click or a second
 * launch, or when an alert and a sheet are open together. Most tests build a ModelFixture, make a
 * model and a MainWindow over it, show and activate the window, then change model flags or send
 * keys and poll the result with QTRY macros. The anonymous-namespace helpers push the window
 * behind another one and activate it the way a window manager would, so each test can check who
 * ends up with the keys.
 */
#include "app/ApplicationServices.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/UserSettings.h"
#include "model/ModelFixture.h"
#include "model/NotificationManager.h"
#include "views/browse/DetailView.h"
#include "views/components/FocusRing.h"
#include "views/components/ReadingOrder.h"
#include "views/frame/ActionDialogs.h"
#include "views/frame/ContentView.h"
#include "views/frame/FileSavePanel.h"
#include "views/frame/MessageDialog.h"
#include "views/help/OnboardingView.h"
#include "views/review/GrantReviewSheet.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "SessionBusStandIns.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

/// Makes `other` the active window, `window` minimised too when asked; false when that did not happen.
[[nodiscard]] bool putBehind(QWidget &window, QWidget &other, bool minimized)
{
    // Returns false instead of using QVERIFY, because QVERIFY returns void and cannot sit in a
    // function returning bool; every caller wraps the result in QVERIFY.
    other.show();
    QApplication::setActiveWindow(&other);
    if (!QTest::qWaitForWindowActive(&other))
        return false;
    if (minimized)
        window.showMinimized();
    // When no minimising is asked, this returns true without waiting; otherwise it polls, because
    // the minimised state arrives from the window system after showMinimized returns.
    return !minimized || QTest::qWaitFor([&window] { return window.isMinimized(); });
}

/// The window of a model on a fixture root, the welcome seen and the first scan applied, shown and active.
struct ActiveWindow
{
    // The members are destroyed in reverse order: the window first, then the model it refers to,
    // then the fixture the model was made from.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    /// False when the scan or the activation did not come. `prepare` runs on the model before the window is
    /// made.
    [[nodiscard]] bool show(const std::function<void(AppModel &)> &prepare = {})
    {
        // Onboarding is marked complete so that no welcome sheet is raised over the window at
        // start.
        fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
        model = fixture.makeModel();
        // Waits for the model's first scan, so that `prepare` and the window both start from a
        // scanned model.
        if (!QTest::qWaitFor([this] { return model->hasScanned(); }))
            return false;
        if (prepare)
            prepare(*model);
        // The window is made only after `prepare`, so it is built over whatever state `prepare`
        // set.
        window = std::make_unique<MainWindow>(*model, u"Tessivo"_s);
        window->show();
        QApplication::setActiveWindow(window.get());
        // The result is the activation alone; a timeout gives false, and the caller's QVERIFY
        // fails.
        return QTest::qWaitForWindowActive(window.get());
    }
};

/// A sheet of the window, raised by its model flag.
enum class RaisedSheet { coverage, welcome, grantReview };

/// The window that a window manager gives the keys to when `window` is activated: the modal dialog over it,
/// and on to that dialog's own (ICCCM's transient windows, marked modal). Null where two stand side by
/// side: it may then pick the one that Qt holds behind the other, where no key acts.
QWindow *keyWindowOf(QWindow *window)
{
    // Each pass collects the visible modal top-level windows whose transient parent is the current
    // one. None means the current window has the keys, more than one gives null, and exactly one
    // is descended into. For a sheet over the window and an alert over that sheet, pass one finds
    // the sheet, pass two the alert, and pass three nothing, so the alert is returned.
    for (;;) {
        QList<QWindow *> over;
        for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
            if (candidate->isVisible() && candidate->modality() != Qt::NonModal &&
                candidate->transientParent() == window)
                over.append(candidate);
        }
        if (over.isEmpty())
            return window;
        if (over.size() > 1)
            return nullptr;
        window = over.first();
    }
}

/// Activates `window` as a window manager does; the window that then has the keys, or null.
QWindow *activateAsTheDesktopDoes(QWindow *window)
{
    // Null from keyWindowOf is passed on, so a caller comparing against a dialog's handle fails
    // instead of activating a guess.
    QWindow *target = keyWindowOf(window);
    if (!target)
        return nullptr;
    // Activation is asynchronous, so the result is confirmed by polling the focus window; a
    // timeout gives null.
    target->requestActivate();
    return QTest::qWaitFor([target] { return QGuiApplication::focusWindow() == target; }) ? target : nullptr;
}

} // namespace

// QtTest runs each private slot as a test, and every `_data` slot supplies the rows for the test
// of the same name.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleFromInfo_data();
    void titleFromInfo();
    void bundledTitle();
    void sizes();
    void menuOffersNoOtherWindow();
    void settingsOpensFocusedSettings_data();
    void settingsOpensFocusedSettings();
    void checkForUpdatesFollowsCanCheck();
    void closingTheWindowQuits();
    void quittingStopsAHangingTool();
    void quitWorksOverEverySheet_data();
    void quitWorksOverEverySheet();
    void notificationClickBringsTheWindowForward_data();
    void notificationClickBringsTheWindowForward();
    void comingForwardGivesTheKeysToTheSheetInFront_data();
    void comingForwardGivesTheKeysToTheSheetInFront();
    void keysOpenTheMenu_data();
    void keysOpenTheMenu();
    void menuBarWalkedByTheKeysGivesTheFocusBack();
    void alertAtLaunchTakesTheKeysBeforeTheWelcome_data();
    void alertAtLaunchTakesTheKeysBeforeTheWelcome();
    void alertAndSheetHoldTheKeysOneAtATime_data();
    void alertAndSheetHoldTheKeysOneAtATime();
    void alertOutlivesTheSheetItOpenedOver();
};

// The rows fix the order of preference. A string display name wins; a bundle name is used when the
// display name is missing or not a string (the integer 3 row gives "TessivoFull"); and the fixed
// program name is used when neither key holds a string or the map is empty.
void tst_MainWindow::titleFromInfo_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("title");
    QTest::addRow("display name first")
        << QVariantMap{{u"CFBundleDisplayName"_s, u"Tessivo Full"_s}, {u"CFBundleName"_s, u"TessivoFull"_s}}
        << u"Tessivo Full"_s;
    QTest::addRow("bundle name") << QVariantMap{{u"CFBundleName"_s, u"TessivoFull"_s}} << u"TessivoFull"_s;
    QTest::addRow("display name not a text")
        << QVariantMap{{u"CFBundleDisplayName"_s, 3}, {u"CFBundleName"_s, u"TessivoFull"_s}}
        << u"TessivoFull"_s;
    QTest::addRow("neither") << QVariantMap{{u"CFBundleName"_s, true}} << u"Tessivo"_s;
    QTest::addRow("empty") << QVariantMap{} << u"Tessivo"_s;
}

void tst_MainWindow::titleFromInfo()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, title);
    QCOMPARE(MainWindow::titleFromInfo(info), title);
}

void tst_MainWindow::bundledTitle()
{
    QCOMPARE(MainWindow::bundledTitle(), u"Tessivo"_s);
}

// Checks the default content size right after show, then shrinks the window to 400×300 and expects
// the content to stay at least 1040×640, so a minimum size holds.
void tst_MainWindow::sizes()
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QCOMPARE(window.windowTitle(), u"Tessivo"_s);
    QCOMPARE(window.contentView()->size(), MainWindow::defaultContentSize);
    window.resize(400, 300);
    QVERIFY(window.contentView()->width() >= 1040);
    QVERIFY(window.contentView()->height() >= 640);
}

void tst_MainWindow::menuOffersNoOtherWindow()
{
    ModelFixture fixture;
    const auto model = fixture.makeModel();
    MainWindow window(*model, u"Tessivo"_s);
    QStringList commands;
    // Walks every top-level menu in menu-bar order and skips separators, so the comparison below
    // catches any added, removed or reordered command, window commands included.
    for (QAction *menu : window.menuBar()->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            if (!action->isSeparator())
                commands << action->text();
        }
    }
    QCOMPARE(commands, (QStringList{u"Settings…"_s, u"Check for Updates…"_s, u"Quit Tessivo"_s}));
    // Settings is bound to Ctrl+Comma, the key that settingsOpensFocusedSettings presses.
    QCOMPARE(window.settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

void tst_MainWindow::settingsOpensFocusedSettings_data()
{
    QTest::addColumn<bool>("fullView");
    QTest::addColumn<SidebarItem>("page");
    QTest::addRow("overview") << false << SidebarItem::global;
    QTest::addRow("focused page") << false << SidebarItem::apps;
    QTest::addRow("full workspace") << true << SidebarItem::permissions;
}

// Whatever the starting page and whether the full view is on, Ctrl+Comma must leave the model on
// the settings page, out of the full view, with the global page as the place to return to.
void tst_MainWindow::settingsOpensFocusedSettings()
{
    QFETCH(bool, fullView);
    QFETCH(SidebarItem, page);
    ModelFixture fixture;
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    const auto model = fixture.makeModel();
    // The scan flag is set directly instead of waiting for a scan, so the page set next is not
    // changed by a scan arriving later.
    model->setHasScanned(true);
    model->setIsFullView(fullView);
    model->setViewMode(page);
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(model->viewMode(), SidebarItem::settings);
    QVERIFY(!model->isFullView());
    QCOMPARE(model->focusedReturnDestination(), SidebarItem::global);
    // Polled, because the content view may follow the model's change only after events are
    // processed.
    QTRY_COMPARE(window.contentView()->mode(), ContentView::Mode::focusedPage);
}

void tst_MainWindow::checkForUpdatesFollowsCanCheck()
{
    ModelFixture fixture;
    // The action's enabled state follows the updater: enabled once checks are allowed, one trigger
    // is one recorded check, and disabled again when setCanCheck(false) is called.
    fixture.updater.setCanCheckQuietly(true);
    const auto model = fixture.makeModel();
    MainWindow window(*model, u"Tessivo"_s);
    QAction *check = window.checkForUpdatesAction();
    QTRY_VERIFY(check->isEnabled());
    check->trigger();
    QCOMPARE(fixture.updater.checks, 1);
    fixture.updater.setCanCheck(false);
    QTRY_VERIFY(!check->isEnabled());
}

void tst_MainWindow::quittingStopsAHangingTool()
{
    // The plug-in registry never answers; the extension inventory would run the next tool after it.
    FixtureRoot root;
    // Each fake tool touches a file in this folder when it runs, so the test sees which tools were
    // started.
    const QString marks = root.local(u"/marks"_s);
    QVERIFY(QDir().mkpath(marks));
    const auto tool = [&](const QString &path, const QByteArray &script) {
        root.writeFile(path, "#!/bin/sh\n" + script);
        // Owner read and execute are enough for the shell script to run as a program.
        QVERIFY(QFile::setPermissions(root.local(path), QFile::ReadOwner | QFile::ExeOwner));
    };
    // The first tool writes its mark and then sleeps for a minute, standing in for a tool that
    // hangs; the marks path is single-quoted inside the script.
    tool(u"/usr/bin/pluginkit"_s, "touch '" + marks.toUtf8() + "/pluginkit'\nsleep 60\n");
    tool(u"/usr/bin/systemextensionsctl"_s, "touch '" + marks.toUtf8() + "/systemextensionsctl'\n");
    // The system root and home point into the fixture, so the services find the fake tools under
    // its /usr/bin.
    const Result<StartOptions> options = StartOptions::fromArguments(
        {u"tessivo"_s, u"--system-root"_s, root.root().rootDirectory(), u"--home"_s, root.home()});
    QVERIFY(options);
    QTemporaryDir dataFolder;
    auto services =
        std::make_unique<ApplicationServices>(*options, ApplicationSession::detached(dataFolder.path()));
    // Waits until the hanging tool has really started before quitting.
    QTRY_VERIFY(QFile::exists(marks + u"/pluginkit"_s));

    // Quitting stops the tool, and the inventory starts no other one (left alone, it would once the time
    // limit stopped the first).
    services.reset();
    QVERIFY(!QFile::exists(marks + u"/systemextensionsctl"_s));
}

void tst_MainWindow::closingTheWindowQuits()
{
    ModelFixture fixture; // the welcome sheet is up, as at a first launch
    const auto model = fixture.makeModel();
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    // Waits for the welcome sheet so the close happens with a modal up, as on a first launch.
    QTRY_VERIFY(window.contentView()->presentedSheet(ContentView::Sheet::onboarding));

    // Queued with a zero delay, so the close runs only once exec below has started the event loop
    // it must end.
    QTimer::singleShot(0, &window, &QWidget::close);
    // Should the window not quit the loop, the guard ends it with a different code; it fires only then.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(30'000);
    // Only an exit code of 0 counts as a quit; the guard's 99 means the close did not end the
    // loop.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

void tst_MainWindow::quitWorksOverEverySheet_data()
{
    QTest::addColumn<QString>("over");
    QTest::addRow("welcome sheet") << u"welcome"_s;
    QTest::addRow("coverage sheet") << u"coverage"_s;
    QTest::addRow("alert") << u"alert"_s;
    QTest::addRow("save dialog, its name field focused") << u"save"_s;
}

void tst_MainWindow::quitWorksOverEverySheet()
{
    QFETCH(QString, over);
    ModelFixture fixture;
    // Only the welcome row leaves onboarding incomplete, so that only that row raises the welcome
    // sheet.
    if (over != u"welcome"_s)
        fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    const auto model = fixture.makeModel();
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(model->hasScanned());
    // The save panel is parented to the content view; exportMarkdown opens it in the save row
    // only.
    FileSavePanel panel(window.contentView());
    if (over == u"coverage"_s)
        model->setIsShowingCoverage(true);
    else if (over == u"alert"_s)
        model->setActionMessage(u"Report exported."_s);
    else if (over == u"save"_s)
        model->exportMarkdown(panel);
    // The modal must exist and be a window apart from the main one, and must hold the focus, so
    // Ctrl+Q below is sent to the modal and not to the main window.
    QWidget *modal = ViewDriver::waitForModal();
    QVERIFY(modal);
    QVERIFY(modal != &window);
    QTRY_COMPARE(QGuiApplication::focusWindow(), modal->windowHandle());
    QCOMPARE(window.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Sent from inside the running loop, since the quit has to end the exec that follows.
    QTimer::singleShot(0, modal,
                       [modal] { QTest::keyClick(modal->windowHandle(), Qt::Key_Q, Qt::ControlModifier); });
    // Should Ctrl+Q not quit, the guard ends the loop with a different code; it fires only then.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(10'000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
}

void tst_MainWindow::notificationClickBringsTheWindowForward_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("grantPresent");
    QTest::addRow("behind another window") << false << true;
    QTest::addRow("minimized") << true << true;
    QTest::addRow("behind, grant gone") << false << false;
    QTest::addRow("minimized, grant gone") << true << false;
}

void tst_MainWindow::notificationClickBringsTheWindowForward()
{
    QFETCH(bool, minimized);
    QFETCH(bool, grantPresent);
    ModelFixture fixture;
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    const auto model = fixture.makeModel();
    // A single grant is applied so the notification's key can name it; the "gone" rows send a key
    // that matches no grant, and the window must come forward either way.
    const Grant grant = makeGrant(u"com.example.chat"_s, std::nullopt, u"kTCCServiceCamera"_s);
    model->applyScan(scanOf({grant}));
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget other;
    // Another window takes the activation, and the main window is minimised in the minimized rows,
    // so that coming forward has to undo both.
    QVERIFY(putBehind(window, other, minimized));
    QVERIFY(!window.isActiveWindow());

    UserNotificationsDelegate *delegate = fixture.notifications.delegate();
    QVERIFY(delegate);
    // The user info carries only the grant key; the completion handler does nothing.
    delegate->didReceive({{u"grantKey"_s, grantPresent ? grant.journalKey() : u"gone"_s}}, [] {});
    QTRY_VERIFY(window.isActiveWindow());
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void tst_MainWindow::comingForwardGivesTheKeysToTheSheetInFront_data()
{
    QTest::addColumn<QString>("over");      // the sheet or dialog open over the window
    QTest::addColumn<SidebarItem>("page");  // the page under it
    QTest::addColumn<bool>("secondLaunch"); // brought forward by a second start of the program, else a click
    QTest::addColumn<bool>("minimized");
    QTest::addRow("advanced settings, notification clicked")
        << u"advanced"_s << SidebarItem::settings << false << false;
    QTest::addRow("advanced settings, minimized, notification clicked")
        << u"advanced"_s << SidebarItem::settings << false << true;
    QTest::addRow("advanced settings, second launch")
        << u"advanced"_s << SidebarItem::settings << true << false;
    QTest::addRow("coverage sheet over High risk, notification clicked")
        << u"coverage"_s << SidebarItem::highRisk << false << false;
    QTest::addRow("coverage sheet over High risk, second launch")
        << u"coverage"_s << SidebarItem::highRisk << true << false;
    QTest::addRow("alert over High risk, notification clicked")
        << u"alert"_s << SidebarItem::highRisk << false << false;
}

void tst_MainWindow::comingForwardGivesTheKeysToTheSheetInFront()
{
    QFETCH(QString, over);
    QFETCH(SidebarItem, page);
    QFETCH(bool, secondLaunch);
    QFETCH(bool, minimized);
    // A private session bus is made only for the second-launch rows, and they are skipped when it
    // has no address.
    std::unique_ptr<PrivateSessionBus> bus;
    if (secondLaunch) {
        bus = std::make_unique<PrivateSessionBus>();
        if (bus->address().isEmpty())
            QSKIP("dbus-daemon is not available");
    }
    ModelFixture fixture;
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    const Grant grant = makeGrant(u"com.example.chat"_s, std::nullopt, u"kTCCServiceCamera"_s);
    model->applyScan(scanOf({grant}));
    // The full view is turned on, with the given page under the sheet.
    model->setIsFullView(true);
    model->setViewMode(page);
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // As the program wires a later copy's hand-over.
    QTemporaryDir dataFolder;
    // Declared before `instance`, so the SingleInstance is destroyed before its connection named
    // "first" is dropped.
    const auto leaveBus = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"first"_s); });
    std::optional<SingleInstance> instance;
    if (secondLaunch) {
        instance.emplace(dataFolder.path(), QDBusConnection::connectToBus(bus->address(), u"first"_s));
        // This copy must come out first, and its activation handler is what a later start
        // triggers.
        QCOMPARE(instance->start().outcome, SingleInstance::Outcome::first);
        instance->setActivationHandler([&window] { window.bringToFront(); });
    }

    if (over == u"advanced"_s)
        model->setIsShowingAdvanced(true);
    else if (over == u"coverage"_s)
        model->setIsShowingCoverage(true);
    else
        model->setActionMessage(u"Report exported."_s);
    // QPointer because the sheet may be deleted once it closes; the Escape check below accepts
    // either a deleted or a hidden sheet.
    QPointer<QWidget> sheet = ViewDriver::waitForModal();
    QVERIFY(sheet);
    QTRY_COMPARE(QGuiApplication::focusWindow(), sheet->windowHandle());
    // The control focused in the sheet is recorded, so the test can check that the keys come back
    // to that same control.
    QPointer<QWidget> sheetFocus = QApplication::focusWidget();
    QVERIFY(sheetFocus && sheet->isAncestorOf(sheetFocus));

    QWidget other;
    QVERIFY(putBehind(window, other, minimized));

    if (secondLaunch) {
        // The later copy starts on another thread, so the main thread keeps spinning its event
        // loop in QTRY_VERIFY while the copy's start runs. It uses the same data folder and its
        // own connection named "later", and the scope block destroys the copy before that
        // connection is dropped.
        QFuture<SingleInstance::Start> later = QtConcurrent::run([address = bus->address(), &dataFolder] {
            SingleInstance::Start start;
            {
                SingleInstance copy(dataFolder.path(), QDBusConnection::connectToBus(address, u"later"_s));
                start = copy.start();
            }
            QDBusConnection::disconnectFromBus(u"later"_s);
            return start;
        });
        QTRY_VERIFY(later.isFinished());
        // The later copy must report that it handed over, not that it started as first.
        QCOMPARE(later.result().outcome, SingleInstance::Outcome::handedOver);
    } else {
        // A click names the grant that is shown, so a selection can be checked below.
        fixture.notifications.delegate()->didReceive({{u"grantKey"_s, grant.journalKey()}}, [] {});
    }

    // The sheet in front takes the keys, on the control that had them; the window comes forward behind it.
    QTRY_COMPARE(QGuiApplication::focusWindow(), sheet->windowHandle());
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QCOMPARE(QApplication::focusWidget(), sheetFocus.data());
    // No other modal has taken the place of the sheet.
    QCOMPARE(ViewDriver::activeModal(), sheet.data());

    // Escape goes to the sheet and closes it.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!ViewDriver::activeModal());

    // A click's selection is kept, and the detail of the page under the sheet shows it.
    if (secondLaunch)
        return;
    QTRY_COMPARE(model->selectedGrantID(), std::optional<QString>(grant.id()));
    // Only the High risk page has a detail view to check; the settings page is not checked.
    if (page == SidebarItem::highRisk) {
        auto *detail = window.findChild<DetailView *>();
        QVERIFY(detail);
        QTRY_VERIFY(detail->shownGrant() && detail->shownGrant()->id() == grant.id());
    }
}

void tst_MainWindow::keysOpenTheMenu_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addRow("F10") << QKeyCombination(Qt::Key_F10);
    QTest::addRow("Alt and the title's first letter") << QKeyCombination(Qt::AltModifier, Qt::Key_T);
}

void tst_MainWindow::keysOpenTheMenu()
{
    QFETCH(QKeyCombination, key);
    ModelFixture fixture;
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    const auto model = fixture.makeModel();
    QTRY_VERIFY(model->hasScanned());
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The first menu-bar entry is the program's menu that both keys must open.
    QMenu *menu = window.menuBar()->actions().constFirst()->menu();
    QVERIFY(menu);
    // The title is shown as it was; only the mnemonic is added.
    QCOMPARE(window.menuBar()->actions().constFirst()->text(), u"&Tessivo"_s);

    QTest::keyClick(window.windowHandle(), key.key(), key.keyboardModifiers());
    QTRY_VERIFY(menu->isVisible());
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    // The arrows walk it from its first item; Return chooses one.
    if (!menu->activeAction())
        QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
    QCOMPARE(menu->activeAction(), window.settingsAction());
    // Check for Updates is disabled here, so Down from Settings lands on Quit, and Up from Quit
    // goes back to Settings.
    QVERIFY(!window.checkForUpdatesAction()->isEnabled()); // passed over
    QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
    QCOMPARE(menu->activeAction(), window.quitAction());
    QTest::keyClick(menu->windowHandle(), Qt::Key_Up);
    QCOMPARE(menu->activeAction(), window.settingsAction());
    // Return triggers Settings, which closes the menu and moves the model to the settings page.
    QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QTRY_COMPARE(model->viewMode(), SidebarItem::settings);
}

void tst_MainWindow::menuBarWalkedByTheKeysGivesTheFocusBack()
{
    // Where a style lets Alt alone take the keys to the menu bar, the bar holds the focus while the keys walk
    // it, and gives it back to the control that had it when they leave it: nothing hands it on meanwhile.
    const std::unique_ptr<QStyle> walkedByAlt(QStyleFactory::create(u"Fusion"_s));
    QVERIFY(walkedByAlt->styleHint(QStyle::SH_MenuBar_AltKeyNavigation));
    ActiveWindow shown;
    QVERIFY(shown.show());
    MainWindow &window = *shown.window;
    window.menuBar()->setStyle(walkedByAlt.get());
    window.contentView()->refresh();
    // A control past the first, which the focus would be handed on to.
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    QPointer<QWidget> focus = QApplication::focusWidget();
    QVERIFY(focus && window.contentView()->isAncestorOf(focus));
    QVERIFY(focus != ReadingOrder::chain(&window).value(0));

    // A press and release of Alt alone, which under this style makes the bar take the keys.
    QTest::keyClick(window.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    QTRY_VERIFY(window.menuBar()->activeAction());
    // Pending events are processed before reading the focus, so a hand-on queued behind the
    // activation would be seen.
    QCoreApplication::processEvents();
    QVERIFY(window.menuBar()->hasFocus());
    QVERIFY(window.menuBar()->activeAction());

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!window.menuBar()->activeAction());
    // After Escape leaves the bar, the focus must be on the very control that had it before Alt.
    QCOMPARE(QApplication::focusWidget(), focus.data());
}

void tst_MainWindow::alertAtLaunchTakesTheKeysBeforeTheWelcome_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addRow("Return") << Qt::Key_Return;
    QTest::addRow("Escape") << Qt::Key_Escape;
    QTest::addRow("Space") << Qt::Key_Space;
}

void tst_MainWindow::alertAtLaunchTakesTheKeysBeforeTheWelcome()
{
    // A first launch whose settings file leads out of the tree: the window says so at once, with the
    // welcome raised too. One of the two holds the keys at a time: the alert, then the welcome.
    QFETCH(Qt::Key, key);
    // The settings file inside the fixture home is a symbolic link to a file in another temporary
    // folder, outside the fixture tree.
    FixtureRoot fixture;
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(u"Tessivo.ini"_s);
    QFile written(outsideFile);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.close();
    const QString settingsFile = fixture.local(fixture.home() + u"/Library/Preferences/Tessivo.ini"_s);
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
    QVERIFY(QFile::link(outsideFile, settingsFile));
    const Result<StartOptions> options = StartOptions::fromArguments(
        {u"tessivo"_s, u"--system-root"_s, fixture.root().rootDirectory(), u"--home"_s, fixture.home()});
    QVERIFY(options);
    QTemporaryDir dataFolder;
    // The session gets a connection name with no bus behind it and an empty URL; only the settings
    // path matters here.
    ApplicationServices services(*options,
                                 ApplicationSession{userDefaultsFor(fixture.root()), dataFolder.path(),
                                                    QDBusConnection(u"tessivo-no-bus"_s), QUrl()});
    AppModel &model = services.model();
    // Both the alert's message and the welcome are set by the services before any window exists.
    QVERIFY(model.actionMessage());
    QVERIFY(model.isShowingOnboarding());
    MainWindow window(model, services.title());
    window.show();
    ContentView *content = window.contentView();
    QTRY_VERIFY(content->actionDialogs()->alert() && content->actionDialogs()->alert()->isVisible());
    const QPointer<MessageDialog> alert = content->actionDialogs()->alert();
    QTRY_VERIFY(content->presentedSheet(ContentView::Sheet::onboarding));
    const QPointer<OnboardingView> welcome =
        qobject_cast<OnboardingView *>(content->presentedSheet(ContentView::Sheet::onboarding));
    QVERIFY(welcome);

    // The alert has the keys, on OK, ringed; each of these keys closes it.
    QCOMPARE(activateAsTheDesktopDoes(window.windowHandle()), alert->windowHandle());
    QPushButton *ok = alert->buttons().value(0);
    QVERIFY(ok);
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    // Tab leaves the focus on OK, and the focus ring must then show on it.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ok);
    QTRY_VERIFY(FocusRing::isShown(ok));
    QTest::keyClick(QGuiApplication::focusWindow(), key);
    // The QPointer becomes null only when the alert is deleted, not merely hidden; the model's
    // message must be cleared too.
    QTRY_VERIFY(!alert);
    QVERIFY(!model.actionMessage());

    // Then the welcome, on Get Started, which Return presses.
    QVERIFY(welcome && welcome->isVisible());
    // With the alert gone, activation reaches the welcome, and Return on Get Started completes
    // onboarding.
    QCOMPARE(activateAsTheDesktopDoes(window.windowHandle()), welcome->windowHandle());
    QTRY_COMPARE(QApplication::focusWidget(), welcome->getStartedButton());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    QTRY_VERIFY(!welcome);
    QVERIFY(model.hasCompletedOnboarding());
}

void tst_MainWindow::alertAndSheetHoldTheKeysOneAtATime_data()
{
    QTest::addColumn<bool>("alertFirst");
    QTest::addColumn<RaisedSheet>("sheet");
    QTest::addRow("coverage sheet raised while an alert is open") << true << RaisedSheet::coverage;
    QTest::addRow("welcome raised while an alert is open") << true << RaisedSheet::welcome;
    QTest::addRow("grant review raised while an alert is open") << true << RaisedSheet::grantReview;
    QTest::addRow("alert raised over the coverage sheet") << false << RaisedSheet::coverage;
    QTest::addRow("alert raised over the grant review") << false << RaisedSheet::grantReview;
}

void tst_MainWindow::alertAndSheetHoldTheKeysOneAtATime()
{
    // The alert is answered first: a sheet raised meanwhile waits for it, and an alert raised over a sheet
    // opens over it. Either way the sheet has the keys once the alert has gone.
    QFETCH(bool, alertFirst);
    QFETCH(RaisedSheet, sheet);
    const Grant grant = makeGrant(u"com.example.chat"_s, std::nullopt, u"kTCCServiceCamera"_s);
    ActiveWindow app;
    // The scan with the grant is applied before the window is made, so the grant-review rows have
    // a grant to review.
    QVERIFY(app.show([&grant](AppModel &model) { model.applyScan(scanOf({grant})); }));
    AppModel *model = app.model.get();
    MainWindow &window = *app.window;
    ContentView *content = window.contentView();
    const auto raise = [model, &grant, sheet] {
        switch (sheet) {
        case RaisedSheet::coverage:
            model->setIsShowingCoverage(true);
            break;
        case RaisedSheet::welcome:
            model->setIsShowingOnboarding(true);
            break;
        case RaisedSheet::grantReview:
            model->setReviewingGrant(grant);
            break;
        }
    };
    // Returns the dialog now presented for the row's sheet, or null when it is not presented.
    const auto shown = [content, sheet]() -> QDialog * {
        switch (sheet) {
        case RaisedSheet::coverage:
            return content->presentedSheet(ContentView::Sheet::coverage);
        case RaisedSheet::welcome:
            return content->presentedSheet(ContentView::Sheet::onboarding);
        case RaisedSheet::grantReview:
            return content->grantReviewSheet();
        }
        // Reached only for a value outside the three cases of the enum.
        return nullptr;
    };
    const auto alertShown = [content] {
        return content->actionDialogs()->alert() && content->actionDialogs()->alert()->isVisible();
    };

    if (alertFirst) {
        model->setActionMessage(u"Report exported."_s);
        QTRY_VERIFY(alertShown());
        // The sheet is raised while the alert is open, and a refresh makes the content act on the
        // model now; the sheet must still not be presented.
        raise();
        content->refresh();
        QVERIFY(!shown());
    } else {
        // The sheet is raised first, then the alert over it.
        raise();
        QTRY_VERIFY(shown());
        model->setActionMessage(u"Report exported."_s);
        QTRY_VERIFY(alertShown());
    }
    const QPointer<MessageDialog> alert = content->actionDialogs()->alert();
    // In both orders the alert is the window that gets the keys, on its first button, and Return
    // closes it.
    QCOMPARE(activateAsTheDesktopDoes(window.windowHandle()), alert->windowHandle());
    QTRY_COMPARE(QApplication::focusWidget(), alert->buttons().value(0));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    QTRY_VERIFY(!alert);

    // Once the alert is gone, the sheet is shown (in the alert-first rows only now) and gets the
    // keys on one of its own controls.
    QTRY_VERIFY(shown() && shown()->isVisible());
    QCOMPARE(activateAsTheDesktopDoes(window.windowHandle()), shown()->windowHandle());
    QTRY_VERIFY(QApplication::focusWidget() && shown()->isAncestorOf(QApplication::focusWidget()));
}

void tst_MainWindow::alertOutlivesTheSheetItOpenedOver()
{
    // The model closes the sheet that the alert opened over: the alert, unanswered, stays on screen with
    // the keys, over the window now.
    ActiveWindow shown;
    QVERIFY(shown.show());
    AppModel *model = shown.model.get();
    MainWindow &window = *shown.window;
    ContentView *content = window.contentView();
    model->setIsShowingCoverage(true);
    QTRY_VERIFY(content->presentedSheet(ContentView::Sheet::coverage));
    // QPointer, so its becoming null shows that the coverage sheet was deleted.
    const QPointer<QDialog> coverage = content->presentedSheet(ContentView::Sheet::coverage);
    const QString message = u"Report exported."_s;
    model->setActionMessage(message);
    QTRY_VERIFY(content->actionDialogs()->alert());

    // The model closes the sheet while the alert over it is still unanswered.
    model->setIsShowingCoverage(false);
    QTRY_VERIFY(!coverage);
    QTRY_VERIFY(content->actionDialogs()->alert() && content->actionDialogs()->alert()->isVisible());
    MessageDialog *alert = content->actionDialogs()->alert();
    // The same alert is still up: it shows the same message, and the model still holds that
    // message.
    QCOMPARE(alert->message(), message);
    QCOMPARE(model->actionMessage(), std::optional(message));
    // With the sheet gone, the alert stands directly over the window and gets the keys; Return
    // answers it and clears the message.
    QCOMPARE(activateAsTheDesktopDoes(window.windowHandle()), alert->windowHandle());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    QTRY_VERIFY(!model->actionMessage());
}

TESSIVO_VIEWS_TEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
