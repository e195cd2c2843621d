#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// A certificate with its private key (both DER).
struct TestCertificate
{
    QByteArray der;
    QByteArray privateKey;
};

/// An extension of the kind Apple uses to mark its certificates: the OID, and whether it is critical.
/// Its value is an ASN.1 NULL, as on Apple's certificates.
struct CertificateMarker
{
    QString oid;
    bool critical = false;
};

/// What signs code: a leaf certificate with its key, and the certificates above it (DER, nearest
/// issuer first, the root last).
struct SigningIdentity
{
    TestCertificate leaf;
    QList<QByteArray> issuers;
};

/// Certificate chains made with OpenSSL shaped like the ones Apple issues, under a test root that a
/// test sets as the anchor in place of Apple's roots. Also an unrelated root for signers that must not
/// be anchored. Keys are P-256, so making a set is quick.
///
/// As on Apple's certificates: every certificate has critical basic constraints and key usage; leaves
/// have a critical extended key usage for code signing and their kind's marker as a critical
/// extension (the Developer ID leaf also the non-critical Developer ID date marker); intermediates
/// carry their marker as a non-critical extension.
class TestSigningAuthority final
{
public:
    /// Extensions that mark Apple's certificate kinds; the requirement texts test some of them.
    static constexpr char developerIdIntermediateOid[] = "1.2.840.113635.100.6.2.6";
    static constexpr char relationsIntermediateOid[] = "1.2.840.113635.100.6.2.1";
    static constexpr char developerIdLeafOid[] = "1.2.840.113635.100.6.1.13";
    static constexpr char developerIdDateOid[] = "1.2.840.113635.100.6.1.33";
    static constexpr char macAppStoreLeafOid[] = "1.2.840.113635.100.6.1.9";
    static constexpr char testFlightLeafOid[] = "1.2.840.113635.100.6.1.25.1";
    static constexpr char appleSoftwareSigningOid[] = "1.2.840.113635.100.6.22";

    TestSigningAuthority();

    /// The SHA-256 fingerprint (lowercase hexadecimal) of the test root, to pass as the anchor.
    [[nodiscard]] QString rootFingerprint() const;
    [[nodiscard]] const TestCertificate &root() const { return m_root; }

    /// "Developer ID Application: <name> (<team>)" under a Developer ID intermediate, both marked.
    [[nodiscard]] SigningIdentity developerId(const QString &name, const QString &team) const;
    /// A Developer ID leaf with any common name.
    [[nodiscard]] SigningIdentity developerIdWithCommonName(const QString &commonName) const;
    /// A Developer ID chain with `leafExtras` added to the leaf and, when `intermediateExtras` is not
    /// empty, a Developer ID intermediate of its own that carries them too.
    [[nodiscard]] SigningIdentity
    developerIdWithExtensions(const QList<CertificateMarker> &leafExtras,
                              const QList<CertificateMarker> &intermediateExtras) const;
    /// A Mac App Store leaf ("Apple Mac OS Application Signing").
    [[nodiscard]] SigningIdentity appStore() const;
    /// A TestFlight leaf ("TestFlight Beta Distribution") under the developer-relations intermediate.
    [[nodiscard]] SigningIdentity testFlight() const;
    /// A leaf named `commonName` under the developer-relations intermediate, without marker.
    [[nodiscard]] SigningIdentity anchoredLeaf(const QString &commonName) const;
    /// Apple's own software-signing leaf ("Software Signing").
    [[nodiscard]] SigningIdentity apple() const;
    /// A leaf named `commonName` under a root that is not the anchor.
    [[nodiscard]] SigningIdentity otherSigner(const QString &commonName) const;

    /// A certificate for `commonName` with `markers` as extensions, issued by `issuer` (self signed
    /// when `issuer` is null).
    [[nodiscard]] static TestCertificate issue(const TestCertificate *issuer, const QString &commonName,
                                               const QList<CertificateMarker> &markers, bool isAuthority,
                                               const QString &organizationalUnit = {});

private:
    TestCertificate m_root;
    TestCertificate m_developerIdAuthority;
    TestCertificate m_relationsAuthority;
    TestCertificate m_appleCodeSigningAuthority;
    TestCertificate m_otherRoot;
};
