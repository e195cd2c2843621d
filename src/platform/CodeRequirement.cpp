#include "CodeRequirement.h"

#include "SignatureCertificates.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype maximumCertificateIndex = 64;
}

std::optional<CodeRequirement> CodeRequirement::compile(const QString &text)
{
    static const QRegularExpression whitespace(u"\\s+"_s);
    static const QRegularExpression certificateField(
        u"^(leaf|\\d{1,3})\\[field\\.([0-2](?:\\.(?:0|[1-9]\\d{0,9}))+)\\]$"_s);
    const QStringList tokens = text.split(whitespace, Qt::SkipEmptyParts);
    CodeRequirement requirement;
    qsizetype at = 0;
    while (true) {
        Clause clause;
        if (at + 1 < tokens.size() && tokens.at(at) == u"anchor"_s && tokens.at(at + 1) == u"apple"_s) {
            at += 2;
            clause.kind = Clause::Kind::AnchorApple;
            if (at < tokens.size() && tokens.at(at) == u"generic"_s) {
                clause.kind = Clause::Kind::AnchorAppleGeneric;
                ++at;
            }
        } else if (at + 2 < tokens.size() && tokens.at(at) == u"certificate"_s &&
                   tokens.at(at + 2) == u"exists"_s) {
            const QRegularExpressionMatch match = certificateField.match(tokens.at(at + 1));
            if (!match.hasMatch())
                return std::nullopt;
            clause.kind = Clause::Kind::CertificateField;
            clause.certificate = match.captured(1) == u"leaf"_s ? 0 : match.captured(1).toInt();
            if (clause.certificate > maximumCertificateIndex)
                return std::nullopt;
            clause.oid = match.captured(2);
            at += 3;
        } else {
            return std::nullopt;
        }
        requirement.m_clauses.append(clause);
        if (at == tokens.size())
            return requirement;
        if (tokens.at(at) != u"and"_s)
            return std::nullopt;
        ++at;
    }
}

bool CodeRequirement::isSatisfiedBy(const VerifiedChain &chain) const
{
    const QList<QByteArray> &certificates = chain.certificates;
    for (const Clause &clause : m_clauses) {
        bool holds = false;
        switch (clause.kind) {
        case Clause::Kind::AnchorApple:
            holds = chain.anchored && SignatureCertificates::hasExtension(
                                          certificates.first(), QLatin1String(appleSoftwareSigningOid));
            break;
        case Clause::Kind::AnchorAppleGeneric:
            holds = chain.anchored;
            break;
        case Clause::Kind::CertificateField:
            holds = clause.certificate < certificates.size() &&
                    SignatureCertificates::hasExtension(certificates.at(clause.certificate), clause.oid);
            break;
        }
        if (!holds)
            return false;
    }
    return true;
}
