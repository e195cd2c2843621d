#pragma once

#include "CodeSignature.h"

#include "platform/CodeSigning.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class InfoPlistCache;
class QIODevice;
class SystemRoot;

/// Classifies the code signature of one app bundle. Stateless: any number of checks may run at once
/// on any threads, each creating and releasing its own platform objects. Nothing is logged or thrown;
/// every failure is carried in the returned record.
namespace SignatureChecker {

/// Bytes read from the main executable at a time, so memory stays bounded whatever its size.
inline constexpr qint64 executableChunkSize = 1024 * 1024;

/// The requirement texts, compiled afresh for every check.
inline constexpr QStringView appleRequirement = u"anchor apple";
inline constexpr QStringView appleGenericRequirement = u"anchor apple generic";
inline constexpr QStringView developerIDRequirement =
    u"anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
    u"certificate leaf[field.1.2.840.113635.100.6.1.13] exists";
inline constexpr QStringView macAppStoreRequirement =
    u"anchor apple generic and certificate leaf[field.1.2.840.113635.100.6.1.9] exists";

/// The classification of the bundle at the logical path `appPath`. Blocks for the validity tests and,
/// for unsigned or invalid code, for one pass over the main executable. The bundle's Info.plist is read
/// through `infoPlists` when given (the current scan's).
[[nodiscard]] CodeSignature check(const SystemRoot &root, const CodeSigning &signing, const QString &appPath,
                                  InfoPlistCache *infoPlists = nullptr);

/// How far code shows itself to be the app a permission was granted to, weakest first: nothing (no
/// signature, an ad-hoc or broken one, nothing readable, or a certificate that does not chain to a trusted
/// anchor, which anyone can make), a valid signature that chains to Apple, a signature that satisfies the
/// requirement the permission stored.
enum class Standing { Unproven, AppleAnchored, SatisfiesRequirement };

/// The code of one bundle, validated once, against which any number of stored requirements are then tested,
/// each for the cost of that test alone: the validation, which reads the code, is the costly part and does
/// not depend on the requirement. Not thread-safe.
class ValidatedCode final
{
public:
    /// Blocks for one validation of the code at the logical path `appPath`; its Info.plist is read through
    /// `infoPlists` when given (the current scan's).
    ValidatedCode(const CodeSigning &signing, const QString &appPath, InfoPlistCache *infoPlists = nullptr);

    /// The code's standing for a permission stored with `requirement`, made by `createRequirementWithData`
    /// of the binary form the permission stored; null for none, or for one that could not be made.
    [[nodiscard]] Standing standing(const CodeSigning::Requirement *requirement);

private:
    const CodeSigning &m_signing;
    std::unique_ptr<CodeSigning::StaticCode> m_code; ///< null unless the signature is valid
    std::optional<bool> m_appleAnchored;
};

/// "executable:" and the SHA-256 of the bundle's main executable; absent when the bundle names none
/// or the file cannot be opened or read to its end, or is larger than any real executable.
[[nodiscard]] std::optional<QString> executableFingerprint(const SystemRoot &root, const QString &appPath,
                                                           InfoPlistCache *infoPlists = nullptr);

/// SHA-256 of everything `device` (open for reading) yields, read in chunks of `executableChunkSize`
/// until a read returns nothing; absent when a read fails (no partial digest is used).
[[nodiscard]] std::optional<QByteArray> sha256(QIODevice &device);

/// SHA-256 of the certificate's DER data as 64 lowercase hexadecimal digits.
[[nodiscard]] QString certificateFingerprint(const CodeSigning &signing, const CodeSigning::Certificate &certificate);

/// Lowercase hexadecimal digits, two per byte.
[[nodiscard]] QString hexString(const QByteArray &bytes);

} // namespace SignatureChecker
