// The Apps page on 2,000 grants of 400 apps, offscreen: one keystroke in the search field until the list
// and the detail have been repainted (narrowing the list to 20 apps, and widening it back to 400), and a
// click on another app until its detail has been repainted. The model's share is measured alone as well,
// and so are the counts of the sidebar's badges and the review banner that every refresh of the workspace
// makes.

#include "BrowsePageBenchmarks.h"

#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppListPane.h"
#include "views/components/PermissionReviewBanner.h"
#include "views/frame/SidebarView.h"

#include <QScrollArea>

using namespace BrowsePageBenchmarks;

namespace {

/// The Apps page of the scene, with the search field focused: in the full workspace (with the sidebar,
/// whose badge counts refresh as well) or as a focused page.
struct AppsPage
{
    BrowseBenchScene scene;
    AppListPane *list = nullptr;
    AppDetailPane *detail = nullptr;

    explicit AppsPage(bool fullView)
    {
        scene.open(SidebarItem::apps, fullView);
        list = scene.visible<AppListPane>();
        detail = scene.visible<AppDetailPane>();
    }

    [[nodiscard]] SearchedPage searched()
    {
        return {scene, {list->list()->viewport()}, detail->scrollArea()->widget()};
    }

    /// The counters of the runs.
    void report(benchmark::State &state, qsizetype checksBefore) const
    {
        state.counters["listed apps"] = double(list->list()->keys().size());
        reportIconChecks(state, scene, checksBefore);
    }
};

void clickAnotherApp(benchmark::State &state)
{
    AppsPage page(state.range(0) == 0);
    SearchedPage searched = page.searched();
    const QStringList keys = page.list->list()->keys();
    const qsizetype checksBefore = page.scene.iconSource().existenceChecks.size();
    measureClicks(state, [&](int index) {
        const QRect row = page.list->list()->rowRect(keys.at(index));
        return !row.isEmpty() && searched.click(page.list->list()->viewport(), row.center());
    });
    page.report(state, checksBefore);
}

} // namespace

// Argument 0: the full workspace; 1: a focused page.
BENCHMARK_TEMPLATE(keystrokeNarrowing, AppsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(keystrokeWidening, AppsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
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

/// What every refresh of the full workspace counts besides the page: the sidebar's two badges and the
/// review banner above the page.
void modelSidebarAndBannerCounts(benchmark::State &state)
{
    BrowseBenchScene scene;
    const AppModel &model = scene.model();
    PermissionReviewBanner banner(scene.model());
    for (auto _ : state) {
        banner.refresh();
        benchmark::DoNotOptimize(SidebarView::badgeCountFor(model, SidebarItem::needsAttention) +
                                 SidebarView::badgeCountFor(model, SidebarItem::securityCheckup) +
                                 banner.count());
    }
}

} // namespace

BENCHMARK(modelFilteredAppGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(modelRowsOfTheList)->Unit(benchmark::kMillisecond);
BENCHMARK(modelSidebarAndBannerCounts)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return run(argc, argv);
}
