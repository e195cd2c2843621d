#pragma once

#include "CodeSignature.h"

#include "platform/CodeSigning.h"

#include <QByteArray>
#include <QString>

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

/// How far the code at the logical path `appPath` shows itself to be the app a permission was granted
/// to, weakest first: nothing (no signature, an ad-hoc or broken one, nothing readable, or a certificate
/// that does not chain to a trusted anchor, which anyone can make), a valid signature that chains to Apple,
/// a signature that satisfies `requirement` (the binary form the permission stored; empty for none).
enum class Standing { Unproven, AppleAnchored, SatisfiesRequirement };
/// Blocks for one validation of the code (and no more, whatever is tested against it).
[[nodiscard]] Standing standing(const CodeSigning &signing, const QString &appPath,
                                const QByteArray &requirement, InfoPlistCache *infoPlists = nullptr);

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
