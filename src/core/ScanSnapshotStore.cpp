#include "ScanSnapshotStore.h"

#include "RecordJson.h"
#include "Records.h"
#include "StoreFile.h"
#include "platform/Iso8601.h"
#include "platform/TextOrder.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ScanSnapshotStore", text);
}

QJsonObject toJson(const GrantSnapshotEntry &row)
{
    QJsonObject object{
        {u"appName"_s, row.appName},
        {u"fingerprint"_s, row.fingerprint},
        {u"identifier"_s, row.identifier},
        {u"key"_s, row.key},
        {u"permission"_s, row.permission},
        {u"state"_s, row.state},
    };
    RecordJson::putOptional(object, u"appPresent"_s, row.appPresent);
    RecordJson::putOptional(object, u"lastModified"_s, row.lastModified);
    return object;
}

QJsonObject toJson(const ScanSnapshot &snapshot)
{
    QJsonArray rows;
    for (const GrantSnapshotEntry &row : snapshot.grants)
        rows.append(toJson(row));
    QJsonObject object{{u"grants"_s, rows}, {u"scannedAt"_s, Iso8601::format(snapshot.scannedAt)}};
    RecordJson::putOptional(object, u"version"_s, snapshot.version);
    return object;
}

/// Appends `text` as a JSON string, exactly as QJsonDocument writes it. Printable ASCII without quote or
/// backslash (nearly every text here) is copied as it is; anything else is left to Qt's own writer.
void appendJsonString(QByteArray &out, const QString &text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\';
    });
    if (!plain) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        out.append(QByteArrayView(array).sliced(1, array.size() - 2)); // the text between "[" and "]"
        return;
    }
    out.append('"');
    const qsizetype start = out.size();
    out.resize(start + text.size());
    std::transform(text.cbegin(), text.cend(), out.begin() + start, [](QChar c) { return char(c.unicode()); });
    out.append('"');
}

void appendMember(QByteArray &out, std::string_view indentedKey, const QString &text, bool last = false)
{
    out.append(indentedKey.data(), qsizetype(indentedKey.size()));
    appendJsonString(out, text);
    out.append(last ? "\n" : ",\n");
}

/// Appends one row of "grants" as `encode` writes it; `last` without the comma that separates it from the
/// next.
void appendRow(QByteArray &out, const GrantSnapshotEntry &row, bool last)
{
    out.append("        {\n");
    appendMember(out, "            \"appName\": ", row.appName);
    if (row.appPresent)
        out.append(*row.appPresent ? "            \"appPresent\": true,\n"
                                   : "            \"appPresent\": false,\n");
    appendMember(out, "            \"fingerprint\": ", row.fingerprint);
    appendMember(out, "            \"identifier\": ", row.identifier);
    appendMember(out, "            \"key\": ", row.key);
    if (row.lastModified)
        appendMember(out, "            \"lastModified\": ", *row.lastModified);
    appendMember(out, "            \"permission\": ", row.permission);
    appendMember(out, "            \"state\": ", row.state, true);
    out.append(last ? "        }\n" : "        },\n");
}

/// The text of LastScan.json: what QJsonDocument writes for `toJson(snapshot)`, indented, made without
/// building the document, which takes seconds and several times the file's size for a large baseline.
QByteArray encode(const ScanSnapshot &snapshot)
{
    // Qt writes an empty array in a form of its own.
    if (snapshot.grants.isEmpty())
        return StoreFile::encode(QJsonDocument(toJson(snapshot)));
    QByteArray out;
    out.reserve(snapshot.grants.size() * 400 + 100);
    out.append("{\n    \"grants\": [\n");
    for (qsizetype i = 0; i < snapshot.grants.size(); ++i)
        appendRow(out, snapshot.grants.at(i), i + 1 == snapshot.grants.size());
    out.append("    ],\n");
    appendMember(out, "    \"scannedAt\": ", Iso8601::format(snapshot.scannedAt), !snapshot.version);
    if (snapshot.version)
        out.append("    \"version\": ").append(QByteArray::number(*snapshot.version)).append("\n");
    out.append("}\n");
    return out;
}

GrantSnapshotEntry rowFromJson(const QJsonValue &value, const QString &path, qsizetype index)
{
    const QString where = tr("row %1 of \"grants\"").arg(index + 1);
    if (!value.isObject())
        throw StoreFile::decodingError(path, StoreError::WrongType, tr("%1 is not an object").arg(where));
    const StoreFile::JsonFields fields(value.toObject(), path, where);
    return GrantSnapshotEntry{
        fields.string(u"key"_s),
        fields.string(u"fingerprint"_s),
        fields.string(u"appName"_s),
        fields.string(u"identifier"_s),
        fields.string(u"permission"_s),
        fields.string(u"state"_s),
        fields.optionalString(u"lastModified"_s),
        fields.optionalBool(u"appPresent"_s),
    };
}

/// Reads LastScan.json as `encode` writes it, without building a JSON document, which takes seconds and
/// several times the file's size for a large baseline. Equal texts (names, permissions, states) share
/// one copy. Anything else (another layout or order, a bad date or number) gives none, and the caller
/// decodes the file with the JSON reader, which also says what is wrong.
class WrittenSnapshotReader
{
public:
    explicit WrittenSnapshotReader(QByteArrayView bytes) : m_rest(bytes) {}

    std::optional<ScanSnapshot> read()
    {
        ScanSnapshot snapshot;
        if (!take("{\n    \"grants\": [\n"))
            return std::nullopt;
        for (bool more = true; more;) {
            GrantSnapshotEntry row;
            if (!take("        {\n") || !member("            \"appName\": ", row.appName))
                return std::nullopt;
            if (take("            \"appPresent\": true,\n"))
                row.appPresent = true;
            else if (take("            \"appPresent\": false,\n"))
                row.appPresent = false;
            if (!member("            \"fingerprint\": ", row.fingerprint)
                || !member("            \"identifier\": ", row.identifier)
                || !member("            \"key\": ", row.key, false))
                return std::nullopt;
            if (m_rest.startsWith("            \"lastModified\": ")) {
                QString lastModified;
                if (!member("            \"lastModified\": ", lastModified, false))
                    return std::nullopt;
                row.lastModified = std::move(lastModified);
            }
            if (!member("            \"permission\": ", row.permission)
                || !take("            \"state\": ") || !string(row.state) || !take("\n"))
                return std::nullopt;
            snapshot.grants.append(std::move(row));
            more = take("        },\n");
            if (!more && !take("        }\n"))
                return std::nullopt;
        }
        QString scannedAt;
        if (!take("    ],\n    \"scannedAt\": ") || !string(scannedAt))
            return std::nullopt;
        const std::optional<QDateTime> date = Iso8601::parse(scannedAt);
        if (!date)
            return std::nullopt;
        snapshot.scannedAt = *date;
        if (take(",\n    \"version\": ")) {
            snapshot.version = number();
            if (!snapshot.version)
                return std::nullopt;
        }
        if (!take("\n}\n") || !m_rest.isEmpty())
            return std::nullopt;
        return snapshot;
    }

private:
    bool take(QByteArrayView literal)
    {
        if (!m_rest.startsWith(literal))
            return false;
        m_rest = m_rest.sliced(literal.size());
        return true;
    }

    /// The key, a string and the end of its line.
    bool member(QByteArrayView indentedKey, QString &out, bool shared = true)
    {
        return take(indentedKey) && string(out, shared) && take(",\n");
    }

    /// A JSON string. Plain ASCII is read here; a text with escapes or other characters is read by Qt's
    /// JSON reader, so that it reads exactly as the full reader would read it.
    bool string(QString &out, bool shared = true)
    {
        if (!m_rest.startsWith('"'))
            return false;
        bool plain = true;
        qsizetype end = 1;
        for (; end < m_rest.size() && m_rest[end] != '"'; ++end) {
            const auto byte = uchar(m_rest[end]);
            if (byte == '\\') {
                plain = false;
                ++end; // the escaped character, a quote among them
            } else if (byte < 0x20 || byte >= 0x7f) {
                plain = false;
            }
        }
        if (end >= m_rest.size())
            return false;
        const QByteArrayView quoted = m_rest.first(end + 1);
        m_rest = m_rest.sliced(end + 1);
        if (!plain) {
            QJsonParseError error;
            const QJsonDocument array = QJsonDocument::fromJson("[" + quoted.toByteArray() + "]", &error);
            if (error.error != QJsonParseError::NoError)
                return false;
            out = array.array().at(0).toString();
            return true;
        }
        const QByteArrayView text = quoted.sliced(1, quoted.size() - 2);
        if (!shared) {
            out = QString::fromLatin1(text);
            return true;
        }
        auto found = m_texts.constFind(text);
        if (found == m_texts.cend())
            found = m_texts.insert(text, QString::fromLatin1(text));
        out = *found;
        return true;
    }

    /// A whole number as JSON writes one without sign, fraction or exponent; none for anything else.
    std::optional<qint64> number()
    {
        qsizetype digits = 0;
        while (digits < m_rest.size() && m_rest[digits] >= '0' && m_rest[digits] <= '9')
            ++digits;
        if (digits == 0 || digits > 18 || (digits > 1 && m_rest[0] == '0'))
            return std::nullopt;
        const qint64 value = m_rest.first(digits).toLongLong();
        m_rest = m_rest.sliced(digits);
        return value;
    }

    QByteArrayView m_rest;
    QHash<QByteArrayView, QString> m_texts; ///< views into the file's bytes, which outlive the reader
};

ScanSnapshot snapshotFromJson(const QByteArray &bytes, const QString &path)
{
    if (std::optional<ScanSnapshot> written = WrittenSnapshotReader(bytes).read())
        return std::move(*written);

    const QJsonDocument document = StoreFile::parse(bytes, path);
    if (!document.isObject())
        throw StoreFile::decodingError(path, StoreError::WrongType, tr("the content is not an object"));
    const StoreFile::JsonFields fields(document.object(), path, tr("the top-level object"));
    ScanSnapshot snapshot;
    snapshot.version = fields.optionalInteger(u"version"_s);
    snapshot.scannedAt = fields.date(u"scannedAt"_s);
    const QJsonArray rows = fields.array(u"grants"_s);
    snapshot.grants.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        snapshot.grants.append(rowFromJson(rows.at(i), path, i));
    return snapshot;
}

bool isUsable(const std::optional<ScanSnapshot> &baseline)
{
    return baseline && baseline->version == ScanSnapshot::currentVersion;
}

/// Rows by the plain form of their key; of two rows with one key the later wins.
QHash<QString, GrantSnapshotEntry> rowMap(const QList<GrantSnapshotEntry> &rows)
{
    QHash<QString, GrantSnapshotEntry> map;
    map.reserve(rows.size());
    for (const GrantSnapshotEntry &row : rows)
        map.insert(TextOrder::plainKey(row.key), row);
    return map;
}

/// Positions of the rows by the plain form of their key; of two rows with one key the later wins.
QHash<QString, qsizetype> rowIndex(const QList<GrantSnapshotEntry> &rows)
{
    QHash<QString, qsizetype> index;
    index.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        index.insert(TextOrder::plainKey(rows.at(i).key), i);
    return index;
}

/// Stable sort in plain order by the texts `textsOf` gives for each row (compared in turn). The
/// texts are made once per row and the positions are sorted, so the rows themselves move once.
template<std::size_t Count, typename TextsOf>
void sortStablyBy(QList<GrantSnapshotEntry> &rows, TextsOf textsOf)
{
    std::vector<std::array<QString, Count>> texts;
    texts.reserve(std::size_t(rows.size()));
    for (const GrantSnapshotEntry &row : std::as_const(rows))
        texts.push_back(textsOf(row));
    std::vector<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&texts](qsizetype a, qsizetype b) {
        for (std::size_t i = 0; i < Count; ++i) {
            if (const int cmp = TextOrder::compareKeys(texts[a][i], texts[b][i]); cmp != 0)
                return cmp < 0;
        }
        return false;
    });
    if (std::is_sorted(order.cbegin(), order.cend()))
        return;
    QList<GrantSnapshotEntry> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype i : order)
        sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
}

void sortByKey(QList<GrantSnapshotEntry> &rows)
{
    sortStablyBy<1>(rows, [](const GrantSnapshotEntry &row) {
        return std::array<QString, 1>{TextOrder::plainKey(row.key)};
    });
}

/// The change of one row of the scan against the baseline's row with its key, if any.
std::optional<GrantChangeKind> changeOf(const GrantSnapshotEntry &current, const GrantSnapshotEntry *baseline)
{
    if (!baseline)
        return GrantChangeKind::New;
    if (baseline->appPresent == true && current.appPresent == false)
        return GrantChangeKind::AppRemoved;
    if (TextOrder::comparePlain(current.fingerprint, baseline->fingerprint) == 0)
        return std::nullopt;
    const QString before = TextOrder::plainKey(baseline->state);
    if ((before == u"allowed"_s || before == u"limited"_s) && TextOrder::plainKey(current.state) == u"denied"_s)
        return GrantChangeKind::Disabled;
    return GrantChangeKind::Changed;
}

/// The fewest bytes that the rows of `result`'s grants (those that `include` holds for) take in
/// LastScan.json: each row's texts at one byte a UTF-16 unit, which their UTF-8 and JSON's escapes take at
/// least, and what every row holds besides. Measured from the grants, so that no row is made for a scan whose
/// baseline could never be written.
qint64 leastFileSize(const ScanResult &result, const ScanSnapshotStore::GrantFilter &include)
{
    static const qint64 rowWithoutTexts = [] {
        QByteArray out;
        appendRow(out, GrantSnapshotEntry{}, false);
        return out.size();
    }();
    qint64 size = 0;
    for (const Grant &grant : result.grants) {
        if (include && !include(grant))
            continue;
        size += rowWithoutTexts + grant.journalKey().size() + 2 * grant.state.size() +
                grant.app.bestDisplayName().size() + grant.app.bestIdentifier().size() +
                grant.permission.size();
    }
    return size;
}

} // namespace

ScanSnapshotStore::ScanSnapshotStore(const QString &folderPath, const SystemRoot &root, Clock now)
    : m_fileURL(folderPath + u'/' + fileName)
    , m_root(root)
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QString ScanSnapshotStore::defaultFileURL(const SystemRoot &root, const QString &applicationDirectoryName)
{
    return StoreFile::applicationFolder(root, applicationDirectoryName) + u'/' + fileName;
}

std::optional<ScanSnapshot> ScanSnapshotStore::load() const
{
    const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL);
    if (!file)
        return std::nullopt;
    return snapshotFromJson(StoreFile::read(*file, maximumFileSize), m_fileURL);
}

std::optional<ScanSnapshot> ScanSnapshotStore::loadOrRestore()
{
    const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL);
    if (!file) {
        if (m_kept.isEmpty())
            return std::nullopt;
        StoreFile::writeAtomically(m_root, StoreFile::fileToWrite(m_root, m_fileURL), m_kept,
                                   maximumFileSize);
        return snapshotFromJson(m_kept, m_fileURL);
    }
    QByteArray bytes = StoreFile::read(*file, maximumFileSize);
    std::optional<ScanSnapshot> baseline = snapshotFromJson(bytes, m_fileURL);
    if (isUsable(baseline))
        m_kept = std::move(bytes);
    return baseline;
}

void ScanSnapshotStore::save(const ScanSnapshot &snapshot)
{
    QByteArray bytes = encode(snapshot);
    StoreFile::writeAtomically(m_root, StoreFile::fileToWrite(m_root, m_fileURL), bytes, maximumFileSize);
    m_kept = snapshot.version == ScanSnapshot::currentVersion ? std::move(bytes) : QByteArray();
}

void ScanSnapshotStore::reset()
{
    m_kept.clear();
    if (const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL))
        StoreFile::remove(*file);
}

GrantSnapshotEntry ScanSnapshotStore::snapshotEntry(const Grant &grant, const AppPresence &appPresent) const
{
    const AppIdentity &app = grant.app;
    return GrantSnapshotEntry{
        grant.journalKey(),
        grant.state,
        app.bestDisplayName(),
        app.bestIdentifier(),
        grant.permission,
        grant.state,
        grant.lastModified,
        appPresent(app),
    };
}

void ScanSnapshotStore::refuseBaselineTooLargeToKeep(const ScanResult &result, const GrantFilter &include)
{
    const qint64 least = leastFileSize(result, include);
    if (least <= maximumFileSize)
        return;
    const QLocale c = QLocale::c();
    throw StoreError(
        StoreError::fileDomain.toString(), int(QFileDevice::WriteError),
        tr("The scan can't be kept as the reviewed baseline: its permissions would take at least %1 "
           "in \"%2\", and this file never holds more than %3.")
            .arg(c.formattedDataSize(least, 0), fileName.toString(),
                 c.formattedDataSize(maximumFileSize, 0)));
}

ScanSnapshot ScanSnapshotStore::snapshot(const ScanResult &result, const AppPresence &appPresent,
                                         const GrantFilter &include) const
{
    // Many grants share an app: each distinct path is looked up once per snapshot.
    QHash<QString, bool> looked;
    const AppPresence lookOnce = [this, &looked](const AppIdentity &app) {
        if (!app.path)
            return false;
        auto found = looked.find(*app.path);
        if (found == looked.end())
            found = looked.insert(*app.path, m_root.exists(*app.path));
        return *found;
    };
    const AppPresence &present = appPresent ? appPresent : lookOnce;

    ScanSnapshot snapshot{ScanSnapshot::currentVersion, m_now(), {}};
    snapshot.grants.reserve(result.grants.size());
    for (const Grant &grant : result.grants) {
        if (!include || include(grant))
            snapshot.grants.append(snapshotEntry(grant, present));
    }
    sortByKey(snapshot.grants);
    return snapshot;
}

ScanChanges ScanSnapshotStore::compareWithBaseline(const ScanResult &result, const AppPresence &appPresent,
                                                   const GrantFilter &include, const UnreadRows &unread)
{
    std::optional<ScanSnapshot> baseline = loadOrRestore();
    if (!isUsable(baseline))
        refuseBaselineTooLargeToKeep(result, include);
    ScanSnapshot current = snapshot(result, appPresent, include);
    if (!isUsable(baseline)) {
        save(current);
        return ScanChanges{{}, {}, current.scannedAt};
    }

    const QHash<QString, qsizetype> baselineRows = rowIndex(baseline->grants);
    QSet<QString> currentKeys;
    currentKeys.reserve(current.grants.size());

    ScanChanges changes;
    for (const GrantSnapshotEntry &row : std::as_const(current.grants)) {
        const QString plain = TextOrder::plainKey(row.key);
        const auto found = baselineRows.constFind(plain);
        const std::optional<GrantChangeKind> change =
            changeOf(row, found != baselineRows.cend() ? &baseline->grants.at(*found) : nullptr);
        if (change)
            changes.markers.insert(row.key, *change);
        currentKeys.insert(plain);
    }
    for (GrantSnapshotEntry &row : baseline->grants) {
        if (!currentKeys.contains(TextOrder::plainKey(row.key)) && !(unread && unread(row)))
            changes.removed.append(std::move(row));
    }
    sortStablyBy<2>(changes.removed, [](const GrantSnapshotEntry &row) {
        return std::array<QString, 2>{TextOrder::plainKey(row.permission), TextOrder::plainKey(row.appName)};
    });
    changes.baselineScannedAt = baseline->scannedAt;
    return changes;
}

void ScanSnapshotStore::acknowledgeChanges(const QSet<QString> &keys, const ScanResult &result,
                                           const UnreadRows &unread, const AppPresence &appPresent)
{
    if (keys.isEmpty())
        return;
    const std::optional<ScanSnapshot> baseline = loadOrRestore();
    if (!isUsable(baseline))
        refuseBaselineTooLargeToKeep(result, {});
    const ScanSnapshot current = snapshot(result, appPresent);
    if (!isUsable(baseline)) {
        save(current);
        return;
    }

    QHash<QString, GrantSnapshotEntry> rows = rowMap(baseline->grants);
    const QHash<QString, GrantSnapshotEntry> currentRows = rowMap(current.grants);
    for (const QString &key : keys) {
        const QString plain = TextOrder::plainKey(key);
        const auto found = currentRows.constFind(plain);
        if (found != currentRows.cend()) {
            rows.insert(plain, *found);
        } else if (const auto kept = rows.constFind(plain); kept != rows.cend() && !(unread && unread(*kept))) {
            rows.erase(kept);
        }
    }

    ScanSnapshot updated{ScanSnapshot::currentVersion, baseline->scannedAt, rows.values()};
    sortByKey(updated.grants);
    save(updated);
}

void ScanSnapshotStore::saveBaseline(const ScanResult &result, const UnreadRows &unread,
                                     const AppPresence &appPresent)
{
    refuseBaselineTooLargeToKeep(result, {});
    ScanSnapshot current = snapshot(result, appPresent);
    std::optional<ScanSnapshot> baseline;
    if (unread) {
        try {
            baseline = loadOrRestore();
        } catch (const StoreError &) {
            // A file that cannot be read has no rows to keep; the new baseline replaces it.
        }
    }
    if (isUsable(baseline)) {
        const QHash<QString, qsizetype> currentRows = rowIndex(current.grants);
        const qsizetype scanned = current.grants.size();
        for (GrantSnapshotEntry &row : baseline->grants) {
            if (unread(row) && !currentRows.contains(TextOrder::plainKey(row.key)))
                current.grants.append(std::move(row));
        }
        if (current.grants.size() > scanned)
            sortByKey(current.grants);
    }
    save(current);
}
