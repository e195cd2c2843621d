#pragma once

#include "TestSigningAuthority.h"

#include "platform/EmbeddedSignature.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// Writes small Mach-O executables and signs them the way codesign lays signatures out: a
/// SuperBlob with a CodeDirectory per hash type, a requirements blob and a detached CMS signature
/// over the primary CodeDirectory (ad hoc: an empty one). Throws std::runtime_error on failure.
namespace MachOSigner {
enum class Architecture { Arm64, X86_64, I386 };

struct Options
{
    QString identifier;
    std::optional<QString> teamIdentifier;
    /// Absent: an ad-hoc signature.
    std::optional<SigningIdentity> identity;
    /// The Info.plist bytes to bind; empty binds none.
    QByteArray infoPlist;
    /// One CodeDirectory per entry, the first the primary one that the CMS signature covers.
    QList<CodeHashType> hashTypes{CodeHashType::Sha1, CodeHashType::Sha256};
    /// Whether the CMS signature vouches for the alternate CodeDirectories' cdhashes.
    bool vouchForAlternates = true;
    /// The CodeDirectories' page size, as a power of two.
    quint8 pageSizeLog2 = 12;
};

/// A thin unsigned executable whose code is `code` (several pages of filler when empty).
[[nodiscard]] QByteArray executable(Architecture architecture, const QByteArray &code = {});
/// A universal file of thin files (signed or not).
[[nodiscard]] QByteArray universal(const QList<QByteArray> &thinFiles);
/// Signs an unsigned thin or universal file; every slice gets its own signature.
[[nodiscard]] QByteArray sign(const QByteArray &machO, const Options &options);

/// Signs the main executable of the bundle at `localBundlePath` in place, binding its
/// Contents/Info.plist. The executable is taken from "CFBundleExecutable".
void signBundle(const QString &localBundlePath, Options options);
} // namespace MachOSigner
