// libFuzzer target for the binary code requirement that a TCC record keeps in its csreq column: the
// input is decoded as the resolver decodes it and judged, through the code-signing adapter, against code
// signed as the code-signature seeds are (Developer ID, thin and universal), against Apple's own kind of
// signature, a signer outside the anchors and an ad hoc signature.
#include "FuzzSupport.h"
#include "SeedCode.h"

#include "platform/MachOCodeSigning.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every code is validated once, when first judged; each input then costs only its decoding and judging.
class JudgedCodes
{
public:
    JudgedCodes() : m_signing(m_root.root(), {m_authority.rootFingerprint()})
    {
        using MachOSigner::Architecture;
        const MachOSigner::Options developerId = SeedCode::options(SeedCode::developerId(m_authority));
        const auto thin = [](const MachOSigner::Options &options) {
            return MachOSigner::sign(SeedCode::unsignedExecutable(Architecture::Arm64), options);
        };
        add(u"developer-id"_s, thin(developerId));
        add(u"universal"_s,
            MachOSigner::sign(MachOSigner::universal({SeedCode::unsignedExecutable(Architecture::X86_64),
                                                      SeedCode::unsignedExecutable(Architecture::Arm64)}),
                              developerId));
        add(u"apple"_s, thin(SeedCode::options(m_authority.apple())));
        add(u"other-signer"_s, thin(SeedCode::options(m_authority.otherSigner(u"Seed"_s))));
        add(u"adhoc"_s, thin(SeedCode::options()));
    }

    void judge(const QByteArray &blob) const
    {
        const CodeSigning::RequirementResult requirement = m_signing.createRequirementWithData(blob);
        if (requirement.status != 0 || !requirement.requirement)
            return;
        for (const auto &code : m_codes)
            (void)m_signing.checkValidity(*code, requirement.requirement.get());
    }

private:
    void add(const QString &name, const QByteArray &executable)
    {
        const QString path = u"/usr/local/bin/"_s + name;
        m_root.write(path, executable);
        CodeSigning::StaticCodeResult created = m_signing.createStaticCode(path);
        // Code that does not validate would never reach the requirement.
        if (created.status != 0 || !created.code || m_signing.checkValidity(*created.code, nullptr) != 0)
            std::abort();
        m_codes.push_back(std::move(created.code));
    }

    const TestSigningAuthority m_authority;
    const FuzzSupport::Root m_root;
    const MachOCodeSigning m_signing;
    std::vector<std::unique_ptr<CodeSigning::StaticCode>> m_codes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const JudgedCodes codes;
    codes.judge(FuzzSupport::bytesOf(data, size));
    return 0;
}
