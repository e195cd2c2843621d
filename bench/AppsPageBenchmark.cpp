// The Apps page on 2,000 grants of 400 apps, offscreen: one keystroke in the search field until the list
// and the detail have been repainted (narrowing the list to 20 apps, and widening it back to 400), and a
// click on another app until its detail has been repainted. The model's share is measured alone as well.

#include "BrowseBenchScene.h"

#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppListPane.h"
#include "views/components/SearchField.h"
#include "views/support/ViewsTestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

/// The Apps page of the scene, with the search field focused: in the full workspace (with the sidebar,
/// whose badge counts refresh as well) or as a focused page.
struct AppsPage
{
    BrowseBenchScene scene;
    AppListPane *list = nullptr;
    AppDetailPane *detail = nullptr;
    QLineEdit *search = nullptr;

    explicit AppsPage(bool fullView)
    {
        scene.open(SidebarItem::apps, fullView);
        list = scene.visible<AppListPane>();
        detail = scene.visible<AppDetailPane>();
        search = scene.visible<SearchField>()->lineEdit();
        search->setFocus(Qt::MouseFocusReason);
    }

    /// Presses `key` in the search field and waits until the list and the detail have been drawn again.
    bool press(Qt::Key key)
    {
        scene.watchPaints({list->list()->viewport(), detail->scrollArea()->widget()});
        QTest::keyClick(search, key);
        return scene.waitForPaints();
    }

    /// Types `character` in the search field, then waits as `press` does.
    bool type(char character)
    {
        scene.watchPaints({list->list()->viewport(), detail->scrollArea()->widget()});
        QTest::keyClick(search, character);
        return scene.waitForPaints();
    }

    /// Clicks the row of `key` through the window and waits until the detail has been drawn again.
    bool click(const QString &key)
    {
        const QRect row = list->list()->rowRect(key);
        if (row.isEmpty())
            return false;
        scene.watchPaints({detail->scrollArea()->widget()});
        QWidget *viewport = list->list()->viewport();
        QWidget *window = viewport->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, viewport->mapTo(window, row.center()));
        return scene.waitForPaints();
    }
};

void report(benchmark::State &state, const AppsPage &page, qsizetype checksBefore)
{
    state.counters["listed apps"] = double(page.list->list()->keys().size());
    state.counters["icon file checks per run"] =
        benchmark::Counter(double(page.scene.iconSource().existenceChecks.size() - checksBefore),
                           benchmark::Counter::kAvgIterations);
}

void keystrokeNarrowing(benchmark::State &state)
{
    AppsPage page(state.range(0) == 0);
    const qsizetype checksBefore = page.scene.iconSource().existenceChecks.size();
    for (auto _ : state) {
        if (!page.type('q')) {
            state.SkipWithError("the page was not repainted");
            break;
        }
        state.PauseTiming();
        const bool erased = page.press(Qt::Key_Backspace);
        state.ResumeTiming();
        if (!erased) {
            state.SkipWithError("the page was not repainted");
            break;
        }
    }
    report(state, page, checksBefore);
}

void keystrokeWidening(benchmark::State &state)
{
    AppsPage page(state.range(0) == 0);
    const qsizetype checksBefore = page.scene.iconSource().existenceChecks.size();
    for (auto _ : state) {
        state.PauseTiming();
        const bool typed = page.type('q');
        state.ResumeTiming();
        if (!typed || !page.press(Qt::Key_Backspace)) {
            state.SkipWithError("the page was not repainted");
            break;
        }
    }
    report(state, page, checksBefore);
}

void clickAnotherApp(benchmark::State &state)
{
    AppsPage page(state.range(0) == 0);
    const QStringList keys = page.list->list()->keys();
    const qsizetype checksBefore = page.scene.iconSource().existenceChecks.size();
    int next = 1;
    for (auto _ : state) {
        if (!page.click(keys.at(next))) {
            state.SkipWithError("the detail was not repainted");
            break;
        }
        next = next == 1 ? 2 : 1;
    }
    report(state, page, checksBefore);
}

} // namespace

// Argument 0: the full workspace; 1: a focused page.
BENCHMARK(keystrokeNarrowing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(keystrokeWidening)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clickAnotherApp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

namespace {

// What the model's lists cost alone, for comparison with the page's figures.

void modelFilteredAppGroups(benchmark::State &state)
{
    BrowseBenchScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.model().filteredAppGroups());
}

void modelRowsOfTheList(benchmark::State &state)
{
    BrowseBenchScene scene;
    const AppModel &model = scene.model();
    for (auto _ : state) {
        int counted = 0;
        for (const AppGroup &group : model.filteredAppGroups())
            counted += model.permissionReviewCount(group.granted) + (model.isTrusted(group.id) ? 1 : 0);
        benchmark::DoNotOptimize(counted);
    }
}

} // namespace

BENCHMARK(modelFilteredAppGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(modelRowsOfTheList)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ViewsTest::prepareEnvironment();
    QApplication application(argc, argv);
    ViewsTest::prepareApplication(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
