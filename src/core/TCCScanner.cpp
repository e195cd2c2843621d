#include "TCCScanner.h"

#include "core/LocationClientsReader.h"
#include "core/NotificationPrefsReader.h"
#include "platform/Iso8601.h"
#include "platform/TextOrder.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int busyTimeoutMilliseconds = 250;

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

// Integer columns copied into the raw fields after service and client, in this order.
constexpr Column rawIntegerColumns[] = {ClientTypeColumn,   AuthValueColumn,
                                        AllowedColumn,      LastModifiedColumn,
                                        AuthReasonColumn,   AuthVersionColumn,
                                        IndirectObjectIdentifierTypeColumn, FlagsColumn};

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

// One grant per journal key, in the order keys were first met: a later grant replaces the kept one only
// when its state is strictly more granted.
QList<Grant> mergeByJournalKey(QList<Grant> collected)
{
    QList<Grant> merged;
    merged.reserve(collected.size());
    QHash<QString, qsizetype> indexByKey;
    indexByKey.reserve(collected.size());
    for (Grant &grant : collected) {
        QString key = grant.journalKey();
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(std::move(key), merged.size());
            merged.append(std::move(grant));
        } else if (statePriority(grant.state) > statePriority(merged.at(*found).state)) {
            merged[*found] = std::move(grant);
        }
    }
    return merged;
}

// Risk rank, highest first; then permission and app name in plain text order. The keys are made once
// per grant so that no comparison normalises text. Stable: full ties keep the merge order.
QList<Grant> sortedGrants(QList<Grant> grants)
{
    struct SortKey
    {
        qint64 riskRank;
        QString permission;
        QString appName;
        qsizetype index;
    };
    std::vector<SortKey> keys;
    keys.reserve(size_t(grants.size()));
    for (qsizetype i = 0; i < grants.size(); ++i) {
        const Grant &grant = grants.at(i);
        keys.push_back({grant.riskRank, TextOrder::plainKey(grant.permission),
                        TextOrder::plainKey(grant.app.bestDisplayName()), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.riskRank != b.riskRank)
            return a.riskRank > b.riskRank;
        if (const int order = TextOrder::compareKeys(a.permission, b.permission))
            return order < 0;
        return TextOrder::compareKeys(a.appName, b.appName) < 0;
    });
    QList<Grant> sorted;
    sorted.reserve(grants.size());
    for (const SortKey &key : keys)
        sorted.append(std::move(grants[key.index]));
    return sorted;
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
    QList<ScanIssue> issues;

    for (const QString &path : m_options.databasePaths) {
        if (!m_root.exists(path) || m_root.isFolder(path)) {
            issues.append(ScanIssue{path, u"Database not found."_s, std::nullopt});
            continue;
        }
        tl::expected<QList<Grant>, ScannerError> read = scanDatabase(path);
        if (read)
            grants.append(std::move(*read));
        else
            issues.append(scanIssue(path, read.error()));
    }

    scanLocation(grants, issues);

    for (const QString &path : m_options.notificationPrefsPaths) {
        // A notification file that cannot be read leaves no trace.
        if (SourceResult<QList<Grant>> read = scanNotifications(m_root, path, m_resolver))
            grants.append(std::move(*read));
    }

    ScanResult result;
    result.grants = sortedGrants(mergeByJournalKey(std::move(grants)));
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

tl::expected<QList<Grant>, ScannerError> TCCScanner::scanDatabase(const QString &path)
{
    sqlite3 *opened = nullptr;
    const int openResult = sqlite3_open_v2(QFile::encodeName(m_root.localPath(path)).constData(), &opened,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const Connection connection(opened);
    if (openResult != SQLITE_OK || !connection)
        return tl::unexpected<ScannerError>(sqliteError(connection.get()));
    sqlite3_busy_timeout(connection.get(), busyTimeoutMilliseconds);

    const tl::expected<QSet<QString>, ScannerError> columns = accessTableColumns(connection.get());
    if (!columns)
        return tl::unexpected<ScannerError>(columns.error());
    if (columns->isEmpty())
        return tl::unexpected<ScannerError>(ScannerError::missingAccessTable());

    // Declared after the connection, so it is finalized before the connection closes.
    const tl::expected<Statement, ScannerError> statement = prepare(connection.get(), accessQuery(*columns));
    if (!statement)
        return tl::unexpected<ScannerError>(statement.error());

    QList<Grant> grants;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        std::optional<Grant> row = grant(statement->get(), path);
        if (row && (m_options.includeDenied || row->isGranted()))
            grants.append(std::move(*row));
    }
    if (step != SQLITE_DONE)
        return tl::unexpected<ScannerError>(sqliteError(connection.get()));
    return grants;
}

std::optional<Grant> TCCScanner::grant(sqlite3_stmt *statement, const QString &sourceDatabase)
{
    const QString service = textColumn(statement, ServiceColumn).value_or(QString());
    if (service.isEmpty())
        return std::nullopt;
    const ServiceInfo info = tessivoServiceInfo(service);

    Grant grant;
    grant.sourceDatabase = sourceDatabase;
    grant.service = service;
    grant.permission = info.displayName;
    grant.explanation = info.explanation;
    grant.riskRank = info.riskRank;
    grant.client = textColumn(statement, ClientColumn).value_or(QString());
    grant.clientType = integerColumn(statement, ClientTypeColumn);
    grant.state = permissionState(integerColumn(statement, AuthValueColumn), integerColumn(statement, AllowedColumn));
    grant.app = m_resolver.resolve(grant.client, grant.clientType);

    const std::optional<QString> target = textColumn(statement, IndirectObjectIdentifierColumn);
    if (service == appleEventsService)
        grant.automationTarget = m_resolver.resolveAutomationTarget(target);
    grant.identityKind = grant.clientType == 0   ? u"bundleIdentifier"_s
                         : grant.clientType == 1 ? u"path"_s
                                                 : u"unknown"_s;
    const std::optional<qint64> lastModified = integerColumn(statement, LastModifiedColumn);
    grant.lastModified = lastModifiedText(lastModified);
    grant.authReason = integerColumn(statement, AuthReasonColumn);

    grant.raw.insert(columnNames[ServiceColumn], service);
    grant.raw.insert(columnNames[ClientColumn], grant.client);
    for (const Column column : rawIntegerColumns) {
        if (const std::optional<qint64> value = integerColumn(statement, column))
            grant.raw.insert(columnNames[column], QString::number(*value));
    }
    if (target)
        grant.raw.insert(columnNames[IndirectObjectIdentifierColumn], *target);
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
