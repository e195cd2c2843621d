#include "UnavailableCodeSigning.h"

using namespace Qt::StringLiterals;

CodeSigning::StaticCodeResult UnavailableCodeSigning::createStaticCode(const QString &) const
{
    return {unavailableStatus, nullptr};
}

std::optional<QString> UnavailableCodeSigning::errorMessage(Status status) const
{
    if (status != unavailableStatus)
        return std::nullopt;
    return u"Code signatures cannot be read on this platform yet."_s;
}

// No static code object is ever created, so the operations below are never reached; they answer
// as a platform without code signing would.
CodeSigning::RequirementResult UnavailableCodeSigning::createRequirement(const QString &) const
{
    return {unavailableStatus, nullptr};
}

CodeSigning::Status UnavailableCodeSigning::checkValidity(const StaticCode &, const Requirement *) const
{
    return unavailableStatus;
}

CodeSigning::SigningInformationResult UnavailableCodeSigning::signingInformation(const StaticCode &) const
{
    return {unavailableStatus, std::nullopt};
}

std::optional<QString> UnavailableCodeSigning::commonName(const Certificate &) const
{
    return std::nullopt;
}

QByteArray UnavailableCodeSigning::certificateData(const Certificate &) const
{
    return {};
}
