// libFuzzer target for the code-signature reader: the input is read as a Mach-O file (thin or
// universal) and, independently, as an embedded-signature SuperBlob, and everything the adapter
// would do with it is done: slices, blobs, CodeDirectories, page hashes, CMS and certificates.
#include "platform/ByteSource.h"
#include "platform/CodeRequirement.h"
#include "platform/EmbeddedSignature.h"
#include "platform/MachOFile.h"
#include "platform/SignatureCertificates.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {
void exerciseSignature(const ByteSource &source, const MachOSlice *slice, const EmbeddedSignature &signature)
{
    const CodeDirectory &directory = signature.strongest();
    (void)directory.cdHash();
    if (slice) {
        const MemoryByteSource infoPlist(QByteArray("<plist/>"));
        (void)SignatureBlob::verifyCodeDirectory(source, *slice, signature, directory, &infoPlist);
    }
    if (signature.cms.isEmpty())
        return;
    const auto read = SignatureCertificates::read(signature.cms);
    const auto verified = SignatureCertificates::verify(signature.cms, signature.primary().blob);
    if (!read)
        return;
    for (const QByteArray &der : read->chain) {
        (void)SignatureCertificates::commonName(der);
        (void)SignatureCertificates::hasExtension(der, QStringLiteral("1.2.840.113635.100.6.1.13"));
    }
    static const auto requirement = CodeRequirement::compile(QStringLiteral(
        "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
        "leaf[field.1.2.840.113635.100.6.1.13] exists"));
    const bool anchored = SignatureCertificates::isAnchored(
        read->chain, {SignatureCertificates::fingerprint(read->chain.last())});
    (void)requirement->isSatisfiedBy({VerifiedCode{VerifiedChain{read->chain, anchored}, {}, {}}});
    (void)verified;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const MemoryByteSource source(bytes);

    const auto slices = MachOFile::readSlices(source);
    if (slices) {
        (void)MachOFile::preferredSlice(*slices);
        for (const MachOSlice &slice : *slices) {
            const auto signature = SignatureBlob::read(source, slice);
            if (signature)
                exerciseSignature(source, &slice, *signature);
        }
    }
    if (const auto signature = SignatureBlob::parse(bytes))
        exerciseSignature(source, nullptr, *signature);
    (void)CodeRequirement::compile(QString::fromUtf8(bytes.left(512)));
    if (const auto decoded = CodeRequirement::decode(bytes))
        (void)decoded->isSatisfiedBy({VerifiedCode{}});
    return 0;
}
