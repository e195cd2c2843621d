/*
 * Reads a thin or universal Mach-O file from a ByteSource into MachOSlice records, each giving an
 * architecture's range and its code-signature data. `readSlices` checks the size and magic, then
 * passes a universal file to `readFat` and a thin file to `readThin`; `readFat` calls `readThin`
 * for each architecture entry. `readThin` accepts either byte order, walks the load commands
 * within their bounds and records at most one code-signature command. Malformed files fail with
 * badObjectFormat, while files that are not Mach-O at all report unsignedCode. `preferredSlice`
 * chooses among the results.
 */
#include "MachOFile.h"

#include "ByteSource.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {
constexpr quint32 machMagic32 = 0xfeedface;
constexpr quint32 machMagic64 = 0xfeedfacf;
constexpr quint32 fatMagic = 0xcafebabe;
constexpr quint32 fatMagic64 = 0xcafebabf;
constexpr quint32 loadCommandCodeSignature = 0x1d;
constexpr qint64 headerSize32 = 28;
constexpr qint64 headerSize64 = 32;
constexpr qint64 fatArchSize32 = 20;
constexpr qint64 fatArchSize64 = 32;
// More architectures than any real universal file has; also what tells a Java class file (same
// magic, a version number where the count would be) from a universal binary.
constexpr quint32 maximumArchitectures = 32;
// Load commands of real executables take kilobytes; this bounds what one read may ask for.
constexpr quint32 maximumLoadCommandBytes = 16 * 1024 * 1024;

quint32 bigEndian32(const QByteArray &data, qsizetype offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

quint64 bigEndian64(const QByteArray &data, qsizetype offset)
{
    return qFromBigEndian<quint64>(data.constData() + offset);
}

SigningResult<MachOSlice> readThin(const ByteSource &source, qint64 offset, qint64 size)
{
    const auto bad = [](const QString &detail) {
        return signingFailure(CodeSigningStatus::badObjectFormat, detail);
    };
    const std::optional<QByteArray> magicBytes = source.read(offset, 4);
    if (!magicBytes)
        return bad(u"The Mach-O header is truncated."_s);
    // The magic is read both ways: a match read little-endian means little-endian fields, and a
    // match only when read big-endian means big-endian ones; `field` then reads every header word
    // in that order.
    const quint32 littleMagic = qFromLittleEndian<quint32>(magicBytes->constData());
    const quint32 bigMagic = bigEndian32(*magicBytes, 0);
    bool bigEndianFile = false;
    bool is64 = false;
    if (littleMagic == machMagic32 || littleMagic == machMagic64) {
        is64 = littleMagic == machMagic64;
    } else if (bigMagic == machMagic32 || bigMagic == machMagic64) {
        is64 = bigMagic == machMagic64;
        bigEndianFile = true;
    } else {
        return bad(u"A slice is not a Mach-O image."_s);
    }
    const qint64 headerSize = is64 ? headerSize64 : headerSize32;
    // `size` is the slice's length; a 64-bit header takes 32 bytes, a 32-bit one 28.
    if (size < headerSize)
        return bad(u"The Mach-O header is truncated."_s);
    const std::optional<QByteArray> header = source.read(offset, headerSize);
    if (!header)
        return bad(u"The Mach-O header is truncated."_s);
    const auto field = [&](const QByteArray &data, qsizetype at) {
        return bigEndianFile ? bigEndian32(data, at) : qFromLittleEndian<quint32>(data.constData() + at);
    };
    MachOSlice slice;
    slice.offset = offset;
    slice.size = size;
    slice.is64Bit = is64;
    // Standard mach_header layout: cputype at 4, ncmds at 16, sizeofcmds at 20.
    slice.cpuType = field(*header, 4);
    const quint32 commandCount = field(*header, 16);
    const quint32 commandBytes = field(*header, 20);
    // The load commands must fit both the cap and the slice after its header; for example, a
    // 1000-byte 64-bit slice allows at most 968 bytes.
    if (commandBytes > maximumLoadCommandBytes || commandBytes > size - headerSize)
        return bad(u"The load commands reach past the end of the file."_s);
    const std::optional<QByteArray> commands = source.read(offset + headerSize, commandBytes);
    if (!commands)
        return bad(u"The load commands cannot be read."_s);

    qint64 at = 0;
    for (quint32 index = 0; index < commandCount; ++index) {
        // Each command needs 8 bytes for its type and size. Requiring a size of at least 8
        // guarantees the walk advances, and a size within what remains keeps it inside the area.
        if (commandBytes - at < 8)
            return bad(u"A load command reaches past the load-command area."_s);
        const quint32 command = field(*commands, at);
        const quint32 commandSize = field(*commands, at + 4);
        if (commandSize < 8 || commandSize > commandBytes - at)
            return bad(u"A load command has an impossible size."_s);
        if (command == loadCommandCodeSignature) {
            // Type, size, data offset and data size take 16 bytes.
            if (commandSize < 16)
                return bad(u"The code-signature load command is truncated."_s);
            if (slice.signatureOffset)
                return bad(u"The file has more than one code-signature load command."_s);
            const qint64 dataOffset = field(*commands, at + 8);
            const qint64 dataSize = field(*commands, at + 12);
            // Offsets are relative to the slice start. The data must begin after the load commands
            // and end within the slice, with `dataSize > size` tested first so `size - dataSize`
            // cannot go negative. For example, size 1000 and dataSize 200 allow an offset of at
            // most 800.
            if (dataOffset < headerSize + commandBytes || dataSize > size || dataOffset > size - dataSize)
                return bad(u"The code signature lies outside the file."_s);
            slice.signatureOffset = dataOffset;
            slice.signatureSize = dataSize;
        }
        at += commandSize;
    }
    return slice;
}

SigningResult<QList<MachOSlice>> readFat(const ByteSource &source, bool wide)
{
    const auto bad = [](const QString &detail) {
        return signingFailure(CodeSigningStatus::badObjectFormat, detail);
    };
    const std::optional<QByteArray> header = source.read(0, 8);
    // `readSlices` has already read these 8 bytes and limited the count to 1..32.
    const quint32 count = bigEndian32(*header, 4);
    const qint64 entrySize = wide ? fatArchSize64 : fatArchSize32;
    // The architecture table follows the 8-byte header, one entry per architecture.
    const std::optional<QByteArray> table = source.read(8, entrySize * count);
    if (!table)
        return bad(u"The universal header is truncated."_s);
    QList<MachOSlice> slices;
    for (quint32 index = 0; index < count; ++index) {
        const qsizetype at = qsizetype(index) * entrySize;
        // fat_arch holds cputype at 0 and a 32-bit offset at 8 with size at 12; fat_arch_64 holds
        // a 64-bit offset at 8 with size at 16.
        const quint64 offset = wide ? bigEndian64(*table, at + 8) : bigEndian32(*table, at + 8);
        const quint64 size = wide ? bigEndian64(*table, at + 16) : bigEndian32(*table, at + 12);
        if (offset > quint64(source.size()) || size > quint64(source.size()) - offset)
            return bad(u"An architecture of the universal file lies outside the file."_s);
        // A slice must start after the table; two 32-bit entries, for example, end the table at
        // byte 48.
        if (offset < quint64(8 + entrySize * count))
            return bad(u"An architecture overlaps the universal header."_s);
        SigningResult<MachOSlice> slice = readThin(source, qint64(offset), qint64(size));
        if (!slice)
            return tl::unexpected(slice.error());
        // The cpu type in the table entry must equal the one in the slice's own header.
        if (slice->cpuType != bigEndian32(*table, at))
            return bad(u"An architecture's header contradicts the universal header."_s);
        slices.append(*slice);
    }
    return slices;
}
} // namespace

namespace MachOFile {

SigningResult<QList<MachOSlice>> readSlices(const ByteSource &source)
{
    const auto notMachO = [] {
        return signingFailure(CodeSigningStatus::unsignedCode, u"The file is not a Mach-O executable."_s);
    };
    // Oversized files are refused before anything is read.
    if (source.size() > largestExecutableSize)
        return signingFailure(CodeSigningStatus::badObjectFormat, u"The file is larger than any real executable."_s);
    const std::optional<QByteArray> start = source.read(0, 8);
    if (!start)
        return notMachO();
    // Universal headers are big-endian whatever the slices use, so only the big-endian reading is
    // tested for them.
    const quint32 bigMagic = bigEndian32(*start, 0);
    if (bigMagic == fatMagic || bigMagic == fatMagic64) {
        const quint32 count = bigEndian32(*start, 4);
        if (count == 0 || count > maximumArchitectures)
            return notMachO();
        return readFat(source, bigMagic == fatMagic64);
    }
    const quint32 littleMagic = qFromLittleEndian<quint32>(start->constData());
    const bool thin = littleMagic == machMagic32 || littleMagic == machMagic64 || bigMagic == machMagic32 ||
                      bigMagic == machMagic64;
    if (!thin)
        return notMachO();
    SigningResult<MachOSlice> slice = readThin(source, 0, source.size());
    if (!slice)
        return tl::unexpected(slice.error());
    return QList<MachOSlice>{*slice};
}

const MachOSlice &preferredSlice(const QList<MachOSlice> &slices)
{
    // Tries arm64, then x86_64, else the first slice. A successful `readSlices` never returns an
    // empty list, so `first` has a slice to return for it.
    for (const quint32 cpuType : {cpuTypeArm64, cpuTypeX86_64}) {
        for (const MachOSlice &slice : slices) {
            if (slice.cpuType == cpuType)
                return slice;
        }
    }
    return slices.first();
}

} // namespace MachOFile
