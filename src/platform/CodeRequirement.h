#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// A signer's chain as a verified CMS signature carries it (DER, leaf first), with whether it
/// verifies up to one of the anchors, judged once for every requirement tested against it.
struct VerifiedChain
{
    QList<QByteArray> certificates;
    bool anchored = false;
};

/// What a requirement is judged against: one verified slice of the code, its chain, its code
/// identifier and the cdhashes of the CodeDirectories bound to it (the one verified against the code,
/// and those its CMS signature covers or vouches for).
struct VerifiedCode
{
    VerifiedChain chain;
    QString identifier;
    QList<QByteArray> cdHashes;
};

/// A code-signing requirement. As text, in the small part of the requirement language the signature
/// check uses: clauses "anchor apple", "anchor apple generic", "certificate N[field.OID] exists" and
/// "certificate leaf[field.OID] exists", joined with "and". Certificate 0 is the leaf, 1 its issuer.
/// In its binary form, as the system stores a requirement (a TCC record's csreq): the expressions of
/// the designated requirements that signing tools write (identifier, Apple anchors, certificate
/// extensions, subject and issuer fields and hashes, cdhash, and, or, not).
class CodeRequirement final
{
public:
    /// The extension that marks Apple's own software-signing certificates.
    static constexpr char appleSoftwareSigningOid[] = "1.2.840.113635.100.6.22";

    /// Absent for any text outside that language.
    [[nodiscard]] static std::optional<CodeRequirement> compile(const QString &text);
    /// The requirement of a binary requirement blob (magic 0xfade0c00); absent for a damaged blob and
    /// for one with any expression outside the part described above, which no code is then said to
    /// satisfy.
    [[nodiscard]] static std::optional<CodeRequirement> decode(const QByteArray &blob);

    /// Whether the code of one file, its verified slices (one for a thin file), satisfies it: every slice
    /// must, except that a cdhash names one slice of a universal file, and is met when any slice has it.
    [[nodiscard]] bool isSatisfiedBy(const QList<VerifiedCode> &slices) const;

private:
    struct Node
    {
        enum class Kind {
            False,
            True,
            Identifier, ///< `text` is the code identifier
            AnchorApple,
            AnchorAppleGeneric,
            CertificateField, ///< the certificate carries the extension `text` (dotted OID)
            CertificateName,  ///< its subject or issuer field `text` exists, or equals `value`
            CertificateHash,  ///< the SHA-1 of its DER data is `value`
            CdHash,           ///< a CodeDirectory's cdhash is `value`
            And,
            Or,
            Not,
        };
        Kind kind = Kind::False;
        qsizetype certificate = 0; ///< from the leaf (0); negative counts from the root (-1)
        QString text;
        std::optional<QByteArray> value;
        qsizetype left = -1; ///< operands of And, Or and Not, as indexes into the nodes
        qsizetype right = -1;
    };
    class Reader;

    /// `fileCdHashes`: the cdhashes bound to any slice of the file.
    [[nodiscard]] bool evaluate(qsizetype node, const VerifiedCode &code,
                                const QList<QByteArray> &fileCdHashes) const;

    QList<Node> m_nodes; ///< operands before the nodes that use them; the last one is the whole
};
