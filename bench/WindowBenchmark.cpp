// The program's window on a large demo root (2,000 grants over 400 apps), on an X display: from the start
// (the program's own services made, the window shown) to the first applied permission scan; a visit of
// each page, from the click to the end of the repaint that shows it, the first in a program and a later
// one; and one keystroke in the search field of the Apps or App Identity page until the window has
// repainted with the narrowed page, App Identity also with 20,000 bundles that could not be checked; and the
// user's Refresh, until the window shows it ended.
// Then the start and a watch rescan on a user TCC.db of 200,000 rows over about 2,000 apps, with the CPU
// time they take and the peak memory of the process (run those cases alone to read it); and the start on the
// small demo root with 20,000 empty app bundles, until their check has ended, with the longest time the
// window did not answer meanwhile.
//
// Draws on the X display that DISPLAY names, else on one of its own (an Xvfb it starts and ends).
// The demo root is made once per run in a temporary folder (a few seconds); the large database's root only
// when one of its cases runs (about half a minute).

#include "DemoRootMaker.h"
#include "FixtureRoot.h"
#include "PrivateXDisplay.h"

#include "app/ApplicationServices.h"
#include "app/MainWindow.h"
#include "app/UserSettings.h"
#include "core/TessivoPreferenceKey.h"
#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/browse/AppListPane.h"
#include "views/browse/SearchableListPane.h"
#include "views/components/SearchField.h"
#include "views/frame/ContentArea.h"
#include "views/frame/ContentView.h"
#include "views/identity/SecurityCheckupView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMilliseconds = 120'000;
/// Rows of the large user TCC.db.
constexpr int bigDatabaseRows = 200'000;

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

/// One start of the program on a root, as main() makes it, with its settings and data where the program
/// keeps them for that root.
struct Program
{
    explicit Program(const StartOptions &options = *startOptions)
        : services(options, ApplicationSession::ofProgram(options.root))
        , window(services.model(), services.title())
    {
    }

    ApplicationServices services;
    MainWindow window;
};

/// Takes the program back to a first launch on the root: no settings, no data files.
void forgetEverything(const StartOptions &options)
{
    QDir(dataFolderFor(options.root)).removeRecursively();
    const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(options.root);
    for (const QString &key : TessivoPreferenceKey::all())
        defaults->remove(key);
}

/// The CPU time of the process so far (user and system), in milliseconds.
double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto milliseconds = [](const timeval &time) { return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3; };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

/// The largest resident size of the process so far, in MB.
double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

/// From the start of the program on `options`' root to the first applied permission scan; the counter
/// "drawn_ms" is the time until the window has then repainted out of the reading screen, "cpu_ms" the CPU
/// time of the process until then (all threads). `firstLaunch`: each start is a first launch (no settings,
/// no baseline, no app cache; the welcome sheet opens); else each start finds what the one before left, as
/// a user's usually does.
void timeStartToFirstScan(benchmark::State &state, const StartOptions &options, bool firstLaunch)
{
    double drawn = 0;
    double cpu = 0;
    double grants = 0;
    for (auto _ : state) {
        if (firstLaunch)
            forgetEverything(options);
        QElapsedTimer clock;
        clock.start();
        const double cpuAtStart = cpuMilliseconds();
        auto program = std::make_unique<Program>(options);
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
        cpu += cpuMilliseconds() - cpuAtStart;
        grants = double(model.result().grants.size());
        // Not timed: the welcome seen, and the app check that start-up began run to its end before the
        // program goes, so the next start finds its cache.
        model.setHasCompletedOnboarding(true);
        model.setIsShowingOnboarding(false);
        (void)waitFor([&] { return model.hasScannedApps() && !model.isScanningApps(); });
        program.reset();
    }
    state.counters["drawn_ms"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["grants"] = grants;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

/// Argument 1: each start is a first launch; 0: each start finds what the one before left.
void startToFirstScan(benchmark::State &state)
{
    timeStartToFirstScan(state, *startOptions, state.range(0) == 1);
}

/// Waits until the program has applied its scans and no app check runs; false when it does not in time.
bool settled(Program &program)
{
    AppModel &model = program.services.model();
    model.setHasCompletedOnboarding(true);
    model.setIsShowingOnboarding(false);
    program.window.show();
    return QTest::qWaitForWindowExposed(&program.window) &&
           waitFor([&] { return model.hasScanned() && model.hasScannedApps() && !model.isScanningApps(); });
}

/// The page area on screen: the one of the window's present mode, not one of a mode that has gone and
/// waits for its deletion.
ContentArea *shownArea(Program &program)
{
    for (ContentArea *area : program.window.findChildren<ContentArea *>()) {
        if (area->isVisible())
            return area;
    }
    return nullptr;
}

/// Shows `page` in the full workspace as a click in the sidebar does, and returns the nanoseconds of
/// `watch.clock` from then to the end of the repaint that shows it; none when it is not shown in time.
std::optional<qint64> visit(Program &program, RepaintWatch &watch, SidebarItem page)
{
    ContentArea *area = shownArea(program);
    if (!area)
        return std::nullopt;
    const QPointer<QWidget> before = area->page();
    watch.endedAt.reset();
    watch.showsWanted = [&] {
        return area->page() && area->page() != before.data() && area->page()->isVisible();
    };
    watch.clock.start();
    program.services.model().setViewMode(page);
    if (!waitFor([&] { return watch.endedAt.has_value(); }))
        return std::nullopt;
    return *watch.endedAt;
}

/// A visit of a page from the overview of the full workspace. Arguments: the page (its place among the
/// sidebar's items), and 0 for the first visit of the page in a program (a new start each time, not
/// timed), 1 for a later one. The counter "first_ms" is the first run's time: with the case run alone, the
/// first visit in the process too, before anything of the page is in the process's caches (symbols, fonts).
void pageVisit(benchmark::State &state)
{
    const SidebarItem page = SidebarItems::allCases().at(qsizetype(state.range(0)));
    const bool later = state.range(1) == 1;
    std::unique_ptr<Program> program;
    std::optional<double> first;
    for (auto _ : state) {
        if (!program || !later) {
            state.PauseTiming();
            program.reset();
            program = std::make_unique<Program>();
            if (!settled(*program)) {
                state.SkipWithError("the program did not settle");
                return;
            }
            program->services.model().setIsFullView(true);
            program->services.model().setViewMode(SidebarItem::global);
            // The window takes the full workspace on its next refresh, and then has a page area to click in.
            if (!waitFor([&] {
                    return program->window.contentView()->mode() == ContentView::Mode::fullWorkspace &&
                           shownArea(*program);
                })) {
                state.SkipWithError("the full workspace did not show");
                return;
            }
            if (later) {
                RepaintWatch warm(&program->window);
                (void)visit(*program, warm, page);
                (void)visit(*program, warm, SidebarItem::global);
            }
            state.ResumeTiming();
        }
        RepaintWatch watch(&program->window);
        const std::optional<qint64> shown = visit(*program, watch, page);
        if (!shown) {
            state.SkipWithError("the page was not shown in time");
            return;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        if (!first)
            first = double(*shown) / 1e6;
        if (later) {
            RepaintWatch back(&program->window);
            (void)visit(*program, back, SidebarItem::global);
        }
    }
    state.counters["first_ms"] = first.value_or(0);
    state.SetLabel(SidebarItems::rawValue(page).toStdString());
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

/// Bundles that could not be checked, `count` of them, named "Quiet Bundle N": each matches the letter
/// typed, so the search opens their section with every one of them listed.
QList<InstalledApp> uncheckableBundles(int count)
{
    QList<InstalledApp> apps;
    apps.reserve(count);
    for (int i = 0; i < count; ++i) {
        InstalledApp app;
        app.name = u"Quiet Bundle "_s + QString::number(i);
        app.bundleID = u"com.example.bundle"_s + QString::number(i);
        app.path = u"/Applications/"_s + app.name + u".app"_s;
        app.signature.trust = CodeSignature::Trust::unreadable;
        app.signature.checkFailure = CodeSignature::CheckFailure::couldNotOpen;
        apps.append(app);
    }
    return apps;
}

/// One letter typed into the search field of the page, from the key press to the end of the repaint that
/// shows the narrowed page; the letter is deleted again between runs (not timed). Arguments: the page (0
/// Apps, 1 App Identity), and a number of bundles that could not be checked to list in place of the
/// root's apps (0: the root's). The counter "peak_rss_mb" is the process's largest resident size so far:
/// run one case alone to read it.
void searchKeystroke(benchmark::State &state)
{
    const SidebarItem pageShown = state.range(0) == 0 ? SidebarItem::apps : SidebarItem::securityCheckup;
    Program program;
    AppModel &model = program.services.model();
    if (!settled(program)) {
        state.SkipWithError("the program did not settle");
        return;
    }
    if (state.range(1) > 0)
        model.setInstalledApps(uncheckableBundles(int(state.range(1))));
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
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

/// The program's options for a demo root made by the tool, its signing anchor among them.
Result<StartOptions> optionsFor(const MadeDemoRoot &made)
{
    return StartOptions::fromArguments({u"tessivo"_s, u"--system-root"_s, made.path, u"--home"_s, u"/Users/demo"_s,
                                        u"--code-signing-anchors"_s, made.anchor});
}

/// The options of a demo root made in `folder` with the tool's `toolOptions`, then changed by `prepare`;
/// none when it could not be made.
std::optional<StartOptions> madeRootOptions(const QString &folder, const QStringList &toolOptions,
                                            const std::function<void(const MadeDemoRoot &)> &prepare = {})
{
    const Result<MadeDemoRoot> made = makeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), folder, toolOptions);
    const Result<StartOptions> options =
        made ? optionsFor(*made) : Result<StartOptions>(failure(made.error()));
    if (!options) {
        std::fprintf(stderr, "bench_Window: %s\n", qPrintable(options.error()));
        return std::nullopt;
    }
    if (prepare)
        prepare(*made);
    return *options;
}

/// The root with the large user TCC.db, made on first use; none when it could not be made. The demo root's
/// made-up apps (about 2,000 bundles) hold about 30,000 rows of the user database; each is then given
/// Automation of the apps after it, every ninth denied, until the database holds `bigDatabaseRows` rows.
const StartOptions *bigDatabaseOptions()
{
    static QTemporaryDir folder;
    static const std::optional<StartOptions> options =
        madeRootOptions(folder.path(), {u"--size"_s, u"40000x2000"_s}, [](const MadeDemoRoot &made) {
            execSqlOnFile(
                made.path + u"/Users/demo/Library/Application Support/com.apple.TCC/TCC.db"_s,
                uR"(CREATE TEMP TABLE apps AS SELECT ROW_NUMBER() OVER (ORDER BY client) AS n, client
                        FROM (SELECT DISTINCT client FROM access WHERE client_type = 0);
                    CREATE TEMP TABLE size AS SELECT COUNT(*) AS apps FROM temp.apps;
                    INSERT INTO access (service, client, client_type, auth_value, auth_reason,
                        auth_version, indirect_object_identifier_type, indirect_object_identifier, flags,
                        last_modified)
                    SELECT 'kTCCServiceAppleEvents', a.client, 0, IIF((a.n + b.n) % 9 = 4, 0, 2),
                        IIF((a.n + b.n) % 9 = 4, 2, 3), 1, 0, b.client, 0,
                        1672646400 + (a.n * 7919 + b.n * 104729) % 51840000
                    FROM temp.apps a, temp.apps b, temp.size
                    WHERE (b.n - a.n + size.apps) % size.apps BETWEEN 1 AND 150 AND NOT EXISTS (
                        SELECT 1 FROM access x WHERE x.service = 'kTCCServiceAppleEvents'
                            AND x.client = a.client AND x.indirect_object_identifier = b.client)
                    ORDER BY (b.n - a.n + size.apps) % size.apps, a.n
                    LIMIT (SELECT %1 - COUNT(*) FROM access);)"_s.arg(bigDatabaseRows));
        });
    return options ? &*options : nullptr;
}

/// The start on the root with the large user TCC.db; argument as `startToFirstScan`'s.
void bigDatabaseStart(benchmark::State &state)
{
    const StartOptions *options = bigDatabaseOptions();
    if (!options) {
        state.SkipWithError("the large root could not be made");
        return;
    }
    timeStartToFirstScan(state, *options, state.range(0) == 1);
}

/// A watch rescan of the large root, unchanged since the last scan: from the timer's call until the scan
/// is applied and the window's refresh after it has run; "cpu_ms" is the CPU time of the process meanwhile.
void bigDatabaseRescan(benchmark::State &state)
{
    const StartOptions *options = bigDatabaseOptions();
    if (!options) {
        state.SkipWithError("the large root could not be made");
        return;
    }
    Program program(*options);
    AppModel &model = program.services.model();
    if (!settled(program)) {
        state.SkipWithError("the program did not settle");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        bool refreshed = false;
        const QMetaObject::Connection connection = QObject::connect(&model, &AppModel::scanApplied, &model, [&] {
            // The window's refresh, scheduled during the apply, runs before this.
            QTimer::singleShot(0, &model, [&] { refreshed = true; });
        });
        QElapsedTimer clock;
        clock.start();
        const double cpuAtStart = cpuMilliseconds();
        model.backgroundRefresh();
        const bool done = waitFor([&] { return refreshed; });
        QObject::disconnect(connection);
        if (!done) {
            state.SkipWithError("no rescan applied in time");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        cpu += cpuMilliseconds() - cpuAtStart;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["grants"] = double(model.result().grants.size());
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

/// The user's Refresh on the demo root, unchanged since the program settled: from the click (the model's
/// `refresh`, as the button calls it) until the button shows no scan any more and the window's refresh after
/// that has run. "scan_ms" is the time until the permission scan was applied, "cpu_ms" the CPU time of the
/// process meanwhile.
void userRefresh(benchmark::State &state)
{
    Program program;
    AppModel &model = program.services.model();
    if (!settled(program)) {
        state.SkipWithError("the program did not settle");
        return;
    }
    double scan = 0;
    double cpu = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        std::optional<qint64> scanned;
        std::optional<qint64> shown;
        bool scheduled = false;
        clock.start();
        const double cpuAtStart = cpuMilliseconds();
        model.refresh(true);
        // Connected after the click, which shows both scans at once, and after the window's own slot, which
        // schedules its refresh: that refresh runs before `shown` is set.
        const QMetaObject::Connection connection = QObject::connect(&model, &AppModel::changed, &model, [&] {
            if (model.isScanning() || scheduled)
                return;
            if (!scanned)
                scanned = clock.nsecsElapsed();
            if (!model.isScanningApps()) {
                scheduled = true;
                QTimer::singleShot(0, &model, [&] { shown = clock.nsecsElapsed(); });
            }
        });
        const bool done = waitFor([&] { return shown.has_value(); });
        QObject::disconnect(connection);
        if (!done) {
            state.SkipWithError("the Refresh did not end in time");
            return;
        }
        state.SetIterationTime(double(*shown) / 1e9);
        scan += double(*scanned) / 1e6;
        cpu += cpuMilliseconds() - cpuAtStart;
    }
    state.counters["scan_ms"] = benchmark::Counter(scan, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["grants"] = double(model.result().grants.size());
    state.counters["apps"] = double(model.installedApps().size());
}

/// The small demo root, made on first use; none when it could not be made. Empty ".app" folders are added
/// to it and taken away again by `emptyBundlesStart`.
const StartOptions *smallRootOptions()
{
    static QTemporaryDir folder;
    static const std::optional<StartOptions> options = madeRootOptions(folder.path(), {});
    return options ? &*options : nullptr;
}

/// The start on the small demo root with a number of empty ".app" folders (argument 0) in its Applications
/// folder, each a bundle whose check fails: from the start to the first applied permission scan (the time),
/// and to the end of the installed-app scan ("apps_ms"). "stall_ms" is the longest time in between that the
/// window's event loop did not turn, so that the window did not answer. Argument 1: each start is a first
/// launch (no app cache); 0: each start finds the cache the one before left.
void emptyBundlesStart(benchmark::State &state)
{
    const StartOptions *options = smallRootOptions();
    if (!options) {
        state.SkipWithError("the demo root could not be made");
        return;
    }
    const int bundles = int(state.range(0));
    QDir emptyFolder(options->root.localPath(u"/Applications/Empty Bundles"_s));
    emptyFolder.removeRecursively();
    for (int i = 0; i < bundles; ++i) {
        if (!emptyFolder.mkpath(u"Empty %1.app"_s.arg(i))) {
            state.SkipWithError("the empty bundles could not be made");
            return;
        }
    }
    forgetEverything(*options);
    if (state.range(1) == 0) {
        // Not timed: a start that leaves the cache the timed ones find.
        Program first(*options);
        first.services.model().setHasCompletedOnboarding(true);
        if (!settled(first)) {
            state.SkipWithError("the program did not settle");
            return;
        }
    }
    double apps = 0;
    double stall = 0;
    for (auto _ : state) {
        if (state.range(1) == 1)
            forgetEverything(*options);
        QElapsedTimer clock;
        clock.start();
        auto program = std::make_unique<Program>(*options);
        AppModel &model = program->services.model();
        std::optional<qint64> scanned;
        QObject::connect(&model, &AppModel::hasScannedChanged, &model, [&] {
            if (model.hasScanned() && !scanned)
                scanned = clock.nsecsElapsed();
        });
        program->window.show();
        qint64 lastTurn = clock.nsecsElapsed();
        qint64 longestGap = 0;
        QTimer turns;
        turns.setInterval(10);
        QObject::connect(&turns, &QTimer::timeout, &turns, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTurn);
            lastTurn = now;
        });
        turns.start();
        if (!waitFor([&] { return scanned && model.hasScannedApps() && !model.isScanningApps(); })) {
            state.SkipWithError("the scans did not end in time");
            return;
        }
        state.SetIterationTime(double(*scanned) / 1e9);
        apps += double(clock.nsecsElapsed()) / 1e6;
        stall = std::max(stall, double(longestGap) / 1e6);
        model.setHasCompletedOnboarding(true);
        program.reset();
    }
    emptyFolder.removeRecursively();
    state.counters["apps_ms"] = benchmark::Counter(apps, benchmark::Counter::kAvgIterations);
    state.counters["stall_ms"] = stall;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

} // namespace

BENCHMARK(startToFirstScan)
    ->ArgName("firstLaunch")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(pageVisit)
    ->ArgNames({"page", "later"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, 10, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(searchKeystroke)
    ->ArgNames({"page", "bundles"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 20'000})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

BENCHMARK(userRefresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK(bigDatabaseStart)
    ->ArgName("firstLaunch")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(bigDatabaseRescan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(emptyBundlesStart)
    ->ArgNames({"bundles", "firstLaunch"})
    ->ArgsProduct({{0, 20'000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

int main(int argc, char **argv)
{
    std::unique_ptr<PrivateXDisplay> display;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        display = std::make_unique<PrivateXDisplay>(u"1600x1200x24"_s);
        if (display->name().isEmpty()) {
            std::fputs("bench_Window: no X display (DISPLAY is not set and Xvfb could not be started)\n",
                       stderr);
            return 1;
        }
        qputenv("DISPLAY", display->name().toUtf8());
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
    const Result<StartOptions> options = optionsFor(*made);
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
