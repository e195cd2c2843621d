// The Permissions page on 2,000 grants of 400 apps, offscreen: one keystroke in the search field until the
// list and the detail have been repainted (narrowing the apps of every permission, and widening them back),
// and a click on another permission until its detail has been repainted. The model's share is measured
// alone as well.

#include "BrowsePageBenchmarks.h"

#include "model/GrantGroups.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionGroupRow.h"
#include "views/browse/PermissionListPane.h"

#include <QListWidget>
#include <QScrollArea>

using namespace BrowsePageBenchmarks;

namespace {

/// The Permissions page of the scene: in the full workspace (with the sidebar, whose badge counts refresh
/// as well) or as a focused page.
struct PermissionsPage
{
    BrowseBenchScene scene;
    PermissionListPane *list = nullptr;
    PermissionDetailPane *detail = nullptr;

    explicit PermissionsPage(bool fullView)
    {
        scene.open(SidebarItem::permissions, fullView);
        list = scene.visible<PermissionListPane>();
        detail = scene.visible<PermissionDetailPane>();
    }

    [[nodiscard]] SearchedPage searched()
    {
        return {scene, {list->list()->viewport()}, detail->scrollArea()->widget()};
    }

    /// Where the row of `service` is in the list's viewport; empty when it is not listed.
    [[nodiscard]] QRect rowRect(const QString &service) const
    {
        QListWidget *rows = list->list();
        for (int index = 0; index < rows->count(); ++index) {
            if (rows->itemWidget(rows->item(index)) == list->row(service))
                return rows->visualItemRect(rows->item(index));
        }
        return {};
    }

    /// The counters of the runs.
    void report(benchmark::State &state, qsizetype checksBefore) const
    {
        state.counters["apps of the permission shown"] = double(detail->grants().size());
        state.counters["app rows built"] = double(detail->rows().size());
        reportIconChecks(state, scene, checksBefore);
    }
};

void clickAnotherPermission(benchmark::State &state)
{
    PermissionsPage page(state.range(0) == 0);
    SearchedPage searched = page.searched();
    QStringList services;
    for (const PermissionGroup &group : page.scene.model().filteredPermissionGroups())
        services.append(group.id);
    const qsizetype checksBefore = page.scene.iconSource().existenceChecks.size();
    measureClicks(state, [&](int index) {
        const QRect row = page.rowRect(services.at(index));
        return !row.isEmpty() && searched.click(page.list->list()->viewport(), row.center());
    });
    page.report(state, checksBefore);
}

} // namespace

// Argument 0: the full workspace; 1: a focused page.
BENCHMARK_TEMPLATE(keystrokeNarrowing, PermissionsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(keystrokeWidening, PermissionsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clickAnotherPermission)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

namespace {

// What the model's list costs alone, for comparison with the page's figures.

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
    return run(argc, argv);
}
