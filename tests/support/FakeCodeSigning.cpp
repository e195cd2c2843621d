#include "FakeCodeSigning.h"

namespace {

struct FakeStaticCode final : CodeSigning::StaticCode
{
    FakeStaticCode(QString codePath, std::function<void(const QString &)> release)
        : path(std::move(codePath))
        , onRelease(std::move(release))
    {
    }
    ~FakeStaticCode() override
    {
        if (onRelease)
            onRelease(path);
    }
    QString path;
    std::function<void(const QString &)> onRelease;
};

struct FakeRequirement final : CodeSigning::Requirement
{
    explicit FakeRequirement(QString requirementText)
        : text(std::move(requirementText))
    {
    }
    QString text;
};

} // namespace

FakeSignature FakeSignature::unsignedCode()
{
    FakeSignature signature;
    signature.validity = CodeSigning::errSecCSUnsigned;
    return signature;
}

FakeSignature FakeSignature::signedBy(std::optional<QString> commonName, std::optional<QString> teamIdentifier,
                                      std::optional<QString> identifier, const QSet<QString> &satisfied,
                                      const QByteArray &der)
{
    FakeSignature signature;
    CodeSigning::SigningInformation information;
    information.certificates = QList<std::shared_ptr<const CodeSigning::Certificate>>{
        std::make_shared<FakeCertificate>(std::move(commonName), der),
        std::make_shared<FakeCertificate>(QStringLiteral("Intermediate"), "intermediate certificate"),
    };
    information.teamIdentifier = std::move(teamIdentifier);
    information.identifier = std::move(identifier);
    signature.information = information;
    signature.satisfied = satisfied;
    return signature;
}

QStringList FakeCodeSigning::testedRequirements() const
{
    const QMutexLocker locker(&m_mutex);
    return m_tested;
}

const FakeSignature &FakeCodeSigning::signatureFor(const QString &path) const
{
    const auto it = byPath.constFind(path);
    return it == byPath.cend() ? fallback : *it;
}

CodeSigning::StaticCodeResult FakeCodeSigning::createStaticCode(const QString &path, InfoPlistCache *) const
{
    const FakeSignature &signature = signatureFor(path);
    if (signature.createStatus != 0 || !signature.createsCode)
        return {signature.createStatus, nullptr};
    if (onCreate)
        onCreate(path);
    return {0, std::make_unique<FakeStaticCode>(path, onRelease)};
}

std::optional<QString> FakeCodeSigning::errorMessage(Status status) const
{
    const auto it = messages.constFind(status);
    return it == messages.cend() ? std::nullopt : std::optional(*it);
}

CodeSigning::RequirementResult FakeCodeSigning::createRequirement(const QString &text) const
{
    const Status status = compileStatus.value(text, 0);
    if (compileWithoutObject.contains(text))
        return {status, nullptr};
    return {status, std::make_unique<FakeRequirement>(text)};
}

CodeSigning::RequirementResult FakeCodeSigning::createRequirementWithData(const QByteArray &data) const
{
    return createRequirement(QString::fromUtf8(data));
}

CodeSigning::Status FakeCodeSigning::checkValidity(const StaticCode &code, const Requirement *requirement) const
{
    const FakeSignature &signature = signatureFor(static_cast<const FakeStaticCode &>(code).path);
    if (!requirement)
        return signature.validity;
    const QString &text = static_cast<const FakeRequirement *>(requirement)->text;
    {
        const QMutexLocker locker(&m_mutex);
        m_tested.append(text);
    }
    // -67050: the code does not satisfy the requirement.
    return signature.validity != 0 ? signature.validity : (signature.satisfied.contains(text) ? 0 : -67050);
}

CodeSigning::SigningInformationResult FakeCodeSigning::signingInformation(const StaticCode &code) const
{
    const FakeSignature &signature = signatureFor(static_cast<const FakeStaticCode &>(code).path);
    return {signature.informationStatus, signature.information};
}

std::optional<QString> FakeCodeSigning::commonName(const Certificate &certificate) const
{
    return static_cast<const FakeCertificate &>(certificate).commonName;
}

QByteArray FakeCodeSigning::certificateData(const Certificate &certificate) const
{
    return static_cast<const FakeCertificate &>(certificate).data;
}
