#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

/// Code requirements in their binary form, as a TCC record stores them: a blob of big-endian words, each
/// expression an operator followed by its operands, data as a length and bytes padded to four.
namespace StoredRequirement {

inline QByteArray word(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}
inline QByteArray data(const QByteArray &bytes)
{
    return word(quint32(bytes.size())) + bytes + QByteArray((4 - bytes.size() % 4) % 4, '\0');
}
/// The whole blob of one expression.
inline QByteArray blob(const QByteArray &expression)
{
    return word(0xfade0c00) + word(quint32(12 + expression.size())) + word(1) + expression;
}

/// Operators by their numbers, the ones the reader knows and some it refuses. Written out apart from the
/// reader's own list, so that a wrong number in either shows in the tests.
enum Operator : quint32 {
    opFalse = 0,
    opTrue = 1,
    opIdentifier = 2,
    opAppleAnchor = 3,
    opAnchorHash = 4,
    opInfoKeyValue = 5,
    opAnd = 6,
    opOr = 7,
    opCdHash = 8,
    opNot = 9,
    opInfoKeyField = 10,
    opCertificateField = 11,
    opTrustedCertificate = 12,
    opTrustedCertificates = 13,
    opCertificateGeneric = 14,
    opAppleGenericAnchor = 15,
    opEntitlementField = 16,
    opCertificatePolicy = 17,
    opNamedAnchor = 18,
    opNamedCode = 19,
    opPlatform = 20,
    opNotarized = 21,
};
/// How a field is matched.
enum Match : quint32 { matchExists = 0, matchEqual = 1, matchContains = 2, matchBeginsWith = 3 };

inline QByteArray identifier(const QString &text)
{
    return word(opIdentifier) + data(text.toUtf8());
}
/// The certificate at `slot` (0 the leaf, negative from the root) carries the extension `oid`, given as
/// the contents of its DER encoding.
inline QByteArray certificateExtension(qint32 slot, const QByteArray &oid)
{
    return word(opCertificateGeneric) + word(quint32(slot)) + data(oid) + word(matchExists);
}
inline QByteArray subjectField(qint32 slot, const QString &key, const QString &value)
{
    return word(opCertificateField) + word(quint32(slot)) + data(key.toUtf8()) + word(matchEqual) +
           data(value.toUtf8());
}
/// A subject or issuer field that exists, whatever its value.
inline QByteArray nameFieldExists(qint32 slot, const QString &key)
{
    return word(opCertificateField) + word(quint32(slot)) + data(key.toUtf8()) + word(matchExists);
}
/// The SHA-1 of the certificate at `slot` is `hash`.
inline QByteArray certificateHash(qint32 slot, const QByteArray &hash)
{
    return word(opAnchorHash) + word(quint32(slot)) + data(hash);
}
inline QByteArray cdHash(const QByteArray &hash)
{
    return word(opCdHash) + data(hash);
}
inline QByteArray both(const QByteArray &a, const QByteArray &b)
{
    return word(opAnd) + a + b;
}
inline QByteArray either(const QByteArray &a, const QByteArray &b)
{
    return word(opOr) + a + b;
}
inline QByteArray negated(const QByteArray &a)
{
    return word(opNot) + a;
}
inline const QByteArray appleAnchor = word(opAppleAnchor);
inline const QByteArray appleGenericAnchor = word(opAppleGenericAnchor);
inline const QByteArray developerIdIntermediate = QByteArray::fromHex("2a864886f76364060206");
inline const QByteArray developerIdLeaf = QByteArray::fromHex("2a864886f7636406010d");

/// What a Developer ID app's designated requirement says.
inline QByteArray designated(const QString &identifier, const QString &team)
{
    return both(StoredRequirement::identifier(identifier),
                both(appleGenericAnchor, both(certificateExtension(1, developerIdIntermediate),
                                              both(certificateExtension(0, developerIdLeaf),
                                                   subjectField(0, QStringLiteral("subject.OU"), team)))));
}

} // namespace StoredRequirement
