#include "SignatureChecker.h"

#include "platform/BoundedText.h"
#include "platform/Bundle.h"
#include "platform/MachOFile.h"
#include "platform/OpenSsl.h"
#include "platform/RegularFile.h"
#include "platform/SystemRoot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace SignatureChecker {

namespace {

// The length of "Developer ID Application: "; the prefix itself is not compared.
constexpr qsizetype developerIDPrefixLength = 26;
const QString testFlightCommonName = u"TestFlight Beta Distribution"_s;

/// What the signing information says about the signer.
struct SigningIdentity
{
    QString commonName; ///< empty without leaf certificate, common name or signing information
    std::optional<QString> teamIdentifier;
    std::optional<QString> signingIdentifier;
    std::optional<QString> certificateFingerprint; ///< present exactly when a leaf certificate exists

    [[nodiscard]] std::optional<QString> fingerprint() const
    {
        QString first;
        if (teamIdentifier)
            first = u"team:"_s + *teamIdentifier;
        else if (certificateFingerprint)
            first = u"certificate:"_s + *certificateFingerprint;
        else
            return std::nullopt;
        if (signingIdentifier)
            return first + u"|identifier:"_s + *signingIdentifier;
        return first;
    }
};

SigningIdentity signingIdentity(const CodeSigning &signing, const CodeSigning::StaticCode &code)
{
    SigningIdentity identity;
    const CodeSigning::SigningInformationResult result = signing.signingInformation(code);
    if (result.status != 0 || !result.information)
        return identity;
    const CodeSigning::SigningInformation &information = *result.information;
    if (information.certificates && !information.certificates->isEmpty() &&
        information.certificates->first()) {
        const CodeSigning::Certificate &leaf = *information.certificates->first();
        identity.commonName = BoundedText::bounded(signing.commonName(leaf).value_or(QString()));
        identity.certificateFingerprint = certificateFingerprint(signing, leaf);
    }
    identity.teamIdentifier = BoundedText::bounded(information.teamIdentifier);
    identity.signingIdentifier = BoundedText::bounded(information.identifier);
    return identity;
}

// Compiles the requirement and tests the code against it; a requirement that does not compile does
// not hold. The Apple requirement is taken whenever an object came back, whatever the status.
bool holds(const CodeSigning &signing, const CodeSigning::StaticCode &code, QStringView text,
           bool statusMustBeZero = true)
{
    const CodeSigning::RequirementResult requirement = signing.createRequirement(text.toString());
    if (!requirement.requirement || (statusMustBeZero && requirement.status != 0))
        return false;
    return signing.checkValidity(code, requirement.requirement.get()) == 0;
}

// The text before the last " (", or all of it when there is none.
QString cutBeforeLastParenthesis(const QString &text)
{
    const qsizetype index = text.lastIndexOf(u" ("_s);
    return index < 0 ? text : text.left(index);
}

// Drops the first `count` user-perceived characters, so a combining sequence is never split.
QString dropCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype i = 0; i < count; ++i) {
        if (finder.toNextBoundary() < 0)
            return u""_s;
    }
    return text.mid(finder.position());
}

CodeSignature unreadable(CodeSignature::CheckFailure failure, std::optional<QString> detail = std::nullopt)
{
    return CodeSignature{CodeSignature::Trust::unreadable, std::nullopt, std::nullopt, failure,
                         std::move(detail)};
}

CodeSignature signedAs(CodeSignature::Trust trust, std::optional<QString> signer,
                       const SigningIdentity &identity)
{
    return CodeSignature{trust, std::move(signer), identity.fingerprint(), std::nullopt, std::nullopt};
}

} // namespace

CodeSignature check(const SystemRoot &root, const CodeSigning &signing, const QString &appPath,
                    InfoPlistCache *infoPlists)
{
    using Trust = CodeSignature::Trust;
    if (!root.exists(appPath))
        return unreadable(CodeSignature::CheckFailure::notFound);

    const CodeSigning::StaticCodeResult created = signing.createStaticCode(appPath, infoPlists);
    if (created.status != 0)
        return unreadable(CodeSignature::CheckFailure::couldNotOpen, signing.errorMessage(created.status));
    if (!created.code)
        return unreadable(CodeSignature::CheckFailure::couldNotOpen);
    const CodeSigning::StaticCode &code = *created.code;

    const auto unsignedOrInvalid = [&](Trust trust) {
        return CodeSignature{trust, std::nullopt, executableFingerprint(root, appPath, infoPlists),
                             std::nullopt, std::nullopt};
    };
    const CodeSigning::Status validity = signing.checkValidity(code, nullptr);
    if (validity != 0)
        return unsignedOrInvalid(validity == CodeSigning::errSecCSUnsigned ? Trust::unsigned_
                                                                           : Trust::invalid);

    const SigningIdentity identity = signingIdentity(signing, code);
    // A valid signature without certificates (ad-hoc) identifies no signer.
    if (!identity.certificateFingerprint)
        return unsignedOrInvalid(Trust::unsigned_);

    if (holds(signing, code, appleRequirement, false))
        return signedAs(Trust::apple, u"Apple"_s, identity);

    const bool appleGeneric = holds(signing, code, appleGenericRequirement);
    const bool developerID = holds(signing, code, developerIDRequirement);
    const bool macAppStore = holds(signing, code, macAppStoreRequirement);
    if (macAppStore)
        return signedAs(Trust::appStore, u"Mac App Store"_s, identity);
    if (developerID) {
        return signedAs(
            Trust::developerID,
            cutBeforeLastParenthesis(dropCharacters(identity.commonName, developerIDPrefixLength)), identity);
    }
    if (appleGeneric && identity.commonName == testFlightCommonName)
        return signedAs(Trust::testFlight, u"TestFlight Beta"_s, identity);
    return signedAs(Trust::otherSigned,
                    identity.commonName.isEmpty()
                        ? std::nullopt
                        : std::optional(cutBeforeLastParenthesis(identity.commonName)),
                    identity);
}

ValidatedCode::ValidatedCode(const CodeSigning &signing, const QString &appPath, InfoPlistCache *infoPlists)
    : m_signing(signing)
{
    CodeSigning::StaticCodeResult created = signing.createStaticCode(appPath, infoPlists);
    if (created.status == 0 && created.code && signing.checkValidity(*created.code, nullptr) == 0)
        m_code = std::move(created.code);
}

Standing ValidatedCode::standing(const CodeSigning::Requirement *requirement)
{
    if (!m_code)
        return Standing::Unproven;
    if (requirement && m_signing.checkValidity(*m_code, requirement) == 0)
        return Standing::SatisfiesRequirement;
    // A certificate that does not chain to a trusted anchor names nobody, as an ad-hoc signature names
    // nobody: anyone can make one, for any name.
    if (!m_appleAnchored)
        m_appleAnchored = holds(m_signing, *m_code, appleGenericRequirement);
    return *m_appleAnchored ? Standing::AppleAnchored : Standing::Unproven;
}

std::optional<QString> executableFingerprint(const SystemRoot &root, const QString &appPath,
                                             InfoPlistCache *infoPlists)
{
    const auto bundle = Bundle::load(root, appPath, infoPlists);
    if (!bundle)
        return std::nullopt;
    const std::optional<QString> executable = bundle->executableLocalPath(root);
    if (!executable)
        return std::nullopt;
    QFile file(*executable);
    // A FIFO in place of the executable would hold the check (and the scan) until someone writes.
    if (!RegularFile::openForReading(file, QIODevice::Unbuffered) || file.size() > MachOFile::largestExecutableSize)
        return std::nullopt;
    const std::optional<QByteArray> digest = sha256(file);
    if (!digest)
        return std::nullopt;
    return u"executable:"_s + hexString(*digest);
}

std::optional<QByteArray> sha256(QIODevice &device)
{
    // OpenSSL's digest uses the processor's SHA instructions where there are some, which Qt's does not:
    // several times faster over the large executables of unsigned apps.
    const EvpMdCtxPtr hash(EVP_MD_CTX_new());
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    QByteArray chunk(executableChunkSize, Qt::Uninitialized);
    while (true) {
        const qint64 read = device.read(chunk.data(), chunk.size());
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        if (EVP_DigestUpdate(hash.get(), chunk.constData(), size_t(read)) != 1)
            return std::nullopt;
    }
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hash.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
        return std::nullopt;
    digest.truncate(int(length));
    return digest;
}

QString certificateFingerprint(const CodeSigning &signing, const CodeSigning::Certificate &certificate)
{
    return hexString(
        QCryptographicHash::hash(signing.certificateData(certificate), QCryptographicHash::Sha256));
}

QString hexString(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace SignatureChecker
