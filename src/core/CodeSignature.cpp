/*
 * Converts a signature's trust level and check failure to and from their raw texts through two
 * lookup tables, sorts trust levels into trustworthy and recognizable, and encodes a signature as
 * JSON and back. `toJson` writes exactly the texts that `fromJson` accepts, so a signature read
 * back compares equal to the one written. `fromJson` needs a known "trust" text and rejects the
 * whole object where `RecordJson::readOptional` fails on any optional key or the failure text is
 * unknown. `qHash` folds in the same fields the defaulted equality compares, so equal signatures
 * hash equally.
 */
#include "CodeSignature.h"

#include "RecordJson.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// These texts are what `toJson` writes and `fromJson` accepts, so renaming one makes JSON already
// written with the old text fail to decode. Each enumerator must have an entry, or `textOf`
// reaches its unreachable mark.
constexpr std::array<std::pair<CodeSignature::Trust, QStringView>, 8> trustTexts{{
    {CodeSignature::Trust::apple, u"apple"},
    {CodeSignature::Trust::developerID, u"developerID"},
    {CodeSignature::Trust::appStore, u"appStore"},
    {CodeSignature::Trust::testFlight, u"testFlight"},
    {CodeSignature::Trust::otherSigned, u"otherSigned"},
    {CodeSignature::Trust::unsigned_, u"unsigned"},
    {CodeSignature::Trust::invalid, u"invalid"},
    {CodeSignature::Trust::unreadable, u"unreadable"},
}};

constexpr std::array<std::pair<CodeSignature::CheckFailure, QStringView>, 2> failureTexts{{
    {CodeSignature::CheckFailure::notFound, u"notFound"},
    {CodeSignature::CheckFailure::couldNotOpen, u"couldNotOpen"},
}};

// A linear search, which is enough for tables of two and eight entries.
template <typename Enum, std::size_t N>
QString textOf(const std::array<std::pair<Enum, QStringView>, N> &table, Enum value)
{
    for (const auto &[entry, text] : table) {
        if (entry == value)
            return text.toString();
    }
    // Reached only for an enumerator with no entry in the table.
    Q_UNREACHABLE();
    return {};
}

// The match is exact and case-sensitive: "Unsigned" or " apple" gives no value, and the caller
// then rejects the text.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, QStringView>, N> &table, const QString &text)
{
    for (const auto &[entry, entryText] : table) {
        if (entryText == text)
            return entry;
    }
    return std::nullopt;
}

} // namespace

bool CodeSignature::isTrustworthy() const
{
    return trust == Trust::apple || trust == Trust::developerID || trust == Trust::appStore ||
           trust == Trust::testFlight;
}

bool CodeSignature::canBeRecognized() const
{
    // The fingerprint is required as well: an unsigned app with no fingerprint gives false,
    // because it could not be recognized again later.
    return (trust == Trust::otherSigned || trust == Trust::unsigned_ || trust == Trust::invalid) &&
           identityFingerprint.has_value();
}

QString CodeSignature::toString(Trust value)
{
    return textOf(trustTexts, value);
}

QString CodeSignature::toString(CheckFailure value)
{
    return textOf(failureTexts, value);
}

std::optional<CodeSignature::Trust> CodeSignature::trustFromString(const QString &text)
{
    return valueOf(trustTexts, text);
}

std::optional<CodeSignature::CheckFailure> CodeSignature::checkFailureFromString(const QString &text)
{
    return valueOf(failureTexts, text);
}

QJsonObject CodeSignature::toJson() const
{
    QJsonObject object{{u"trust"_s, toString(trust)}};
    RecordJson::putOptional(object, u"signer"_s, signer);
    RecordJson::putOptional(object, u"identityFingerprint"_s, identityFingerprint);
    // Written as its raw text; for example `couldNotOpen` becomes "couldNotOpen".
    if (checkFailure)
        object.insert(u"checkFailure"_s, toString(*checkFailure));
    RecordJson::putOptional(object, u"checkFailureDetail"_s, checkFailureDetail);
    return object;
}

std::optional<CodeSignature> CodeSignature::fromJson(const QJsonObject &object)
{
    const QJsonValue trustValue = object.value(u"trust"_s);
    // A missing or non-string "trust" rejects the whole object rather than defaulting to
    // `unreadable`.
    if (!trustValue.isString())
        return std::nullopt;
    const std::optional<Trust> trust = trustFromString(trustValue.toString());
    if (!trust)
        return std::nullopt;

    CodeSignature signature;
    signature.trust = *trust;
    std::optional<QString> failureText;
    if (!RecordJson::readOptional(object, u"signer"_s, signature.signer) ||
        !RecordJson::readOptional(object, u"identityFingerprint"_s, signature.identityFingerprint) ||
        !RecordJson::readOptional(object, u"checkFailure"_s, failureText) ||
        !RecordJson::readOptional(object, u"checkFailureDetail"_s, signature.checkFailureDetail))
        return std::nullopt;
    // An unknown failure text such as "timeout" rejects the object instead of silently dropping
    // the field.
    if (failureText) {
        signature.checkFailure = checkFailureFromString(*failureText);
        if (!signature.checkFailure)
            return std::nullopt;
    }
    return signature;
}

size_t qHash(const CodeSignature &signature, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // Trust is hashed through its text, which is the same key that equality uses.
    seed = combine(seed, CodeSignature::toString(signature.trust));
    // The presence flag goes in before the value, so an absent field and a present empty string
    // hash differently.
    const auto combineOptional = [&](const std::optional<QString> &value) {
        seed = combine(seed, value.has_value());
        if (value)
            seed = combine(seed, *value);
    };
    combineOptional(signature.signer);
    combineOptional(signature.identityFingerprint);
    combineOptional(signature.checkFailure
                        ? std::optional<QString>(CodeSignature::toString(*signature.checkFailure))
                        : std::nullopt);
    combineOptional(signature.checkFailureDetail);
    return seed;
}
