/*
 * Builds unsigned Mach-O executables and universal files from scratch, then signs them by adding a
 * code-signature load command and appending an embedded signature. sign splits a universal file
 * into its slices. signThin adds the command and sizes the signature area, and superBlob assembles
 * one CodeDirectory per hash type, a requirements blob and a CMS wrapper. cmsSignature signs the
 * primary CodeDirectory with OpenSSL when an identity is given. Signature structures are written
 * big-endian, while Mach-O headers are read and patched little-endian, and every failed check
 * throws std::runtime_error through require.
 */
#include "MachOSigner.h"

#include "platform/OpenSsl.h"
#include "platform/Plist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <QtEndian>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
constexpr quint32 machMagic32 = 0xfeedface;
constexpr quint32 machMagic64 = 0xfeedfacf;
constexpr quint32 fatMagic = 0xcafebabe;
constexpr quint32 loadCommandUuid = 0x1b;
constexpr quint32 loadCommandCodeSignature = 0x1d;
// Offset where executable() places the code after the header and load commands. signThin needs its
// new load command to end at or before this offset, and the CodeDirectory records it as the
// executable segment limit.
constexpr qsizetype codeStart = 0x400;
// Universal slices are aligned to 2^14 = 16384 bytes, and the universal header is padded to that
// size.
constexpr quint32 fatAlignmentLog2 = 14;
constexpr quint32 codeDirectoryVersion = 0x20400;
// Bytes from the blob's magic to the identifier string: the 8-byte magic and length plus the 80
// bytes of fields that codeDirectory appends before the identifier.
constexpr quint32 codeDirectoryHeaderSize = 88;
// The Info.plist and requirements slots, hashed ahead of the page hashes.
constexpr quint32 specialSlotCount = 2;

// Turns each failed check into a std::runtime_error carrying `what`, which is what callers of
// MachOSigner see.
void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

void appendBig32(QByteArray &data, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

void appendBig64(QByteArray &data, quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    data.append(bytes, 8);
}

void appendLittle32(QByteArray &data, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    data.append(bytes, 4);
}

quint32 little32(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

void setLittle32(QByteArray &data, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
}

// Rounds up to a multiple of `alignment`: alignUp(10001, 16) is 10016, and an already aligned
// value stays as it is.
qsizetype alignUp(qsizetype value, qsizetype alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Sha256Truncated keeps the first 20 bytes of a SHA-256 digest. An unlisted enum value yields an
// empty array, which codeDirectory would read as a hash size of zero.
QByteArray hash(const QByteArray &data, CodeHashType type)
{
    switch (type) {
    case CodeHashType::Sha1:
        return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
    case CodeHashType::Sha256:
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    case CodeHashType::Sha256Truncated:
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256).left(20);
    case CodeHashType::Sha384:
        return QCryptographicHash::hash(data, QCryptographicHash::Sha384);
    }
    return {};
}

// Wraps a payload in an 8-byte blob header whose length counts the header itself, so a 4-byte
// payload gives a length of 12.
QByteArray blob(quint32 magic, const QByteArray &payload)
{
    QByteArray data;
    appendBig32(data, magic);
    appendBig32(data, quint32(payload.size() + 8));
    return data + payload;
}

QByteArray codeDirectory(const QByteArray &code, CodeHashType type, const MachOSigner::Options &options,
                         const QByteArray &requirements)
{
    const QByteArray identifier = options.identifier.toUtf8() + '\0';
    const QByteArray team = options.teamIdentifier ? options.teamIdentifier->toUtf8() + '\0' : QByteArray();
    // Hashing empty input finds the digest length: 20 for Sha1 and Sha256Truncated, 32 for Sha256,
    // 48 for Sha384.
    const qsizetype hashSize = hash({}, type).size();
    const qsizetype pageSize = qsizetype(1) << options.pageSizeLog2;
    // Pages round up, so 10000 bytes in 4096-byte pages give 3 page hashes, the last covering only
    // 1808 bytes.
    const auto pages = quint32((code.size() + pageSize - 1) / pageSize);

    const quint32 identifierOffset = codeDirectoryHeaderSize;
    // A team offset of 0 marks no team; otherwise the team string follows the identifier's
    // terminating zero.
    const quint32 teamOffset = team.isEmpty() ? 0 : identifierOffset + quint32(identifier.size());
    // Offsets count from the blob's start. With identifier "a" (2 bytes with its zero), no team
    // and Sha256, page hashes begin at 88 + 2 + 2*32 = 154, and the two special slots sit just
    // before that.
    const quint32 hashOffset =
        identifierOffset + quint32(identifier.size() + team.size()) + specialSlotCount * quint32(hashSize);

    QByteArray body; // everything after magic and length
    appendBig32(body, codeDirectoryVersion);
    // A signature without an identity carries the ad-hoc flag; one with an identity carries no
    // flags.
    appendBig32(body, options.identity ? 0 : SignatureBlob::adhocFlag);
    appendBig32(body, hashOffset);
    appendBig32(body, identifierOffset);
    appendBig32(body, specialSlotCount);
    appendBig32(body, pages);
    appendBig32(body, quint32(code.size()));
    body.append(char(hashSize));
    // The hash type byte is written as the CodeHashType's underlying value.
    body.append(char(type));
    body.append(char(0)); // platform
    body.append(char(options.pageSizeLog2));
    appendBig32(body, 0); // spare
    appendBig32(body, 0); // scatter
    appendBig32(body, teamOffset);
    appendBig32(body, 0);         // spare
    appendBig64(body, 0);         // 64-bit code limit: unused
    appendBig64(body, 0);         // executable segment base
    appendBig64(body, codeStart); // executable segment limit
    appendBig64(body, 0);         // executable segment flags
    body += identifier + team;
    // Special slots are stored in reverse: slot 2 (requirements) first, then slot 1 (Info.plist).
    body += hash(requirements, type);
    body += options.infoPlist.isEmpty() ? QByteArray(hashSize, '\0') : hash(options.infoPlist, type);
    // Each page hash covers pageSize bytes of the whole file from its start, and mid clips the
    // last page to whatever remains.
    for (quint32 page = 0; page < pages; ++page)
        body += hash(code.mid(qsizetype(page) * pageSize, pageSize), type);
    return blob(SignatureBlob::codeDirectoryMagic, body);
}

// Builds a detached CMS signature over `content` with SHA-256, the leaf certificate and key, and
// each issuer certificate. CMS_PARTIAL keeps the structure open so that signed attributes can be
// added before CMS_final signs the memory buffer.
QByteArray cmsSignature(const SigningIdentity &identity, const QByteArray &content,
                        const QList<QByteArray> &cdHashes)
{
    const X509Ptr leaf = certificateFromDer(identity.leaf.der);
    const EvpPkeyPtr key = privateKeyFromDer(identity.leaf.privateKey);
    require(leaf && key, "cannot read the signing identity");
    const unsigned int flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    require(bool(cms), "cannot start a CMS signature");
    CMS_SignerInfo *signer = CMS_add1_signer(cms.get(), leaf.get(), key.get(), EVP_sha256(), flags);
    require(signer, "cannot add the signer");
    for (const QByteArray &der : identity.issuers) {
        const X509Ptr issuer = certificateFromDer(der);
        require(issuer && CMS_add1_cert(cms.get(), issuer.get()) == 1, "cannot add a certificate");
    }
    // When alternates are vouched for, their cdhashes go into an XML plist under "cdhashes". That
    // plist is attached as a signed octet-string attribute under the OID given below.
    if (!cdHashes.isEmpty()) {
        QVariantList list;
        for (const QByteArray &cdHash : cdHashes)
            list.append(cdHash);
        const QByteArray plist = Plist::toXml(QVariantMap{{u"cdhashes"_s, list}});
        Asn1ObjectPtr object(OBJ_txt2obj("1.2.840.113635.100.9.1", 1));
        require(CMS_signed_add1_attr_by_OBJ(signer, object.get(), V_ASN1_OCTET_STRING, plist.constData(),
                                            int(plist.size())) == 1,
                "cannot add the cdhashes");
    }
    BioPtr input(BIO_new_mem_buf(content.constData(), int(content.size())));
    require(CMS_final(cms.get(), input.get(), nullptr, flags) == 1, "cannot finish the CMS signature");
    // Returns the DER encoding, and an empty encoding counts as a failure.
    QByteArray der = toDer(cms.get(), i2d_CMS_ContentInfo);
    require(!der.isEmpty(), "cannot encode the CMS signature");
    return der;
}

// The requirements blob is four zero bytes wrapped in a header. Its hash fills the requirements
// slot of every CodeDirectory, so it is built before them.
QByteArray superBlob(const QByteArray &code, const MachOSigner::Options &options)
{
    require(!options.hashTypes.isEmpty(), "no hash type");
    const QByteArray requirements = blob(SignatureBlob::requirementsMagic, QByteArray(4, '\0'));
    QList<QByteArray> directories;
    QList<QByteArray> cdHashes;
    for (const CodeHashType type : options.hashTypes) {
        directories.append(codeDirectory(code, type, options, requirements));
        // Each cdhash is the digest of the whole CodeDirectory blob, cut to 20 bytes.
        cdHashes.append(hash(directories.last(), type).left(20));
    }
    // Only the primary CodeDirectory is signed; alternates are covered only through the cdhashes
    // attribute. An ad-hoc signature gets an empty CMS payload, which still becomes an 8-byte
    // wrapper blob.
    const QByteArray cms =
        options.identity
            ? cmsSignature(*options.identity, directories.first(),
                           options.vouchForAlternates && directories.size() > 1 ? cdHashes
                                                                                : QList<QByteArray>())
            : QByteArray();

    QList<std::pair<quint32, QByteArray>> blobs{{SignatureBlob::codeDirectorySlot, directories.first()},
                                                {SignatureBlob::requirementsSlot, requirements}};
    // Alternate CodeDirectories take consecutive slots from firstAlternateCodeDirectorySlot, in
    // the order of options.hashTypes after the first.
    for (qsizetype index = 1; index < directories.size(); ++index)
        blobs.append(
            {SignatureBlob::firstAlternateCodeDirectorySlot + quint32(index - 1), directories.at(index)});
    blobs.append({SignatureBlob::signatureSlot, blob(SignatureBlob::blobWrapperMagic, cms)});

    QByteArray index;
    QByteArray payload;
    // The first blob starts after the 12-byte header (magic, length, count) and an 8-byte index
    // entry per blob: with two hash types there are four blobs, starting at 12 + 32 = 44. After
    // the loop, offset is the SuperBlob's total length.
    quint32 offset = 12 + 8 * quint32(blobs.size());
    for (const auto &[slot, data] : blobs) {
        appendBig32(index, slot);
        appendBig32(index, offset);
        payload += data;
        offset += quint32(data.size());
    }
    QByteArray result;
    appendBig32(result, SignatureBlob::embeddedSignatureMagic);
    appendBig32(result, offset);
    appendBig32(result, quint32(blobs.size()));
    return result + index + payload;
}

// Takes `file` by value because it patches the header and grows the copy. It expects the layout
// that executable() writes: load commands that leave room before codeStart, and a file at least
// that long.
QByteArray signThin(QByteArray file, const MachOSigner::Options &options)
{
    require(file.size() >= 32, "not a Mach-O file");
    const quint32 magic = little32(file, 0);
    require(magic == machMagic32 || magic == machMagic64, "not a little-endian Mach-O file");
    const qsizetype headerSize = magic == machMagic64 ? 32 : 28;
    const quint32 commandCount = little32(file, 16);
    const quint32 commandBytes = little32(file, 20);
    // The second word of each load command is its size, which advances the walk; a file that
    // already has a code-signature command is rejected.
    for (qsizetype at = headerSize; at < headerSize + commandBytes; at += little32(file, at + 4))
        require(little32(file, at) != loadCommandCodeSignature, "the file is signed already");
    const qsizetype commandAt = headerSize + commandBytes;
    // The new 16-byte command (command, size, data offset, data size) goes right after the
    // existing ones and must end by codeStart, within the padding that executable() leaves.
    require(commandAt + 16 <= codeStart && file.size() >= codeStart, "no room for the signature command");

    // Signature data starts at the file's end rounded up to 16 bytes, and the gap is zero-filled.
    const qsizetype dataOffset = alignUp(file.size(), 16);
    file.resize(dataOffset, '\0');
    setLittle32(file, 16, commandCount + 1);
    setLittle32(file, 20, commandBytes + 16);
    setLittle32(file, commandAt, loadCommandCodeSignature);
    setLittle32(file, commandAt + 4, 16);
    setLittle32(file, commandAt + 8, quint32(dataOffset));

    // The signature's size is part of the signed code, so sign with a reserved size and pad.
    qsizetype capacity = 16 * 1024;
    // The file's length stays dataOffset on every pass, so page counts stay fixed and only hash
    // values and CMS bytes change with the reserved size. A signature that overflows is retried
    // with a capacity of its size plus 1024, rounded up to 16.
    while (true) {
        setLittle32(file, commandAt + 12, quint32(capacity));
        const QByteArray signature = superBlob(file, options);
        if (signature.size() <= capacity)
            return file + signature + QByteArray(capacity - signature.size(), '\0');
        capacity = alignUp(signature.size() + 1024, 16);
    }
}
} // namespace

namespace MachOSigner {

QByteArray executable(Architecture architecture, const QByteArray &code)
{
    const bool wide = architecture != Architecture::I386;
    QByteArray file;
    appendLittle32(file, wide ? machMagic64 : machMagic32);
    const quint32 cpuType = architecture == Architecture::Arm64    ? 0x0100000c
                            : architecture == Architecture::X86_64 ? 0x01000007
                                                                   : 7;
    // After the magic, the header words are the CPU type, subtype, file type, command count (1),
    // command bytes (24) and flags, plus a reserved word for 64-bit files.
    appendLittle32(file, cpuType);
    appendLittle32(file, architecture == Architecture::Arm64 ? 0 : 3);
    appendLittle32(file, 2); // an executable
    appendLittle32(file, 1);
    appendLittle32(file, 24);
    appendLittle32(file, 0);
    if (wide)
        appendLittle32(file, 0);
    QByteArray body = code;
    // Empty code gets at least 10000 bytes of numbered filler lines that include the CPU type, so
    // the filler, and with it the UUID, differs per architecture.
    if (body.isEmpty()) {
        for (int line = 0; body.size() < 10000; ++line)
            body += "code line " + QByteArray::number(line) + " of architecture " +
                    QByteArray::number(cpuType) + '\n';
    }
    appendLittle32(file, loadCommandUuid);
    appendLittle32(file, 24);
    // The UUID command holds the 16-byte MD5 of the code, making 8 + 16 = 24 bytes.
    file += QCryptographicHash::hash(body, QCryptographicHash::Md5);
    // Zero-pads the header and commands up to codeStart, which leaves signThin room for its load
    // command.
    file.resize(codeStart, '\0');
    return file + body;
}

// Writes the universal magic and slice count, then a 20-byte big-endian entry per slice. Each
// entry holds the CPU type and subtype copied from the thin header, then the slice's offset, size
// and alignment exponent.
QByteArray universal(const QList<QByteArray> &thinFiles)
{
    QByteArray header;
    appendBig32(header, fatMagic);
    appendBig32(header, quint32(thinFiles.size()));
    QByteArray slices;
    const qsizetype alignment = qsizetype(1) << fatAlignmentLog2;
    qsizetype offset = alignment;
    for (const QByteArray &thin : thinFiles) {
        appendBig32(header, little32(thin, 4));
        appendBig32(header, little32(thin, 8));
        appendBig32(header, quint32(offset));
        appendBig32(header, quint32(thin.size()));
        appendBig32(header, fatAlignmentLog2);
        // Pads the earlier slices up to this slice's offset. Offsets count from the file's start,
        // while `slices` begins at 16384.
        slices.resize(offset - alignment, '\0');
        slices += thin;
        // The next offset is the first aligned one past this slice, so two 20000-byte slices land
        // at 16384 and 16384 + 32768 = 49152.
        offset = alignment + alignUp(slices.size(), alignment);
    }
    header.resize(alignment, '\0');
    return header + slices;
}

// A file whose first four bytes, read big-endian, are not the universal magic is signed as a thin
// file. Otherwise each slice found through the 20-byte entries is signed on its own and universal
// lays the results out afresh, so slice offsets may change.
QByteArray sign(const QByteArray &machO, const Options &options)
{
    require(machO.size() >= 8, "not a Mach-O file");
    if (qFromBigEndian<quint32>(machO.constData()) != fatMagic)
        return signThin(machO, options);
    const quint32 count = qFromBigEndian<quint32>(machO.constData() + 4);
    QList<QByteArray> signedSlices;
    for (quint32 index = 0; index < count; ++index) {
        const char *entry = machO.constData() + 8 + 20 * index;
        const quint32 offset = qFromBigEndian<quint32>(entry + 8);
        const quint32 size = qFromBigEndian<quint32>(entry + 12);
        signedSlices.append(signThin(machO.mid(offset, size), options));
    }
    return universal(signedSlices);
}

// Takes options by value, so the bound Info.plist bytes never reach the caller's copy. The
// executable is read whole, closed, then reopened with truncation to receive the signed bytes.
void signBundle(const QString &localBundlePath, Options options)
{
    QFile infoFile(localBundlePath + u"/Contents/Info.plist"_s);
    require(infoFile.open(QIODevice::ReadOnly), "cannot read the Info.plist");
    options.infoPlist = infoFile.readAll();
    const Result<QVariant> info = Plist::parse(options.infoPlist);
    require(bool(info), "cannot parse the Info.plist");
    const QString executableName = info->toMap().value(u"CFBundleExecutable"_s).toString();
    require(!executableName.isEmpty(), "the bundle names no executable");
    QFile executableFile(localBundlePath + u"/Contents/MacOS/"_s + executableName);
    require(executableFile.open(QIODevice::ReadOnly), "cannot read the executable");
    const QByteArray signedFile = sign(executableFile.readAll(), options);
    executableFile.close();
    require(executableFile.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                executableFile.write(signedFile) == signedFile.size(),
            "cannot write the executable");
}

} // namespace MachOSigner
