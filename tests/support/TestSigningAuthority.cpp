#include "TestSigningAuthority.h"

#include "platform/OpenSsl.h"

#include <QCryptographicHash>

#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
std::atomic<long> nextSerial{1};

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "cannot add extension");
}

void addMarker(X509 *certificate, const CertificateMarker &marker)
{
    Asn1ObjectPtr object(OBJ_txt2obj(marker.oid.toLatin1().constData(), 1));
    Asn1OctetStringPtr value(ASN1_OCTET_STRING_new());
    static constexpr unsigned char asn1Null[] = {0x05, 0x00};
    require(object && value && ASN1_OCTET_STRING_set(value.get(), asn1Null, sizeof asn1Null) == 1,
            "cannot make marker");
    X509ExtensionPtr extension(
        X509_EXTENSION_create_by_OBJ(nullptr, object.get(), marker.critical ? 1 : 0, value.get()));
    require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "cannot add marker");
}
CertificateMarker critical(const char *oid)
{
    return {QLatin1String(oid), true};
}

CertificateMarker nonCritical(const char *oid)
{
    return {QLatin1String(oid), false};
}
} // namespace

TestCertificate TestSigningAuthority::issue(const TestCertificate *issuer, const QString &commonName,
                                            const QList<CertificateMarker> &markers, bool isAuthority,
                                            const QString &organizationalUnit)
{
    EvpPkeyPtr key(EVP_EC_gen("P-256"));
    X509Ptr certificate(X509_new());
    require(key && certificate, "cannot create key");
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), nextSerial++);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 20L * 365 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    if (!organizationalUnit.isEmpty()) {
        const QByteArray unit = organizationalUnit.toUtf8();
        X509_NAME_add_entry_by_txt(subject, "OU", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(unit.constData()), -1, -1, 0);
    }
    const QByteArray name = commonName.toUtf8();
    if (!name.isEmpty())
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(name.constData()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("Tessivo Tests"), -1, -1, 0);

    X509Ptr issuerCertificate = issuer ? certificateFromDer(issuer->der) : nullptr;
    EvpPkeyPtr issuerKey = issuer ? privateKeyFromDer(issuer->privateKey) : nullptr;
    require(!issuer || (issuerCertificate && issuerKey), "cannot read issuer");
    X509 *signer = issuer ? issuerCertificate.get() : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    addExtension(certificate.get(), signer, NID_basic_constraints,
                 isAuthority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(certificate.get(), signer, NID_key_usage,
                 isAuthority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer)
        addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (!isAuthority)
        addExtension(certificate.get(), signer, NID_ext_key_usage, "critical,codeSigning");
    for (const CertificateMarker &marker : markers)
        addMarker(certificate.get(), marker);
    require(X509_sign(certificate.get(), issuer ? issuerKey.get() : key.get(), EVP_sha256()) > 0,
            "cannot sign");

    TestCertificate result{toDer(certificate.get(), i2d_X509), toDer(key.get(), i2d_PrivateKey)};
    require(!result.der.isEmpty() && !result.privateKey.isEmpty(), "cannot encode the certificate");
    return result;
}

TestSigningAuthority::TestSigningAuthority()
    : m_root(issue(nullptr, u"Tessivo Test Root CA"_s, {}, true)),
      m_developerIdAuthority(issue(&m_root, u"Developer ID Certification Authority"_s,
                                   {nonCritical(developerIdIntermediateOid)}, true)),
      m_relationsAuthority(issue(&m_root, u"Worldwide Developer Relations Certification Authority"_s,
                                 {nonCritical(relationsIntermediateOid)}, true)),
      m_appleCodeSigningAuthority(issue(&m_root, u"Code Signing Certification Authority"_s, {}, true)),
      m_otherRoot(issue(nullptr, u"Other Root CA"_s, {}, true))
{
}

QString TestSigningAuthority::rootFingerprint() const
{
    return QString::fromLatin1(QCryptographicHash::hash(m_root.der, QCryptographicHash::Sha256).toHex());
}

namespace {
QList<CertificateMarker> developerIdLeafMarkers()
{
    return {critical(TestSigningAuthority::developerIdLeafOid),
            nonCritical(TestSigningAuthority::developerIdDateOid)};
}
} // namespace

SigningIdentity TestSigningAuthority::developerId(const QString &name, const QString &team) const
{
    return {issue(&m_developerIdAuthority, u"Developer ID Application: %1 (%2)"_s.arg(name, team),
                  developerIdLeafMarkers(), false, team),
            {m_developerIdAuthority.der, m_root.der}};
}

SigningIdentity TestSigningAuthority::developerIdWithCommonName(const QString &commonName) const
{
    return {issue(&m_developerIdAuthority, commonName, developerIdLeafMarkers(), false),
            {m_developerIdAuthority.der, m_root.der}};
}

SigningIdentity
TestSigningAuthority::developerIdWithExtensions(const QList<CertificateMarker> &leafExtras,
                                                const QList<CertificateMarker> &intermediateExtras) const
{
    TestCertificate intermediate = m_developerIdAuthority;
    if (!intermediateExtras.isEmpty()) {
        intermediate = issue(
            &m_root, u"Developer ID Certification Authority"_s,
            QList<CertificateMarker>{nonCritical(developerIdIntermediateOid)} + intermediateExtras, true);
    }
    return {issue(&intermediate, u"Developer ID Application: Example Developer (TEAM123456)"_s,
                  developerIdLeafMarkers() + leafExtras, false, u"TEAM123456"_s),
            {intermediate.der, m_root.der}};
}

SigningIdentity TestSigningAuthority::appStore() const
{
    return {issue(&m_relationsAuthority, u"Apple Mac OS Application Signing"_s,
                  {critical(macAppStoreLeafOid)}, false),
            {m_relationsAuthority.der, m_root.der}};
}

SigningIdentity TestSigningAuthority::testFlight() const
{
    return {
        issue(&m_relationsAuthority, u"TestFlight Beta Distribution"_s, {critical(testFlightLeafOid)}, false),
        {m_relationsAuthority.der, m_root.der}};
}

SigningIdentity TestSigningAuthority::anchoredLeaf(const QString &commonName) const
{
    return {issue(&m_relationsAuthority, commonName, {}, false), {m_relationsAuthority.der, m_root.der}};
}

SigningIdentity TestSigningAuthority::apple() const
{
    return {issue(&m_appleCodeSigningAuthority, u"Software Signing"_s, {critical(appleSoftwareSigningOid)},
                  false),
            {m_appleCodeSigningAuthority.der, m_root.der}};
}

SigningIdentity TestSigningAuthority::otherSigner(const QString &commonName) const
{
    return {issue(&m_otherRoot, commonName, {}, false), {m_otherRoot.der}};
}
