#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QByteArray>

#include <memory>

/// Owning handles for the OpenSSL objects the code-signing reader and the test signer use.
template <auto Free> struct OpenSslDeleter
{
    template <typename T> void operator()(T *pointer) const { Free(pointer); }
};

inline void freeX509Stack(STACK_OF(X509) * stack)
{
    sk_X509_free(stack);
}
/// For stacks that own references to their certificates.
inline void freeX509StackAndCertificates(STACK_OF(X509) * stack)
{
    sk_X509_pop_free(stack, X509_free);
}

using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, OpenSslDeleter<CMS_ContentInfo_free>>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpenSslDeleter<EVP_MD_CTX_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509_free>>;
using X509StorePtr = std::unique_ptr<X509_STORE, OpenSslDeleter<X509_STORE_free>>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, OpenSslDeleter<X509_STORE_CTX_free>>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OpenSslDeleter<freeX509Stack>>;
using X509OwningStackPtr = std::unique_ptr<STACK_OF(X509), OpenSslDeleter<freeX509StackAndCertificates>>;
using X509ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION_free>>;
using Asn1ObjectPtr = std::unique_ptr<ASN1_OBJECT, OpenSslDeleter<ASN1_OBJECT_free>>;
using Asn1OctetStringPtr = std::unique_ptr<ASN1_OCTET_STRING, OpenSslDeleter<ASN1_OCTET_STRING_free>>;

/// The certificate encoded by `der`; null unless it is exactly one certificate.
inline X509Ptr certificateFromDer(const QByteArray &der)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    X509Ptr certificate(d2i_X509(nullptr, &data, long(der.size())));
    if (certificate && data != reinterpret_cast<const unsigned char *>(der.constData()) + der.size())
        return nullptr;
    return certificate;
}

inline EvpPkeyPtr privateKeyFromDer(const QByteArray &der)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return EvpPkeyPtr(d2i_AutoPrivateKey(nullptr, &data, long(der.size())));
}

/// The DER form of `object` by an OpenSSL i2d function; empty when encoding fails.
template <typename T, typename Encode> QByteArray toDer(const T *object, Encode encode)
{
    unsigned char *buffer = nullptr;
    const int length = encode(object, &buffer);
    if (length <= 0)
        return {};
    QByteArray der(reinterpret_cast<const char *>(buffer), length);
    OPENSSL_free(buffer);
    return der;
}
