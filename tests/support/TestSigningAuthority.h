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

/// What signs code: a leaf certificate with its key, and the certificates above it (DER, nearest
/// issuer first, the root last).
struct SigningIdentity
{
    TestCertificate leaf;
    QList<QByteArray> issuers;
};

/// Certificate chains made with OpenSSL that look like the ones Apple issues, under a test root
/// that a test sets as the anchor in place of Apple's roots. Also an unrelated root for signers
/// that must not be anchored. Keys are P-256, so making a set is quick.
class TestSigningAuthority final
{
public:
    /// Extensions that mark Apple's certificate kinds, used by the requirement texts.
    static constexpr char developerIdIntermediateOid[] = "1.2.840.113635.100.6.2.6";
    static constexpr char developerIdLeafOid[] = "1.2.840.113635.100.6.1.13";
    static constexpr char macAppStoreLeafOid[] = "1.2.840.113635.100.6.1.9";
    static constexpr char appleSoftwareSigningOid[] = "1.2.840.113635.100.6.22";

    TestSigningAuthority();

    /// The SHA-256 fingerprint (lowercase hexadecimal) of the test root, to pass as the anchor.
    [[nodiscard]] QString rootFingerprint() const;
    [[nodiscard]] const TestCertificate &root() const { return m_root; }

    /// "Developer ID Application: <name> (<team>)" under a Developer ID intermediate, both marked.
    [[nodiscard]] SigningIdentity developerId(const QString &name, const QString &team) const;
    /// A Developer ID leaf with any common name.
    [[nodiscard]] SigningIdentity developerIdWithCommonName(const QString &commonName) const;
    /// A Mac App Store leaf ("Apple Mac OS Application Signing").
    [[nodiscard]] SigningIdentity appStore() const;
    /// A leaf named `commonName` under the developer-relations intermediate, without marker.
    [[nodiscard]] SigningIdentity anchoredLeaf(const QString &commonName) const;
    /// Apple's own software-signing leaf ("Software Signing").
    [[nodiscard]] SigningIdentity apple() const;
    /// A leaf named `commonName` under a root that is not the anchor.
    [[nodiscard]] SigningIdentity otherSigner(const QString &commonName) const;

    /// A certificate for `commonName` with `markerOids` as extensions, issued by `issuer` (self
    /// signed when `issuer` is null).
    [[nodiscard]] static TestCertificate issue(const TestCertificate *issuer, const QString &commonName,
                                               const QStringList &markerOids, bool isAuthority,
                                               const QString &organizationalUnit = {});

private:
    TestCertificate m_root;
    TestCertificate m_developerIdAuthority;
    TestCertificate m_relationsAuthority;
    TestCertificate m_appleCodeSigningAuthority;
    TestCertificate m_otherRoot;
};
