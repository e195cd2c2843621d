#include "EmbeddedSignature.h"

#include "ByteSource.h"
#include "MachOFile.h"
#include "OpenSsl.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {
constexpr quint32 superBlobHeaderSize = 12;
constexpr quint32 blobIndexEntrySize = 8;
constexpr quint32 blobHeaderSize = 8;
constexpr quint32 codeDirectoryBaseSize = 44;
constexpr quint32 earliestCodeDirectoryVersion = 0x20001;
constexpr quint32 scatterVersion = 0x20100;
constexpr quint32 teamVersion = 0x20200;
constexpr quint32 codeLimit64Version = 0x20300;
constexpr quint8 largestPageSizeLog2 = 30;
constexpr qint64 digestChunkSize = 1024 * 1024;
constexpr qsizetype cdHashLength = 20;

quint32 bigEndian32(const QByteArray &data, qsizetype offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

tl::unexpected<SigningFailure> broken(const QString &detail)
{
    return signingFailure(CodeSigningStatus::signatureFailed, detail);
}

const EVP_MD *messageDigest(CodeHashType type)
{
    switch (type) {
    case CodeHashType::Sha1:
        return EVP_sha1();
    case CodeHashType::Sha256:
    case CodeHashType::Sha256Truncated:
        return EVP_sha256();
    case CodeHashType::Sha384:
        return EVP_sha384();
    }
    return nullptr;
}

int expectedHashSize(CodeHashType type)
{
    switch (type) {
    case CodeHashType::Sha1:
    case CodeHashType::Sha256Truncated:
        return 20;
    case CodeHashType::Sha256:
        return 32;
    case CodeHashType::Sha384:
        return 48;
    }
    return 0;
}

int strength(CodeHashType type)
{
    switch (type) {
    case CodeHashType::Sha1:
        return 1;
    case CodeHashType::Sha256Truncated:
        return 2;
    case CodeHashType::Sha256:
        return 3;
    case CodeHashType::Sha384:
        return 4;
    }
    return 0;
}

// The NUL-terminated UTF-8 text at `offset` of the blob; absent when it runs off the end.
std::optional<QString> cString(const QByteArray &blob, quint32 offset)
{
    if (offset >= quint32(blob.size()))
        return std::nullopt;
    const qsizetype end = blob.indexOf('\0', offset);
    if (end < 0)
        return std::nullopt;
    return QString::fromUtf8(blob.constData() + offset, end - offset);
}

SigningResult<CodeDirectory> parseCodeDirectory(quint32 slot, const QByteArray &blob)
{
    const auto size = quint64(blob.size());
    if (size < codeDirectoryBaseSize)
        return broken(u"A CodeDirectory is truncated."_s);
    CodeDirectory directory;
    directory.slot = slot;
    directory.blob = blob;
    directory.version = bigEndian32(blob, 8);
    directory.flags = bigEndian32(blob, 12);
    directory.hashOffset = bigEndian32(blob, 16);
    const quint32 identifierOffset = bigEndian32(blob, 20);
    directory.specialSlotCount = bigEndian32(blob, 24);
    directory.codeSlotCount = bigEndian32(blob, 28);
    directory.codeLimit = bigEndian32(blob, 32);
    directory.hashSize = quint8(blob.at(36));
    const auto hashType = quint8(blob.at(37));
    directory.pageSizeLog2 = quint8(blob.at(39));

    if (directory.version < earliestCodeDirectoryVersion)
        return signingFailure(CodeSigningStatus::signatureUnsupported,
                              u"The CodeDirectory version is too old."_s);
    if (hashType < quint8(CodeHashType::Sha1) || hashType > quint8(CodeHashType::Sha384))
        return signingFailure(CodeSigningStatus::signatureUnsupported,
                              u"A CodeDirectory uses an unknown hash type."_s);
    directory.hashType = CodeHashType(hashType);
    if (directory.hashSize != expectedHashSize(directory.hashType))
        return broken(u"A CodeDirectory's hash size does not fit its hash type."_s);
    if (directory.version >= scatterVersion) {
        if (size < codeDirectoryBaseSize + 4)
            return broken(u"A CodeDirectory is truncated."_s);
        if (bigEndian32(blob, 44) != 0)
            return signingFailure(CodeSigningStatus::signatureUnsupported,
                                  u"Scattered code is not supported."_s);
    }
    if (directory.version >= teamVersion) {
        if (size < codeDirectoryBaseSize + 8)
            return broken(u"A CodeDirectory is truncated."_s);
        if (const quint32 teamOffset = bigEndian32(blob, 48); teamOffset != 0) {
            directory.teamIdentifier = cString(blob, teamOffset);
            if (!directory.teamIdentifier)
                return broken(u"A CodeDirectory's team identifier lies outside it."_s);
        }
    }
    if (directory.version >= codeLimit64Version) {
        if (size < codeDirectoryBaseSize + 20)
            return broken(u"A CodeDirectory is truncated."_s);
        if (const quint64 codeLimit64 = qFromBigEndian<quint64>(blob.constData() + 56); codeLimit64 != 0)
            directory.codeLimit = codeLimit64;
    }
    const std::optional<QString> identifier = cString(blob, identifierOffset);
    if (!identifier)
        return broken(u"A CodeDirectory's identifier lies outside it."_s);
    directory.identifier = *identifier;

    // 64-bit arithmetic: the counts are 32-bit and their products cannot overflow.
    const quint64 specialBytes = quint64(directory.specialSlotCount) * directory.hashSize;
    const quint64 codeBytes = quint64(directory.codeSlotCount) * directory.hashSize;
    if (directory.hashOffset < specialBytes || directory.hashOffset > size ||
        codeBytes > size - directory.hashOffset)
        return broken(u"A CodeDirectory's hashes lie outside it."_s);
    if (directory.pageSizeLog2 > largestPageSizeLog2)
        return broken(u"A CodeDirectory has an impossible page size."_s);
    quint64 pages = 0;
    if (directory.codeLimit > 0) {
        if (directory.pageSizeLog2 == 0) {
            pages = 1;
        } else {
            const quint64 pageSize = quint64(1) << directory.pageSizeLog2;
            pages = directory.codeLimit / pageSize + (directory.codeLimit % pageSize != 0 ? 1 : 0);
        }
    }
    if (pages != directory.codeSlotCount)
        return broken(u"A CodeDirectory's page count does not fit its code limit."_s);
    return directory;
}

/// Hashes code pages with one digest context for all of them.
class PageDigest
{
public:
    explicit PageDigest(CodeHashType type)
        : m_context(EVP_MD_CTX_new()),
          // Fetched once: initialising with the built-in method would look the implementation up for
          // every page.
          m_fetched(EVP_MD_fetch(nullptr, EVP_MD_get0_name(messageDigest(type)), nullptr)),
          m_digest(m_fetched ? m_fetched.get() : messageDigest(type)), m_size(expectedHashSize(type))
    {
    }
    /// Whether the digest of `length` bytes at `data` begins with the `m_size` bytes at `expected`;
    /// none when the digest cannot be computed.
    std::optional<bool> matches(const char *data, quint64 length, const char *expected)
    {
        unsigned char result[EVP_MAX_MD_SIZE];
        unsigned int resultLength = 0;
        if (!m_context || EVP_DigestInit_ex(m_context.get(), m_digest, nullptr) != 1 ||
            EVP_DigestUpdate(m_context.get(), data, size_t(length)) != 1 ||
            EVP_DigestFinal_ex(m_context.get(), result, &resultLength) != 1 || int(resultLength) < m_size)
            return std::nullopt;
        return std::memcmp(result, expected, size_t(m_size)) == 0;
    }

private:
    EvpMdCtxPtr m_context;
    std::unique_ptr<EVP_MD, OpenSslDeleter<EVP_MD_free>> m_fetched;
    const EVP_MD *m_digest;
    int m_size;
};

bool isAllZero(const QByteArray &data)
{
    return std::all_of(data.cbegin(), data.cend(), [](char byte) { return byte == 0; });
}
} // namespace

QByteArray CodeDirectory::specialSlotHash(quint32 specialSlot) const
{
    if (specialSlot == 0 || specialSlot > specialSlotCount)
        return {};
    return blob.mid(qsizetype(hashOffset) - qsizetype(specialSlot) * hashSize, hashSize);
}

QByteArray CodeDirectory::codeSlotHash(quint32 index) const
{
    if (index >= codeSlotCount)
        return {};
    return blob.mid(qsizetype(hashOffset) + qsizetype(index) * hashSize, hashSize);
}

QByteArray CodeDirectory::cdHash() const
{
    return SignatureBlob::digest(blob, hashType).left(cdHashLength);
}

const CodeDirectory &EmbeddedSignature::strongest() const
{
    return *std::max_element(codeDirectories.cbegin(), codeDirectories.cend(),
                             [](const CodeDirectory &a, const CodeDirectory &b) {
                                 return strength(a.hashType) < strength(b.hashType);
                             });
}

namespace SignatureBlob {

SigningResult<EmbeddedSignature> parse(const QByteArray &superBlob)
{
    const auto size = quint64(superBlob.size());
    if (size < superBlobHeaderSize || bigEndian32(superBlob, 0) != embeddedSignatureMagic)
        return broken(u"The embedded signature is not a signature SuperBlob."_s);
    const quint32 length = bigEndian32(superBlob, 4);
    const quint32 count = bigEndian32(superBlob, 8);
    if (length < superBlobHeaderSize || length > size)
        return broken(u"The signature SuperBlob's length does not fit its data."_s);
    if (quint64(count) * blobIndexEntrySize > length - superBlobHeaderSize)
        return broken(u"The signature SuperBlob's index reaches past its end."_s);

    EmbeddedSignature signature;
    QMap<quint32, CodeDirectory> directories;
    QSet<quint32> seen;
    for (quint32 index = 0; index < count; ++index) {
        const qsizetype entry = superBlobHeaderSize + qsizetype(index) * blobIndexEntrySize;
        const quint32 type = bigEndian32(superBlob, entry);
        const quint32 offset = bigEndian32(superBlob, entry + 4);
        if (offset > length || length - offset < blobHeaderSize)
            return broken(u"A signature blob lies outside the SuperBlob."_s);
        const quint32 magic = bigEndian32(superBlob, offset);
        const quint32 blobLength = bigEndian32(superBlob, offset + 4);
        if (blobLength < blobHeaderSize || blobLength > length - offset)
            return broken(u"A signature blob lies outside the SuperBlob."_s);
        if (seen.contains(type))
            return broken(u"The SuperBlob holds two blobs for one slot."_s);
        seen.insert(type);
        const QByteArray blob = superBlob.mid(offset, blobLength);

        const bool isDirectory = type == codeDirectorySlot ||
                                 (type >= firstAlternateCodeDirectorySlot &&
                                  type < firstAlternateCodeDirectorySlot + alternateCodeDirectoryCount);
        if (isDirectory) {
            if (magic != codeDirectoryMagic)
                return broken(u"A CodeDirectory slot holds another kind of blob."_s);
            SigningResult<CodeDirectory> directory = parseCodeDirectory(type, blob);
            if (!directory)
                return tl::unexpected(directory.error());
            directories.insert(type, *directory);
        } else if (type == signatureSlot) {
            if (magic != blobWrapperMagic)
                return broken(u"The signature slot holds another kind of blob."_s);
            signature.cms = blob.mid(blobHeaderSize);
        } else {
            if (type == requirementsSlot && magic != requirementsMagic)
                return broken(u"The requirements slot holds another kind of blob."_s);
            signature.blobs.insert(type, blob);
        }
    }
    if (!directories.contains(codeDirectorySlot))
        return broken(u"The signature has no CodeDirectory."_s);
    signature.codeDirectories = directories.values(); // ordered by slot: the primary comes first
    return signature;
}

SigningResult<EmbeddedSignature> read(const ByteSource &source, const MachOSlice &slice)
{
    if (!slice.signatureOffset)
        return signingFailure(CodeSigningStatus::unsignedCode, u"The code has no signature."_s);
    if (slice.signatureSize > maximumSignatureSize)
        return broken(u"The embedded signature is impossibly large."_s);
    const std::optional<QByteArray> data =
        source.read(slice.offset + *slice.signatureOffset, slice.signatureSize);
    if (!data)
        return signingFailure(CodeSigningStatus::badObjectFormat,
                              u"The embedded signature cannot be read."_s);
    return parse(*data);
}

std::optional<QByteArray> digest(const ByteSource &source, qint64 offset, qint64 length, CodeHashType type)
{
    if (!source.contains(offset, length))
        return std::nullopt;
    EvpMdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), messageDigest(type), nullptr) != 1)
        return std::nullopt;
    for (qint64 done = 0; done < length;) {
        const qint64 chunk = std::min(digestChunkSize, length - done);
        const std::optional<QByteArray> data = source.read(offset + done, chunk);
        if (!data || EVP_DigestUpdate(context.get(), data->constData(), size_t(data->size())) != 1)
            return std::nullopt;
        done += chunk;
    }
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int resultLength = 0;
    if (EVP_DigestFinal_ex(context.get(), result, &resultLength) != 1)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(result), qsizetype(resultLength))
        .left(expectedHashSize(type));
}

QByteArray digest(const QByteArray &data, CodeHashType type)
{
    return digest(MemoryByteSource(data), 0, data.size(), type).value_or(QByteArray());
}

SigningResult<void> verifyCodeDirectory(const ByteSource &source, const MachOSlice &slice,
                                        const EmbeddedSignature &signature, const CodeDirectory &directory,
                                        const ByteSource *infoPlist)
{
    // The code runs up to the signature: bytes between the two would be covered by nothing.
    if (!slice.signatureOffset || directory.codeLimit != quint64(*slice.signatureOffset))
        return broken(u"The code limit does not end where the signature starts."_s);

    // Special slots: the Info.plist on disk, and every blob the SuperBlob carries. A slot of zeros
    // binds nothing.
    const QByteArray infoHash = directory.specialSlotHash(infoPlistSlot);
    if (infoPlist && !infoHash.isEmpty() && !isAllZero(infoHash)) {
        const std::optional<QByteArray> actual = digest(*infoPlist, 0, infoPlist->size(), directory.hashType);
        if (actual != infoHash)
            return signingFailure(CodeSigningStatus::infoPlistFailed,
                                  u"The Info.plist does not match the signature."_s);
    }
    for (quint32 slot = requirementsSlot; slot <= directory.specialSlotCount; ++slot) {
        if (slot == resourceDirectorySlot)
            continue; // the sealed resources are not validated
        const QByteArray expected = directory.specialSlotHash(slot);
        const auto blob = signature.blobs.constFind(slot);
        if (blob == signature.blobs.cend()) {
            if (!isAllZero(expected))
                return broken(u"A signed component is missing from the signature."_s);
        } else if (digest(*blob, directory.hashType) != expected) {
            return broken(u"A component of the signature has been modified."_s);
        }
    }
    for (auto blob = signature.blobs.cbegin(); blob != signature.blobs.cend(); ++blob) {
        if (blob.key() > directory.specialSlotCount && blob.key() < firstAlternateCodeDirectorySlot)
            return broken(u"The signature holds a component its CodeDirectory does not seal."_s);
    }

    const quint64 pageSize =
        directory.pageSizeLog2 == 0 ? directory.codeLimit : quint64(1) << directory.pageSizeLog2;
    const auto unreadable = [] {
        return signingFailure(CodeSigningStatus::badObjectFormat, u"The code cannot be read."_s);
    };
    const auto modified = [] { return broken(u"The code has been modified since it was signed."_s); };
    if (directory.codeSlotCount == 0)
        return {};
    if (pageSize > quint64(digestChunkSize)) {
        // Pages larger than a chunk are hashed as a stream, so memory stays bounded.
        for (quint32 page = 0; page < directory.codeSlotCount; ++page) {
            const quint64 start = quint64(page) * pageSize;
            const quint64 length = std::min(pageSize, directory.codeLimit - start);
            const std::optional<QByteArray> actual =
                digest(source, slice.offset + qint64(start), qint64(length), directory.hashType);
            if (!actual)
                return unreadable();
            if (*actual != directory.codeSlotHash(page))
                return modified();
        }
        return {};
    }

    // Many pages per read, each hashed from memory with one reused context: the per-page cost stays
    // small beside the hashing itself.
    PageDigest pageDigest(directory.hashType);
    const quint64 pagesPerChunk = quint64(digestChunkSize) / pageSize;
    for (quint64 first = 0; first < directory.codeSlotCount; first += pagesPerChunk) {
        const quint64 start = first * pageSize;
        const quint64 length = std::min(pagesPerChunk * pageSize, directory.codeLimit - start);
        const std::optional<QByteArray> chunk = source.read(slice.offset + qint64(start), qint64(length));
        if (!chunk)
            return unreadable();
        for (quint64 offset = 0; offset < length; offset += pageSize) {
            const auto page = quint32(first + offset / pageSize);
            const std::optional<bool> matches = pageDigest.matches(
                chunk->constData() + offset, std::min(pageSize, length - offset),
                directory.blob.constData() + directory.hashOffset + quint64(page) * directory.hashSize);
            if (!matches)
                return unreadable();
            if (!*matches)
                return modified();
        }
    }
    return {};
}

} // namespace SignatureBlob
