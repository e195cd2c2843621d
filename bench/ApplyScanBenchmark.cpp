// AppModel::applyScan on the main thread: 2,000 granted grants against a 2,000-row baseline.

#include "BenchmarkMain.h"
#include "FakeCodeSigning.h"
#include "FakeServices.h"
#include "FixtureRoot.h"
#include "LargeScan.h"

#include "model/AppModel.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int grantCount = 2000;

/// `variant` changes the state of every tenth grant, so that the comparison has markers to make.
ScanResult scanOf(int variant)
{
    return largeScan(grantCount, [variant](int position) { return variant != 0 && position % 10 == 0; });
}

void applyScan(benchmark::State &state)
{
    MemoryUserDefaults defaults;
    FixtureRoot root;
    FakeSoftwareUpdater updater;
    FakeUserNotifications notifications;
    QTemporaryDir dataFolder;
    SystemProcessRunner runner(root.root());
    RegisteredApplications locator(root.root());
    FakeCodeSigning signing;
    FakeWorkspace workspace;
    AppModel::Services services{defaults, root.root(), updater, notifications, runner, dataFolder.path(),
                                locator,  signing,     workspace, {false, false}};
    AppModel model(services);
    model.setNotifyOnNewGrants(true);

    const ScanResult baseline = scanOf(0);
    const ScanResult rescan = scanOf(1);
    model.applyScan(baseline); // writes the 2,000-row baseline
    for (auto _ : state)
        model.applyScan(rescan);
    state.counters["markers"] = double(model.changeMarkers().size());
}

} // namespace

BENCHMARK(applyScan)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
