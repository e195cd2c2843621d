#include "TCCDatabaseReader.h"

#include "core/PermissionSource.h"
#include "core/SqliteFiles.h"
#include "platform/BoundedText.h"
#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <time.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

constexpr int busyTimeoutMilliseconds = 250;
// SQLite calls the progress handler after about this many virtual-machine instructions.
constexpr int instructionsPerProgressCall = 1000;
// The longest code requirement that keys hold as it is: real ones take a few hundred bytes, and a digest
// of these would cost every row of every scan its time.
constexpr qsizetype longestKeyedRequirement = 1024;

// The progress handler: a non-zero answer interrupts the statement.
int spendWork(void *bound)
{
    return static_cast<TCCDatabaseReader::WorkBound *>(bound)->spend() ? 1 : 0;
}

/// The folders of the private copies that exist now, kept so that they can be removed by a process that
/// is about to end without unwinding (and so without removing them itself).
struct PrivateCopies
{
    std::mutex lock;
    QStringList folders; // guarded by lock
    bool closing = false; // guarded by lock: the folders are being removed, and no new one is made
};

PrivateCopies &privateCopies()
{
    static PrivateCopies copies;
    return copies;
}

/// A private temporary folder for a copy of a database, listed among the private copies while it exists;
/// none once they are being removed.
class PrivateCopyFolder final
{
public:
    PrivateCopyFolder()
    {
        PrivateCopies &copies = privateCopies();
        const std::lock_guard<std::mutex> guard(copies.lock);
        // Made under the lock, so that the removal of the copies never misses one made meanwhile.
        if (copies.closing)
            return;
        m_folder.emplace();
        if (m_folder->isValid())
            copies.folders.append(m_folder->path());
    }
    ~PrivateCopyFolder()
    {
        if (!isValid())
            return;
        PrivateCopies &copies = privateCopies();
        const std::lock_guard<std::mutex> guard(copies.lock);
        copies.folders.removeOne(m_folder->path());
    }
    PrivateCopyFolder(const PrivateCopyFolder &) = delete;
    PrivateCopyFolder &operator=(const PrivateCopyFolder &) = delete;

    [[nodiscard]] bool isValid() const { return m_folder && m_folder->isValid(); }
    /// Why there is no folder; empty when there is one.
    [[nodiscard]] QString errorString() const
    {
        if (!m_folder)
            return u"the app is quitting"_s;
        return m_folder->isValid() ? QString() : m_folder->errorString();
    }
    /// The path of `fileName` in the folder; only when it is valid.
    [[nodiscard]] QString filePath(const QString &fileName) const { return m_folder->filePath(fileName); }

private:
    std::optional<QTemporaryDir> m_folder;
};

/// How a database file is opened: the name given to SQLite and the flags.
struct DatabaseOpening
{
    QByteArray name;
    int flags = 0;
    /// The private folder of the copy that `name` names, when the database is read from a copy; it is
    /// removed with the opening, which must therefore outlive the connection.
    std::unique_ptr<PrivateCopyFolder> copyFolder;
};

// Whether the failure to open a file was that something other than a regular file is there.
bool isIrregular(const RegularFile::OpenFailure &failure)
{
    return failure.kind == RegularFile::OpenFailure::Kind::NotRegular ||
           failure.kind == RegularFile::OpenFailure::Kind::Folder;
}

// Whether the file is a database in WAL mode: its header's read and write versions are both 2. Anything
// but a regular file (a FIFO would hold the open until a writer comes) is refused here.
tl::expected<bool, ScannerError> isInWalMode(const QString &localPath)
{
    QFile file(localPath);
    if (const tl::expected<void, RegularFile::OpenFailure> opened = RegularFile::open(file); !opened) {
        if (isIrregular(opened.error()))
            return tl::unexpected(ScannerError::notRegularFile());
        return false; // SQLite's own open says why
    }
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayView("SQLite format 3\0", 16)) && header[18] == 2 &&
           header[19] == 2;
}

ScannerError privateCopyFailed(const QString &reason)
{
    return ScannerError::sqlite(u"The database's write-ahead log could not be read through a private copy: "_s +
                                asClause(reason));
}

// How often the removal of a private copy's folder is tried: more than the files a scan may add to it.
constexpr int maxRemovalAttempts = 16;

// The most of a database or its log that is copied: real ones hold a few megabytes. A sparse file of
// terabytes costs its own folder no disk, but its copy would fill the disk that holds the copy.
constexpr qint64 maxCopiedFileSize = qint64(256) << 20;

// Copies the regular file at `source` to `target`; `besideFile` is the name of the database's file that
// `source` is, empty for the database itself.
std::optional<ScannerError> copyFile(const QString &source, const QString &target, const QString &besideFile)
{
    QFile in(source);
    if (const tl::expected<void, RegularFile::OpenFailure> opened = RegularFile::open(in); !opened)
        return isIrregular(opened.error()) ? ScannerError::notRegularFile(besideFile)
                                           : privateCopyFailed(opened.error().message);
    const auto tooLarge = [&source] {
        return privateCopyFailed(
            u"%1 holds more than %2 MB"_s.arg(QFileInfo(source).fileName()).arg(maxCopiedFileSize >> 20));
    };
    if (in.size() > maxCopiedFileSize)
        return tooLarge();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return privateCopyFailed(out.errorString());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 copied = 0;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0)
            return privateCopyFailed(in.errorString());
        if (read == 0)
            break;
        copied += read;
        if (copied > maxCopiedFileSize) // it grew meanwhile
            return tooLarge();
        if (out.write(buffer.constData(), read) != read)
            return privateCopyFailed(out.errorString());
    }
    if (!out.flush())
        return privateCopyFailed(out.errorString());
    return std::nullopt;
}

// The database and its -wal file copied into a private folder, and opened there.
tl::expected<DatabaseOpening, ScannerError> privateCopy(const QString &localPath)
{
    auto folder = std::make_unique<PrivateCopyFolder>();
    if (!folder->isValid())
        return tl::unexpected(privateCopyFailed(folder->errorString()));
    const QString copy = folder->filePath(u"TCC.db"_s);
    std::optional<ScannerError> failure = copyFile(localPath, copy, QString());
    if (!failure)
        failure =
            copyFile(localPath + u"-wal"_s, copy + u"-wal"_s, QFileInfo(localPath).fileName() + u"-wal"_s);
    if (failure)
        return tl::unexpected(*failure);
    return DatabaseOpening{QFile::encodeName(copy), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, std::move(folder)};
}

// A read-only connection to a database in WAL mode still needs its -shm file, and creates it (and an empty
// -wal) beside the database, or fails where the folder may not be written. Without a -wal file no
// connection is open on it and nothing waits to be checkpointed, so the file alone holds every row and may
// be opened as immutable, which touches nothing beside it. A -wal file without its -shm file is left by a
// connection that ended without checkpointing; no connection is open on it now, yet its rows count and an
// immutable opening would not read them: the two files are read from a private copy. (A database in
// rollback mode is opened as usual: it needs no file beside it, and a writer of it may be at work, whose
// lock the read waits for.)
tl::expected<DatabaseOpening, ScannerError> databaseOpening(const QString &localPath)
{
    const tl::expected<bool, ScannerError> walMode = isInWalMode(localPath);
    if (!walMode)
        return tl::unexpected(walMode.error());
    const QByteArray fileName = QFile::encodeName(localPath);
    if (!*walMode)
        return DatabaseOpening{fileName, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr};
    if (QFileInfo::exists(localPath + u"-wal"_s)) {
        if (!QFileInfo::exists(localPath + u"-shm"_s))
            return privateCopy(localPath);
        return DatabaseOpening{fileName, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr};
    }
    // Everything but unreserved characters and "/" is escaped, so "?", "#" or "%" in a path stay part
    // of the path.
    return DatabaseOpening{"file:" + fileName.toPercentEncoding("/") + "?immutable=1",
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr};
}

using Column = TCCDatabaseReader::Column;
using UnreadRow = TCCDatabaseReader::UnreadRow;
using enum TCCDatabaseReader::Column;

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
    u"csreq"_s,
};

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

// The name of the file beside the database on `connection` ("TCC.db-journal", say) that is there but is not
// a regular file, empty where the database itself is not one; none where each one there is.
std::optional<QString> irregularFileOf(sqlite3 *connection)
{
    const char *database = connection ? sqlite3_db_filename(connection, "main") : nullptr;
    if (!database || !*database)
        return std::nullopt;
    const QString path = QFile::decodeName(database);
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return QString();
    for (const QString &suffix : {u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        if (const QFileInfo info(path + suffix); info.exists() && !info.isFile())
            return info.fileName();
    }
    return std::nullopt;
}

ScannerError sqliteError(sqlite3 *connection)
{
    if (SqliteFiles::refusedIrregularFile(connection))
        return ScannerError::notRegularFile(irregularFileOf(connection).value_or(QString()));
    // A journal that cannot be opened counts as one left by a writer that stopped part-way, which a
    // read-only connection may not roll back.
    if (connection && sqlite3_extended_errcode(connection) == SQLITE_READONLY_ROLLBACK) {
        if (const std::optional<QString> irregular = irregularFileOf(connection))
            return ScannerError::notRegularFile(*irregular);
    }
    // Nothing but the work bound's progress handler interrupts a statement here.
    if (connection && sqlite3_errcode(connection) == SQLITE_INTERRUPT)
        return ScannerError::tooMuchWork();
    if (connection && sqlite3_errcode(connection) == SQLITE_NOMEM)
        return ScannerError::outOfMemory();
    const char *text = connection ? sqlite3_errmsg(connection) : nullptr;
    const QString message = text ? QString::fromUtf8(text) : QString();
    switch (connection ? sqlite3_errcode(connection) & 0xff : SQLITE_OK) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ScannerError::damaged(message);
    case SQLITE_TOOBIG:
        return ScannerError::valueTooLarge(message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ScannerError::inUse(message);
    default:
        return ScannerError::sqlite(message);
    }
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

// Whether `access` names an ordinary table. A view is refused (its query may compute rows without end),
// and so is a virtual table (its module computes its rows, from a view say), a name that none holds and a
// text that SQLite never writes for a table. SQLite parses each object from its text, so the text tells
// what it is, whatever the row's type says.
std::optional<ScannerError> accessIsNoTable(sqlite3 *connection)
{
    tl::expected<Statement, ScannerError> statement =
        prepare(connection, u"SELECT substr(sql, 1, 64) FROM sqlite_master "
                            "WHERE name = 'access' COLLATE NOCASE AND type IN ('table', 'view')"_s);
    if (!statement)
        return statement.error();
    const int step = sqlite3_step(statement->get());
    if (step == SQLITE_DONE)
        return ScannerError::missingAccessTable();
    if (step != SQLITE_ROW)
        return sqliteError(connection);
    static const QRegularExpression created(u"^\\s*CREATE\\s+(TABLE|VIEW|VIRTUAL\\s+TABLE)\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement->get(), 0));
    const QRegularExpressionMatch match = created.match(QString::fromUtf8(text));
    const QString kind = match.captured(1).toUpper();
    if (kind == u"TABLE"_s)
        return std::nullopt;
    if (kind == u"VIEW"_s)
        return ScannerError::accessIsAView();
    if (kind.startsWith(u"VIRTUAL"_s))
        return ScannerError::accessIsAVirtualTable();
    return ScannerError::missingAccessTable();
}

// The names of the table's columns, and of its generated ones, which a query reaches by name too.
struct TableColumns
{
    QSet<QString> stored; ///< empty when there is no table `access`
    QSet<QString> generated;
    QSet<QString> notNull; ///< the stored columns that hold no NULL
};

tl::expected<TableColumns, ScannerError> accessTableColumns(sqlite3 *connection)
{
    tl::expected<Statement, ScannerError> statement = prepare(connection, u"PRAGMA table_xinfo(access)"_s);
    if (!statement)
        return tl::unexpected<ScannerError>(statement.error());
    TableColumns columns;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        if (sqlite3_column_type(statement->get(), 1) == SQLITE_NULL)
            continue;
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(statement->get(), 1));
        const QString text = QString::fromUtf8(name, name ? sqlite3_column_bytes(statement->get(), 1) : 0);
        (sqlite3_column_int(statement->get(), 6) == 0 ? columns.stored : columns.generated).insert(text);
        if (sqlite3_column_int(statement->get(), 3) != 0)
            columns.notNull.insert(text);
    }
    if (step != SQLITE_DONE)
        return tl::unexpected<ScannerError>(sqliteError(connection));
    return columns;
}

// Whether SQLite takes `a` and `b` for one name: it ignores the case of ASCII letters only.
bool sameSqlName(QStringView a, QStringView b)
{
    const auto folded = [](QChar c) { return c.unicode() < 128 ? c.toLower() : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](QChar x, QChar y) { return folded(x) == folded(y); });
}

// The name by which queries reach the table's rowid: the first of SQLite's names for it that no column
// takes (a column of that name hides the rowid); empty where each is taken.
QString rowidName(const TableColumns &columns)
{
    for (const QString &name : {u"rowid"_s, u"_rowid_"_s, u"oid"_s}) {
        const auto named = [&name](const QString &column) { return sameSqlName(column, name); };
        if (std::none_of(columns.stored.cbegin(), columns.stored.cend(), named) &&
            std::none_of(columns.generated.cbegin(), columns.generated.cend(), named))
            return name;
    }
    return QString();
}

// `name` as an SQL identifier, whatever it holds.
QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

/// The columns of a unique index of the table, each with the collation the index compares it by, quoted
/// for SQL.
struct UniqueKey
{
    QStringList columns;
    QStringList collations;
};

// The statement's rows, each as the texts of its first `count` columns; the error where one fails.
tl::expected<QList<QStringList>, ScannerError> textRows(sqlite3 *connection, const QString &sql, int count)
{
    tl::expected<Statement, ScannerError> statement = prepare(connection, sql);
    if (!statement)
        return tl::unexpected(statement.error());
    QList<QStringList> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < count; ++column) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement->get(), column));
            row.append(QString::fromUtf8(text, text ? sqlite3_column_bytes(statement->get(), column) : 0));
        }
        rows.append(row);
    }
    if (step != SQLITE_DONE)
        return tl::unexpected(sqliteError(connection));
    return rows;
}

// A unique index (the primary key first) that tells every row apart and orders the rows as the reading does:
// its columns are named ones that hold no NULL, and its first two are the service and the client. None
// where the table has no such index.
tl::expected<std::optional<UniqueKey>, ScannerError> walkableKey(sqlite3 *connection,
                                                                 const TableColumns &columns)
{
    // name, unique, origin, partial
    tl::expected<QList<QStringList>, ScannerError> indexes =
        textRows(connection,
                 u"SELECT name, \"unique\", origin, partial FROM pragma_index_list('access') "
                 "ORDER BY origin = 'pk' DESC"_s,
                 4);
    if (!indexes)
        return tl::unexpected(indexes.error());
    for (const QStringList &index : std::as_const(*indexes)) {
        if (index.at(1) != u"1"_s || index.at(3) != u"0"_s)
            continue;
        // cid, name, coll of the index's key columns, in their order
        tl::expected<QList<QStringList>, ScannerError> keyColumns =
            textRows(connection,
                     u"SELECT cid, name, coll FROM pragma_index_xinfo(%1) WHERE key ORDER BY seqno"_s.arg(
                         u'\'' + QString(index.at(0)).replace(u'\'', u"''"_s) + u'\''),
                     3);
        if (!keyColumns)
            return tl::unexpected(keyColumns.error());
        UniqueKey key;
        for (const QStringList &column : std::as_const(*keyColumns)) {
            // An expression or the rowid has no name to select it by.
            if (column.at(0).toLongLong() < 0 || !columns.notNull.contains(column.at(1)))
                break;
            key.columns.append(quotedName(column.at(1)));
            key.collations.append(quotedName(column.at(2)));
        }
        if (key.columns.size() != keyColumns->size() || key.columns.size() < 2 ||
            !sameSqlName(keyColumns->at(0).at(1), columnNames[ServiceColumn]) ||
            !sameSqlName(keyColumns->at(1).at(1), columnNames[ClientColumn]))
            continue;
        return key;
    }
    return std::nullopt;
}

// The columns without which no row can be read: the service, the client, the client's type (each grant's
// identity) and one of the two that hold the decision. Without them every grant would read as unknown or
// as another identity than the one the system means. None when the table has them.
std::optional<ScannerError> missingNeededColumns(const QSet<QString> &columns)
{
    QStringList missing;
    for (const Column column : {ServiceColumn, ClientColumn, ClientTypeColumn}) {
        if (!columns.contains(columnNames[column]))
            missing.append(columnNames[column]);
    }
    if (!columns.contains(columnNames[AuthValueColumn]) && !columns.contains(columnNames[AllowedColumn]))
        missing.append(columnNames[AuthValueColumn] + u" or "_s + columnNames[AllowedColumn]);
    if (missing.isEmpty())
        return std::nullopt;
    return ScannerError::missingColumns(missing);
}

bool isTextColumn(int column)
{
    return column == ServiceColumn || column == ClientColumn || column == IndirectObjectIdentifierColumn;
}

// Whether the row's service, client or Automation target is longer than any real one.
bool hasOverlongIdentifier(const TCCDatabaseReader::Row &row)
{
    for (const Column column : {ServiceColumn, ClientColumn, IndirectObjectIdentifierColumn}) {
        if (row.texts[column] && row.texts[column]->size() > TCCDatabaseReader::maxIdentifierBytes)
            return true;
    }
    return false;
}

// Where a column holds a stray value (see `TCCDatabaseReader::next`), the query without them selects this
// in its place, a text that no column left to hold texts then holds.
const QString strayValue = u"''"_s;

// The order in which the rows are given.
const QString rowOrder = u"\nORDER BY service, client"_s;

// The thirteen columns that the reader knows, selected as `TCCDatabaseReader::accessQuery` says.
QString selectedColumns(const QSet<QString> &columns, bool withoutStrayValues)
{
    QStringList items;
    items.reserve(TCCDatabaseReader::ColumnCount);
    for (int column = 0; column < TCCDatabaseReader::ColumnCount; ++column) {
        const QString &name = columnNames[column];
        // typeof() and, of a blob, length() are answered without loading the value.
        if (!columns.contains(name) || column == IndirectObjectCodeIdentityColumn) {
            items.append(u"NULL AS "_s + name);
        } else if (column == CsreqColumn) {
            const QString stray =
                withoutStrayValues ? u"WHEN typeof(%1) = 'text' THEN %2 "_s.arg(name, strayValue) : QString();
            items.append(u"CASE %1WHEN length(%2) <= %3 THEN %2 END AS %2"_s.arg(stray, name)
                             .arg(TCCDatabaseReader::maxRequirementBytes));
        } else if (withoutStrayValues && !isTextColumn(column)) {
            items.append(u"CASE WHEN typeof(%1) IN ('text', 'blob') THEN %2 ELSE %1 END AS %1"_s.arg(
                name, strayValue));
        } else {
            items.append(name + u" AS "_s + name);
        }
    }
    return u"SELECT "_s + items.join(u", "_s);
}

QByteArrayView columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QByteArrayView(text, text ? sqlite3_column_bytes(statement, column) : 0);
}

QByteArrayView columnBlob(sqlite3_stmt *statement, int column)
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(statement, column) : 0);
}

void appendBytes(std::string &key, const void *bytes, size_t size)
{
    key.append(static_cast<const char *>(bytes), size);
}

// The values of the statement's `count` columns from `first` on, as bytes that are equal where they are.
std::string encodedKey(sqlite3_stmt *statement, int first, int count)
{
    std::string key;
    for (int column = first; column < first + count; ++column) {
        const int type = sqlite3_column_type(statement, column);
        key.push_back(char(type));
        if (type == SQLITE_INTEGER) {
            const qint64 value = sqlite3_column_int64(statement, column);
            appendBytes(key, &value, sizeof value);
        } else if (type == SQLITE_FLOAT) {
            const double value = sqlite3_column_double(statement, column);
            appendBytes(key, &value, sizeof value);
        } else if (type != SQLITE_NULL) {
            const QByteArrayView bytes =
                type == SQLITE_BLOB ? columnBlob(statement, column) : columnText(statement, column);
            const qsizetype length = bytes.size();
            appendBytes(key, &length, sizeof length);
            appendBytes(key, bytes.data(), size_t(length));
        }
    }
    return key;
}

// The query of the row that `condition` picks, as `TCCDatabaseReader::rowQuery` selects it.
QString rowQueryWhere(const QSet<QString> &columns, const QString &condition, bool withoutStrayValues)
{
    return selectedColumns(columns, withoutStrayValues) + u"\nFROM access\nWHERE "_s + condition;
}

// Reads the row, its key included; the bytes of its values (every value is in the key, or stands there
// for itself). `withoutStrayValues`: the query selected a text in place of each stray value.
qint64 readRow(sqlite3_stmt *statement, TCCDatabaseReader::Row &row, bool withoutStrayValues)
{
    std::string &key = row.key;
    key.clear();
    row.leftOut.reset();
    qint64 notKeyed = 0;
    for (int column = 0; column < TCCDatabaseReader::ColumnCount; ++column) {
        if (column == IndirectObjectCodeIdentityColumn)
            continue;
        row.texts[column].reset();
        row.integers[column].reset();
        const int type = sqlite3_column_type(statement, column);
        if (type == SQLITE_NULL) {
            key.push_back('\0');
        } else if (withoutStrayValues && type == SQLITE_TEXT && !isTextColumn(column)) {
            row.leftOut.set(size_t(column));
            key.push_back('\4');
        } else if (isTextColumn(column) || column == CsreqColumn || type != SQLITE_INTEGER) {
            // SQLite's conversion would read "allowed" in an integer column as 0.
            QByteArrayView text = column == CsreqColumn ? columnBlob(statement, column)
                                                        : columnText(statement, column);
            // The query measured a text requirement in characters; its bytes may be more.
            if (column == CsreqColumn && text.size() > TCCDatabaseReader::maxRequirementBytes) {
                key.push_back('\0');
                continue;
            }
            // Cut here, so that neither the row cache, the grant nor anything downstream holds the whole.
            if (column != CsreqColumn && text.size() > BoundedText::maximumLength) {
                row.boundedTexts[column] = BoundedText::boundedUtf8(text);
                text = row.boundedTexts[column];
            }
            row.texts[column] = text;
            if (column == CsreqColumn) {
                // Counted as if the key held the requirement whole, as it does one of real length.
                const size_t keyed = key.size();
                TCCDatabaseReader::appendRequirementKey(key, text);
                notKeyed += qint64(1 + sizeof(qsizetype)) + text.size() - qint64(key.size() - keyed);
                continue;
            }
            const qsizetype length = text.size();
            key.push_back('\1');
            appendBytes(key, &length, sizeof length);
            appendBytes(key, text.data(), size_t(length));
        } else {
            row.integers[column] = sqlite3_column_int64(statement, column);
            key.push_back('\2');
            appendBytes(key, &*row.integers[column], sizeof(qint64));
        }
    }
    return qint64(key.size()) + notKeyed;
}

} // namespace

void TCCDatabaseReader::appendRequirementKey(std::string &key, QByteArrayView requirement)
{
    const qsizetype length = requirement.size();
    if (length <= longestKeyedRequirement) {
        key.push_back('\1');
        appendBytes(key, &length, sizeof length);
        appendBytes(key, requirement.data(), size_t(length));
        return;
    }
    const QByteArray digest = QCryptographicHash::hash(requirement, QCryptographicHash::Sha256);
    key.push_back('\3');
    appendBytes(key, digest.constData(), size_t(digest.size()));
}

const QString &TCCDatabaseReader::columnName(Column column)
{
    return columnNames[column];
}

TCCDatabaseReader::WorkBound::WorkBound(const TCCReadBounds &bounds)
    : m_callsLeft(std::max<qint64>(1, bounds.instructions / instructionsPerProgressCall))
    , m_cpuTime(bounds.cpuTime)
    , m_start(threadCpuTime())
{
}

bool TCCDatabaseReader::WorkBound::spend()
{
    return --m_callsLeft < 0 || threadCpuTime() - m_start - m_uncounted > m_cpuTime;
}

std::chrono::nanoseconds TCCDatabaseReader::WorkBound::threadCpuTime()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

/// An open database and the reading of its rows. Members are made in their order and destroyed in the
/// reverse: the bounds outlive the connection that uses them, the statements are finalized before the
/// connection closes, and a private copy is removed after it.
struct TCCDatabaseReader::Reading
{
    Reading(DatabaseOpening databaseOpening, const TCCReadBounds &readBounds)
        : opening(std::move(databaseOpening))
        , bounds(readBounds)
        , work(readBounds)
        , writes(readBounds.temporaryBytes)
    {
    }

    /// Why the statement failed part-way.
    [[nodiscard]] ScannerError failure() const
    {
        return writes.wasMet() ? ScannerError::tooMuchWork() : sqliteError(connection.get());
    }

    void end(std::optional<ScannerError> error)
    {
        ended = true;
        endError = std::move(error);
        // The snapshot that every row came from is let go now, not when the reader goes.
        for (Statement *held : {&statement, &rowids, &oneRow, &oneRowWithoutStrayValues, &namingStep})
            held->reset();
        keySteps.clear();
        if (connection && !sqlite3_get_autocommit(connection.get()))
            sqlite3_exec(connection.get(), "COMMIT", nullptr, nullptr, nullptr);
    }

    /// Whether queries reach the rows one by one: by the rowid or by a unique key.
    [[nodiscard]] bool canReadRowByRow() const { return !rowid.isEmpty() || !key.columns.isEmpty(); }

    /// The SQL of the key's items in the query over the whole table: the rowid's name or the key's columns.
    [[nodiscard]] QString keyItems() const { return rowid.isEmpty() ? key.columns.join(u", "_s) : rowid; }

    /// The condition that picks the row of the key bound to the first parameters.
    [[nodiscard]] QString rowCondition() const
    {
        if (!rowid.isEmpty())
            return rowid + u" = ?1"_s;
        QStringList terms;
        for (qsizetype i = 0; i < key.columns.size(); ++i)
            terms.append(key.columns.at(i) + u" = ?"_s + QString::number(i + 1) + u" COLLATE "_s +
                         key.collations.at(i));
        return terms.join(u" AND "_s);
    }

    /// Records the key of the row that `statement` gave, so that the reading row by row passes it.
    void recordGiven()
    {
        if (!rowid.isEmpty())
            rowidsGiven.push_back(sqlite3_column_int64(statement.get(), ColumnCount));
        else if (!key.columns.isEmpty())
            keysGiven.insert(encodedKey(statement.get(), ColumnCount, int(key.columns.size())));
    }

    /// Where a value too large to read ended `statement`, reads the rows that it did not give one by one
    /// from then on; the error where that cannot start.
    std::optional<ScannerError> readRowByRow()
    {
        // The statement that failed goes first, and its sort and temporary files with it. The rows left
        // come from the snapshot that it read, which the transaction holds: were it let go, a row that
        // another program rewrote since would come again under a new rowid or in a new place.
        statement.reset();
        if (sqlite3_get_autocommit(connection.get()) ||
            sqlite3_txn_state(connection.get(), "main") != SQLITE_TXN_READ)
            return ScannerError::sqlite(u"The snapshot of the database that was being read was lost."_s);
        std::sort(rowidsGiven.begin(), rowidsGiven.end());
        for (const bool withoutStrayValues : {false, true}) {
            tl::expected<Statement, ScannerError> prepared =
                prepare(connection.get(), rowQueryWhere(columns, rowCondition(), withoutStrayValues));
            if (!prepared)
                return prepared.error();
            (withoutStrayValues ? oneRowWithoutStrayValues : oneRow) = std::move(*prepared);
        }
        rowByRow = true;
        if (rowid.isEmpty()) {
            keySteps.resize(size_t(key.columns.size()) + 1);
            return std::nullopt;
        }
        return orderRowids({});
    }

    /// Prepares `rowids`: the rowids in the reading's order, but those of `leftOut`.
    std::optional<ScannerError> orderRowids(const std::vector<qint64> &leftOut)
    {
        QStringList numbers;
        for (const qint64 id : leftOut)
            numbers.append(QString::number(id));
        const QString where =
            leftOut.empty() ? QString() : u"\nWHERE %1 NOT IN (%2)"_s.arg(rowid, numbers.join(u", "_s));
        tl::expected<Statement, ScannerError> prepared =
            prepare(connection.get(), u"SELECT %1 FROM access"_s.arg(rowid) + where + rowOrder);
        if (!prepared)
            return prepared.error();
        rowids = std::move(*prepared);
        return std::nullopt;
    }

    /// Finds the next row that the reading row by row has not given, for `readCurrent`; false at the end.
    tl::expected<bool, ScannerError> nextUnread()
    {
        if (rowid.isEmpty())
            return nextKey();
        tl::expected<std::optional<qint64>, ScannerError> id = nextRowid();
        if (!id)
            return tl::unexpected(id.error());
        if (!*id)
            return false;
        currentRowid = **id;
        return true;
    }

    /// The rowid of the next row that the reading row by row has not given; none at the end.
    tl::expected<std::optional<qint64>, ScannerError> nextRowid()
    {
        for (;;) {
            const int step = sqlite3_step(rowids.get());
            if (step == SQLITE_DONE)
                return std::nullopt;
            if (step == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(rowids.get(), 0);
                if (std::binary_search(rowidsGiven.cbegin(), rowidsGiven.cend(), id))
                    continue;
                rowidsWalked.push_back(id);
                return id;
            }
            const ScannerError error = failure();
            // Where no index orders them, the rows are sorted by their service and client (the whole table,
            // or each run of rows that an index orders in part), which fails where these are too large to
            // read; they are ordered once more without such rows, passing those met so far.
            if (error.kind() != ScannerError::Kind::ValueTooLarge || sortedWithoutLargeKeys)
                return tl::unexpected(error);
            sortedWithoutLargeKeys = true;
            rowidsGiven.insert(rowidsGiven.end(), rowidsWalked.cbegin(), rowidsWalked.cend());
            rowidsWalked.clear();
            std::sort(rowidsGiven.begin(), rowidsGiven.end());
            tl::expected<std::vector<qint64>, ScannerError> unsortable = rowsWithLargeSortKeys();
            if (!unsortable)
                return tl::unexpected(unsortable.error());
            for (const qint64 id : *unsortable) {
                if (!std::binary_search(rowidsGiven.cbegin(), rowidsGiven.cend(), id)) {
                    currentRowid = id;
                    leaveOutCurrent();
                }
            }
            if (std::optional<ScannerError> failed = orderRowids(*unsortable))
                return tl::unexpected(*failed);
        }
    }

    /// Of a table without a rowid to select, finds the key of the next row that the reading row by row has
    /// not given, for `readCurrent`; false at the end. The rows are walked in the order of the key, which
    /// is that of the reading, a query for each from the last key read on: one of the rows after the last
    /// one's prefix of `level` columns, at its place after those whose key is too large to read.
    tl::expected<bool, ScannerError> nextKey()
    {
        const int keyColumns = int(key.columns.size());
        for (;;) {
            if (keyLevel == 0 && !lastKey.empty())
                return false;
            sqlite3_stmt *step = keyStep(keyLevel, key.columns.join(u", "_s));
            if (!step)
                return tl::unexpected(failure());
            const int result = sqlite3_step(step);
            if (result == SQLITE_ROW) {
                lastKey.clear();
                for (int column = 0; column < keyColumns; ++column)
                    lastKey.emplace_back(sqlite3_value_dup(sqlite3_column_value(step, column)));
                if (std::any_of(lastKey.cbegin(), lastKey.cend(), [](const Value &value) { return !value; }))
                    return tl::unexpected(ScannerError::outOfMemory());
                keyLevel = keyColumns;
                keySkipped = 0;
                if (keysGiven.contains(encodedKey(step, 0, keyColumns)))
                    continue;
                return true;
            }
            if (result == SQLITE_DONE) {
                if (lastKey.empty())
                    return false;
                --keyLevel;
                keySkipped = 0;
                continue;
            }
            if (const ScannerError error = failure(); error.kind() != ScannerError::Kind::ValueTooLarge)
                return tl::unexpected(error);
            // The row there holds a key too large to read: it is left out, named by what of it can be read,
            // and passed.
            leaveOut(std::nullopt, [this](Column column) {
                return readableText(keyStep(keyLevel, columnNames[column], true));
            });
            ++keySkipped;
        }
    }

    /// The query of the walk by key at `level`, reset and bound, that selects `selected`; with `naming`,
    /// one of its own, which leaves the walk's as it is.
    sqlite3_stmt *keyStep(int level, const QString &selected, bool naming = false)
    {
        QStringList terms;
        for (int i = 0; i < level; ++i) {
            terms.append(key.columns.at(i) + (i + 1 < level ? u" = ?"_s : u" > ?"_s) +
                         QString::number(i + 1) + u" COLLATE "_s + key.collations.at(i));
        }
        QStringList order;
        for (qsizetype i = 0; i < key.columns.size(); ++i)
            order.append(key.columns.at(i) + u" COLLATE "_s + key.collations.at(i));
        // Names from the table enter the text quoted, and no `arg` reads it after them.
        const QString sql =
            u"SELECT %1 FROM access%2\nORDER BY %3\nLIMIT 1 OFFSET ?"_s.arg(
                selected, terms.isEmpty() ? QString() : u"\nWHERE "_s + terms.join(u" AND "_s),
                order.join(u", "_s)) +
            QString::number(level + 1);
        Statement &held = naming ? namingStep : keySteps[size_t(level)];
        if (naming || !held) {
            tl::expected<Statement, ScannerError> prepared = prepare(connection.get(), sql);
            if (!prepared)
                return nullptr;
            held = std::move(*prepared);
        }
        sqlite3_reset(held.get());
        for (int i = 0; i < level; ++i)
            sqlite3_bind_value(held.get(), i + 1, lastKey[size_t(i)].get());
        sqlite3_bind_int64(held.get(), level + 1, keySkipped);
        return held.get();
    }

    /// The rowids of the rows whose service or client is too large to read, or to sort: the two together
    /// longer than the record that holds them in a sort may be.
    tl::expected<std::vector<qint64>, ScannerError> rowsWithLargeSortKeys()
    {
        // A sort's record holds its header and the rowid beside the two values.
        constexpr qint64 sortRecordOverhead = 64;
        tl::expected<Statement, ScannerError> keys =
            prepare(connection.get(),
                    u"SELECT %1, service, client FROM access WHERE %1 >= ?1 ORDER BY %1"_s.arg(rowid));
        if (!keys)
            return tl::unexpected(keys.error());
        tl::expected<Statement, ScannerError> following =
            prepare(connection.get(), u"SELECT min(%1) FROM access WHERE %1 >= ?1"_s.arg(rowid));
        if (!following)
            return tl::unexpected(following.error());
        std::vector<qint64> found;
        qint64 from = std::numeric_limits<qint64>::min();
        for (;;) {
            sqlite3_reset(keys->get());
            sqlite3_bind_int64(keys->get(), 1, from);
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(keys->get())) == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(keys->get(), 0);
                const qint64 bytes = qint64(sqlite3_column_bytes(keys->get(), 1)) +
                                     qint64(sqlite3_column_bytes(keys->get(), 2)) + sortRecordOverhead;
                if (bytes > bounds.valueBytes)
                    found.push_back(id);
                if (id == std::numeric_limits<qint64>::max())
                    return found;
                from = id + 1;
            }
            if (step == SQLITE_DONE)
                return found;
            const ScannerError error = failure();
            if (error.kind() != ScannerError::Kind::ValueTooLarge)
                return tl::unexpected(error);
            // The row after the last one read is the one whose value is too large.
            sqlite3_reset(following->get());
            sqlite3_bind_int64(following->get(), 1, from);
            if (sqlite3_step(following->get()) != SQLITE_ROW)
                return tl::unexpected(failure());
            if (sqlite3_column_type(following->get(), 0) == SQLITE_NULL)
                return tl::unexpected(error);
            const qint64 id = sqlite3_column_int64(following->get(), 0);
            found.push_back(id);
            if (id == std::numeric_limits<qint64>::max())
                return found;
            from = id + 1;
        }
    }

    /// Binds the key of the row that `nextUnread` found to `statement`'s first parameters.
    void bindCurrent(sqlite3_stmt *bound) const
    {
        if (!rowid.isEmpty()) {
            sqlite3_bind_int64(bound, 1, currentRowid);
            return;
        }
        for (size_t i = 0; i < lastKey.size(); ++i)
            sqlite3_bind_value(bound, int(i) + 1, lastKey[i].get());
    }

    /// The statement that holds the row that `nextUnread` found, and whether it left out the row's stray
    /// values; none where a value too large to read left the row out.
    struct OneRow
    {
        sqlite3_stmt *statement;
        bool withoutStrayValues;
    };
    tl::expected<std::optional<OneRow>, ScannerError> readCurrent()
    {
        sqlite3_reset(oneRow.get());
        sqlite3_reset(oneRowWithoutStrayValues.get());
        for (const OneRow read :
             {OneRow{oneRow.get(), false}, OneRow{oneRowWithoutStrayValues.get(), true}}) {
            bindCurrent(read.statement);
            const int step = sqlite3_step(read.statement);
            if (step == SQLITE_ROW)
                return read;
            if (step == SQLITE_DONE) // gone since it was ordered: neither read nor left out
                return std::nullopt;
            if (const ScannerError error = failure(); error.kind() != ScannerError::Kind::ValueTooLarge)
                return tl::unexpected(error);
        }
        leaveOutCurrent();
        return std::nullopt;
    }

    /// Leaves out the row that `nextUnread` found (or, for a rowid, the row of `currentRowid`).
    void leaveOutCurrent()
    {
        leaveOut(rowid.isEmpty() ? std::nullopt : std::optional<qint64>(currentRowid), [this](Column column) {
            tl::expected<Statement, ScannerError> value =
                prepare(connection.get(),
                        u"SELECT %1 FROM access WHERE %2"_s.arg(columnNames[column], rowCondition()));
            if (!value)
                return std::optional<QString>();
            bindCurrent(value->get());
            return readableText(value->get());
        });
    }

    /// Counts a row left out, and names the first ones by `text` of their service and client.
    template <typename Text> void leaveOut(std::optional<qint64> id, Text text)
    {
        ++unreadCount;
        if (unread.size() < TCCDatabaseReader::namedUnreadRows)
            unread.append(UnreadRow{id, text(ServiceColumn), text(ClientColumn)});
    }

    /// The text that `value` (a query of one value, bound) gives, cut as `BoundedText` cuts; none where it
    /// is too large to read, NULL or no row at all.
    static std::optional<QString> readableText(sqlite3_stmt *value)
    {
        if (!value || sqlite3_step(value) != SQLITE_ROW || sqlite3_column_type(value, 0) == SQLITE_NULL)
            return std::nullopt;
        return QString::fromUtf8(BoundedText::boundedUtf8(columnText(value, 0)));
    }

    struct ValueFree
    {
        void operator()(sqlite3_value *value) const { sqlite3_value_free(value); }
    };
    using Value = std::unique_ptr<sqlite3_value, ValueFree>;

    DatabaseOpening opening;
    const TCCReadBounds bounds;
    WorkBound work;
    const SqliteFiles::WriteBound writes;
    Connection connection;
    QSet<QString> columns; ///< of the table
    QString rowid;         ///< the name by which queries reach the table's rowid; empty where none does
    UniqueKey key;         ///< where none does, the key that tells the rows apart; empty where none does
    Statement statement;   ///< the rows in order, each with its rowid or key where there is one
    std::vector<qint64> rowidsGiven;           ///< of the rows that `statement` gave, while `rowid` names it
    std::unordered_set<std::string> keysGiven; ///< as `encodedKey` gives them, while `key` tells them apart
    // Reading row by row, from the first value too large to read on.
    bool rowByRow = false;
    Statement rowids;                    ///< of the rows in order
    std::vector<qint64> rowidsWalked;    ///< that `rowids` gave
    bool sortedWithoutLargeKeys = false; ///< `rowids` leaves out the rows that cannot be sorted
    qint64 currentRowid = 0;             ///< of the row that `nextUnread` found
    std::vector<Statement> keySteps;     ///< of the walk by key, by level
    Statement namingStep;                ///< names the rows that the walk by key passes
    std::vector<Value> lastKey;          ///< the walk's last key read; the row that `nextUnread` found
    int keyLevel = 0; ///< the walk's next rows share the first `keyLevel` - 1 columns of `lastKey` and follow
                      ///< it in the next one; 0: from the first row on
    qint64 keySkipped = 0; ///< rows passed at the walk's place: their keys are too large
    Statement oneRow;
    Statement oneRowWithoutStrayValues;
    qint64 unreadCount = 0;
    QList<UnreadRow> unread; ///< the first ones left out
    Row row;
    qint64 rowsRead = 0;
    qint64 bytesRead = 0;
    qint64 rowsWithOverlongIdentifiers = 0;
    bool ended = false;
    std::optional<ScannerError> endError; ///< what ended the reading, when it did not reach the end
};

TCCDatabaseReader::TCCDatabaseReader(std::unique_ptr<Reading> reading) : m_reading(std::move(reading)) {}
TCCDatabaseReader::TCCDatabaseReader(TCCDatabaseReader &&) noexcept = default;
TCCDatabaseReader &TCCDatabaseReader::operator=(TCCDatabaseReader &&) noexcept = default;
TCCDatabaseReader::~TCCDatabaseReader() = default;

tl::expected<TCCDatabaseReader, ScannerError> TCCDatabaseReader::open(const QString &localPath,
                                                                      const TCCReadBounds &bounds)
{
    tl::expected<DatabaseOpening, ScannerError> opening = databaseOpening(localPath);
    if (!opening)
        return tl::unexpected(opening.error());
    auto reading = std::make_unique<Reading>(std::move(*opening), bounds);
    sqlite3 *connection = nullptr;
    const int openResult =
        sqlite3_open_v2(reading->opening.name.constData(), &connection, reading->opening.flags, nullptr);
    reading->connection.reset(connection);
    if (openResult != SQLITE_OK || !connection)
        return tl::unexpected(sqliteError(connection));
    sqlite3_busy_timeout(connection, busyTimeoutMilliseconds);
    // Every statement below counts against one bound, so that no database can hold the scan for long.
    sqlite3_progress_handler(connection, instructionsPerProgressCall, spendWork, &reading->work);
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, bounds.valueBytes);
    // One read transaction holds one snapshot of the database for all the reading, the schema's included,
    // however the rows are read.
    if (sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return tl::unexpected(sqliteError(connection));

    if (std::optional<ScannerError> notTable = accessIsNoTable(connection))
        return tl::unexpected(*notTable);
    tl::expected<TableColumns, ScannerError> columns = accessTableColumns(connection);
    if (!columns)
        return tl::unexpected(columns.error());
    if (columns->stored.isEmpty())
        return tl::unexpected(ScannerError::missingAccessTable());
    if (std::optional<ScannerError> missing = missingNeededColumns(columns->stored))
        return tl::unexpected(*missing);

    reading->rowid = rowidName(*columns);
    tl::expected<Statement, ScannerError> statement =
        prepare(connection, accessQuery(columns->stored, reading->rowid));
    // A table without a rowid has none to select, and neither has one whose columns take each of its names:
    // a unique key tells their rows apart where one does. Where none does, a value too large to read ends
    // the reading.
    if (!statement || reading->rowid.isEmpty()) {
        reading->rowid.clear();
        tl::expected<std::optional<UniqueKey>, ScannerError> key = walkableKey(connection, *columns);
        if (!key)
            return tl::unexpected(key.error());
        reading->key = key->value_or(UniqueKey());
        statement = prepare(connection, accessQuery(columns->stored, reading->keyItems()));
    }
    if (!statement)
        return tl::unexpected(statement.error());
    reading->columns = std::move(columns->stored);
    reading->statement = std::move(*statement);
    return TCCDatabaseReader(std::move(reading));
}

tl::expected<const TCCDatabaseReader::Row *, ScannerError> TCCDatabaseReader::next()
{
    Reading &reading = *m_reading;
    while (!reading.ended) {
        if (!reading.rowByRow) {
            const int step = sqlite3_step(reading.statement.get());
            if (step == SQLITE_DONE) {
                reading.end(std::nullopt);
                break;
            }
            if (step != SQLITE_ROW) {
                ScannerError error = reading.failure();
                if (error.kind() == ScannerError::Kind::ValueTooLarge && reading.canReadRowByRow()) {
                    if (std::optional<ScannerError> failed = reading.readRowByRow())
                        reading.end(std::move(*failed));
                    continue;
                }
                reading.end(std::move(error));
                break;
            }
        } else {
            tl::expected<bool, ScannerError> following = reading.nextUnread();
            if (!following || !*following) {
                reading.end(following ? std::nullopt : std::optional<ScannerError>(following.error()));
                break;
            }
        }
        // Each row counts once: those read before the reading went row by row are never read again.
        if (reading.rowsRead >= reading.bounds.rows || reading.bytesRead >= reading.bounds.bytes) {
            reading.end(ScannerError::partlyRead(reading.rowsRead));
            break;
        }
        Reading::OneRow read{reading.statement.get(), false};
        if (reading.rowByRow) {
            tl::expected<std::optional<Reading::OneRow>, ScannerError> one = reading.readCurrent();
            if (!one) {
                reading.end(one.error());
                break;
            }
            if (!*one)
                continue;
            read = **one;
        }
        const qint64 bytes = readRow(read.statement, reading.row, read.withoutStrayValues);
        // A value that SQLite had no memory for reads as empty; the row is not what the table holds.
        if (sqlite3_errcode(reading.connection.get()) == SQLITE_NOMEM) {
            reading.end(reading.failure());
            break;
        }
        ++reading.rowsRead;
        reading.bytesRead += bytes;
        if (!reading.rowByRow)
            reading.recordGiven();
        if (hasOverlongIdentifier(reading.row)) {
            ++reading.rowsWithOverlongIdentifiers;
            continue;
        }
        return &reading.row;
    }
    if (reading.endError)
        return tl::unexpected(*reading.endError);
    return nullptr;
}

qint64 TCCDatabaseReader::unreadRowCount() const
{
    return m_reading->unreadCount;
}

const QList<TCCDatabaseReader::UnreadRow> &TCCDatabaseReader::unreadRows() const
{
    return m_reading->unread;
}

qint64 TCCDatabaseReader::rowsWithOverlongIdentifiers() const
{
    return m_reading->rowsWithOverlongIdentifiers;
}

TCCDatabaseReader::WorkBound &TCCDatabaseReader::work()
{
    return m_reading->work;
}

QString TCCDatabaseReader::accessQuery(const QSet<QString> &columns, const QString &key)
{
    const QString keyItems = key.isEmpty() ? QString() : u", "_s + key;
    return selectedColumns(columns, false) + keyItems + u"\nFROM access"_s + rowOrder;
}

QString TCCDatabaseReader::rowQuery(const QSet<QString> &columns, const QString &rowid,
                                    bool withoutStrayValues)
{
    return rowQueryWhere(columns, rowid + u" = ?1"_s, withoutStrayValues);
}

void TCCDatabaseReader::removePrivateCopies()
{
    PrivateCopies &copies = privateCopies();
    const std::lock_guard<std::mutex> guard(copies.lock);
    copies.closing = true;
    for (const QString &folder : std::as_const(copies.folders)) {
        // A reader may still put a file in the folder (the copy of a log, SQLite's index of it) after the
        // removal has listed it, which keeps the folder: it is removed again until it is gone, and then
        // nothing can be put there.
        for (int attempt = 0; attempt < maxRemovalAttempts && QFileInfo::exists(folder); ++attempt)
            QDir(folder).removeRecursively();
    }
    // Each copy's owner still takes its folder off the list when it ends.
}

void TCCDatabaseReader::allowPrivateCopies()
{
    PrivateCopies &copies = privateCopies();
    const std::lock_guard<std::mutex> guard(copies.lock);
    copies.closing = false;
}

ScannerError ScannerError::sqlite(const QString &message)
{
    return ScannerError(Kind::Sqlite, message.isEmpty() ? u"Unknown SQLite error."_s : message);
}

ScannerError ScannerError::missingAccessTable()
{
    return ScannerError(Kind::MissingAccessTable, u"TCC database does not contain an access table."_s);
}

ScannerError ScannerError::missingColumns(const QStringList &missing)
{
    return ScannerError(Kind::MissingColumns,
                        u"TCC database's access table lacks columns needed to read it: "_s + missing.join(u", "_s)
                            + u'.');
}

ScannerError ScannerError::accessIsAView()
{
    return ScannerError(Kind::AccessIsAView,
                        u"TCC database does not contain an access table: its “access” is a view."_s);
}

ScannerError ScannerError::accessIsAVirtualTable()
{
    return ScannerError(Kind::AccessIsAVirtualTable,
                        u"TCC database does not contain an access table: its “access” is a virtual table."_s);
}

ScannerError ScannerError::notRegularFile(const QString &besideFile)
{
    if (besideFile.isEmpty())
        return ScannerError(Kind::NotRegularFile, u"TCC database is not a regular file."_s);
    const QString what = besideFile.endsWith(u"-journal"_s) ? u"rollback journal"_s
                         : besideFile.endsWith(u"-wal"_s)   ? u"write-ahead log"_s
                                                            : u"write-ahead log's index"_s;
    return ScannerError(
        Kind::NotRegularFile,
        u"TCC database can't be read: its %1 “%2” is not a regular file."_s.arg(what, besideFile));
}

ScannerError ScannerError::tooMuchWork()
{
    return ScannerError(Kind::TooMuchWork,
                        u"Reading the TCC database was stopped: it takes far longer than reading any real one."_s);
}

ScannerError ScannerError::outOfMemory()
{
    return ScannerError(Kind::OutOfMemory, u"TCC database could not be read: there was not enough memory for it."_s);
}

ScannerError ScannerError::partlyRead(qint64 rowsRead)
{
    return ScannerError(Kind::PartlyRead, u"TCC database holds far more than any real one: the rows after its "
                                          "first %1 were not read."_s.arg(rowsRead));
}

ScannerError ScannerError::damaged(const QString &sqliteMessage)
{
    return ScannerError(Kind::Damaged, u"TCC database is damaged (SQLite: “%1”)."_s.arg(sqliteMessage));
}

ScannerError ScannerError::valueTooLarge(const QString &sqliteMessage)
{
    return ScannerError(Kind::ValueTooLarge, u"TCC database holds a value far larger than any real one, too large "
                                             "to read (SQLite: “%1”)."_s.arg(sqliteMessage));
}

ScannerError ScannerError::inUse(const QString &sqliteMessage)
{
    return ScannerError(Kind::InUse, u"TCC database was being written by another program and could not be read "
                                     "this time (SQLite: “%1”)."_s.arg(sqliteMessage));
}

QString ScannerError::description() const
{
    return m_message;
}
