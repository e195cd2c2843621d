#pragma once

#include "CodeSigningStatus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What the CMS signature of a CodeDirectory holds.
struct CmsSignature
{
    /// The signer's chain as DER, leaf first, each certificate followed by its issuer (the certificate
    /// whose key signed it) as far as the signature carries them.
    QList<QByteArray> chain;
    /// The cdhashes the signer vouches for besides the signed CodeDirectory's (hash agility).
    QList<QByteArray> cdHashes;
};

/// Reading CMS signatures and X.509 certificates (DER), with OpenSSL.
namespace SignatureCertificates {
/// The signer's chain and cdhashes, without verifying the signature.
[[nodiscard]] SigningResult<CmsSignature> read(const QByteArray &cms);
/// Verifies that `cms` is a valid signature over `content` by the certificate it names, and reads it.
/// Whom the chain leads to is not judged here.
[[nodiscard]] SigningResult<CmsSignature> verify(const QByteArray &cms, const QByteArray &content);

/// The certificate's last common name; absent when it has none or cannot be parsed.
[[nodiscard]] std::optional<QString> commonName(const QByteArray &der);
/// Whether `key` names a field of a certificate's subject or issuer that `nameField` reads:
/// "subject." or "issuer." and one of CN, C, O, OU, L, ST, STREET, UID.
[[nodiscard]] bool isNameField(const QString &key);
/// Every value of that field of the certificate, in order; empty when it has none, when it cannot be
/// parsed or when `key` names no such field.
[[nodiscard]] QStringList nameField(const QByteArray &der, const QString &key);
/// The dotted text of an object identifier given as the contents of its DER encoding; absent when
/// they encode none.
[[nodiscard]] std::optional<QString> oidText(const QByteArray &contents);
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
