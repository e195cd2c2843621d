#pragma once

#include "CodeSigningStatus.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// What the CMS signature of a CodeDirectory holds.
struct CmsSignature
{
    /// The signer's chain as DER, leaf first, each certificate followed by its issuer as far as the
    /// signature carries them.
    QList<QByteArray> chain;
    /// The cdhashes the signer vouches for besides the signed CodeDirectory's (hash agility).
    QList<QByteArray> cdHashes;
};

/// Reading CMS signatures and X.509 certificates (DER), with OpenSSL.
namespace SignatureCertificates {
/// The signer's chain and cdhashes, without verifying anything.
[[nodiscard]] SigningResult<CmsSignature> read(const QByteArray &cms);
/// Verifies that `cms` is a valid signature over `content` by the certificate it names, and reads it.
/// Whom the chain leads to is not judged here.
[[nodiscard]] SigningResult<CmsSignature> verify(const QByteArray &cms, const QByteArray &content);

/// The certificate's last common name; absent when it has none or cannot be parsed.
[[nodiscard]] std::optional<QString> commonName(const QByteArray &der);
/// Whether the certificate carries an extension with the dotted `oid`.
[[nodiscard]] bool hasExtension(const QByteArray &der, const QString &oid);
/// The SHA-256 of the DER data as 64 lowercase hexadecimal digits.
[[nodiscard]] QString fingerprint(const QByteArray &der);
/// Whether `chain` (leaf first) verifies up to a certificate whose fingerprint is in `anchors`.
/// Validity dates are not checked: a signature stays valid after its certificates expire. Apple's
/// marker extensions (below 1.2.840.113635.100.6) count as known where they are critical; any other
/// critical extension OpenSSL does not handle fails the chain.
[[nodiscard]] bool isAnchored(const QList<QByteArray> &chain, const QStringList &anchors);
} // namespace SignatureCertificates
