#include "TCCScanner.h"

#include "core/LocationClientsReader.h"
#include "core/NotificationPrefsReader.h"
#include "core/PermissionSource.h"
#include "platform/Iso8601.h"
#include "platform/TextOrder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>
#include <tl/expected.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int busyTimeoutMilliseconds = 250;

/// How a database file is opened: the name given to SQLite and the flags.
struct DatabaseOpening
{
    QByteArray name;
    int flags = 0;
};

// Whether the file is a database in WAL mode: its header's read and write versions are both 2.
bool isInWalMode(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayView("SQLite format 3\0", 16)) && header[18] == 2 &&
           header[19] == 2;
}

// A read-only connection to a database in WAL mode still needs its -shm file, and creates it (and an empty
// -wal) beside the database, or fails where the folder may not be written. Without a -wal file no
// connection is open on it and nothing waits to be checkpointed, so the file alone holds every row and may
// be opened as immutable, which touches nothing beside it. (A database in rollback mode is opened as
// usual: it needs no file beside it, and a writer of it may be at work, whose lock the read waits for.)
DatabaseOpening databaseOpening(const QString &localPath)
{
    const QByteArray fileName = QFile::encodeName(localPath);
    if (!isInWalMode(localPath) || QFileInfo::exists(localPath + u"-wal"_s))
        return {fileName, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX};
    // Everything but unreserved characters and "/" is escaped, so "?", "#" or "%" in a path stay part
    // of the path.
    return {"file:" + fileName.toPercentEncoding("/") + "?immutable=1",
            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI};
}

// The columns of `access` the reader knows, in the order of the query's result columns.
enum Column {
    ServiceColumn,
    ClientColumn,
    ClientTypeColumn,
    AuthValueColumn,
    AllowedColumn,
    LastModifiedColumn,
    AuthReasonColumn,
    AuthVersionColumn,
    IndirectObjectIdentifierTypeColumn,
    IndirectObjectIdentifierColumn,
    IndirectObjectCodeIdentityColumn,
    FlagsColumn,
    ColumnCount
};

const QString columnNames[ColumnCount] = {
    u"service"_s,
    u"client"_s,
    u"client_type"_s,
    u"auth_value"_s,
    u"allowed"_s,
    u"last_modified"_s,
    u"auth_reason"_s,
    u"auth_version"_s,
    u"indirect_object_identifier_type"_s,
    u"indirect_object_identifier"_s,
    u"indirect_object_code_identity"_s,
    u"flags"_s,
};

// The columns copied into the raw fields, in the order of their names, so that each field is added at the
// end of the map.
constexpr Column rawColumns[] = {AllowedColumn,
                                 AuthReasonColumn,
                                 AuthValueColumn,
                                 AuthVersionColumn,
                                 ClientColumn,
                                 ClientTypeColumn,
                                 FlagsColumn,
                                 IndirectObjectIdentifierColumn,
                                 IndirectObjectIdentifierTypeColumn,
                                 LastModifiedColumn,
                                 ServiceColumn};

const QString appleEventsService = u"kTCCServiceAppleEvents"_s;

// Seconds since 1970 of 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the instants an internet
// date-time can write.
constexpr qint64 earliestWritableSeconds = -62135596800;
constexpr qint64 latestWritableSeconds = 253402300799;

struct ConnectionCloser
{
    void operator()(sqlite3 *connection) const { sqlite3_close(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

ScannerError sqliteError(sqlite3 *connection)
{
    const char *message = connection ? sqlite3_errmsg(connection) : nullptr;
    return ScannerError::sqlite(message ? QString::fromUtf8(message) : QString());
}

tl::expected<Statement, ScannerError> prepare(sqlite3 *connection, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const int result = sqlite3_prepare_v2(connection, sql.toUtf8().constData(), -1, &statement, nullptr);
    Statement owned(statement);
    if (result != SQLITE_OK || !owned)
        return tl::unexpected<ScannerError>(sqliteError(connection));
    return owned;
}

std::optional<qint64> integerColumn(sqlite3_stmt *statement, Column column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(statement, column);
}

std::optional<QString> textColumn(sqlite3_stmt *statement, Column column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, text ? sqlite3_column_bytes(statement, column) : 0);
}

// The table's column names; empty when there is no table `access`.
tl::expected<QSet<QString>, ScannerError> accessTableColumns(sqlite3 *connection)
{
    tl::expected<Statement, ScannerError> statement = prepare(connection, u"PRAGMA table_info(access)"_s);
    if (!statement)
        return tl::unexpected<ScannerError>(statement.error());
    QSet<QString> columns;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        if (sqlite3_column_type(statement->get(), 1) == SQLITE_NULL)
            continue;
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(statement->get(), 1));
        columns.insert(QString::fromUtf8(name, name ? sqlite3_column_bytes(statement->get(), 1) : 0));
    }
    if (step != SQLITE_DONE)
        return tl::unexpected<ScannerError>(sqliteError(connection));
    return columns;
}

// Every value of a row that its grant depends on, each with its type, as one byte string.
QByteArray rowKey(sqlite3_stmt *statement)
{
    QByteArray key;
    key.reserve(160);
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == IndirectObjectCodeIdentityColumn)
            continue;
        const int type = sqlite3_column_type(statement, column);
        key.append(char('0' + type));
        if (type == SQLITE_NULL)
            continue;
        // Each value is read in its own type, so that no conversion changes it for the grant's reading.
        if (type == SQLITE_INTEGER) {
            const qint64 value = sqlite3_column_int64(statement, column);
            key.append(reinterpret_cast<const char *>(&value), sizeof value);
        } else if (type == SQLITE_FLOAT) {
            const double value = sqlite3_column_double(statement, column);
            key.append(reinterpret_cast<const char *>(&value), sizeof value);
        } else {
            const char *bytes = type == SQLITE_TEXT
                                    ? reinterpret_cast<const char *>(sqlite3_column_text(statement, column))
                                    : static_cast<const char *>(sqlite3_column_blob(statement, column));
            const int length = bytes ? sqlite3_column_bytes(statement, column) : 0;
            key.append(reinterpret_cast<const char *>(&length), sizeof length);
            key.append(bytes, length);
        }
    }
    return key;
}

// The decimal text of an integer field; the small codes that most columns hold share one text each.
QString decimal(qint64 value)
{
    static const std::array<QString, 32> smallNumbers = [] {
        std::array<QString, 32> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = QString::number(i);
        return texts;
    }();
    if (value >= 0 && value < qint64(smallNumbers.size()))
        return smallNumbers[size_t(value)];
    return QString::number(value);
}

std::optional<QString> lastModifiedText(std::optional<qint64> seconds)
{
    // Outside the writable years the raw field still carries the seconds.
    if (!seconds || *seconds < earliestWritableSeconds || *seconds > latestWritableSeconds)
        return std::nullopt;
    return Iso8601::format(QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC));
}

int statePriority(const QString &state)
{
    if (Grant::isGrantedState(state))
        return 2;
    return state == u"denied"_s ? 1 : 0;
}

// The four texts that a journal key encodes. Two grants have equal journal keys exactly when these are
// equal (each part is Base64 and "." never occurs inside one), so the merge compares them instead of
// encoding every grant.
struct JournalIdentity
{
    QString service;
    QString identityKind;
    QString client;
    QString target;

    explicit JournalIdentity(const Grant &grant)
        : service(grant.service)
        , identityKind(grant.identityKind)
        , client(grant.client)
    {
        if (grant.automationTarget) {
            target = grant.automationTarget->bundleIdentifier.value_or(
                grant.automationTarget->path.value_or(u"(unknown)"_s));
        }
    }
    friend bool operator==(const JournalIdentity &, const JournalIdentity &) = default;
};

size_t qHash(const JournalIdentity &identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.service, identity.identityKind, identity.client, identity.target);
}

// The positions of the grants kept, one per journal key, in the order keys were first met: a later
// grant replaces the kept one only when its state is strictly more granted.
std::vector<qsizetype> mergedByJournalKey(const QList<Grant> &collected)
{
    std::vector<qsizetype> kept;
    kept.reserve(size_t(collected.size()));
    QHash<JournalIdentity, size_t> slotByKey;
    slotByKey.reserve(collected.size());
    for (qsizetype i = 0; i < collected.size(); ++i) {
        const Grant &grant = collected.at(i);
        JournalIdentity key(grant);
        const auto found = slotByKey.constFind(key);
        if (found == slotByKey.cend()) {
            slotByKey.insert(std::move(key), kept.size());
            kept.push_back(i);
        } else if (statePriority(grant.state) > statePriority(collected.at(kept[*found]).state)) {
            kept[*found] = i;
        }
    }
    return kept;
}

// Risk rank, highest first; then permission and app name in plain text order. The keys are made once
// per grant so that no comparison normalises text. Stable: full ties keep the merge order.
void sortByRiskPermissionAndApp(const QList<Grant> &grants, std::vector<qsizetype> &positions)
{
    struct SortKey
    {
        qint64 riskRank;
        QString permission;
        QString appName;
        qsizetype position;
    };
    std::vector<SortKey> keys;
    keys.reserve(positions.size());
    for (const qsizetype position : positions) {
        const Grant &grant = grants.at(position);
        keys.push_back({grant.riskRank, TextOrder::plainKey(grant.permission),
                        TextOrder::plainKey(grant.app.bestDisplayName()), position});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.riskRank != b.riskRank)
            return a.riskRank > b.riskRank;
        if (const int order = TextOrder::compareKeys(a.permission, b.permission))
            return order < 0;
        return TextOrder::compareKeys(a.appName, b.appName) < 0;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        positions[i] = keys[i].position;
}

bool mentionsDeniedAuthorization(const QString &text)
{
    return text.contains(u"authorization denied"_s, Qt::CaseInsensitive);
}

} // namespace

ScannerError ScannerError::sqlite(const QString &message)
{
    return ScannerError(Kind::Sqlite, message.isEmpty() ? u"Unknown SQLite error."_s : message);
}

ScannerError ScannerError::missingAccessTable()
{
    return ScannerError(Kind::MissingAccessTable, u"TCC database does not contain an access table."_s);
}

QString ScannerError::description() const
{
    return m_message;
}

TCCScanner::TCCScanner(TCCScannerOptions options, SystemRoot root, const ApplicationLocator &locator)
    : m_options(std::move(options))
    , m_root(std::move(root))
    , m_resolver(m_root, locator)
{
}

ScanResult TCCScanner::scan()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    QList<Grant> grants;
    // Rescans mostly find what the last scan found; room for that saves moving every grant as the list grows.
    grants.reserve(m_collectedLastScan);
    QList<ScanIssue> issues;

    for (const QString &path : m_options.databasePaths) {
        if (!m_root.exists(path) || m_root.isFolder(path)) {
            issues.append(ScanIssue{path, u"Database not found."_s, std::nullopt});
            continue;
        }
        if (const std::optional<ScannerError> error = scanDatabase(path, grants))
            issues.append(scanIssue(path, *error));
    }

    scanLocation(grants, issues);

    for (const QString &path : m_options.notificationPrefsPaths) {
        // A notification file that cannot be read leaves no trace.
        if (SourceResult<QList<Grant>> read = scanNotifications(m_root, path, m_resolver))
            grants.append(std::move(*read));
    }

    m_collectedLastScan = grants.size();
    // Grants are merged and sorted by position, so each is moved once, into the result.
    std::vector<qsizetype> positions = mergedByJournalKey(grants);
    sortByRiskPermissionAndApp(grants, positions);
    ScanResult result;
    result.grants.reserve(qsizetype(positions.size()));
    for (const qsizetype position : positions)
        result.grants.append(std::move(grants[position]));
    result.generatedAt = Iso8601::format(QDateTime::currentDateTimeUtc());
    result.databases = m_options.databasePaths + m_options.locationClientsPaths;
    result.issues = std::move(issues);
    return result;
}

void TCCScanner::scanLocation(QList<Grant> &grants, QList<ScanIssue> &issues)
{
    const QStringList &paths = m_options.locationClientsPaths;
    if (paths.isEmpty())
        return;
    const bool databaseAccessDenied = std::any_of(issues.cbegin(), issues.cend(), [](const ScanIssue &issue) {
        return mentionsDeniedAuthorization(issue.message);
    });

    std::optional<SourceReadError> lastFailure;
    for (const QString &path : paths) {
        SourceResult<QList<Grant>> read = scanLocationClients(m_root, path, m_resolver);
        if (!read) {
            lastFailure = read.error();
            continue;
        }
        for (Grant &grant : *read) {
            if (m_options.includeDenied || grant.isGranted())
                grants.append(std::move(grant));
        }
        return;
    }

    using Kind = SourceReadError::Kind;
    const Kind kind = lastFailure->kind;
    const bool suggestFullDiskAccess = databaseAccessDenied || kind == Kind::FileNotReadable;
    issues.append(ScanIssue{
        paths.first(),
        kind == Kind::FileNotFound ? u"Location data isn't present on this Mac."_s
                                   : u"Location data couldn't be read."_s,
        suggestFullDiskAccess
            ? u"This locationd file looks protected on your version of macOS. Grant Tessivo Full Disk Access "
              "and reopen the app."_s
            : u"Location is read from locationd (no special access needed where the file exists); it may not be "
              "present on this macOS version."_s,
    });
}

std::optional<ScannerError> TCCScanner::scanDatabase(const QString &path, QList<Grant> &grants)
{
    const qsizetype firstRow = grants.size();
    sqlite3 *opened = nullptr;
    const DatabaseOpening opening = databaseOpening(m_root.localPath(path));
    const int openResult = sqlite3_open_v2(opening.name.constData(), &opened, opening.flags, nullptr);
    const Connection connection(opened);
    if (openResult != SQLITE_OK || !connection)
        return sqliteError(connection.get());
    sqlite3_busy_timeout(connection.get(), busyTimeoutMilliseconds);

    const tl::expected<QSet<QString>, ScannerError> columns = accessTableColumns(connection.get());
    if (!columns)
        return columns.error();
    if (columns->isEmpty())
        return ScannerError::missingAccessTable();

    // Declared after the connection, so it is finalized before the connection closes.
    const tl::expected<Statement, ScannerError> statement = prepare(connection.get(), accessQuery(*columns));
    if (!statement)
        return statement.error();

    // A grant is a function of its database and its row (the resolver never changes an answer), so a row
    // that the last scan saw unchanged gives the grant made then. The cache keeps only this scan's rows.
    const QHash<QByteArray, Grant> previousRows = m_rowCache.value(path);
    QHash<QByteArray, Grant> rows;
    rows.reserve(previousRows.size());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        QByteArray key = rowKey(statement->get());
        std::optional<Grant> row;
        if (const auto cached = previousRows.constFind(key); cached != previousRows.cend())
            row = *cached;
        else
            row = grant(statement->get(), path);
        if (!row)
            continue;
        rows.insert(std::move(key), *row);
        if (m_options.includeDenied || row->isGranted())
            grants.append(std::move(*row));
    }
    if (step != SQLITE_DONE) {
        grants.resize(firstRow); // a database that fails part-way contributes nothing
        m_rowCache.remove(path);
        return sqliteError(connection.get());
    }
    m_rowCache.insert(path, std::move(rows));
    return std::nullopt;
}

std::optional<Grant> TCCScanner::grant(sqlite3_stmt *statement, const QString &sourceDatabase)
{
    const QString service = textColumn(statement, ServiceColumn).value_or(QString());
    if (service.isEmpty())
        return std::nullopt;
    const ServiceInfo info = tessivoServiceInfo(service);

    // Each column is read once: a second read after SQLite converted a value would be unreliable.
    std::optional<qint64> integers[ColumnCount];
    for (const Column column : rawColumns) {
        if (column != ServiceColumn && column != ClientColumn && column != IndirectObjectIdentifierColumn)
            integers[column] = integerColumn(statement, column);
    }
    const std::optional<QString> target = textColumn(statement, IndirectObjectIdentifierColumn);

    Grant grant = catalogGrant(sourceDatabase, info);
    grant.client = textColumn(statement, ClientColumn).value_or(QString());
    grant.clientType = integers[ClientTypeColumn];
    grant.state = permissionState(integers[AuthValueColumn], integers[AllowedColumn]);
    grant.app = m_resolver.resolve(grant.client, grant.clientType);
    if (service == appleEventsService)
        grant.automationTarget = m_resolver.resolveAutomationTarget(target);
    grant.identityKind = grant.clientType == 0   ? u"bundleIdentifier"_s
                         : grant.clientType == 1 ? u"path"_s
                                                 : u"unknown"_s;
    grant.lastModified = lastModifiedText(integers[LastModifiedColumn]);
    grant.authReason = integers[AuthReasonColumn];

    std::map<QString, QString> raw;
    for (const Column column : rawColumns) {
        std::optional<QString> value;
        if (column == ServiceColumn)
            value = service;
        else if (column == ClientColumn)
            value = grant.client;
        else if (column == IndirectObjectIdentifierColumn)
            value = target;
        else if (integers[column])
            value = decimal(*integers[column]);
        if (value)
            raw.emplace_hint(raw.end(), columnNames[column], std::move(*value));
    }
    grant.raw = QMap<QString, QString>(std::move(raw));
    return grant;
}

QString TCCScanner::permissionState(std::optional<qint64> authValue, std::optional<qint64> allowed)
{
    if (authValue) {
        switch (*authValue) {
        case 0:
            return u"denied"_s;
        case 1:
            return u"unknown"_s;
        case 2:
            return u"allowed"_s;
        case 3:
            return u"limited"_s;
        default:
            return u"unknown("_s + QString::number(*authValue) + u')';
        }
    }
    if (!allowed)
        return u"unknown"_s;
    return *allowed == 1 ? u"allowed"_s : u"denied"_s;
}

QString TCCScanner::accessQuery(const QSet<QString> &columns)
{
    QStringList items;
    items.reserve(ColumnCount);
    for (const QString &name : columnNames)
        items.append(columns.contains(name) ? QString(name + u" AS "_s + name) : QString(u"NULL AS "_s + name));
    return u"SELECT "_s + items.join(u", "_s) + u"\nFROM access\nORDER BY service, client"_s;
}

ScanIssue TCCScanner::scanIssue(const QString &sourceDatabase, const ScannerError &error)
{
    const QString description = error.description();
    if (mentionsDeniedAuthorization(description)
        || description.contains(u"unable to open database file"_s, Qt::CaseInsensitive)) {
        return ScanIssue{sourceDatabase, u"Authorization denied while reading TCC.db."_s,
                         u"Grant Full Disk Access to the app running this command, quit and reopen it, then run "
                         "the scanner again."_s};
    }
    return ScanIssue{sourceDatabase, description, std::nullopt};
}
