#pragma once

#include "CodeSigningStatus.h"

#include <QList>

#include <optional>

class ByteSource;

/// One architecture of a Mach-O file: a thin file is one slice, a universal file several.
struct MachOSlice
{
    qint64 offset = 0; ///< where the slice starts in the file
    qint64 size = 0;
    quint32 cpuType = 0;
    bool is64Bit = false;
    /// Where the embedded signature lies, relative to the slice; absent without LC_CODE_SIGNATURE.
    std::optional<qint64> signatureOffset;
    qint64 signatureSize = 0;
};

namespace MachOFile {
constexpr quint32 cpuTypeX86 = 7;
constexpr quint32 cpuTypeX86_64 = 0x01000007;
constexpr quint32 cpuTypeArm64 = 0x0100000c;

/// The largest file read as an executable, far above real ones. A sparse file of terabytes takes no room
/// on disk, yet hashing its code would hold the check for hours.
constexpr qint64 largestExecutableSize = qint64(8) << 30;

/// The slices of the Mach-O file in `source`. Fails with the unsigned status when the file is no
/// Mach-O file at all (a script, say), and with the bad-object status when it is a damaged one or larger
/// than `largestExecutableSize`.
[[nodiscard]] SigningResult<QList<MachOSlice>> readSlices(const ByteSource &source);

/// The slice the platform would run: arm64, else x86_64, else the first.
[[nodiscard]] const MachOSlice &preferredSlice(const QList<MachOSlice> &slices);
} // namespace MachOFile
