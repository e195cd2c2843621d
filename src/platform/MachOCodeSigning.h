#pragma once

#include "CodeSigning.h"
#include "Result.h"
#include "SystemRoot.h"

#include <QStringList>

/// The code-signing operations for code copied from a Mac: reads the signature embedded in a
/// bundle's main executable (thin or universal Mach-O) and checks it with OpenSSL.
///
/// Validity means: every CodeDirectory page hash matches the executable up to its code limit, the
/// Info.plist matches its slot, and the CMS signature verifies over the CodeDirectory. The bundle's
/// sealed resources are not validated, nor the Info.plist slot of a file outside a bundle. Every
/// slice of a universal file must pass, and satisfy a requirement tested, except that a cdhash in a
/// requirement names one slice and is met when any slice has it. Requirements see the chain
/// as the signature carries it, and the code identifier and cdhashes of the CodeDirectories;
/// "anchor apple generic" means it verifies up to one of the anchor roots, which the signature must
/// carry (real ones do). A static code object validates its code once, on its first validity test,
/// and tests every requirement against the chains that validation verified, so a check reads and
/// hashes the executable once. The adapter holds no mutable state and a static code object guards
/// its own, so any number of threads may use them.
class MachOCodeSigning final : public CodeSigning
{
public:
    /// SHA-256 fingerprints of Apple Root CA, Apple Root CA - G2 and Apple Root CA - G3.
    [[nodiscard]] static QStringList appleRootFingerprints();

    /// The option by which a program names its anchors: `--code-signing-anchors SHA256[,SHA256...]`
    /// (or "=..."), each a SHA-256 fingerprint of 64 hexadecimal digits.
    static constexpr QStringView anchorsOption = u"--code-signing-anchors";
    /// The anchors that option names in `arguments` (lowercase), Apple's roots without it; a failure
    /// text for an empty or malformed value.
    [[nodiscard]] static Result<QStringList> anchorsFromArguments(const QStringList &arguments);
    /// `arguments` without that option and its value.
    [[nodiscard]] static QStringList withoutAnchorsOption(const QStringList &arguments);

    /// Paths are logical under `root`; `anchorFingerprints` are SHA-256 fingerprints (hexadecimal)
    /// of the root certificates that count as Apple's.
    explicit MachOCodeSigning(SystemRoot root, QStringList anchorFingerprints = appleRootFingerprints());

    [[nodiscard]] StaticCodeResult createStaticCode(const QString &path,
                                                    InfoPlistCache *infoPlists = nullptr) const override;
    [[nodiscard]] std::optional<QString> errorMessage(Status status) const override;
    [[nodiscard]] RequirementResult createRequirement(const QString &text) const override;
    [[nodiscard]] RequirementResult createRequirementWithData(const QByteArray &data) const override;
    [[nodiscard]] Status checkValidity(const StaticCode &code, const Requirement *requirement) const override;
    [[nodiscard]] SigningInformationResult signingInformation(const StaticCode &code) const override;
    [[nodiscard]] std::optional<QString> commonName(const Certificate &certificate) const override;
    [[nodiscard]] QByteArray certificateData(const Certificate &certificate) const override;

private:
    SystemRoot m_root;
    QStringList m_anchors;
};
