#pragma once

#include "core/CodeSignature.h"

#include <QString>

// The texts the identity views and the app detail's signature row derive from a code signature. All are
// shown as they are, not looked up as localization keys.

/// Why a check gave no identity result, by its failure alone: the app disappeared, could not be
/// inspected, or no result came.
[[nodiscard]] QString checkFailureText(const std::optional<CodeSignature::CheckFailure> &failure);

/// Who signed the app, for its row's signer line: "Apple", the Developer ID or other signer's name
/// (with a fallback when there is none), "Mac App Store", "TestFlight Beta", "No code signature",
/// "Signature couldn't be verified", or for an unreadable signature why no result came (without the
/// platform's message).
[[nodiscard]] QString signerText(const CodeSignature &signature);

/// Why the check gave no identity result, by the check failure alone, followed by " macOS reported: "
/// and the platform's message trimmed, when that message has anything but blanks.
[[nodiscard]] QString identityFailureHelp(const CodeSignature &signature);
