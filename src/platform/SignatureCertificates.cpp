/*
 * Parses DER CMS signatures with OpenSSL and checks the signature over separately given content
 * without judging trust. It walks the carried certificates from the signer up, linking each to an
 * issuer whose key verifies it, and reads the cdhashes attribute. Helpers read name fields, OID
 * text, extensions and SHA-256 fingerprints of single certificates. `isAnchored` trusts the chain
 * members whose fingerprints are listed as anchors and verifies the chain's first certificate
 * against them. Its callback lets through critical extensions that lie under `appleMarkerArc`.
 */
#include "SignatureCertificates.h"

#include "OpenSsl.h"
#include "Plist.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <vector>

#include <openssl/objects.h>
#include <openssl/x509v3.h>

using namespace Qt::StringLiterals;

namespace {
// The signed attribute with the cdhashes of every CodeDirectory, as a property list.
constexpr char cdHashesAttributeOid[] = "1.2.840.113635.100.9.1";
// Apple's certificate markers ("Developer ID Application", "Mac App Store", ...) all lie below this arc.
constexpr char appleMarkerArc[] = "1.2.840.113635.100.6.";

// Whether the certificate's critical extensions are all ones OpenSSL handles or Apple's markers,
// which Apple marks critical on its leaves and which the requirements read themselves.
bool criticalExtensionsAreKnown(X509 *certificate)
{
    // Non-critical extensions and those OpenSSL supports are passed over. Only unsupported
    // critical ones are judged by their OID.
    for (int index = 0; index < X509_get_ext_count(certificate); ++index) {
        X509_EXTENSION *extension = X509_get_ext(certificate, index);
        if (!X509_EXTENSION_get_critical(extension) || X509_supported_extension(extension))
            continue;
        char oid[128];
        // `OBJ_obj2txt` returns the length the full text needs. A length that does not fit in the
        // buffer means truncated text, which is treated as unknown.
        const int length = OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(extension), 1);
        if (length <= 0 || length >= int(sizeof oid) || !QByteArrayView(oid).startsWith(appleMarkerArc))
            return false;
    }
    return true;
}

int acceptAppleMarkers(int ok, X509_STORE_CTX *context)
{
    // Called by `X509_verify_cert` at each step. Only the unhandled-critical-extension error is
    // overruled, and every other result passes through unchanged.
    if (!ok && X509_STORE_CTX_get_error(context) == X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION) {
        X509 *certificate = X509_STORE_CTX_get_current_cert(context);
        if (certificate && criticalExtensionsAreKnown(certificate)) {
            // Clearing the error lets verification go on past this certificate.
            X509_STORE_CTX_set_error(context, X509_V_OK);
            return 1;
        }
    }
    return ok;
}

CmsPtr parseCms(const QByteArray &cms)
{
    // `d2i_CMS_ContentInfo` advances the pointer it gets, so a local copy is passed. A parse
    // failure yields a null pointer.
    const auto *data = reinterpret_cast<const unsigned char *>(cms.constData());
    return CmsPtr(d2i_CMS_ContentInfo(nullptr, &data, long(cms.size())));
}

// The attribute a requirement's "subject.XX" or "issuer.XX" names; NID_undef for any other key.
int nameFieldNid(const QString &key)
{
    static const QHash<QString, int> nids{
        {u"CN"_s, NID_commonName},        {u"C"_s, NID_countryName},
        {u"O"_s, NID_organizationName},   {u"OU"_s, NID_organizationalUnitName},
        {u"L"_s, NID_localityName},       {u"ST"_s, NID_stateOrProvinceName},
        {u"STREET"_s, NID_streetAddress}, {u"UID"_s, NID_userId},
    };
    // The key is split at its first dot: "subject.CN" gives the common name, "issuer.O" the
    // organization. A key without a dot, or with another prefix, gives NID_undef.
    const qsizetype dot = key.indexOf(u'.');
    const QStringView part = QStringView(key).left(dot);
    if (dot < 0 || (part != u"subject" && part != u"issuer"))
        return NID_undef;
    return nids.value(key.mid(dot + 1), NID_undef);
}

tl::unexpected<SigningFailure> broken(const QString &detail)
{
    return signingFailure(CodeSigningStatus::signatureFailed, detail);
}

QList<QByteArray> readCdHashes(CMS_SignerInfo *signer)
{
    // The flag 1 accepts only the numeric dotted form.
    Asn1ObjectPtr object(OBJ_txt2obj(cdHashesAttributeOid, 1));
    // Searching from -1 finds the first matching signed attribute.
    const int index = CMS_signed_get_attr_by_OBJ(signer, object.get(), -1);
    if (index < 0)
        return {};
    X509_ATTRIBUTE *attribute = CMS_signed_get_attr(signer, index);
    // Null when the attribute's first value is not an octet string.
    const auto *value = static_cast<const ASN1_OCTET_STRING *>(
        X509_ATTRIBUTE_get0_data(attribute, 0, V_ASN1_OCTET_STRING, nullptr));
    if (!value)
        return {};
    const Result<QVariant> plist = Plist::parse(
        QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value)));
    if (!plist)
        return {};
    QList<QByteArray> hashes;
    // A missing "cdhashes" entry gives an empty list, and entries that are not data are skipped.
    const QVariantList list = plist->toMap().value(u"cdhashes"_s).toList();
    for (const QVariant &hash : list) {
        if (hash.typeId() == QMetaType::QByteArray)
            hashes.append(hash.toByteArray());
    }
    return hashes;
}

// The signature's certificates from its signer up, each followed by the one that issued it: whose key made
// its signature, not only whose name it gives as its issuer, which anyone can write into a certificate.
SigningResult<CmsSignature> describe(CMS_ContentInfo *cms)
{
    STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(cms);
    // Anything other than exactly one signer is refused.
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1)
        return broken(u"The CMS signature does not have exactly one signer."_s);
    CMS_SignerInfo *signer = sk_CMS_SignerInfo_value(signers, 0);
    // `CMS_get1_certs` returns a stack owned by the caller, freed here when `certificates` goes
    // out of scope.
    const X509OwningStackPtr certificates(CMS_get1_certs(cms));
    const int count = certificates ? sk_X509_num(certificates.get()) : 0;
    X509 *current = nullptr;
    // Finds the carried certificate that matches the signer's identifier.
    for (int index = 0; index < count && !current; ++index) {
        if (CMS_SignerInfo_cert_cmp(signer, sk_X509_value(certificates.get(), index)) == 0)
            current = sk_X509_value(certificates.get(), index);
    }
    if (!current)
        return broken(u"The CMS signature does not carry its signer's certificate."_s);
    CmsSignature result;
    // `used` keeps two certificates that each issue the other from making the walk endless.
    QList<X509 *> used;
    while (current) {
        result.chain.append(toDer(current, i2d_X509));
        used.append(current);
        X509 *issuer = nullptr;
        // A self-issued certificate ends the chain, so no issuer is looked for.
        if (X509_check_issued(current, current) != X509_V_OK) {
            for (int index = 0; index < count && !issuer; ++index) {
                X509 *candidate = sk_X509_value(certificates.get(), index);
                // An issuer must match by name and also have the key that verifies the current
                // certificate's signature.
                if (!used.contains(candidate) && X509_check_issued(candidate, current) == X509_V_OK &&
                    X509_verify(current, X509_get0_pubkey(candidate)) == 1)
                    issuer = candidate;
            }
        }
        current = issuer;
    }
    result.cdHashes = readCdHashes(signer);
    return result;
}
} // namespace

namespace SignatureCertificates {

SigningResult<CmsSignature> read(const QByteArray &cms)
{
    CmsPtr parsed = parseCms(cms);
    if (!parsed)
        return broken(u"The CMS signature cannot be parsed."_s);
    return describe(parsed.get());
}

SigningResult<CmsSignature> verify(const QByteArray &cms, const QByteArray &content)
{
    CmsPtr parsed = parseCms(cms);
    // Only signed-data content is accepted.
    if (!parsed || OBJ_obj2nid(CMS_get0_type(parsed.get())) != NID_pkcs7_signed)
        return broken(u"The CMS signature cannot be parsed."_s);
    // The content is supplied separately, so the signature must not embed its own.
    if (CMS_is_detached(parsed.get()) != 1)
        return broken(u"The CMS signature is not detached from the CodeDirectory."_s);
    X509StorePtr store(X509_STORE_new());
    BioPtr input(BIO_new_mem_buf(content.constData(), int(content.size())));
    if (!store || !input)
        return broken(u"The CMS signature cannot be checked."_s);
    // The chain's trust is judged by requirements, not here: only the signature itself counts.
    if (CMS_verify(parsed.get(), nullptr, store.get(), input.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return broken(u"The CMS signature does not verify over the CodeDirectory."_s);
    return describe(parsed.get());
}

std::optional<QString> commonName(const QByteArray &der)
{
    const QStringList names = nameField(der, u"subject.CN"_s);
    if (names.isEmpty())
        return std::nullopt;
    // When the subject has several common names, the last one is taken.
    return names.last();
}

bool isNameField(const QString &key)
{
    return nameFieldNid(key) != NID_undef;
}

QStringList nameField(const QByteArray &der, const QString &key)
{
    const int nid = nameFieldNid(key);
    // An unknown key returns empty without parsing the certificate.
    const X509Ptr certificate = nid == NID_undef ? nullptr : certificateFromDer(der);
    if (!certificate)
        return {};
    // A key starting with "issuer." reads the issuer's name. `nameFieldNid` has already restricted
    // every other key to "subject.".
    const X509_NAME *name = key.startsWith(u"issuer."_s) ? X509_get_issuer_name(certificate.get())
                                                         : X509_get_subject_name(certificate.get());
    QStringList values;
    // Starting at -1 finds the first entry, and each later search continues after the last found,
    // so repeated attributes all appear in order.
    for (int index = X509_NAME_get_index_by_NID(name, nid, -1); index >= 0;
         index = X509_NAME_get_index_by_NID(name, nid, index)) {
        unsigned char *text = nullptr;
        const int length =
            ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
        // Entries that cannot be converted to UTF-8 are skipped.
        if (length < 0)
            continue;
        values.append(QString::fromUtf8(reinterpret_cast<const char *>(text), length));
        OPENSSL_free(text);
    }
    return values;
}

std::optional<QString> oidText(const QByteArray &contents)
{
    // A DER short-form length holds at most 127 content bytes, so longer or empty contents are
    // refused.
    if (contents.isEmpty() || contents.size() > 127)
        return std::nullopt;
    // Prefixes the object identifier tag and a one-byte length: 3 content bytes become 5 bytes of
    // DER.
    const QByteArray der = QByteArray(1, '\x06') + char(contents.size()) + contents;
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const Asn1ObjectPtr object(d2i_ASN1_OBJECT(nullptr, &data, long(der.size())));
    char text[160];
    const int length = object ? OBJ_obj2txt(text, sizeof text, object.get(), 1) : -1;
    // A failed conversion or text that would not fit in 160 characters gives no result.
    if (length <= 0 || length >= int(sizeof text))
        return std::nullopt;
    return QString::fromLatin1(text, length);
}

bool hasExtension(const QByteArray &der, const QString &oid)
{
    const X509Ptr certificate = certificateFromDer(der);
    // Only a numeric OID is accepted. An unparsable OID or certificate gives false.
    Asn1ObjectPtr object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
    return certificate && object && X509_get_ext_by_OBJ(certificate.get(), object.get(), -1) >= 0;
}

QString fingerprint(const QByteArray &der)
{
    // `toHex` writes lowercase, so anchors are compared with case ignored.
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

bool isAnchored(const QList<QByteArray> &chain, const QStringList &anchors)
{
    if (chain.isEmpty())
        return false;
    X509StorePtr store(X509_STORE_new());
    X509StackPtr untrusted(sk_X509_new_null());
    if (!store || !untrusted)
        return false;
    std::vector<X509Ptr> certificates;
    bool anyAnchor = false;
    for (const QByteArray &der : chain) {
        X509Ptr certificate = certificateFromDer(der);
        if (!certificate)
            return false;
        // Each chain certificate whose fingerprint is an anchor is trusted in the store. Every
        // certificate also goes on the untrusted stack, from which the path is built.
        if (anchors.contains(fingerprint(der), Qt::CaseInsensitive)) {
            X509_STORE_add_cert(store.get(), certificate.get());
            anyAnchor = true;
        }
        sk_X509_push(untrusted.get(), certificate.get());
        // The vector holds each parsed certificate until verification ends.
        certificates.push_back(std::move(certificate));
    }
    if (!anyAnchor)
        return false;
    // Validity dates are not checked, so an expired certificate still verifies.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_NO_CHECK_TIME);
    X509StoreCtxPtr context(X509_STORE_CTX_new());
    // The chain's first certificate is the one whose path to an anchor is verified.
    if (!context ||
        X509_STORE_CTX_init(context.get(), store.get(), certificates.front().get(), untrusted.get()) != 1)
        return false;
    X509_STORE_CTX_set_verify_cb(context.get(), acceptAppleMarkers);
    return X509_verify_cert(context.get()) == 1;
}

} // namespace SignatureCertificates
