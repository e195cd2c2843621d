#pragma once

#include "CodeSigning.h"

#include <QString>

#include <tl/expected.hpp>

/// The failure statuses the Mach-O code-signing reader gives, with the platform's values.
namespace CodeSigningStatus {
constexpr CodeSigning::Status invalidObjectReference = -67071;
constexpr CodeSigning::Status staticCodeNotFound = -67068;
constexpr CodeSigning::Status unsignedCode = CodeSigning::errSecCSUnsigned;
constexpr CodeSigning::Status signatureFailed = -67061;
constexpr CodeSigning::Status signatureUnsupported = -67059;
constexpr CodeSigning::Status badDictionaryFormat = -67058;
constexpr CodeSigning::Status requirementInvalid = -67052;
constexpr CodeSigning::Status requirementFailed = -67050;
constexpr CodeSigning::Status badObjectFormat = -67049;
constexpr CodeSigning::Status infoPlistFailed = -67030;
constexpr CodeSigning::Status noMainExecutable = -67029;
constexpr CodeSigning::Status badBundleFormat = -67028;
} // namespace CodeSigningStatus

/// Why reading or checking a signature failed: the status, and what exactly was wrong.
struct SigningFailure
{
    CodeSigning::Status status = 0;
    QString detail;
};

template <typename T> using SigningResult = tl::expected<T, SigningFailure>;

inline tl::unexpected<SigningFailure> signingFailure(CodeSigning::Status status, QString detail)
{
    return tl::unexpected<SigningFailure>(SigningFailure{status, std::move(detail)});
}
