/*
 * Turns a code requirement, either its binary form or a small subset of its text form, into a flat
 * list of nodes and evaluates that list against verified slices. The Reader consumes the blob word
 * by word and appends each node only after its operands, so operand indices are always lower and
 * the last node is the whole expression. `compile` builds the same list from clauses joined by
 * "and". `isSatisfiedBy` evaluates from the last node for every slice, with cdhashes gathered from
 * all slices.
 */
#include "CodeRequirement.h"

#include "SignatureCertificates.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Bounds both a text index and a binary slot; negative slots count back from the end of the chain,
// so with three certificates -1 selects position 2.
constexpr qsizetype maximumCertificateIndex = 64;

// Decode expects this first word, then the blob's total length, then `expressionForm`.
constexpr quint32 requirementMagic = 0xfade0c00;
constexpr quint32 expressionForm = 1;
// Deeper or larger expressions than any signing tool writes are refused rather than walked.
constexpr int maximumDepth = 64;
// Counted over the whole requirement, not per branch, since every node lands in the one list.
constexpr qsizetype maximumNodes = 512;

// The expression operators of the binary form, by their numbers.
enum Operator : quint32 {
    opFalse = 0,
    opTrue = 1,
    opIdent = 2,
    opAppleAnchor = 3,
    opAnchorHash = 4,
    opAnd = 6,
    opOr = 7,
    opCDHash = 8,
    opNot = 9,
    opCertField = 11,
    opCertGeneric = 14,
    opAppleGenericAnchor = 15,
};
// How a field is matched.
enum Match : quint32 { matchExists = 0, matchEqual = 1 };
} // namespace

/// Reads the binary form: big-endian 32-bit words, and data as a length followed by its bytes,
/// padded to a multiple of four.
class CodeRequirement::Reader
{
public:
    Reader(const QByteArray &blob, CodeRequirement &requirement) : m_blob(blob), m_requirement(requirement) {}

    // Fails without moving when fewer than four bytes remain, so a truncated blob never reads past
    // its end.
    std::optional<quint32> word()
    {
        if (m_blob.size() - m_at < 4)
            return std::nullopt;
        const quint32 value = qFromBigEndian<quint32>(m_blob.constData() + m_at);
        m_at += 4;
        return value;
    }

    std::optional<QByteArray> data()
    {
        const std::optional<quint32> length = word();
        // The length is checked against the bytes left before `mid`, so a huge length cannot slice
        // beyond the blob.
        if (!length || *length > quint32(m_blob.size() - m_at))
            return std::nullopt;
        const QByteArray bytes = m_blob.mid(m_at, qsizetype(*length));
        // Skips the padding: a length of 5 advances 8 bytes; with 6 bytes left that overruns and
        // the check below refuses it.
        m_at += (qsizetype(*length) + 3) & ~qsizetype(3);
        if (m_at > m_blob.size())
            return std::nullopt;
        return bytes;
    }

    std::optional<qsizetype> slot()
    {
        const std::optional<quint32> word = this->word();
        if (!word)
            return std::nullopt;
        // Read as signed so that 0xFFFFFFFF becomes -1, a slot counted from the chain's end.
        const qsizetype slot = qint32(*word);
        if (slot > maximumCertificateIndex || slot < -maximumCertificateIndex)
            return std::nullopt;
        return slot;
    }

    /// Reads one expression and returns its node's index.
    std::optional<qsizetype> expression(int depth)
    {
        const std::optional<quint32> op = word();
        // The limits are checked after the operator is consumed; reaching the node limit refuses
        // the whole expression rather than truncating it.
        if (!op || depth > maximumDepth || m_requirement.m_nodes.size() >= maximumNodes)
            return std::nullopt;
        using Kind = Node::Kind;
        Node node;
        switch (*op) {
        case opFalse:
            node.kind = Kind::False;
            break;
        case opTrue:
            node.kind = Kind::True;
            break;
        case opAppleAnchor:
            node.kind = Kind::AnchorApple;
            break;
        case opAppleGenericAnchor:
            node.kind = Kind::AnchorAppleGeneric;
            break;
        case opIdent: {
            const std::optional<QByteArray> identifier = data();
            if (!identifier)
                return std::nullopt;
            node.kind = Kind::Identifier;
            node.text = QString::fromUtf8(*identifier);
            break;
        }
        case opCDHash:
            node.kind = Kind::CdHash;
            node.value = data();
            if (!node.value)
                return std::nullopt;
            break;
        case opAnchorHash: {
            // Both fields are read before either is checked, so the reader's position stays
            // consistent; a failure discards the node anyway.
            const std::optional<qsizetype> slot = this->slot();
            node.value = data();
            if (!slot || !node.value)
                return std::nullopt;
            node.kind = Kind::CertificateHash;
            node.certificate = *slot;
            break;
        }
        case opCertGeneric: {
            const std::optional<qsizetype> slot = this->slot();
            const std::optional<QByteArray> oid = data();
            const std::optional<quint32> match = word();
            const std::optional<QString> dotted = oid ? SignatureCertificates::oidText(*oid) : std::nullopt;
            // A missing match word compares unequal to `matchExists`, so only the "exists" match
            // is accepted here.
            if (!slot || !dotted || match != matchExists)
                return std::nullopt;
            node.kind = Kind::CertificateField;
            node.certificate = *slot;
            node.text = *dotted;
            break;
        }
        case opCertField: {
            const std::optional<qsizetype> slot = this->slot();
            const std::optional<QByteArray> key = data();
            const std::optional<quint32> match = word();
            // The key must be a field name `SignatureCertificates` knows, otherwise evaluation
            // could not look it up.
            if (!slot || !key || !match || !SignatureCertificates::isNameField(QString::fromUtf8(*key)))
                return std::nullopt;
            if (*match == matchEqual) {
                node.value = data();
                if (!node.value)
                    return std::nullopt;
            } else if (*match != matchExists) {
                // Match kinds other than exists and equal are refused rather than treated as
                // either.
                return std::nullopt;
            }
            node.kind = Kind::CertificateName;
            node.certificate = *slot;
            node.text = QString::fromUtf8(*key);
            break;
        }
        case opNot:
            node.kind = Kind::Not;
            if (const std::optional<qsizetype> operand = expression(depth + 1))
                node.left = *operand;
            else
                return std::nullopt;
            break;
        case opAnd:
        case opOr: {
            node.kind = *op == opAnd ? Kind::And : Kind::Or;
            const std::optional<qsizetype> left = expression(depth + 1);
            // The right operand is read only when the left succeeded, since after a failure the
            // position is meaningless.
            const std::optional<qsizetype> right = left ? expression(depth + 1) : std::nullopt;
            if (!right)
                return std::nullopt;
            node.left = *left;
            node.right = *right;
            break;
        }
        default:
            return std::nullopt;
        }
        // Appended after its operands, which `expression` already appended, keeping every operand
        // index below its parent's.
        m_requirement.m_nodes.append(node);
        return m_requirement.m_nodes.size() - 1;
    }

    [[nodiscard]] bool atEnd() const { return m_at == m_blob.size(); }

private:
    const QByteArray &m_blob;
    CodeRequirement &m_requirement;
    qsizetype m_at = 0;
};

// Accepts only "anchor apple", "anchor apple generic" and "certificate <slot>[field.<oid>]
// exists", joined by "and"; anything else, including empty text or a trailing "and", gives
// nothing. For example "anchor apple generic and certificate leaf[field.1.2.3] exists" yields
// AnchorAppleGeneric, CertificateField, And(0, 1).
std::optional<CodeRequirement> CodeRequirement::compile(const QString &text)
{
    static const QRegularExpression whitespace(u"\\s+"_s);
    static const QRegularExpression certificateField(
        u"^(leaf|\\d{1,3})\\[field\\.([0-2](?:\\.(?:0|[1-9]\\d{0,9}))+)\\]$"_s);
    const QStringList tokens = text.split(whitespace, Qt::SkipEmptyParts);
    CodeRequirement requirement;
    qsizetype at = 0;
    while (true) {
        Node clause;
        if (at + 1 < tokens.size() && tokens.at(at) == u"anchor"_s && tokens.at(at + 1) == u"apple"_s) {
            at += 2;
            clause.kind = Node::Kind::AnchorApple;
            if (at < tokens.size() && tokens.at(at) == u"generic"_s) {
                clause.kind = Node::Kind::AnchorAppleGeneric;
                ++at;
            }
        } else if (at + 2 < tokens.size() && tokens.at(at) == u"certificate"_s &&
                   tokens.at(at + 2) == u"exists"_s) {
            const QRegularExpressionMatch match = certificateField.match(tokens.at(at + 1));
            if (!match.hasMatch())
                return std::nullopt;
            clause.kind = Node::Kind::CertificateField;
            // "leaf" is slot 0, the first certificate; text slots are never negative, and "999"
            // parses but is refused below.
            clause.certificate = match.captured(1) == u"leaf"_s ? 0 : match.captured(1).toInt();
            if (clause.certificate > maximumCertificateIndex)
                return std::nullopt;
            clause.text = match.captured(2);
            at += 3;
        } else {
            return std::nullopt;
        }
        // Each clause is joined to the ones before it, so the last node stays the whole.
        const qsizetype before = requirement.m_nodes.size() - 1;
        requirement.m_nodes.append(clause);
        if (before >= 0) {
            Node both;
            both.kind = Node::Kind::And;
            both.left = before;
            both.right = requirement.m_nodes.size() - 1;
            requirement.m_nodes.append(both);
        }
        if (at == tokens.size())
            return requirement;
        if (tokens.at(at) != u"and"_s)
            return std::nullopt;
        ++at;
    }
}

std::optional<CodeRequirement> CodeRequirement::decode(const QByteArray &blob)
{
    CodeRequirement requirement;
    Reader reader(blob, requirement);
    const std::optional<quint32> magic = reader.word();
    const std::optional<quint32> length = reader.word();
    const std::optional<quint32> kind = reader.word();
    // The length word must equal the blob's size exactly, not merely fit inside it.
    if (magic != requirementMagic || length != quint32(blob.size()) || kind != expressionForm)
        return std::nullopt;
    // Bytes left after the single top expression make the blob invalid.
    if (!reader.expression(0) || !reader.atEnd())
        return std::nullopt;
    return requirement;
}

bool CodeRequirement::isSatisfiedBy(const QList<VerifiedCode> &slices) const
{
    // An empty requirement or no slices is never satisfied, even though the evaluation over no
    // slices would otherwise answer true.
    if (m_nodes.isEmpty() || slices.isEmpty())
        return false;
    // The system records the cdhash of the one slice it ran; every slice is verified against its own code,
    // so the file holds that code when any slice has the hash.
    QList<QByteArray> fileCdHashes;
    for (const VerifiedCode &slice : slices)
        fileCdHashes += slice.cdHashes;
    // Every slice must meet the requirement on its own certificates and identifier; only cdhash
    // tests look across slices.
    return std::all_of(slices.cbegin(), slices.cend(), [&](const VerifiedCode &slice) {
        return evaluate(m_nodes.size() - 1, slice, fileCdHashes);
    });
}

bool CodeRequirement::evaluate(qsizetype index, const VerifiedCode &code,
                               const QList<QByteArray> &fileCdHashes) const
{
    const Node &node = m_nodes.at(index);
    const QList<QByteArray> &certificates = code.chain.certificates;
    // A negative slot counts from the end: with four certificates, -2 gives position 2; out of
    // range gives a null certificate, failing any test that needs one.
    const qsizetype position =
        node.certificate < 0 ? certificates.size() + node.certificate : node.certificate;
    const QByteArray *certificate =
        position >= 0 && position < certificates.size() ? &certificates.at(position) : nullptr;
    using Kind = Node::Kind;
    switch (node.kind) {
    case Kind::False:
        return false;
    case Kind::True:
        return true;
    case Kind::Identifier:
        return code.identifier == node.text;
    case Kind::AnchorApple:
        // The plain anchor needs the anchored chain and, on its first certificate, the extension
        // `appleSoftwareSigningOid` names; the generic anchor below needs only the anchoring.
        return code.chain.anchored && !certificates.isEmpty() &&
               SignatureCertificates::hasExtension(certificates.first(),
                                                   QLatin1String(appleSoftwareSigningOid));
    case Kind::AnchorAppleGeneric:
        return code.chain.anchored;
    case Kind::CertificateField:
        return certificate && SignatureCertificates::hasExtension(*certificate, node.text);
    case Kind::CertificateName: {
        if (!certificate)
            return false;
        const QStringList values = SignatureCertificates::nameField(*certificate, node.text);
        // With a value the field must contain exactly that text; without one any value for the
        // field suffices.
        return node.value ? values.contains(QString::fromUtf8(*node.value)) : !values.isEmpty();
    }
    case Kind::CertificateHash:
        // The stored hash is compared with the SHA-1 of the certificate's bytes at that slot.
        return certificate && QCryptographicHash::hash(*certificate, QCryptographicHash::Sha1) == *node.value;
    case Kind::CdHash:
        // Matched against the hashes of all slices, so a requirement naming one slice's cdhash
        // holds for each slice of the file.
        return fileCdHashes.contains(*node.value);
    case Kind::And:
        return evaluate(node.left, code, fileCdHashes) && evaluate(node.right, code, fileCdHashes);
    case Kind::Or:
        return evaluate(node.left, code, fileCdHashes) || evaluate(node.right, code, fileCdHashes);
    case Kind::Not:
        return !evaluate(node.left, code, fileCdHashes);
    }
    return false;
}
