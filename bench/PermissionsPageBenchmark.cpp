// The Permissions page on 2,000 grants of 400 apps, offscreen: one keystroke in the search field until the
// list and the detail have been repainted (narrowing the apps of every permission, and widening them back),
// and a click on another permission until its detail has been repainted. The model's share is measured
// alone as well.

#include "BrowseBenchScene.h"

#include "model/GrantGroups.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionGroupRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/components/SearchField.h"
#include "views/support/ViewsTestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

/// The Permissions page of the scene, with the search field focused.
struct PermissionsPage
{
    BrowseBenchScene scene;
    PermissionListPane *list = nullptr;
    PermissionDetailPane *detail = nullptr;
    QLineEdit *search = nullptr;

    PermissionsPage()
    {
        scene.open(SidebarItem::permissions);
        list = scene.visible<PermissionListPane>();
        detail = scene.visible<PermissionDetailPane>();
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

    /// Clicks the row of `service` through the window and waits until the detail has been drawn again.
    bool click(const QString &service)
    {
        QListWidget *rows = list->list();
        QListWidgetItem *item = nullptr;
        for (int index = 0; index < rows->count() && !item; ++index) {
            if (rows->itemWidget(rows->item(index)) == list->row(service))
                item = rows->item(index);
        }
        if (!item)
            return false;
        scene.watchPaints({detail->scrollArea()->widget()});
        QWidget *viewport = rows->viewport();
        QWidget *window = viewport->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          viewport->mapTo(window, rows->visualItemRect(item).center()));
        return scene.waitForPaints();
    }
};

void report(benchmark::State &state, const PermissionsPage &page, qsizetype checksBefore)
{
    state.counters["apps of the permission shown"] = double(page.detail->grants().size());
    state.counters["app rows built"] = double(page.detail->rows().size());
    state.counters["icon file checks per run"] = benchmark::Counter(
        double(page.scene.iconSource().existenceChecks.size() - checksBefore), benchmark::Counter::kAvgIterations);
}

void keystrokeNarrowing(benchmark::State &state)
{
    PermissionsPage page;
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
    PermissionsPage page;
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

void clickAnotherPermission(benchmark::State &state)
{
    PermissionsPage page;
    QStringList services;
    for (const PermissionGroup &group : page.scene.model().filteredPermissionGroups())
        services.append(group.id);
    const qsizetype checksBefore = page.scene.iconSource().existenceChecks.size();
    int next = 1;
    for (auto _ : state) {
        if (!page.click(services.at(next))) {
            state.SkipWithError("the detail was not repainted");
            break;
        }
        next = next == 1 ? 2 : 1;
    }
    report(state, page, checksBefore);
}

} // namespace

BENCHMARK(keystrokeNarrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(keystrokeWidening)->Unit(benchmark::kMillisecond);
BENCHMARK(clickAnotherPermission)->Unit(benchmark::kMillisecond);

namespace {

// What the model's lists cost alone, for comparison with the page's figures.

void modelFilteredPermissionGroups(benchmark::State &state)
{
    BrowseBenchScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.model().filteredPermissionGroups());
}

} // namespace

BENCHMARK(modelFilteredPermissionGroups)->Unit(benchmark::kMillisecond);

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
