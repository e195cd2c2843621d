#pragma once

#include "platform/CodeSigning.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <functional>

/// A certificate of the fake: its common name and DER bytes as given.
struct FakeCertificate final : CodeSigning::Certificate
{
    FakeCertificate(std::optional<QString> name, QByteArray der)
        : commonName(std::move(name))
        , data(std::move(der))
    {
    }
    std::optional<QString> commonName;
    QByteArray data;
};

/// What the fake platform answers for one path.
struct FakeSignature
{
    CodeSigning::Status createStatus = 0;
    bool createsCode = true; ///< with status 0, whether an object comes back
    CodeSigning::Status validity = 0;
    CodeSigning::Status informationStatus = 0;
    std::optional<CodeSigning::SigningInformation> information;
    /// The requirement texts the signature satisfies.
    QSet<QString> satisfied;

    /// Code without a signature (-67062).
    [[nodiscard]] static FakeSignature unsignedCode();
    /// A valid signature with one leaf certificate.
    [[nodiscard]] static FakeSignature signedBy(std::optional<QString> commonName,
                                                std::optional<QString> teamIdentifier,
                                                std::optional<QString> identifier, const QSet<QString> &satisfied,
                                                const QByteArray &der = "leaf certificate");
};

/// A code-signing platform whose answers a test sets per path, recording the requirements it is
/// asked about. Thread-safe once configured.
class FakeCodeSigning final : public CodeSigning
{
public:
    FakeSignature fallback;                  ///< for paths not in `byPath`
    QHash<QString, FakeSignature> byPath;
    QHash<Status, QString> messages;         ///< error texts by status
    QHash<QString, Status> compileStatus;    ///< requirement texts that compile with another status
    QSet<QString> compileWithoutObject;      ///< requirement texts that yield no object
    /// Called on the checking thread when a code object is created (may block) and when it is released.
    std::function<void(const QString &path)> onCreate;
    std::function<void(const QString &path)> onRelease;

    /// The requirement texts tested with `checkValidity`, in order.
    [[nodiscard]] QStringList testedRequirements() const;

    [[nodiscard]] StaticCodeResult createStaticCode(const QString &path,
                                                    InfoPlistCache *infoPlists = nullptr) const override;
    [[nodiscard]] std::optional<QString> errorMessage(Status status) const override;
    [[nodiscard]] RequirementResult createRequirement(const QString &text) const override;
    /// The fake takes a requirement's binary form to be its text in UTF-8.
    [[nodiscard]] RequirementResult createRequirementWithData(const QByteArray &data) const override;
    [[nodiscard]] Status checkValidity(const StaticCode &code, const Requirement *requirement) const override;
    [[nodiscard]] SigningInformationResult signingInformation(const StaticCode &code) const override;
    [[nodiscard]] std::optional<QString> commonName(const Certificate &certificate) const override;
    [[nodiscard]] QByteArray certificateData(const Certificate &certificate) const override;

private:
    [[nodiscard]] const FakeSignature &signatureFor(const QString &path) const;

    mutable QMutex m_mutex;
    mutable QStringList m_tested;
};
