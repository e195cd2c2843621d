#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// What the code signature of one app bundle says: who signed it, whether the signature holds, and
/// the identity fingerprint by which the same app can be recognized again.
struct CodeSignature
{
    /// Raw texts equal the names ("unsigned" for `unsigned_`, whose name is a C++ keyword).
    enum class Trust {
        apple,
        developerID,
        appStore,
        testFlight,
        otherSigned,
        unsigned_,
        invalid,
        unreadable,
    };
    /// Why no signature could be read (only with trust `unreadable`).
    enum class CheckFailure {
        notFound,     ///< nothing exists at the path
        couldNotOpen, ///< the path exists but the platform cannot open it as code
    };

    Trust trust = Trust::unreadable;
    /// Short display name of the signer; present only for the five signed levels.
    std::optional<QString> signer;
    /// "team:…", "certificate:…" (either with "|identifier:…") or "executable:…".
    std::optional<QString> identityFingerprint;
    std::optional<CheckFailure> checkFailure;
    /// The platform's message for a `couldNotOpen` failure, when it has one.
    std::optional<QString> checkFailureDetail;

    /// Signed by Apple, a Developer ID, the Mac App Store or TestFlight.
    [[nodiscard]] bool isTrustworthy() const;
    /// Other-signed, unsigned or invalid with a fingerprint: only such apps can be marked as recognized.
    [[nodiscard]] bool canBeRecognized() const;

    [[nodiscard]] static QString toString(Trust trust);
    [[nodiscard]] static QString toString(CheckFailure failure);
    [[nodiscard]] static std::optional<Trust> trustFromString(const QString &text);
    [[nodiscard]] static std::optional<CheckFailure> checkFailureFromString(const QString &text);

    /// "trust" always; the other keys only when present.
    [[nodiscard]] QJsonObject toJson() const;
    /// Requires "trust" with one of the eight raw texts; absent when the object does not decode.
    [[nodiscard]] static std::optional<CodeSignature> fromJson(const QJsonObject &object);

    friend bool operator==(const CodeSignature &, const CodeSignature &) = default;
};
size_t qHash(const CodeSignature &signature, size_t seed = 0);
