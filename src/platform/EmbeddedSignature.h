#pragma once

#include "CodeSigningStatus.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class ByteSource;
struct MachOSlice;

/// The hash algorithms a CodeDirectory may use, by their numbers in the signature format.
enum class CodeHashType : quint8 { Sha1 = 1, Sha256 = 2, Sha256Truncated = 3, Sha384 = 4 };

/// One CodeDirectory: the hashes of the code pages and of the special slots (Info.plist,
/// requirements, ...), and the code and team identifiers.
struct CodeDirectory
{
    quint32 slot = 0; ///< its slot in the SuperBlob: 0, or 0x1000 and up for alternates
    QByteArray blob;  ///< the whole blob, as hashed for its cdhash and signed by the CMS signature
    quint32 version = 0;
    quint32 flags = 0;
    CodeHashType hashType = CodeHashType::Sha1;
    quint8 hashSize = 0;
    quint8 pageSizeLog2 = 0; ///< 0: the code is one page
    quint32 hashOffset = 0;
    quint32 specialSlotCount = 0;
    quint32 codeSlotCount = 0;
    quint64 codeLimit = 0;
    QString identifier;
    std::optional<QString> teamIdentifier;

    /// The stored hash of special slot `slot` (1 = Info.plist, 2 = requirements, ...); empty when
    /// the directory has no such slot.
    [[nodiscard]] QByteArray specialSlotHash(quint32 specialSlot) const;
    [[nodiscard]] QByteArray codeSlotHash(quint32 index) const;
    /// The digest of the whole blob with the directory's own hash type, cut to 20 bytes.
    [[nodiscard]] QByteArray cdHash() const;
};

/// The parts of an embedded-signature SuperBlob.
struct EmbeddedSignature
{
    QList<CodeDirectory> codeDirectories; ///< the primary one first
    /// Every other blob by slot (requirements, entitlements, ...), whole blobs with their headers.
    QMap<quint32, QByteArray> blobs;
    /// The CMS signature (DER) inside the blob wrapper; empty for an ad-hoc signature.
    QByteArray cms;

    [[nodiscard]] const CodeDirectory &primary() const { return codeDirectories.first(); }
    /// The directory with the strongest hash type.
    [[nodiscard]] const CodeDirectory &strongest() const;
};

namespace SignatureBlob {
constexpr quint32 embeddedSignatureMagic = 0xfade0cc0;
constexpr quint32 codeDirectoryMagic = 0xfade0c02;
constexpr quint32 requirementsMagic = 0xfade0c01;
constexpr quint32 blobWrapperMagic = 0xfade0b01;
constexpr quint32 codeDirectorySlot = 0;
constexpr quint32 infoPlistSlot = 1;
constexpr quint32 requirementsSlot = 2;
constexpr quint32 resourceDirectorySlot = 3;
constexpr quint32 firstAlternateCodeDirectorySlot = 0x1000;
constexpr quint32 alternateCodeDirectoryCount = 5;
constexpr quint32 signatureSlot = 0x10000;
constexpr quint32 adhocFlag = 0x2;
/// The largest signature the reader accepts; real ones of very large executables stay far below.
constexpr qint64 maximumSignatureSize = 64 * 1024 * 1024;

/// Parses a SuperBlob. Every offset, count and size is checked against the data.
[[nodiscard]] SigningResult<EmbeddedSignature> parse(const QByteArray &superBlob);
/// Reads and parses the signature of a slice that has one.
[[nodiscard]] SigningResult<EmbeddedSignature> read(const ByteSource &source, const MachOSlice &slice);

/// The digest of `length` bytes at `offset`, read in chunks; absent when they cannot be read.
[[nodiscard]] std::optional<QByteArray> digest(const ByteSource &source, qint64 offset, qint64 length,
                                               CodeHashType type);
[[nodiscard]] QByteArray digest(const QByteArray &data, CodeHashType type);

/// Checks `directory` against the slice: every code page up to the code limit (which must be where
/// the signature starts), the Info.plist
/// (when `infoPlist` is given and the directory binds one) and every special blob present.
[[nodiscard]] SigningResult<void> verifyCodeDirectory(const ByteSource &source, const MachOSlice &slice,
                                                      const EmbeddedSignature &signature,
                                                      const CodeDirectory &directory,
                                                      const ByteSource *infoPlist);
} // namespace SignatureBlob
