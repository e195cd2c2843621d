#include "Records.h"

#include "RecordJson.h"

#include <QJsonArray>
#include <QVarLengthArray>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace RecordJson;

namespace {

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// Appends the padded Base64 of `bytes` to `out`.
void appendBase64(QString &out, QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 2 < size; i += 3) {
        const uint triple = (uint(data[i]) << 16) | (uint(data[i + 1]) << 8) | uint(data[i + 2]);
        out.append(QLatin1Char(base64Alphabet[(triple >> 18) & 0x3f]));
        out.append(QLatin1Char(base64Alphabet[(triple >> 12) & 0x3f]));
        out.append(QLatin1Char(base64Alphabet[(triple >> 6) & 0x3f]));
        out.append(QLatin1Char(base64Alphabet[triple & 0x3f]));
    }
    if (i < size) {
        const bool two = i + 1 < size;
        const uint triple = (uint(data[i]) << 16) | (two ? uint(data[i + 1]) << 8 : 0u);
        out.append(QLatin1Char(base64Alphabet[(triple >> 18) & 0x3f]));
        out.append(QLatin1Char(base64Alphabet[(triple >> 12) & 0x3f]));
        out.append(two ? QLatin1Char(base64Alphabet[(triple >> 6) & 0x3f]) : QLatin1Char('='));
        out.append(QLatin1Char('='));
    }
}

/// Appends the padded Base64 of the UTF-8 of `text`. Keys are made for every grant of every scan, so
/// ASCII text (the usual case) is encoded without an intermediate UTF-8 copy.
void appendBase64(QString &out, QStringView text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        appendBase64(out, QByteArrayView(text.toUtf8()));
        return;
    }
    QVarLengthArray<char, 256> bytes(text.size());
    std::transform(text.cbegin(), text.cend(), bytes.begin(), [](QChar c) { return char(c.unicode()); });
    appendBase64(out, QByteArrayView(bytes.constData(), bytes.size()));
}

qsizetype base64Length(QStringView text)
{
    // An upper bound: three UTF-8 bytes at most per UTF-16 unit.
    return (text.size() * 3 + 2) / 3 * 4;
}

} // namespace

QString AppIdentity::bestDisplayName() const
{
    if (displayName)
        return *displayName;
    if (bundleIdentifier)
        return *bundleIdentifier;
    if (path)
        return *path;
    return u"(unresolved)"_s;
}

QString AppIdentity::bestIdentifier() const
{
    if (bundleIdentifier)
        return *bundleIdentifier;
    if (path)
        return *path;
    return u"(unknown)"_s;
}

QJsonObject AppIdentity::toJson() const
{
    QJsonObject object;
    putOptional(object, u"displayName"_s, displayName);
    putOptional(object, u"bundleIdentifier"_s, bundleIdentifier);
    putOptional(object, u"path"_s, path);
    return object;
}

std::optional<AppIdentity> AppIdentity::fromJson(const QJsonObject &object)
{
    AppIdentity identity;
    if (!readOptional(object, u"displayName"_s, identity.displayName)
        || !readOptional(object, u"bundleIdentifier"_s, identity.bundleIdentifier)
        || !readOptional(object, u"path"_s, identity.path))
        return std::nullopt;
    return identity;
}

size_t qHash(const AppIdentity &identity, size_t seed)
{
    return qHashMulti(seed, identity.displayName.value_or(QString()), identity.displayName.has_value(),
                      identity.bundleIdentifier.value_or(QString()), identity.bundleIdentifier.has_value(),
                      identity.path.value_or(QString()), identity.path.has_value());
}

QString Grant::journalKey() const
{
    QString target;
    if (automationTarget) {
        target = automationTarget->bundleIdentifier.value_or(
            automationTarget->path.value_or(u"(unknown)"_s));
    }
    QString key;
    key.reserve(base64Length(service) + base64Length(identityKind) + base64Length(client) + base64Length(target)
                + 3);
    appendBase64(key, service);
    key.append(u'.');
    appendBase64(key, identityKind);
    key.append(u'.');
    appendBase64(key, client);
    key.append(u'.');
    appendBase64(key, target);
    return key;
}

QString Grant::id() const
{
    const QString key = journalKey();
    QString id;
    id.reserve(base64Length(sourceDatabase) + 1 + key.size());
    appendBase64(id, sourceDatabase);
    id.append(u'.');
    id.append(key);
    return id;
}

bool Grant::isEverydayPermission() const
{
    return tessivoPaneBackedServices().contains(service);
}

bool Grant::isGrantedState(const QString &state)
{
    return state == u"allowed"_s || state == u"limited"_s;
}

QJsonObject Grant::toJson() const
{
    QJsonObject object{
        {u"sourceDatabase"_s, sourceDatabase},
        {u"service"_s, service},
        {u"permission"_s, permission},
        {u"explanation"_s, explanation},
        {u"riskRank"_s, riskRank},
        {u"state"_s, state},
        {u"client"_s, client},
        {u"identityKind"_s, identityKind},
        {u"app"_s, app.toJson()},
    };
    putOptional(object, u"clientType"_s, clientType);
    if (automationTarget)
        object.insert(u"automationTarget"_s, automationTarget->toJson());
    putOptional(object, u"lastModified"_s, lastModified);
    putOptional(object, u"authReason"_s, authReason);
    QJsonObject rawObject;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
        rawObject.insert(it.key(), it.value());
    object.insert(u"raw"_s, rawObject);
    return object;
}

std::optional<Grant> Grant::fromJson(const QJsonObject &object)
{
    Grant grant;
    if (!readString(object, u"sourceDatabase"_s, grant.sourceDatabase)
        || !readString(object, u"service"_s, grant.service)
        || !readString(object, u"permission"_s, grant.permission)
        || !readString(object, u"explanation"_s, grant.explanation)
        || !readString(object, u"state"_s, grant.state) || !readString(object, u"client"_s, grant.client)
        || !readString(object, u"identityKind"_s, grant.identityKind)
        || !object.value(u"riskRank"_s).isDouble() || !object.value(u"app"_s).isObject()
        || !object.value(u"raw"_s).isObject() || !readOptional(object, u"clientType"_s, grant.clientType)
        || !readOptional(object, u"lastModified"_s, grant.lastModified)
        || !readOptional(object, u"authReason"_s, grant.authReason))
        return std::nullopt;
    grant.riskRank = object.value(u"riskRank"_s).toInteger();
    const std::optional<AppIdentity> app = AppIdentity::fromJson(object.value(u"app"_s).toObject());
    if (!app)
        return std::nullopt;
    grant.app = *app;
    const QJsonValue target = object.value(u"automationTarget"_s);
    if (target.isObject()) {
        grant.automationTarget = AppIdentity::fromJson(target.toObject());
        if (!grant.automationTarget)
            return std::nullopt;
    } else if (!target.isUndefined() && !target.isNull()) {
        return std::nullopt;
    }
    const QJsonObject rawObject = object.value(u"raw"_s).toObject();
    for (auto it = rawObject.constBegin(); it != rawObject.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        grant.raw.insert(it.key(), it.value().toString());
    }
    return grant;
}

size_t qHash(const Grant &grant, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, grant.sourceDatabase);
    seed = combine(seed, grant.service);
    seed = combine(seed, grant.permission);
    seed = combine(seed, grant.explanation);
    seed = combine(seed, grant.riskRank);
    seed = combine(seed, grant.state);
    seed = combine(seed, grant.client);
    seed = combine(seed, grant.clientType.value_or(-1));
    seed = combine(seed, grant.clientType.has_value());
    seed = combine(seed, grant.identityKind);
    seed = combine(seed, qHash(grant.app));
    seed = combine(seed, grant.automationTarget ? qHash(*grant.automationTarget) : size_t(0));
    seed = combine(seed, grant.automationTarget.has_value());
    seed = combine(seed, grant.lastModified.value_or(QString()));
    seed = combine(seed, grant.authReason.value_or(-1));
    for (auto it = grant.raw.cbegin(); it != grant.raw.cend(); ++it) {
        seed = combine(seed, it.key());
        seed = combine(seed, it.value());
    }
    return seed;
}

QJsonObject ScanIssue::toJson() const
{
    QJsonObject object{{u"sourceDatabase"_s, sourceDatabase}, {u"message"_s, message}};
    putOptional(object, u"recoverySuggestion"_s, recoverySuggestion);
    return object;
}

std::optional<ScanIssue> ScanIssue::fromJson(const QJsonObject &object)
{
    ScanIssue issue;
    if (!readString(object, u"sourceDatabase"_s, issue.sourceDatabase)
        || !readString(object, u"message"_s, issue.message)
        || !readOptional(object, u"recoverySuggestion"_s, issue.recoverySuggestion))
        return std::nullopt;
    return issue;
}

size_t qHash(const ScanIssue &issue, size_t seed)
{
    return qHashMulti(seed, issue.sourceDatabase, issue.message, issue.recoverySuggestion.value_or(QString()),
                      issue.recoverySuggestion.has_value());
}

QJsonObject ScanResult::toJson() const
{
    QJsonArray grantArray;
    for (const Grant &grant : grants)
        grantArray.append(grant.toJson());
    QJsonArray issueArray;
    for (const ScanIssue &issue : issues)
        issueArray.append(issue.toJson());
    return {
        {u"generatedAt"_s, generatedAt},
        {u"databases"_s, QJsonArray::fromStringList(databases)},
        {u"grants"_s, grantArray},
        {u"issues"_s, issueArray},
    };
}

std::optional<ScanResult> ScanResult::fromJson(const QJsonObject &object)
{
    ScanResult result;
    if (!readString(object, u"generatedAt"_s, result.generatedAt) || !object.value(u"databases"_s).isArray()
        || !object.value(u"grants"_s).isArray() || !object.value(u"issues"_s).isArray())
        return std::nullopt;
    for (const QJsonValue &value : object.value(u"databases"_s).toArray()) {
        if (!value.isString())
            return std::nullopt;
        result.databases.append(value.toString());
    }
    for (const QJsonValue &value : object.value(u"grants"_s).toArray()) {
        const std::optional<Grant> grant = value.isObject() ? Grant::fromJson(value.toObject()) : std::nullopt;
        if (!grant)
            return std::nullopt;
        result.grants.append(*grant);
    }
    for (const QJsonValue &value : object.value(u"issues"_s).toArray()) {
        const std::optional<ScanIssue> issue =
            value.isObject() ? ScanIssue::fromJson(value.toObject()) : std::nullopt;
        if (!issue)
            return std::nullopt;
        result.issues.append(*issue);
    }
    return result;
}

size_t qHash(const ScanResult &result, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, result.generatedAt);
    seed = combine(seed, result.databases);
    for (const Grant &grant : result.grants)
        seed = combine(seed, qHash(grant));
    for (const ScanIssue &issue : result.issues)
        seed = combine(seed, qHash(issue));
    return seed;
}

size_t qHash(const TCCScannerOptions &options, size_t seed)
{
    return qHashMulti(seed, options.databasePaths, options.locationClientsPaths, options.notificationPrefsPaths,
                      options.includeDenied);
}

namespace TCCDatabasePaths {

QStringList defaults(const QString &homeDirectory)
{
    return {homeDirectory + u"/Library/Application Support/com.apple.TCC/TCC.db"_s,
            u"/Library/Application Support/com.apple.TCC/TCC.db"_s};
}

QStringList locationDefaults()
{
    return {u"/var/db/locationd/clients.plist"_s};
}

QStringList notificationDefaults(const QString &homeDirectory)
{
    return {homeDirectory + u"/Library/Preferences/com.apple.ncprefs.plist"_s};
}

} // namespace TCCDatabasePaths
