// The program's window on a large demo root (2,000 grants over 400 apps), on an X display: from the start
// (the program's own services made, the window shown) to the first applied permission scan, and one
// keystroke in the search field of the Apps or App Identity page until the window has repainted with the
// narrowed page.
//
// Needs an X display; run it under xvfb-run:
//     xvfb-run -a -s "-screen 0 1600x1200x24" build/dev/bench/bench_Window
// The demo root is made once per run in a temporary folder (a few seconds).

#include "DemoRootMaker.h"

#include "app/ApplicationServices.h"
#include "app/MainWindow.h"
#include "app/UserSettings.h"
#include "core/TessivoPreferenceKey.h"
#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/browse/AppListPane.h"
#include "views/browse/SearchableListPane.h"
#include "views/components/SearchField.h"
#include "views/frame/ContentView.h"
#include "views/identity/SecurityCheckupView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMilliseconds = 120'000;

std::optional<StartOptions> startOptions;

/// Runs the event loop until `done` holds; false when it does not within the wait.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > waitMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

/// Notes the end of each repaint of a window: it handles the window's update request itself, so it can tell
/// when the painting and the flush to the X server are over.
class RepaintWatch final : public QObject
{
public:
    explicit RepaintWatch(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    ~RepaintWatch() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

    /// Runs at the end of each repaint; a repaint after which it returns true ends the wait.
    std::function<bool()> showsWanted;
    std::optional<qint64> endedAt; ///< nanoseconds of `clock` when a wanted repaint ended
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::UpdateRequest)
            return false;
        m_window->removeEventFilter(this);
        QCoreApplication::sendEvent(m_window, event);
        m_window->installEventFilter(this);
        if (!endedAt && showsWanted && showsWanted())
            endedAt = clock.nsecsElapsed();
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

/// One start of the program on the large root, as main() makes it, with its settings and data where the
/// program keeps them for that root.
struct Program
{
    ApplicationServices services{*startOptions, ApplicationSession::ofProgram(startOptions->root)};
    MainWindow window{services.model(), services.title()};
};

/// Takes the program back to a first launch on the root: no settings, no data files.
void forgetEverything()
{
    QDir(dataFolderFor(startOptions->root)).removeRecursively();
    const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(startOptions->root);
    for (const QString &key : TessivoPreferenceKey::all())
        defaults->remove(key);
}

/// From the start of the program to the first applied permission scan; the counter "drawn_ms" is the time
/// until the window has then repainted out of the reading screen. Argument 1: each start is a first launch
/// (no settings, no baseline, no app cache; the welcome sheet opens); 0: each start finds what the one
/// before left, as a user's usually does.
void startToFirstScan(benchmark::State &state)
{
    const bool firstLaunch = state.range(0) == 1;
    double drawn = 0;
    double grants = 0;
    for (auto _ : state) {
        if (firstLaunch)
            forgetEverything();
        QElapsedTimer clock;
        clock.start();
        auto program = std::make_unique<Program>();
        AppModel &model = program->services.model();
        std::optional<qint64> scanned;
        QObject::connect(&model, &AppModel::hasScannedChanged, &model, [&] {
            if (model.hasScanned() && !scanned)
                scanned = clock.nsecsElapsed();
        });
        program->window.show();
        RepaintWatch watch(&program->window);
        watch.clock = clock;
        watch.showsWanted = [&] {
            return program->window.contentView()->mode() != ContentView::Mode::reading;
        };
        if (!waitFor([&] { return scanned && watch.endedAt; })) {
            state.SkipWithError("no scan applied and drawn in time");
            return;
        }
        state.SetIterationTime(double(*scanned) / 1e9);
        drawn += double(*watch.endedAt) / 1e6;
        grants = double(model.result().grants.size());
        // Not timed: the welcome seen, and the app check that start-up began run to its end before the
        // program goes, so the next start finds its cache.
        model.setHasCompletedOnboarding(true);
        model.setIsShowingOnboarding(false);
        (void)waitFor([&] { return model.hasScannedApps() && !model.isScanningApps(); });
        program.reset();
    }
    state.counters["drawn_ms"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
    state.counters["grants"] = grants;
}

/// The search field of a page and what shows that the page has taken in the search.
struct SearchedPage
{
    QLineEdit *field = nullptr;
    /// Whether the page shows what the search text `typed` selects.
    std::function<bool(const QString &typed)> shows;
};

/// The Apps page's list (its search narrows the listed apps) or the App Identity page.
SearchedPage searchedPage(QWidget &window, SidebarItem page)
{
    if (page == SidebarItem::apps) {
        auto *pane = window.findChild<AppListPane *>();
        auto *search = window.findChild<SearchableListPane *>();
        if (!pane || !search || pane->groups().isEmpty())
            return {};
        // Every app is listed before the search; a letter narrows the list.
        const qsizetype everyApp = pane->groups().size();
        return {search->searchField()->lineEdit(), [pane, everyApp](const QString &typed) {
                    return typed.isEmpty() ? pane->groups().size() == everyApp
                                           : pane->groups().size() < everyApp;
                }};
    }
    auto *identity = window.findChild<SecurityCheckupView *>();
    if (!identity)
        return {};
    return {identity->searchField()->lineEdit(),
            [identity](const QString &typed) { return identity->query() == typed; }};
}

/// One letter typed into the search field of the page, from the key press to the end of the repaint that
/// shows the narrowed page; the letter is deleted again between runs (not timed). Argument: the page (0
/// Apps, 1 App Identity).
void searchKeystroke(benchmark::State &state)
{
    const SidebarItem pageShown = state.range(0) == 0 ? SidebarItem::apps : SidebarItem::securityCheckup;
    Program program;
    AppModel &model = program.services.model();
    model.setHasCompletedOnboarding(true);
    model.setIsShowingOnboarding(false);
    program.window.show();
    if (!QTest::qWaitForWindowExposed(&program.window) ||
        !waitFor([&] { return model.hasScanned() && model.hasScannedApps() && !model.isScanningApps(); })) {
        state.SkipWithError("the program did not settle");
        return;
    }
    model.setIsFullView(true);
    model.setViewMode(pageShown);
    SearchedPage page;
    (void)waitFor([&] {
        page = searchedPage(program.window, pageShown);
        return page.field && page.field->isVisible() && page.shows(QString());
    });
    if (!page.field) {
        state.SkipWithError("the page has no search field");
        return;
    }
    program.window.activateWindow();
    page.field->setFocus(Qt::MouseFocusReason);
    if (!waitFor([&] { return program.window.windowHandle()->isActive() && page.field->hasFocus(); })) {
        state.SkipWithError("the search field did not get the focus");
        return;
    }
    QWindow *handle = program.window.windowHandle();
    RepaintWatch watch(&program.window);
    for (auto _ : state) {
        watch.endedAt.reset();
        watch.showsWanted = [&] { return page.shows(u"q"_s); };
        watch.clock.start();
        QTest::keyClick(handle, 'q');
        if (!waitFor([&] { return watch.endedAt.has_value(); })) {
            state.SkipWithError("no repaint showed the search");
            return;
        }
        state.SetIterationTime(double(*watch.endedAt) / 1e9);

        watch.showsWanted = [&] { return page.shows(QString()); };
        watch.endedAt.reset();
        QTest::keyClick(handle, Qt::Key_Backspace);
        (void)waitFor([&] { return watch.endedAt.has_value(); });
    }
    state.counters["apps"] = double(model.installedApps().size());
    state.counters["grants"] = double(model.result().grants.size());
}

} // namespace

BENCHMARK(startToFirstScan)
    ->ArgName("firstLaunch")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(searchKeystroke)
    ->ArgName("page")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("bench_Window needs an X display: run it under xvfb-run\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    prepareApplication(application);
    // No blinking cursor: its repaints would be taken for the search's.
    QApplication::setCursorFlashTime(0);

    QTemporaryDir folder;
    const Result<MadeDemoRoot> made =
        makeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), folder.path(), {u"--size"_s, u"2000x400"_s});
    if (!made) {
        std::fprintf(stderr, "bench_Window: %s\n", qPrintable(made.error()));
        return 1;
    }
    const Result<StartOptions> options =
        StartOptions::fromArguments({u"tessivo"_s, u"--system-root"_s, made->path, u"--home"_s,
                                     u"/Users/demo"_s, u"--code-signing-anchors"_s, made->anchor});
    if (!options) {
        std::fprintf(stderr, "bench_Window: %s\n", qPrintable(options.error()));
        return 1;
    }
    startOptions = *options;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
