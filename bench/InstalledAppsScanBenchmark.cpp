// The installed-app scan over 500 unsigned bundles with 2 MiB executables, so that every check hashes
// its executable, beside sha256sum over the same files: the hashing is the limit of this work.

#include "BenchmarkMain.h"

#include "core/InstalledAppsScanner.h"
#include "platform/CodeSigning.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int appCount = 500;
constexpr qint64 executableSize = 2 * 1024 * 1024;

/// Every path is code without a signature, as on a machine full of unsigned apps.
class UnsignedEverywhere final : public CodeSigning
{
    struct Code final : StaticCode
    {
    };

public:
    StaticCodeResult createStaticCode(const QString &, InfoPlistCache *) const override
    {
        return {0, std::make_unique<Code>()};
    }
    std::optional<QString> errorMessage(Status) const override { return std::nullopt; }
    RequirementResult createRequirement(const QString &) const override { return {-1, nullptr}; }
    RequirementResult createRequirementWithData(const QByteArray &) const override { return {-1, nullptr}; }
    Status checkValidity(const StaticCode &, const Requirement *) const override { return errSecCSUnsigned; }
    SigningInformationResult signingInformation(const StaticCode &) const override
    {
        return {-1, std::nullopt};
    }
    std::optional<QString> commonName(const Certificate &) const override { return std::nullopt; }
    QByteArray certificateData(const Certificate &) const override { return {}; }
};

/// The bundles, written once for the whole run.
struct Fixture
{
    QTemporaryDir dir;
    QStringList executables; ///< local paths
    SystemRoot root;

    Fixture() : root(dir.path(), u"/Users/bench"_s)
    {
        QByteArray content(executableSize, Qt::Uninitialized);
        QRandomGenerator random(42);
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / sizeof(quint32));
        for (int i = 0; i < appCount; ++i) {
            const QString bundle = dir.filePath(u"Applications/App %1.app/Contents"_s.arg(i));
            QDir().mkpath(bundle + u"/MacOS"_s);
            QFile plist(bundle + u"/Info.plist"_s);
            plist.open(QIODevice::WriteOnly);
            plist.write(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                        "<key>CFBundleIdentifier</key><string>com.example.app" +
                        QByteArray::number(i) +
                        "</string><key>CFBundleExecutable</key><string>App</string></dict></plist>");
            std::memcpy(content.data(), &i, sizeof(i)); // every executable differs
            const QString executable = bundle + u"/MacOS/App"_s;
            QFile file(executable);
            file.open(QIODevice::WriteOnly);
            file.write(content);
            executables.append(executable);
        }
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_InstalledAppScan(benchmark::State &state)
{
    Fixture &bundles = fixture();
    const UnsignedEverywhere signing;
    for (auto _ : state) {
        const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
            bundles.root, signing, {u"/Applications"_s}, int(state.range(0)));
        if (apps.size() != appCount || !apps.first().signature.identityFingerprint)
            state.SkipWithError("the scan did not hash every executable");
        benchmark::DoNotOptimize(apps);
    }
    state.SetBytesProcessed(state.iterations() * appCount * executableSize);
}
BENCHMARK(BM_InstalledAppScan)
    ->Arg(4)
    ->Arg(1)
    ->ArgName("checks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_Sha256sum(benchmark::State &state)
{
    Fixture &bundles = fixture();
    for (auto _ : state) {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(u"/usr/bin/sha256sum"_s, bundles.executables);
        process.waitForFinished(-1);
        const QByteArray output = process.readAllStandardOutput();
        if (process.exitCode() != 0 || output.count('\n') != appCount)
            state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(state.iterations() * appCount * executableSize);
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, fixture);
}
