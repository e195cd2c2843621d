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

/// A code-signing requirement in the small part of the requirement language the signature check
/// uses: clauses "anchor apple", "anchor apple generic", "certificate N[field.OID] exists" and
/// "certificate leaf[field.OID] exists", joined with "and". Certificate 0 is the leaf, 1 its issuer.
class CodeRequirement final
{
public:
    /// The extension that marks Apple's own software-signing certificates.
    static constexpr char appleSoftwareSigningOid[] = "1.2.840.113635.100.6.22";

    /// Absent for any text outside that language.
    [[nodiscard]] static std::optional<CodeRequirement> compile(const QString &text);

    /// Whether a signature whose chain is `chain` satisfies every clause.
    [[nodiscard]] bool isSatisfiedBy(const VerifiedChain &chain) const;

private:
    struct Clause
    {
        enum class Kind { AnchorApple, AnchorAppleGeneric, CertificateField };
        Kind kind = Kind::AnchorAppleGeneric;
        qsizetype certificate = 0;
        QString oid;
    };
    QList<Clause> m_clauses;
};
