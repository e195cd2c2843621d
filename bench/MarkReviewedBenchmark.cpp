// "Mark Reviewed" with 2,000 ticked grants, each changed since the baseline: AppModel::markExpected from
// the call until Journal.json and LastScan.json are written (and synced) and the model is updated.

#include "BenchmarkMain.h"
#include "LargeScan.h"
#include "ModelFixture.h"

#include "model/AppModel.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int grantCount = 2000;

void markReviewed(benchmark::State &state)
{
    ModelFixture fixture;
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    // Every grant changes from one scan to the other, so each applied scan marks all 2,000.
    const ScanResult scans[2] = {largeScan(grantCount, [](int) { return false; }),
                                 largeScan(grantCount, [](int) { return true; })};
    model->applyScan(scans[0]); // writes the baseline
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        model->applyScan(scans[next]);
        next = 1 - next;
        const QList<Grant> ticked = model->result().grants;
        if (model->changeMarkers().size() != grantCount)
            state.SkipWithError("the scan marked fewer grants than it holds");
        state.ResumeTiming();
        if (!model->markExpected(ticked))
            state.SkipWithError("Mark Reviewed failed");
    }
    const QString folder = fixture.dataFolder.path();
    state.counters["Journal.json KiB"] = double(QFileInfo(folder + u"/Journal.json"_s).size()) / 1024;
    state.counters["LastScan.json KiB"] = double(QFileInfo(folder + u"/LastScan.json"_s).size()) / 1024;
}

} // namespace

BENCHMARK(markReviewed)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
