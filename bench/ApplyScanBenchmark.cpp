// AppModel::applyScan on the main thread: 2,000 granted grants against a 2,000-row baseline.

#include "FakeCodeSigning.h"
#include "FakeServices.h"
#include "FixtureRoot.h"

#include "model/AppModel.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int grantCount = 2000;
constexpr int servicesPerApp = 5;

/// `grantCount` allowed grants of apps that each hold `servicesPerApp` permissions; `variant` changes
/// the state of every tenth grant, so that the comparison has markers to make.
ScanResult scanOf(int variant)
{
    static const QStringList services = {u"kTCCServiceCamera"_s, u"kTCCServiceMicrophone"_s,
                                         u"kTCCServicePhotos"_s, u"kTCCServiceAccessibility"_s,
                                         u"kTCCServiceSystemPolicyAllFiles"_s};
    ScanResult scan;
    scan.generatedAt = u"2025-03-07T10:11:12Z"_s;
    for (int i = 0; i < grantCount; ++i) {
        const int app = i / servicesPerApp;
        Grant grant;
        grant.sourceDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
        grant.service = services.at(i % servicesPerApp);
        grant.permission = grant.service;
        grant.client = u"com.example.app%1"_s.arg(app);
        grant.identityKind = u"bundleID"_s;
        grant.state = (variant != 0 && i % 10 == 0) ? u"limited"_s : u"allowed"_s;
        grant.app.bundleIdentifier = grant.client;
        grant.app.path = u"/Applications/App%1.app"_s.arg(app);
        grant.app.displayName = u"App %1"_s.arg(app);
        scan.grants.append(grant);
    }
    return scan;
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
