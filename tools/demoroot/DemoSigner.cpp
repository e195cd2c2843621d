#include "DemoSigner.h"

#include "DemoTree.h"

#include "MachOSigner.h"
#include "TestSigningAuthority.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// A byte inside the first code page after the load commands: changing it breaks that page's hash but
// leaves the file a well-formed Mach-O, so the signature reads as invalid rather than unreadable.
constexpr qsizetype brokenByteOffset = 0x800;

void breakExecutable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() <= brokenByteOffset || !file.seek(brokenByteOffset))
        throw DemoRootError(u"cannot change a byte of "_s + path);
    char byte = 0;
    if (!file.getChar(&byte) || !file.seek(brokenByteOffset) || !file.putChar(char(byte ^ 0x5a)))
        throw DemoRootError(u"cannot change a byte of "_s + path);
}

} // namespace

struct DemoSigner::Authority
{
    TestSigningAuthority authority;
};

DemoSigner::DemoSigner() : m_authority(std::make_unique<Authority>()) {}

DemoSigner::~DemoSigner() = default;

QString DemoSigner::anchorFingerprint() const
{
    return m_authority->authority.rootFingerprint();
}

QByteArray DemoSigner::executable(bool universal) const
{
    using MachOSigner::Architecture;
    if (!universal)
        return MachOSigner::executable(Architecture::Arm64);
    return MachOSigner::universal(
        {MachOSigner::executable(Architecture::Arm64), MachOSigner::executable(Architecture::X86_64)});
}

void DemoSigner::signBundle(const QString &localBundlePath, const QString &executable,
                            const QString &identifier, DemoSigning signing, const QString &vendor,
                            const QString &team) const
{
    const TestSigningAuthority &authority = m_authority->authority;
    MachOSigner::Options options;
    options.identifier = identifier;
    switch (signing) {
    case DemoSigning::Unsigned:
        return;
    case DemoSigning::AdHoc:
        break;
    case DemoSigning::Apple:
        options.identity = authority.apple();
        break;
    case DemoSigning::DeveloperID:
    case DemoSigning::Broken:
        options.identity = authority.developerId(vendor, team);
        options.teamIdentifier = team;
        break;
    case DemoSigning::AppStore:
        options.identity = authority.appStore();
        options.teamIdentifier = team;
        break;
    case DemoSigning::TestFlight:
        options.identity = authority.testFlight();
        options.teamIdentifier = team;
        break;
    case DemoSigning::Other:
        options.identity = authority.otherSigner(vendor);
        break;
    }
    try {
        MachOSigner::signBundle(localBundlePath, options);
    } catch (const std::runtime_error &error) {
        throw DemoRootError(u"cannot sign "_s + localBundlePath + u": "_s + QString::fromUtf8(error.what()));
    }
    if (signing == DemoSigning::Broken) {
        breakExecutable(localBundlePath + u"/Contents/MacOS/"_s + executable);
    }
}
