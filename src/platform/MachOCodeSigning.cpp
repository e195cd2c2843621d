/*
 * Implements CodeSigning for Mach-O code under a SystemRoot. `createStaticCode` turns a plain file
 * or a bundle into a MachOStaticCode, which holds the executable's local path and the Info.plist
 * bytes read for it. `checkValidity` has that object validate itself once through `validate` and
 * `validateSlice`, then tests a CompiledRequirement against the verified slices.
 * `signingInformation` only reads the preferred slice's signature and does not verify it. Every
 * object handed out is one of the private classes below; methods cast it back with dynamic_cast
 * and answer invalidObjectReference for anything else.
 */
#include "MachOCodeSigning.h"

#include "Bundle.h"
#include "ByteSource.h"
#include "CodeRequirement.h"
#include "CommandLineOptions.h"
#include "CodeSigningStatus.h"
#include "EmbeddedSignature.h"
#include "MachOFile.h"
#include "SignatureCertificates.h"

#include <QHash>
#include <QRegularExpression>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

/// What validating the code found: the status, and every slice when it is valid.
struct Validation
{
    // Zero means valid; `slices` is filled only then, since every failure path in `validate`
    // returns an empty list.
    CodeSigning::Status status = 0;
    QList<VerifiedCode> slices;
};

class MachOStaticCode final : public CodeSigning::StaticCode
{
public:
    MachOStaticCode(QString executable, std::optional<QByteArray> infoPlist)
        : executablePath(std::move(executable)), infoPlistData(std::move(infoPlist))
    {
    }

    /// Validates the code on first use only: the pages are hashed and the CMS signatures verified
    /// once per static code object, however many requirements are tested against it afterwards.
    const Validation &validation(const QStringList &anchors) const;

    const QString executablePath; ///< local path
    /// The bundle's Info.plist as read to find the executable, so that the bytes checked are the ones
    /// read; absent for code outside a bundle.
    const std::optional<QByteArray> infoPlistData;

private:
    // Validation runs inside a const method, hence mutable; call_once makes concurrent first
    // callers wait for the single run, and a failed run is not retried.
    mutable std::once_flag m_validated;
    mutable Validation m_validation;
};

// Exists so that `checkValidity` can recognise its own requirements by dynamic_cast.
class CompiledRequirement final : public CodeSigning::Requirement
{
public:
    explicit CompiledRequirement(CodeRequirement compiled) : requirement(std::move(compiled)) {}
    const CodeRequirement requirement;
};

class DerCertificate final : public CodeSigning::Certificate
{
public:
    explicit DerCertificate(QByteArray data) : der(std::move(data)) {}
    // The certificate's DER bytes as the CMS signature carried them; `commonName` and
    // `certificateData` read only this.
    const QByteArray der;
};

// Validates one slice and returns it with the chain its CMS signature carries (empty when ad hoc);
// whether the chain is anchored is left to the caller.
SigningResult<VerifiedCode> validateSlice(const ByteSource &source, const MachOSlice &slice,
                                          const ByteSource *infoPlist)
{
    // Pages and the Info.plist slot are checked against the CodeDirectory that `strongest`
    // returns; a failure of either keeps its own status.
    SigningResult<EmbeddedSignature> signature = SignatureBlob::read(source, slice);
    if (!signature)
        return tl::unexpected(signature.error());
    const CodeDirectory &directory = signature->strongest();
    if (SigningResult<void> verified =
            SignatureBlob::verifyCodeDirectory(source, slice, *signature, directory, infoPlist);
        !verified)
        return tl::unexpected(verified.error());
    // A cdhash counts only for a CodeDirectory bound to this code: the one verified against it, and those the
    // CMS signature covers or vouches for. Any other is data that anyone can add to a signature.
    VerifiedCode code;
    code.identifier = directory.identifier;
    code.cdHashes.append(directory.cdHash());
    // Ad hoc signature: the chain stays empty, and only the verified directory's cdhash counts.
    if (signature->cms.isEmpty())
        return code;

    // The CMS signature covers the primary CodeDirectory; a stronger alternate counts only when the
    // signed attributes vouch for its cdhash.
    SigningResult<CmsSignature> cms =
        SignatureCertificates::verify(signature->cms, signature->primary().blob);
    if (!cms)
        return tl::unexpected(cms.error());
    // For example, when the verified directory is an alternate and the signed attributes do not
    // list its cdhash, the code fails even though its pages matched.
    if (directory.slot != signature->primary().slot && !cms->cdHashes.contains(directory.cdHash()))
        return signingFailure(CodeSigningStatus::signatureFailed,
                              u"The signature does not vouch for the CodeDirectory in use."_s);
    // Adds the primary's cdhash when an alternate was the one verified, plus each alternate the
    // CMS vouches for; skipping the verified slot keeps its cdhash from appearing twice.
    for (const CodeDirectory &each : std::as_const(signature->codeDirectories)) {
        if (each.slot != directory.slot &&
            (each.slot == signature->primary().slot || cms->cdHashes.contains(each.cdHash())))
            code.cdHashes.append(each.cdHash());
    }
    // Whether this chain is anchored is decided by `validate`.
    code.chain.certificates = cms->chain;
    return code;
}

Validation validate(const QString &executablePath, const std::optional<QByteArray> &infoPlistData,
                    const QStringList &anchors)
{
    const FileByteSource executable(executablePath);
    if (!executable.isOpen())
        return {CodeSigningStatus::staticCodeNotFound, {}};
    const SigningResult<QList<MachOSlice>> slices = MachOFile::readSlices(executable);
    if (!slices)
        return {slices.error().status, {}};
    std::optional<MemoryByteSource> infoPlist;
    if (infoPlistData)
        infoPlist.emplace(*infoPlistData);

    // Every slice is checked for a signature before any is hashed, so a universal file with one
    // unsigned slice reports unsignedCode even when another slice is broken.
    for (const MachOSlice &slice : *slices) {
        if (!slice.signatureOffset)
            return {CodeSigningStatus::unsignedCode, {}};
    }
    Validation validation;
    // The first slice that fails ends validation, with its status and no slices.
    for (const MachOSlice &slice : *slices) {
        SigningResult<VerifiedCode> code =
            validateSlice(executable, slice, infoPlist ? &*infoPlist : nullptr);
        if (!code)
            return {code.error().status, {}};
        // The slices of one universal file normally share their signer: judge each chain once.
        const QList<QByteArray> &chain = code->chain.certificates;
        // For example, arm64 and x86_64 slices carrying the same chain run `isAnchored` once; the
        // second copies the first's answer.
        const auto same =
            std::find_if(validation.slices.cbegin(), validation.slices.cend(),
                         [&](const VerifiedCode &known) { return known.chain.certificates == chain; });
        code->chain.anchored = same != validation.slices.cend()
                                   ? same->chain.anchored
                                   : SignatureCertificates::isAnchored(chain, anchors);
        validation.slices.append(std::move(*code));
    }
    return validation;
}

const Validation &MachOStaticCode::validation(const QStringList &anchors) const
{
    // Whatever `anchors` the first caller passes decides the result; later calls return it
    // unchanged.
    std::call_once(m_validated, [&] { m_validation = validate(executablePath, infoPlistData, anchors); });
    return m_validation;
}

// A status missing from this table makes `errorMessage` return nothing.
const QHash<CodeSigning::Status, QString> &messages()
{
    static const QHash<CodeSigning::Status, QString> texts{
        {CodeSigningStatus::invalidObjectReference,
         u"The code-signing object is not one of this reader's."_s},
        {CodeSigningStatus::staticCodeNotFound, u"No code exists at this path, or it cannot be opened."_s},
        {CodeSigningStatus::unsignedCode, u"The code carries no signature."_s},
        {CodeSigningStatus::signatureFailed,
         u"The signature is broken: the code or the signature was changed."_s},
        {CodeSigningStatus::signatureUnsupported,
         u"The signature has a kind or version this reader does not know."_s},
        {CodeSigningStatus::requirementInvalid, u"The code requirement cannot be compiled."_s},
        {CodeSigningStatus::requirementFailed, u"The code does not satisfy the requirement."_s},
        {CodeSigningStatus::badObjectFormat, u"The main executable is damaged or truncated."_s},
        {CodeSigningStatus::badDictionaryFormat, u"The bundle's Info.plist could not be read."_s},
        {CodeSigningStatus::infoPlistFailed, u"The Info.plist was changed after signing."_s},
        {CodeSigningStatus::noMainExecutable, u"The bundle names no main executable, or it is missing."_s},
        {CodeSigningStatus::badBundleFormat, u"The folder is not a bundle this reader recognises."_s},
    };
    return texts;
}

} // namespace

// Lower-case hexadecimal, the same form `anchorsFromArguments` produces.
QStringList MachOCodeSigning::appleRootFingerprints()
{
    return {
        u"b0b1730ecbc7ff4505142c49f1295e6eda6bcaed7e2c68c5be91b5a11001f024"_s,
        u"c2b9b042dd57830e7d117dac55ac8ae19407d38e41d88f3215bc3a890444a050"_s,
        u"63343abfb89a6a03ebb57e9b3f5fa7be7c4f5c756f3017b3a8c488c3653e9179"_s,
    };
}

Result<QStringList> MachOCodeSigning::anchorsFromArguments(const QStringList &arguments)
{
    // Without the option, Apple's roots apply; with it, each comma-separated item must be 64 hex
    // digits after trimming, and one bad item fails the whole value. An empty value splits into
    // one empty item, which fails too.
    const std::optional<QString> value = CommandLineOptions::value(arguments, anchorsOption.toString());
    if (!value)
        return appleRootFingerprints();
    static const QRegularExpression sha256(u"^[0-9a-fA-F]{64}$"_s);
    QStringList anchors;
    for (const QString &anchor : value->split(u',')) {
        const QString trimmed = anchor.trimmed();
        if (!sha256.match(trimmed).hasMatch()) {
            return failure(u"%1 takes SHA-256 fingerprints of 64 hexadecimal digits, separated by commas; "
                           u"“%2” is none."_s.arg(anchorsOption, trimmed));
        }
        // Lowercased so user input matches the case of `appleRootFingerprints`.
        anchors.append(trimmed.toLower());
    }
    return anchors;
}

QStringList MachOCodeSigning::withoutAnchorsOption(const QStringList &arguments)
{
    return CommandLineOptions::without(arguments, {anchorsOption.toString()});
}

MachOCodeSigning::MachOCodeSigning(SystemRoot root, QStringList anchorFingerprints)
    : m_root(std::move(root)), m_anchors(std::move(anchorFingerprints))
{
}

CodeSigning::StaticCodeResult MachOCodeSigning::createStaticCode(const QString &path,
                                                                 InfoPlistCache *infoPlists) const
{
    // A path that is not a folder is taken as a bare executable with no Info.plist to check.
    if (!m_root.exists(path))
        return {CodeSigningStatus::staticCodeNotFound, nullptr};
    if (!m_root.isFolder(path))
        return {0, std::make_unique<MachOStaticCode>(m_root.localPath(path), std::nullopt)};

    const auto bundle = Bundle::load(m_root, path, infoPlists);
    if (!bundle) {
        // Only an unreadable Info.plist gets badDictionaryFormat; every other load failure counts
        // as a folder that is not a bundle.
        return {bundle.error().error == Bundle::Error::BadInfoPlist ? CodeSigningStatus::badDictionaryFormat
                                                                    : CodeSigningStatus::badBundleFormat,
                nullptr};
    }
    const std::optional<QString> executable = bundle->executablePath();
    const std::optional<QString> local = bundle->executableLocalPath(m_root);
    // The executable's logical path must exist and be a file, and it must also map to a local
    // path.
    if (!local || !m_root.exists(*executable) || m_root.isFolder(*executable))
        return {CodeSigningStatus::noMainExecutable, nullptr};
    // The Info.plist bytes the bundle loaded (possibly through `infoPlists`) are the ones the
    // validation later checks against the signature's slot.
    return {0, std::make_unique<MachOStaticCode>(*local, bundle->infoPlistData())};
}

std::optional<QString> MachOCodeSigning::errorMessage(Status status) const
{
    const auto text = messages().constFind(status);
    if (text == messages().cend())
        return std::nullopt;
    return *text;
}

CodeSigning::RequirementResult MachOCodeSigning::createRequirement(const QString &text) const
{
    std::optional<CodeRequirement> compiled = CodeRequirement::compile(text);
    if (!compiled)
        return {CodeSigningStatus::requirementInvalid, nullptr};
    return {0, std::make_unique<CompiledRequirement>(std::move(*compiled))};
}

CodeSigning::RequirementResult MachOCodeSigning::createRequirementWithData(const QByteArray &data) const
{
    std::optional<CodeRequirement> decoded = CodeRequirement::decode(data);
    if (!decoded)
        return {CodeSigningStatus::requirementInvalid, nullptr};
    return {0, std::make_unique<CompiledRequirement>(std::move(*decoded))};
}

CodeSigning::Status MachOCodeSigning::checkValidity(const StaticCode &code,
                                                    const Requirement *requirement) const
{
    // `requirement` may be null to test validity alone, but a non-null one must be this adapter's.
    const auto *staticCode = dynamic_cast<const MachOStaticCode *>(&code);
    const auto *compiled = dynamic_cast<const CompiledRequirement *>(requirement);
    if (!staticCode || (requirement && !compiled))
        return CodeSigningStatus::invalidObjectReference;

    // The first check of this object validates the code; later checks reuse the result and only
    // test their requirement.
    const Validation &validation = staticCode->validation(m_anchors);
    if (validation.status != 0)
        return validation.status;
    if (compiled && !compiled->requirement.isSatisfiedBy(validation.slices))
        return CodeSigningStatus::requirementFailed;
    return 0;
}

// Reports identifiers and the certificate chain of the preferred slice without hashing pages or
// verifying the CMS signature.
CodeSigning::SigningInformationResult MachOCodeSigning::signingInformation(const StaticCode &code) const
{
    const auto *staticCode = dynamic_cast<const MachOStaticCode *>(&code);
    if (!staticCode)
        return {CodeSigningStatus::invalidObjectReference, std::nullopt};
    const FileByteSource executable(staticCode->executablePath);
    if (!executable.isOpen())
        return {CodeSigningStatus::staticCodeNotFound, std::nullopt};
    const SigningResult<QList<MachOSlice>> slices = MachOFile::readSlices(executable);
    // Anything that is not Mach-O is reported by `readSlices` as unsignedCode, and here it yields
    // empty information with status 0.
    if (!slices) {
        // Code without a signature has information too; it just says nothing about a signer.
        if (slices.error().status == CodeSigningStatus::unsignedCode)
            return {0, SigningInformation{}};
        return {slices.error().status, std::nullopt};
    }
    const MachOSlice &slice = MachOFile::preferredSlice(*slices);
    if (!slice.signatureOffset)
        return {0, SigningInformation{}};
    const SigningResult<EmbeddedSignature> signature = SignatureBlob::read(executable, slice);
    if (!signature)
        return {signature.error().status, std::nullopt};

    SigningInformation information;
    const CodeDirectory &directory = signature->strongest();
    information.identifier = directory.identifier;
    information.teamIdentifier = directory.teamIdentifier;
    if (!signature->cms.isEmpty()) {
        // `read` parses the certificates without verifying the signature, unlike `validateSlice`'s
        // `verify`.
        const SigningResult<CmsSignature> cms = SignatureCertificates::read(signature->cms);
        if (!cms)
            return {cms.error().status, std::nullopt};
        QList<std::shared_ptr<const Certificate>> certificates;
        for (const QByteArray &der : cms->chain)
            certificates.append(std::make_shared<DerCertificate>(der));
        information.certificates = certificates;
    }
    return {0, information};
}

std::optional<QString> MachOCodeSigning::commonName(const Certificate &certificate) const
{
    // A certificate from another adapter gives no name here and empty data in `certificateData`.
    const auto *der = dynamic_cast<const DerCertificate *>(&certificate);
    return der ? SignatureCertificates::commonName(der->der) : std::nullopt;
}

QByteArray MachOCodeSigning::certificateData(const Certificate &certificate) const
{
    const auto *der = dynamic_cast<const DerCertificate *>(&certificate);
    return der ? der->der : QByteArray();
}
