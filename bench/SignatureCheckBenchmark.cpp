// The signature check of one Developer ID signed universal executable of about 28 MB (two slices of
// 14 MB, signed by the test signer), beside one OpenSSL SHA-256 pass over the same file: the check
// should cost little more than reading and hashing the executable once.

#include "core/SignatureChecker.h"

#include "BenchmarkMain.h"
#include "MachOSigner.h"
#include "TestSigningAuthority.h"

#include "platform/MachOCodeSigning.h"
#include "platform/OpenSsl.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype sliceCodeSize = 14 * 1000 * 1000;
const QString appPath = u"/Applications/Large.app"_s;

/// The signed bundle and its anchor, made once for the whole run.
struct Fixture
{
    QTemporaryDir dir;
    SystemRoot root;
    QString anchor;
    QString executable; ///< local path

    Fixture() : root(dir.path(), u"/Users/bench"_s)
    {
        using MachOSigner::Architecture;
        const TestSigningAuthority authority;
        anchor = authority.rootFingerprint();
        QByteArray code(sliceCodeSize, Qt::Uninitialized);
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32 *>(code.data()), code.size() / sizeof(quint32));

        const QString bundle = root.localPath(appPath);
        QDir().mkpath(bundle + u"/Contents/MacOS"_s);
        QFile plist(bundle + u"/Contents/Info.plist"_s);
        plist.open(QIODevice::WriteOnly);
        plist.write(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                    "<key>CFBundleIdentifier</key><string>com.example.large</string>"
                    "<key>CFBundleExecutable</key><string>Large</string></dict></plist>");
        plist.close();
        executable = bundle + u"/Contents/MacOS/Large"_s;
        QFile file(executable);
        file.open(QIODevice::WriteOnly);
        file.write(MachOSigner::universal({MachOSigner::executable(Architecture::X86_64, code),
                                           MachOSigner::executable(Architecture::Arm64, code)}));
        file.close();

        MachOSigner::Options options;
        options.identifier = u"com.example.large"_s;
        options.teamIdentifier = u"TEAM123456"_s;
        options.identity = authority.developerId(u"Example Developer"_s, u"TEAM123456"_s);
        MachOSigner::signBundle(bundle, options);
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_SignatureCheck(benchmark::State &state)
{
    Fixture &app = fixture();
    const MachOCodeSigning signing(app.root, {app.anchor});
    for (auto _ : state) {
        const CodeSignature signature = SignatureChecker::check(app.root, signing, appPath);
        if (signature.trust != CodeSignature::Trust::developerID)
            state.SkipWithError("the executable did not check as Developer ID");
        benchmark::DoNotOptimize(signature);
    }
    state.SetBytesProcessed(state.iterations() * QFile(app.executable).size());
}
BENCHMARK(BM_SignatureCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OpenSslSha256(benchmark::State &state)
{
    Fixture &app = fixture();
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        QFile file(app.executable);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            state.SkipWithError("cannot open the executable");
        const EvpMdCtxPtr context(EVP_MD_CTX_new());
        EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
        for (qint64 read; (read = file.read(chunk.data(), chunk.size())) > 0;)
            EVP_DigestUpdate(context.get(), chunk.constData(), size_t(read));
        EVP_DigestFinal_ex(context.get(), digest, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * QFile(app.executable).size());
}
BENCHMARK(BM_OpenSslSha256)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, fixture);
}
