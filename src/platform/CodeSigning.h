#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class InfoPlistCache;

/// The code-signing operations that the signature check needs, as a platform offers them.
///
/// Statuses follow the platform's convention: 0 is success, anything else a failure code.
/// Paths are logical; an implementation maps them under its system root. Every operation must be
/// safe to call from several threads at once.
class CodeSigning
{
public:
    using Status = qint32;
    /// The status of code that carries no signature at all.
    static constexpr Status errSecCSUnsigned = -67062;

    /// A static code object: the code on disk at one path. Opaque outside its implementation.
    class StaticCode
    {
    public:
        virtual ~StaticCode() = default;
    };
    /// A compiled requirement. Opaque outside its implementation.
    class Requirement
    {
    public:
        virtual ~Requirement() = default;
    };
    /// One certificate of a signature's chain. Opaque outside its implementation.
    class Certificate
    {
    public:
        virtual ~Certificate() = default;
    };

    struct StaticCodeResult
    {
        Status status = 0;
        std::unique_ptr<StaticCode> code;  ///< may be null even with status 0
    };
    struct RequirementResult
    {
        Status status = 0;
        std::unique_ptr<Requirement> requirement;
    };
    /// What the signing information says about the signer.
    struct SigningInformation
    {
        /// The chain, leaf first; absent when the information holds no list of certificates.
        std::optional<QList<std::shared_ptr<const Certificate>>> certificates;
        std::optional<QString> teamIdentifier;
        std::optional<QString> identifier;
    };
    struct SigningInformationResult
    {
        Status status = 0;
        /// Absent when no information (or no dictionary with text keys) came back.
        std::optional<SigningInformation> information;
    };

    virtual ~CodeSigning() = default;

    /// Creates the static code object for the bundle or file at `path` (flags 0). A bundle's Info.plist is
    /// read through `infoPlists` when given (the current scan's), and once only for the object's life.
    [[nodiscard]] virtual StaticCodeResult createStaticCode(const QString &path,
                                                            InfoPlistCache *infoPlists = nullptr) const = 0;
    /// The platform's message text for a failure status, if it has one.
    [[nodiscard]] virtual std::optional<QString> errorMessage(Status status) const = 0;
    /// Compiles a requirement text (flags 0).
    [[nodiscard]] virtual RequirementResult createRequirement(const QString &text) const = 0;
    /// Makes a requirement of its binary form, as the system stores requirements (a TCC record's csreq).
    [[nodiscard]] virtual RequirementResult createRequirementWithData(const QByteArray &data) const = 0;
    /// Validates the code's signature without the bundle's sealed resources (flags 4), and when
    /// `requirement` is given also that the signature satisfies it. 0 when both hold.
    [[nodiscard]] virtual Status checkValidity(const StaticCode &code, const Requirement *requirement) const = 0;
    /// The signing information (flags 2: the signing-information flag).
    [[nodiscard]] virtual SigningInformationResult signingInformation(const StaticCode &code) const = 0;
    [[nodiscard]] virtual std::optional<QString> commonName(const Certificate &certificate) const = 0;
    /// The certificate's DER bytes.
    [[nodiscard]] virtual QByteArray certificateData(const Certificate &certificate) const = 0;
};
