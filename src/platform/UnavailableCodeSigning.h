#pragma once

#include "CodeSigning.h"

/// The code signing of a platform that cannot read signatures yet: every path fails to open as code
/// with one status and the message "Code signatures cannot be read on this platform yet.", so apps
/// show as unreadable and never with a made-up trust level.
class UnavailableCodeSigning final : public CodeSigning
{
public:
    /// The creation status every path gets (the Security framework's "not implemented").
    static constexpr Status unavailableStatus = -4;

    [[nodiscard]] StaticCodeResult createStaticCode(const QString &path) const override;
    [[nodiscard]] std::optional<QString> errorMessage(Status status) const override;
    [[nodiscard]] RequirementResult createRequirement(const QString &text) const override;
    [[nodiscard]] Status checkValidity(const StaticCode &code, const Requirement *requirement) const override;
    [[nodiscard]] SigningInformationResult signingInformation(const StaticCode &code) const override;
    [[nodiscard]] std::optional<QString> commonName(const Certificate &certificate) const override;
    [[nodiscard]] QByteArray certificateData(const Certificate &certificate) const override;
};
