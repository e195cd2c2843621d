#include "TCCDatabaseReader.h"

#include "core/PermissionSource.h"
#include "core/SqliteFiles.h"
#include "core/TCCRowWalk.h"
#include "core/TCCSqlite.h"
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
#include <mutex>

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
using TCCSqlite::Statement;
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

// Whether `access` names an ordinary table. A view is refused (its query may compute rows without end),
// and so is a virtual table (its module computes its rows, from a view say), a name that none holds and a
// text that SQLite never writes for a table. SQLite parses each object from its text, so the text tells
// what it is, whatever the row's type says.
std::optional<ScannerError> accessIsNoTable(sqlite3 *connection)
{
    tl::expected<Statement, ScannerError> statement = TCCSqlite::prepare(
        connection, u"SELECT substr(sql, 1, 64) FROM sqlite_master "
                    "WHERE name = 'access' COLLATE NOCASE AND type IN ('table', 'view')"_s);
    if (!statement)
        return statement.error();
    const int step = sqlite3_step(statement->get());
    if (step == SQLITE_DONE)
        return ScannerError::missingAccessTable();
    if (step != SQLITE_ROW)
        return TCCSqlite::error(connection);
    static const QRegularExpression created(u"^\\s*CREATE\\s+(TABLE|VIEW|VIRTUAL\\s+TABLE)\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        created.match(QString::fromUtf8(TCCSqlite::text(statement->get(), 0)));
    const QString kind = match.captured(1).toUpper();
    if (kind == u"TABLE"_s)
        return std::nullopt;
    if (kind == u"VIEW"_s)
        return ScannerError::accessIsAView();
    if (kind.startsWith(u"VIRTUAL"_s))
        return ScannerError::accessIsAVirtualTable();
    return ScannerError::missingAccessTable();
}

tl::expected<TCCTableColumns, ScannerError> accessTableColumns(sqlite3 *connection)
{
    tl::expected<Statement, ScannerError> statement =
        TCCSqlite::prepare(connection, u"PRAGMA table_xinfo(access)"_s);
    if (!statement)
        return tl::unexpected(statement.error());
    TCCTableColumns columns;
    int step = SQLITE_ROW;
    // cid, name, type, notnull, dflt_value, pk, hidden
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        if (sqlite3_column_type(statement->get(), 1) == SQLITE_NULL)
            continue;
        const QString name = QString::fromUtf8(TCCSqlite::text(statement->get(), 1));
        (sqlite3_column_int(statement->get(), 6) == 0 ? columns.stored : columns.generated).insert(name);
        columns.declaredTypes.insert(name, QString::fromUtf8(TCCSqlite::text(statement->get(), 2)));
        if (sqlite3_column_int(statement->get(), 3) != 0)
            columns.notNull.insert(name);
    }
    if (step != SQLITE_DONE)
        return tl::unexpected(TCCSqlite::error(connection));
    return columns;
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

// Whether the row's service, client or Automation target is longer than any real one.
bool hasOverlongIdentifier(const TCCDatabaseReader::Row &row)
{
    for (const Column column : {ServiceColumn, ClientColumn, IndirectObjectIdentifierColumn}) {
        if (row.texts[column] && row.texts[column]->size() > TCCDatabaseReader::maxIdentifierBytes)
            return true;
    }
    return false;
}

void appendBytes(std::string &key, const void *bytes, size_t size)
{
    key.append(static_cast<const char *>(bytes), size);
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
        const bool isText = TCCRowWalk::isTextColumn(column);
        const int type = sqlite3_column_type(statement, column);
        if (type == SQLITE_NULL) {
            key.push_back('\0');
        } else if (withoutStrayValues && type == SQLITE_TEXT && !isText) {
            row.leftOut.set(size_t(column));
            key.push_back('\4');
        } else if (isText || column == CsreqColumn || type != SQLITE_INTEGER) {
            // SQLite's conversion would read "allowed" in an integer column as 0.
            QByteArrayView text = column == CsreqColumn ? TCCSqlite::blob(statement, column)
                                                        : TCCSqlite::text(statement, column);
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
/// reverse: the bounds outlive the connection that uses them, the walk's statements are finalized before
/// the connection closes, and a private copy is removed after it.
struct TCCDatabaseReader::Reading
{
    Reading(DatabaseOpening databaseOpening, const TCCReadBounds &readBounds)
        : opening(std::move(databaseOpening))
        , bounds(readBounds)
        , work(readBounds)
        , writes(readBounds.temporaryBytes)
    {
    }

    void end(std::optional<ScannerError> error)
    {
        ended = true;
        endError = std::move(error);
        // The snapshot that every row came from is let go now, not when the reader goes.
        walk.reset();
        if (connection && !sqlite3_get_autocommit(connection.get()))
            sqlite3_exec(connection.get(), "COMMIT", nullptr, nullptr, nullptr);
    }

    DatabaseOpening opening;
    const TCCReadBounds bounds;
    WorkBound work;
    const SqliteFiles::WriteBound writes;
    Connection connection;
    TCCWalkContext context;
    std::unique_ptr<TCCRowWalk> walk;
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
        return tl::unexpected(TCCSqlite::error(connection));
    sqlite3_busy_timeout(connection, busyTimeoutMilliseconds);
    // Every statement below counts against one bound, so that no database can hold the scan for long.
    sqlite3_progress_handler(connection, instructionsPerProgressCall, spendWork, &reading->work);
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, bounds.valueBytes);
    // One read transaction holds one snapshot of the database for all the reading, the schema's included,
    // however the rows are read.
    if (sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return tl::unexpected(TCCSqlite::error(connection));

    if (std::optional<ScannerError> notTable = accessIsNoTable(connection))
        return tl::unexpected(*notTable);
    tl::expected<TCCTableColumns, ScannerError> columns = accessTableColumns(connection);
    if (!columns)
        return tl::unexpected(columns.error());
    if (columns->stored.isEmpty())
        return tl::unexpected(ScannerError::missingAccessTable());
    if (std::optional<ScannerError> missing = missingNeededColumns(columns->stored))
        return tl::unexpected(*missing);

    reading->context.connection = connection;
    reading->context.columns = columns->stored;
    reading->context.valueBytes = bounds.valueBytes;
    reading->context.writes = &reading->writes;
    tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError> walk =
        TCCRowWalk::forAccessTable(reading->context, *columns);
    if (!walk)
        return tl::unexpected(walk.error());
    reading->walk = std::move(*walk);
    return TCCDatabaseReader(std::move(reading));
}

tl::expected<const TCCDatabaseReader::Row *, ScannerError> TCCDatabaseReader::next()
{
    Reading &reading = *m_reading;
    while (!reading.ended) {
        const tl::expected<std::optional<TCCRowAt>, ScannerError> at = reading.walk->next();
        if (!at || !*at) {
            reading.end(at ? std::nullopt : std::optional<ScannerError>(at.error()));
            break;
        }
        // Only a row that is read counts against the bounds, once: one that a value too large to read left
        // out costs them nothing.
        if (reading.rowsRead >= reading.bounds.rows || reading.bytesRead >= reading.bounds.bytes) {
            reading.end(ScannerError::partlyRead(reading.rowsRead));
            break;
        }
        const qint64 bytes = readRow((*at)->statement, reading.row, (*at)->withoutStrayValues);
        // A value that SQLite had no memory for reads as empty; the row is not what the table holds.
        if (sqlite3_errcode(reading.connection.get()) == SQLITE_NOMEM) {
            reading.end(reading.context.failure());
            break;
        }
        ++reading.rowsRead;
        reading.bytesRead += bytes;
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
    return m_reading->context.unread.count;
}

const QList<TCCDatabaseReader::UnreadRow> &TCCDatabaseReader::unreadRows() const
{
    return m_reading->context.unread.named;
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
    return TCCRowWalk::selectedColumns(columns, false) + keyItems + u"\nFROM access"_s + TCCRowWalk::rowOrder;
}

QString TCCDatabaseReader::rowQuery(const QSet<QString> &columns, const QString &rowid,
                                    bool withoutStrayValues)
{
    return TCCRowWalk::selectedColumns(columns, withoutStrayValues) + u"\nFROM access\nWHERE "_s + rowid +
           u" = ?1"_s;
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
