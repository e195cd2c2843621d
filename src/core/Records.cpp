/*
 * Implements the record types: a key-sorted list for a grant's raw fields, the JSON forms and
 * hashes of the scan records, and the default source paths. A grant's journal key and id
 * Base64-encode the UTF-8 of each identifying part and join the results with ".". Base64 never
 * contains ".", so distinct parts always give distinct keys. The JSON readers return none at the
 * first field of the wrong type, so one malformed grant or issue rejects a whole ScanResult.
 */
#include "Records.h"

#include "RecordJson.h"

#include <QJsonArray>
#include <QVarLengthArray>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace RecordJson;

namespace {

// The standard Base64 alphabet, indexed by a six-bit value. Every grant key is written with it, so
// changing it changes every key.
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// Writes the padded Base64 of `bytes` at `out`; returns the end of what it wrote.
QChar *writeBase64(QChar *out, QByteArrayView bytes)
{
    // Read as unsigned bytes so that values of 0x80 and above do not sign-extend into the shifts.
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    const auto put = [&out](uint sextet) { *out++ = QLatin1Char(base64Alphabet[sextet & 0x3f]); };
    qsizetype i = 0;
    // Each full group of three bytes gives four characters; the loop ends with zero, one or two
    // bytes left.
    for (; i + 2 < size; i += 3) {
        const uint triple = (uint(data[i]) << 16) | (uint(data[i + 1]) << 8) | uint(data[i + 2]);
        put(triple >> 18);
        put(triple >> 12);
        put(triple >> 6);
        put(triple);
    }
    // One byte left gives two characters and "=="; two bytes left give three characters and "=".
    // For example, 4 input bytes produce one full group plus a one-byte tail, 8 characters in all.
    if (i < size) {
        const bool two = i + 1 < size;
        const uint triple = (uint(data[i]) << 16) | (two ? uint(data[i + 1]) << 8 : 0u);
        put(triple >> 18);
        put(triple >> 12);
        if (two)
            put(triple >> 6);
        else
            *out++ = u'=';
        *out++ = u'=';
    }
    return out;
}

/// Writes the padded Base64 of the UTF-8 of `text` at `out`; returns the end of what it wrote.
/// Keys are made for every grant of every scan, so ASCII text (the usual case) is encoded without
/// going through a UTF-8 copy on the heap.
QChar *writeBase64(QChar *out, QStringView text)
{
    // For pure ASCII the UTF-8 bytes equal the UTF-16 code units, so each QChar is narrowed to a
    // char.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return writeBase64(out, QByteArrayView(text.toUtf8()));
    // Holds up to 256 bytes on the stack; only longer texts allocate.
    QVarLengthArray<char, 256> bytes(text.size());
    std::transform(text.cbegin(), text.cend(), bytes.begin(), [](QChar c) { return char(c.unicode()); });
    return writeBase64(out, QByteArrayView(bytes.constData(), bytes.size()));
}

/// The length of the padded Base64 of the UTF-8 of `text`. Exact, so that a key holds no unused room: a
/// scan keeps one per grant.
qsizetype base64Length(QStringView text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // Must count the same bytes that writeBase64 encodes; non-ASCII text still builds a UTF-8 copy
    // just to measure it.
    const qsizetype utf8 = ascii ? text.size() : text.toUtf8().size();
    // Rounds up to whole groups of four: 0 bytes give 0, 1 to 3 bytes give 4, and 4 bytes give 8.
    return (utf8 + 2) / 3 * 4;
}

/// The Automation target as the key names it; empty for other grants.
QString automationTargetText(const Grant &grant)
{
    if (!grant.automationTarget)
        return {};
    // The bundle identifier wins over the path, and "(unknown)" stands when neither is set. A
    // target with no identity therefore still keys apart from a grant with no target, whose text
    // is empty.
    return grant.automationTarget->bundleIdentifier.value_or(grant.automationTarget->path.value_or(u"(unknown)"_s));
}

/// The Base64 forms of the UTF-8 of `parts`, joined by ".".
QString base64Joined(std::initializer_list<QStringView> parts)
{
    // One "." between each pair of parts, plus each part's exact Base64 length, so the string is
    // allocated once at its final size. For example, four parts of 3, 0, 5 and 1 bytes give 3 + 4
    // + 0 + 8 + 4 = 19 characters.
    qsizetype length = qsizetype(parts.size()) - 1;
    for (const QStringView part : parts)
        length += base64Length(part);
    // Left uninitialised because the loop writes every character; the assertion below checks that
    // the count matched.
    QString joined(length, Qt::Uninitialized);
    QChar *const begin = joined.data();
    QChar *out = begin;
    bool first = true;
    for (const QStringView part : parts) {
        if (!first)
            *out++ = u'.';
        first = false;
        out = writeBase64(out, part);
    }
    Q_ASSERT(out - begin == length);
    return joined;
}

} // namespace

// Goes through insert, so the fields may arrive in any order, and a later duplicate key replaces
// the earlier value.
RawFields::RawFields(std::initializer_list<Field> fields)
{
    m_fields.reserve(qsizetype(fields.size()));
    for (const Field &field : fields)
        insert(field.first, field.second);
}

// A QMap iterates in ascending key order with unique keys, so plain appends already keep the list
// sorted for find.
RawFields::RawFields(const QMap<QString, QString> &map)
{
    m_fields.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_fields.append({it.key(), it.value()});
}

// Binary search over the key-sorted list: returns the first field whose key is not less than
// `key`, or the end.
QList<RawFields::Field>::const_iterator RawFields::find(const QString &key) const
{
    return std::lower_bound(m_fields.cbegin(), m_fields.cend(), key,
                            [](const Field &field, const QString &wanted) { return field.first < wanted; });
}

// Replaces the value of an existing key, or else inserts at the sorted position. Each insert
// shifts the later fields.
void RawFields::insert(const QString &key, const QString &value)
{
    const qsizetype at = find(key) - m_fields.cbegin();
    if (at < m_fields.size() && m_fields.at(at).first == key)
        m_fields[at].second = value;
    else
        m_fields.insert(at, {key, value});
}

// The caller must pass keys in strictly ascending order, which find's binary search depends on;
// only debug builds check this.
void RawFields::append(const QString &key, QString value)
{
    Q_ASSERT(m_fields.isEmpty() || m_fields.constLast().first < key);
    m_fields.append({key, std::move(value)});
}

QString RawFields::value(const QString &key, const QString &defaultValue) const
{
    const auto found = find(key);
    return found != m_fields.cend() && found->first == key ? found->second : defaultValue;
}

bool RawFields::contains(const QString &key) const
{
    const auto found = find(key);
    return found != m_fields.cend() && found->first == key;
}

QStringList RawFields::keys() const
{
    QStringList keys;
    keys.reserve(m_fields.size());
    for (const Field &field : m_fields)
        keys.append(field.first);
    return keys;
}

// Converts the map first and then compares with RawFields' own equality.
bool operator==(const RawFields &fields, const QMap<QString, QString> &map)
{
    return fields == RawFields(map);
}

// A present but empty name still counts, so "(unresolved)" appears only when all three fields are
// absent.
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

// Like bestDisplayName but skips the display name; "(unknown)" only when both fields are absent.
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

// Each field must be missing, null or a string; any other type rejects the whole identity.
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
    // Each optional adds its presence as well as its value, so an absent name and an empty one
    // hash differently.
    return qHashMulti(seed, identity.displayName.value_or(QString()), identity.displayName.has_value(),
                      identity.bundleIdentifier.value_or(QString()), identity.bundleIdentifier.has_value(),
                      identity.path.value_or(QString()), identity.path.has_value());
}

// Leaves out the source database, so the same client and service read from two sources share a
// journal key while their ids differ.
QString Grant::journalKey() const
{
    return base64Joined({service, identityKind, client, automationTargetText(*this)});
}

QString Grant::id() const
{
    return base64Joined({sourceDatabase, service, identityKind, client, automationTargetText(*this)});
}

bool Grant::isEverydayPermission() const
{
    return tessivoPaneBackedServices().contains(service);
}

bool Grant::isGrantedState(const QString &state)
{
    // "limited" counts as granted alongside "allowed"; every other state does not.
    return state == u"allowed"_s || state == u"limited"_s;
}

QJsonObject Grant::toJson() const
{
    // Required fields are always written; the optional ones below are written only when present.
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
    // The required strings, a numeric riskRank and object-valued app and raw must all be present;
    // optional fields may be missing or null.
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
    // automationTarget may be missing or null. Any other non-object value rejects the grant, as
    // does an object that is not a valid identity.
    const QJsonValue target = object.value(u"automationTarget"_s);
    if (target.isObject()) {
        grant.automationTarget = AppIdentity::fromJson(target.toObject());
        if (!grant.automationTarget)
            return std::nullopt;
    } else if (!target.isUndefined() && !target.isNull()) {
        return std::nullopt;
    }
    const QJsonObject rawObject = object.value(u"raw"_s).toObject();
    // Every raw value must be a string; one of another type rejects the grant.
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
    // The presence flag is combined after the value, so an absent client type and a type of −1
    // hash differently.
    seed = combine(seed, grant.clientType.value_or(-1));
    seed = combine(seed, grant.clientType.has_value());
    seed = combine(seed, grant.identityKind);
    seed = combine(seed, qHash(grant.app));
    // An absent target adds 0 and then its presence flag, keeping it apart from a present target
    // whose hash happens to be 0.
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
    QJsonObject object{
        {u"generatedAt"_s, generatedAt},
        {u"databases"_s, QJsonArray::fromStringList(databases)},
        {u"grants"_s, grantArray},
        {u"issues"_s, issueArray},
    };
    // Written only when non-empty; fromJson accepts the key missing.
    if (!sharedIdentifiers.isEmpty()) {
        QJsonObject shared;
        for (auto it = sharedIdentifiers.cbegin(); it != sharedIdentifiers.cend(); ++it)
            shared.insert(it.key(), QJsonArray::fromStringList(it.value()));
        object.insert(u"sharedIdentifiers"_s, shared);
    }
    return object;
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
    const QJsonValue shared = object.value(u"sharedIdentifiers"_s);
    // A missing key is accepted but null is not, because null fails the object test.
    if (!shared.isUndefined() && !shared.isObject())
        return std::nullopt;
    const QJsonObject sharedObject = shared.toObject();
    for (auto it = sharedObject.constBegin(); it != sharedObject.constEnd(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        // operator[] creates the entry before its paths are read, so a key with an empty array
        // still appears with an empty list.
        QStringList &paths = result.sharedIdentifiers[it.key()];
        for (const QJsonValue &path : it.value().toArray()) {
            if (!path.isString())
                return std::nullopt;
            paths.append(path.toString());
        }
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

// The per-user database comes first, followed by the system-wide one.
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
