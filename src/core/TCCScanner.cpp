#include "TCCScanner.h"

#include "core/LocationClientsReader.h"
#include "core/NotificationPrefsReader.h"
#include "core/PermissionSource.h"
#include "core/SqliteFiles.h"
#include "platform/BoundedText.h"
#include "platform/InfoPlistCache.h"
#include "platform/Iso8601.h"
#include "platform/RegularFile.h"
#include "platform/TextOrder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <tl/expected.hpp>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int busyTimeoutMilliseconds = 250;
// SQLite calls the progress handler after about this many virtual-machine instructions.
constexpr int instructionsPerProgressCall = 1000;
// The longest text or blob that SQLite makes while reading: real values hold at most a few kilobytes.
constexpr int maxValueBytes = 16 << 20;

std::chrono::nanoseconds threadCpuTime()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

/// What the statements on one connection may still do: calls of the progress handler, and CPU time of the
/// thread that reads, counted from the bound's making. CPU rather than wall-clock time, so that a machine
/// busy with other work does not stop a read.
class WorkBound final
{
public:
    explicit WorkBound(const TCCReadBounds &bounds)
        : m_callsLeft(std::max<qint64>(1, bounds.instructions / instructionsPerProgressCall))
        , m_cpuTime(bounds.cpuTime)
        , m_start(threadCpuTime())
    {
    }

    /// Whether the work is spent; the progress handler asks at each call.
    [[nodiscard]] bool spend()
    {
        return --m_callsLeft < 0 || threadCpuTime() - m_start - m_uncounted > m_cpuTime;
    }

    /// What `work` returns; the CPU time it takes does not count.
    template<typename Work>
    auto uncounted(Work work)
    {
        const std::chrono::nanoseconds start = threadCpuTime();
        auto result = work();
        m_uncounted += threadCpuTime() - start;
        return result;
    }

private:
    qint64 m_callsLeft;
    const std::chrono::nanoseconds m_cpuTime;
    const std::chrono::nanoseconds m_start;
    std::chrono::nanoseconds m_uncounted{0};
};

// The progress handler: a non-zero answer interrupts the statement.
int spendWork(void *bound)
{
    return static_cast<WorkBound *>(bound)->spend() ? 1 : 0;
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

// `reason` (a sentence of ours or the system's error text) as the clause after a colon: its first word in
// lower case unless it is an abbreviation in capitals (none of the reasons begins with a name), and
// ending in a full stop.
QString asClause(QString reason)
{
    if (reason.size() >= 2 && reason[0].isUpper() && reason[1].isLower())
        reason[0] = reason[0].toLower();
    if (!reason.endsWith(u'.'))
        reason += u'.';
    return reason;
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

// Copies the regular file at `source` to `target`.
std::optional<ScannerError> copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (const tl::expected<void, RegularFile::OpenFailure> opened = RegularFile::open(in); !opened)
        return isIrregular(opened.error()) ? ScannerError::notRegularFile()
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
    std::optional<ScannerError> failure = copyFile(localPath, copy);
    if (!failure)
        failure = copyFile(localPath + u"-wal"_s, copy + u"-wal"_s);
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
    CsreqColumn, // the code requirement the client was granted under, in its binary form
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
    u"csreq"_s,
};

// The columns copied into the raw fields, in the order of their names, so that each field is added at the
// end of the fields.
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
const QString locationService = u"kTCCServiceLocation"_s;
const QString notificationsService = u"Notifications"_s;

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
    if (SqliteFiles::refusedIrregularFile(connection))
        return ScannerError::notRegularFile();
    // Nothing but the work bound's progress handler interrupts a statement here.
    if (connection && sqlite3_errcode(connection) == SQLITE_INTERRUPT)
        return ScannerError::tooMuchWork();
    if (connection && sqlite3_errcode(connection) == SQLITE_NOMEM)
        return ScannerError::outOfMemory();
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

// One row as the grant reads it: each column read once from SQLite, text columns as UTF-8, the code
// requirement as bytes and the others as 64-bit integers, NULL as absent. An integer column that holds
// something else (a text, a real, a blob) has no integer, and its stored value as UTF-8 text in `texts`, for
// the raw fields. The texts and bytes point into the statement until its next step, or into `boundedTexts`
// where a text was longer than the bound.
struct RowValues
{
    std::optional<QByteArrayView> texts[ColumnCount];
    std::optional<qint64> integers[ColumnCount];
    QByteArray boundedTexts[ColumnCount];
};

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

// Reads the row and writes into `key` every value of it that its grant depends on, so that two rows with
// equal keys give equal grants.
void readRow(sqlite3_stmt *statement, RowValues &row, std::string &key)
{
    key.clear();
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == IndirectObjectCodeIdentityColumn)
            continue;
        row.texts[column].reset();
        row.integers[column].reset();
        const int type = sqlite3_column_type(statement, column);
        if (type == SQLITE_NULL) {
            key.push_back('\0');
        } else if (isTextColumn(column) || column == CsreqColumn || type != SQLITE_INTEGER) {
            // SQLite's conversion would read "allowed" in an integer column as 0.
            QByteArrayView text = column == CsreqColumn ? columnBlob(statement, column)
                                                        : columnText(statement, column);
            // Cut here, so that neither the row cache, the grant nor anything downstream holds the whole.
            if (column != CsreqColumn && text.size() > BoundedText::maximumLength) {
                row.boundedTexts[column] = BoundedText::boundedUtf8(text);
                text = row.boundedTexts[column];
            }
            row.texts[column] = text;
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

// The Automation target as the journal key names it; empty for other grants.
QStringView journalTarget(const Grant &grant)
{
    static const QString unknownTarget = u"(unknown)"_s;
    if (!grant.automationTarget)
        return {};
    if (grant.automationTarget->bundleIdentifier)
        return *grant.automationTarget->bundleIdentifier;
    return grant.automationTarget->path ? QStringView(*grant.automationTarget->path)
                                        : QStringView(unknownTarget);
}

// Two grants have equal journal keys exactly when the four texts that a key encodes are equal (each part
// is Base64 and "." never occurs inside one), so the merge compares those instead of encoding every grant.
bool sameJournalKey(const Grant &a, const Grant &b)
{
    return a.service == b.service && a.identityKind == b.identityKind && a.client == b.client
           && journalTarget(a) == journalTarget(b);
}

size_t journalHash(const Grant &grant)
{
    return qHashMulti(0, grant.service, grant.identityKind, grant.client, journalTarget(grant));
}

// Byte strings as keys of standard hash maps that can be looked up by a view, without making a string.
struct BytesHash
{
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};
template<typename T>
using BytesMap = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;

std::string_view bytesOf(QByteArrayView view)
{
    return std::string_view(view.data(), size_t(view.size()));
}

// The positions of the grants kept, one per journal key, in the order keys were first met: a later
// grant replaces the kept one only when its state is strictly more granted. `hashes` holds each grant's
// `journalHash`.
std::vector<qsizetype> mergedByJournalKey(const std::vector<const Grant *> &collected,
                                          const std::vector<size_t> &hashes)
{
    std::vector<qsizetype> kept;
    kept.reserve(size_t(collected.size()));
    // Open addressing over the hashes, so that texts are compared only where two hashes are equal.
    struct Slot
    {
        size_t hash = 0;
        size_t keptIndex = 0; // 0: empty; else the index in `kept`, plus one
    };
    size_t capacity = 16;
    while (capacity < collected.size() * 2)
        capacity *= 2;
    std::vector<Slot> slots(capacity);
    const size_t mask = capacity - 1;
    for (qsizetype i = 0; i < qsizetype(collected.size()); ++i) {
        const Grant &grant = *collected[size_t(i)];
        const size_t hash = hashes[size_t(i)];
        for (size_t probe = hash & mask;; probe = (probe + 1) & mask) {
            Slot &slot = slots[probe];
            if (slot.keptIndex == 0) {
                kept.push_back(i);
                slot = {hash, kept.size()};
                break;
            }
            qsizetype &keptPosition = kept[slot.keptIndex - 1];
            const Grant &keptGrant = *collected[size_t(keptPosition)];
            if (slot.hash == hash && sameJournalKey(keptGrant, grant)) {
                if (statePriority(grant.state) > statePriority(keptGrant.state))
                    keptPosition = i;
                break;
            }
        }
    }
    return kept;
}

// The place of each text in plain order among `texts`' distinct ones, texts that compare equal sharing a
// place: numbers that sort as the texts do, each distinct text normalised and compared only once.
std::vector<int> plainRanks(const std::vector<QString> &texts)
{
    QHash<QString, int> distinctIndex;
    std::vector<QString> distinctKeys;
    std::vector<int> indexOfText(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto found = distinctIndex.constFind(texts[i]);
        if (found != distinctIndex.cend()) {
            indexOfText[i] = *found;
            continue;
        }
        indexOfText[i] = int(distinctKeys.size());
        distinctIndex.insert(texts[i], indexOfText[i]);
        distinctKeys.push_back(TextOrder::plainKey(texts[i]));
    }
    std::vector<int> order(distinctKeys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return TextOrder::compareKeys(distinctKeys[size_t(a)], distinctKeys[size_t(b)]) < 0;
    });
    std::vector<int> rankOfDistinct(distinctKeys.size());
    int rank = 0;
    for (size_t place = 0; place < order.size(); ++place) {
        const QString &key = distinctKeys[size_t(order[place])];
        if (place > 0 && TextOrder::compareKeys(distinctKeys[size_t(order[place - 1])], key) != 0)
            ++rank;
        rankOfDistinct[size_t(order[place])] = rank;
    }
    for (int &index : indexOfText)
        index = rankOfDistinct[size_t(index)];
    return indexOfText;
}

// Risk rank, highest first; then permission and app name in plain text order. Many grants share a
// permission or an app, so the texts are ranked once and the grants sorted by numbers. Stable: full ties
// keep the merge order.
void sortByRiskPermissionAndApp(const std::vector<const Grant *> &grants, std::vector<qsizetype> &positions)
{
    std::vector<QString> permissions;
    std::vector<QString> appNames;
    permissions.reserve(positions.size());
    appNames.reserve(positions.size());
    for (const qsizetype position : positions) {
        permissions.push_back(grants[size_t(position)]->permission);
        appNames.push_back(grants[size_t(position)]->app.bestDisplayName());
    }
    const std::vector<int> permissionRanks = plainRanks(permissions);
    const std::vector<int> appRanks = plainRanks(appNames);

    struct SortKey
    {
        qint64 riskRank;
        int permission;
        int appName;
        qsizetype position;
    };
    std::vector<SortKey> keys;
    keys.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const qint64 riskRank = grants[size_t(positions[i])]->riskRank;
        keys.push_back({riskRank, permissionRanks[i], appRanks[i], positions[i]});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.riskRank != b.riskRank)
            return a.riskRank > b.riskRank;
        if (a.permission != b.permission)
            return a.permission < b.permission;
        return a.appName < b.appName;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        positions[i] = keys[i].position;
}

bool mentionsDeniedAuthorization(const QString &text)
{
    return text.contains(u"authorization denied"_s, Qt::CaseInsensitive);
}

SourceReadError outOfMemoryReading()
{
    return SourceReadError{SourceReadError::Kind::FileUnreadable, u"There was not enough memory to read it."_s};
}

// What `read` gives, or a failure to read when memory ran out meanwhile.
template<typename Read>
SourceResult<QList<Grant>> withinMemory(Read read)
{
    try {
        return read();
    } catch (const std::bad_alloc &) {
        return tl::unexpected<SourceReadError>(outOfMemoryReading());
    }
}

// The one issue of a location source of which no path could be read; `failure` is the last path's.
ScanIssue locationIssue(const QString &firstPath, const SourceReadError &failure, bool databaseAccessDenied)
{
    using Kind = SourceReadError::Kind;
    QString suggestion;
    if (databaseAccessDenied || failure.kind == Kind::FileNotReadable) {
        suggestion = u"This locationd file looks protected on your version of macOS. Grant Tessivo Full Disk "
                     "Access and reopen the app."_s;
    } else if (failure.kind == Kind::FileNotFound) {
        suggestion = u"Location is read from locationd (no special access needed where the file exists); it may "
                     "not be present on this macOS version."_s;
    } else {
        suggestion = u"Its property list could not be read: "_s + asClause(failure.message)
                     + u" Location permissions are left out of the lists and of the changes since your last "
                       "review until it can be read."_s;
    }
    return ScanIssue{firstPath,
                     failure.kind == Kind::FileNotFound ? u"Location data isn't present on this Mac."_s
                                                        : u"Location data couldn't be read."_s,
                     suggestion};
}

// The issue of a database path at which there is no file to read; none when there is one to try.
std::optional<ScanIssue> missingDatabaseIssue(const SystemRoot &root, const QString &path)
{
    switch (root.entryAt(path)) {
    case SystemRoot::Entry::Nothing:
    case SystemRoot::Entry::DanglingLink:
        return ScanIssue{path, u"Database not found."_s, std::nullopt};
    case SystemRoot::Entry::LinkLoop:
        return ScanIssue{path, u"Database can't be opened: its path is a loop of symbolic links."_s, std::nullopt};
    case SystemRoot::Entry::Folder:
        return ScanIssue{path, u"Database is a folder, not a file."_s, std::nullopt};
    case SystemRoot::Entry::Other:
        break;
    }
    return std::nullopt;
}

ScanIssue notificationIssue(const QString &path)
{
    return ScanIssue{path, u"Notification settings couldn't be read."_s,
                     u"Notification permissions are left out of the lists and of the changes since your last "
                     "review until the file can be read."_s};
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

ScannerError ScannerError::notRegularFile()
{
    return ScannerError(Kind::NotRegularFile, u"Database is not a regular file."_s);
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

QString ScannerError::description() const
{
    return m_message;
}

// Makes the grant of a database row. Rows come sorted by service and many share a client or a target, so
// the service's catalogue entry is looked up once per run of rows, and each distinct client and target is
// made into text and named by the resolver once per scan; every grant of one client shares those texts.
class TCCScanner::RowGrants
{
public:
    explicit RowGrants(AppResolver &resolver) : m_resolver(resolver) {}

    /// The time that naming the apps takes does not count against `work`: it reads bundles, not the
    /// database.
    std::optional<Grant> grant(const RowValues &row, const QString &sourceDatabase, WorkBound &work)
    {
        const QByteArrayView serviceBytes = row.texts[ServiceColumn].value_or(QByteArrayView());
        // A row without a client grants nothing to anyone; several would otherwise merge into one grant
        // of an empty client that no other source, journal entry or reset could name.
        if (serviceBytes.isEmpty() || !row.texts[ClientColumn])
            return std::nullopt;
        if (!m_service || bytesOf(serviceBytes) != m_serviceBytes) {
            m_serviceBytes.assign(bytesOf(serviceBytes));
            m_service = QString::fromUtf8(serviceBytes);
            m_info = tessivoServiceInfo(*m_service);
        }
        const std::optional<qint64> clientType = row.integers[ClientTypeColumn];
        const Client &client = this->client(*row.texts[ClientColumn], clientType,
                                            row.texts[CsreqColumn].value_or(QByteArrayView()), work);
        Target *target = row.texts[IndirectObjectIdentifierColumn]
                             ? &this->target(*row.texts[IndirectObjectIdentifierColumn])
                             : nullptr;

        Grant grant = catalogGrant(sourceDatabase, m_info);
        grant.client = client.text;
        grant.clientType = clientType;
        // A decision stored as something other than an integer is not known, whatever the other column says.
        const bool unreadableState = row.texts[AuthValueColumn]
                                     || (!row.integers[AuthValueColumn] && row.texts[AllowedColumn]);
        grant.state = unreadableState ? u"unknown"_s
                                      : TCCScanner::permissionState(row.integers[AuthValueColumn],
                                                                    row.integers[AllowedColumn]);
        grant.app = client.app;
        if (*m_service == appleEventsService) {
            if (!target) {
                grant.automationTarget = m_resolver.resolveAutomationTarget(std::nullopt);
            } else {
                if (!target->app) {
                    target->app =
                        work.uncounted([&] { return m_resolver.resolveAutomationTarget(target->text); });
                }
                grant.automationTarget = *target->app;
            }
        }
        grant.identityKind = clientType == 0   ? u"bundleIdentifier"_s
                             : clientType == 1 ? u"path"_s
                                               : u"unknown"_s;
        grant.lastModified = lastModifiedText(row.integers[LastModifiedColumn]);
        grant.authReason = row.integers[AuthReasonColumn];

        grant.raw.reserve(std::size(rawColumns));
        for (const Column column : rawColumns) {
            if (column == ServiceColumn)
                grant.raw.append(columnNames[column], *m_service);
            else if (column == ClientColumn)
                grant.raw.append(columnNames[column], client.text);
            else if (column == IndirectObjectIdentifierColumn) {
                if (target)
                    grant.raw.append(columnNames[column], target->text);
            } else if (row.integers[column]) {
                grant.raw.append(columnNames[column], decimal(*row.integers[column]));
            } else if (row.texts[column]) {
                grant.raw.append(columnNames[column], QString::fromUtf8(*row.texts[column]));
            }
        }
        return grant;
    }

private:
    struct Client
    {
        QString text;
        AppIdentity app;
    };
    struct Target
    {
        QString text;
        std::optional<std::optional<AppIdentity>> app; ///< the resolver's answer, once asked
    };

    const Client &client(QByteArrayView text, std::optional<qint64> clientType, QByteArrayView requirement,
                         WorkBound &work)
    {
        // The key holds the client type (or its absence), the text and the requirement.
        m_key.assign(1, clientType ? '\1' : '\0');
        const qint64 type = clientType.value_or(0);
        appendBytes(m_key, &type, sizeof type);
        const qsizetype length = text.size();
        appendBytes(m_key, &length, sizeof length);
        m_key.append(bytesOf(text));
        m_key.append(bytesOf(requirement));
        if (const auto found = m_clients.find(m_key); found != m_clients.end())
            return found->second;
        QString client = QString::fromUtf8(text);
        AppIdentity app =
            work.uncounted([&] { return m_resolver.resolve(client, clientType, requirement.toByteArray()); });
        return m_clients.emplace(m_key, Client{std::move(client), std::move(app)}).first->second;
    }

    Target &target(QByteArrayView text)
    {
        if (const auto found = m_targets.find(bytesOf(text)); found != m_targets.end())
            return found->second;
        return m_targets.emplace(std::string(bytesOf(text)), Target{QString::fromUtf8(text), std::nullopt})
            .first->second;
    }

    AppResolver &m_resolver;
    std::string m_serviceBytes;
    std::optional<QString> m_service;
    ServiceInfo m_info;
    std::string m_key;
    BytesMap<Client> m_clients;
    BytesMap<Target> m_targets;
};

/// The grants of one scan in the order collected, each with its `journalHash`. A database grant stays where
/// the row cache holds it; the other sources' grants are kept here. Each is copied once, into the result.
struct TCCScanner::Collected
{
    std::vector<const Grant *> grants;
    std::vector<size_t> journalHashes;
    std::deque<Grant> owned;

    /// `grant` must outlive the scan's merge and sort.
    void append(const Grant &grant, size_t hash)
    {
        grants.push_back(&grant);
        journalHashes.push_back(hash);
    }
    void append(QList<Grant> &&more)
    {
        for (Grant &grant : more) {
            owned.push_back(std::move(grant));
            append(owned.back(), journalHash(owned.back()));
        }
    }
    void truncate(size_t size)
    {
        grants.resize(size);
        journalHashes.resize(size);
    }
};

/// A row of a database as the last scan read it: its grant (none for a row without a service) and the
/// grant's `journalHash`.
struct TCCScanner::CachedRow
{
    std::optional<Grant> grant;
    size_t journalHash = 0;
};

/// The rows of each database that the last scan read, by path and then by the bytes of `readRow`'s key.
struct TCCScanner::RowCaches
{
    QHash<QString, BytesMap<CachedRow>> byDatabase;
};

TCCScanner::TCCScanner(TCCScannerOptions options, SystemRoot root, const ApplicationLocator &locator,
                       const CodeSigning *signing, TCCReadBounds bounds)
    : m_options(std::move(options))
    , m_root(std::move(root))
    , m_bounds(bounds)
    , m_resolver(m_root, locator, signing)
    , m_rowCaches(std::make_unique<RowCaches>())
{
    SqliteFiles::openRegularFilesOnly();
}

TCCScanner::~TCCScanner() = default;

ScanResult TCCScanner::scan(InfoPlistCache *infoPlists)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    try {
        return scanSources(infoPlists);
    } catch (const std::bad_alloc &) {
        // Past the reading of the sources, where each source's own failure is caught; what the scan held
        // is given back by now.
        m_rowCaches->byDatabase.clear();
        return outOfMemoryResult();
    }
}

ScanResult TCCScanner::scanSources(InfoPlistCache *sharedInfoPlists)
{
    Collected collected;
    // Rescans mostly find what the last scan found; room for that saves moving every grant as the list grows.
    collected.grants.reserve(size_t(m_collectedLastScan));
    collected.journalHashes.reserve(size_t(m_collectedLastScan));
    QList<ScanIssue> issues;

    // Each Info.plist that this scan reads is read once, and no later scan sees what this one read.
    InfoPlistCache ownInfoPlists;
    // The grants of the rows cached name apps as they were: where one was installed, moved or removed since,
    // every row is named again.
    if (m_resolver.beginScan(sharedInfoPlists ? sharedInfoPlists : &ownInfoPlists))
        m_rowCaches->byDatabase.clear();
    const auto endScan = qScopeGuard([this] { m_resolver.endScan(); });

    RowGrants rowGrants(m_resolver);
    // A database listed twice is read once: the collected grants point into its row cache, which a second
    // read would replace. Its grants would merge into the first read's anyway; its issue is repeated.
    QHash<QString, std::optional<ScanIssue>> databasesRead;
    for (const QString &path : m_options.databasePaths) {
        if (const auto earlier = databasesRead.constFind(path); earlier != databasesRead.cend()) {
            if (*earlier)
                issues.append(**earlier);
            continue;
        }
        std::optional<ScanIssue> issue = missingDatabaseIssue(m_root, path);
        if (!issue) {
            const size_t firstRow = collected.grants.size();
            std::optional<ScannerError> error;
            try {
                error = scanDatabase(path, collected, rowGrants);
            } catch (const std::bad_alloc &) {
                // What its rows took is given back; the other sources are still read.
                dropDatabase(path, collected, firstRow);
                error = ScannerError::outOfMemory();
            }
            if (error)
                issue = scanIssue(path, *error);
        }
        if (issue)
            issues.append(*issue);
        databasesRead.insert(path, issue);
    }

    scanLocation(collected, issues);

    for (const QString &path : m_options.notificationPrefsPaths) {
        SourceResult<QList<Grant>> read =
            withinMemory([&] { return scanNotifications(m_root, path, m_resolver); });
        if (read) {
            collected.append(std::move(*read));
        } else if (read.error().kind != SourceReadError::Kind::FileNotFound) {
            // Where there is no file there are no notification grants; a file that cannot be read has some
            // that this scan does not know.
            issues.append(notificationIssue(path));
        }
    }

    m_collectedLastScan = qsizetype(collected.grants.size());
    // Grants are merged and sorted by position, so each is copied once, into the result.
    std::vector<qsizetype> positions = mergedByJournalKey(collected.grants, collected.journalHashes);
    sortByRiskPermissionAndApp(collected.grants, positions);
    ScanResult result;
    result.grants.reserve(qsizetype(positions.size()));
    for (const qsizetype position : positions)
        result.grants.append(*collected.grants[size_t(position)]);
    result.generatedAt = Iso8601::format(QDateTime::currentDateTimeUtc());
    result.databases = m_options.databasePaths + m_options.locationClientsPaths;
    result.issues = std::move(issues);
    result.sharedIdentifiers = m_resolver.sharedIdentifiers();
    return result;
}

void TCCScanner::scanLocation(Collected &collected, QList<ScanIssue> &issues)
{
    const QStringList &paths = m_options.locationClientsPaths;
    if (paths.isEmpty())
        return;
    const bool databaseAccessDenied = std::any_of(issues.cbegin(), issues.cend(), [](const ScanIssue &issue) {
        return mentionsDeniedAuthorization(issue.message);
    });

    std::optional<SourceReadError> lastFailure;
    for (const QString &path : paths) {
        SourceResult<QList<Grant>> read =
            withinMemory([&] { return scanLocationClients(m_root, path, m_resolver); });
        if (!read) {
            lastFailure = read.error();
            continue;
        }
        read->removeIf([this](const Grant &grant) { return !m_options.includeDenied && !grant.isGranted(); });
        collected.append(std::move(*read));
        return;
    }
    issues.append(locationIssue(paths.first(), *lastFailure, databaseAccessDenied));
}

ScanResult TCCScanner::outOfMemoryResult() const
{
    ScanResult result;
    result.generatedAt = Iso8601::format(QDateTime::currentDateTimeUtc());
    result.databases = m_options.databasePaths + m_options.locationClientsPaths;
    for (const QString &path : m_options.databasePaths)
        result.issues.append(scanIssue(path, ScannerError::outOfMemory()));
    if (!m_options.locationClientsPaths.isEmpty()) {
        result.issues.append(
            locationIssue(m_options.locationClientsPaths.first(), outOfMemoryReading(), false));
    }
    for (const QString &path : m_options.notificationPrefsPaths)
        result.issues.append(notificationIssue(path));
    return result;
}

void TCCScanner::removePrivateCopies()
{
    PrivateCopies &copies = privateCopies();
    const std::lock_guard<std::mutex> guard(copies.lock);
    copies.closing = true;
    for (const QString &folder : std::as_const(copies.folders)) {
        // A scan may still put a file in the folder (the copy of a log, SQLite's index of it) after the
        // removal has listed it, which keeps the folder: it is removed again until it is gone, and then
        // nothing can be put there.
        for (int attempt = 0; attempt < maxRemovalAttempts && QFileInfo::exists(folder); ++attempt)
            QDir(folder).removeRecursively();
    }
    // Each copy's owner still takes its folder off the list when it ends.
}

void TCCScanner::allowPrivateCopies()
{
    PrivateCopies &copies = privateCopies();
    const std::lock_guard<std::mutex> guard(copies.lock);
    copies.closing = false;
}

std::optional<ScannerError> TCCScanner::scanDatabase(const QString &path, Collected &collected,
                                                     RowGrants &rowGrants)
{
    const size_t firstRow = collected.grants.size();
    const tl::expected<DatabaseOpening, ScannerError> opening = databaseOpening(m_root.localPath(path));
    if (!opening)
        return opening.error();
    // Declared before the connection, which uses them until it closes.
    WorkBound work(m_bounds);
    const SqliteFiles::WriteBound writes(m_bounds.temporaryBytes);
    sqlite3 *opened = nullptr;
    const int openResult = sqlite3_open_v2(opening->name.constData(), &opened, opening->flags, nullptr);
    const Connection connection(opened);
    if (openResult != SQLITE_OK || !connection)
        return sqliteError(connection.get());
    sqlite3_busy_timeout(connection.get(), busyTimeoutMilliseconds);
    // Every statement below counts against one bound, so that no database can hold the scan for long.
    sqlite3_progress_handler(connection.get(), instructionsPerProgressCall, spendWork, &work);
    sqlite3_limit(connection.get(), SQLITE_LIMIT_LENGTH, maxValueBytes);

    if (std::optional<ScannerError> notTable = accessIsNoTable(connection.get()))
        return notTable;
    const tl::expected<QSet<QString>, ScannerError> columns = accessTableColumns(connection.get());
    if (!columns)
        return columns.error();
    if (columns->isEmpty())
        return ScannerError::missingAccessTable();
    if (std::optional<ScannerError> missing = missingNeededColumns(*columns))
        return missing;

    // Declared after the connection, so it is finalized before the connection closes.
    const tl::expected<Statement, ScannerError> statement = prepare(connection.get(), accessQuery(*columns));
    if (!statement)
        return statement.error();

    // A grant is a function of its database and its row (the resolver never changes an answer), so a row
    // that the last scan saw unchanged gives the grant made then. The cache keeps only this scan's rows:
    // each row met again moves over from the last scan's.
    BytesMap<CachedRow> previousRows = std::move(m_rowCaches->byDatabase[path]);
    BytesMap<CachedRow> rows;
    rows.reserve(previousRows.size());
    RowValues values;
    std::string key;
    qint64 rowsRead = 0;
    qint64 bytesRead = 0;
    bool cut = false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        if (rowsRead >= m_bounds.rows || bytesRead >= m_bounds.bytes) {
            cut = true;
            break;
        }
        readRow(statement->get(), values, key);
        // A value that SQLite had no memory for reads as empty; the row is not what the table holds.
        if (sqlite3_errcode(connection.get()) == SQLITE_NOMEM) {
            step = SQLITE_NOMEM;
            break;
        }
        ++rowsRead;
        bytesRead += qint64(key.size()); // every value of the row is in it
        const CachedRow *row = nullptr;
        if (const auto previous = previousRows.find(key); previous != previousRows.end()) {
            row = &rows.insert(previousRows.extract(previous)).position->second;
        } else if (const auto again = rows.find(key); again != rows.end()) {
            row = &again->second; // the same row twice in one table
        } else {
            std::optional<Grant> grant = rowGrants.grant(values, path, work);
            const size_t hash = grant ? journalHash(*grant) : 0;
            row = &rows.emplace(key, CachedRow{std::move(grant), hash}).first->second;
        }
        if (row->grant && (m_options.includeDenied || row->grant->isGranted()))
            collected.append(*row->grant, row->journalHash);
    }
    if (!cut && step != SQLITE_DONE) {
        dropDatabase(path, collected, firstRow); // a database that fails part-way contributes nothing
        return writes.wasMet() ? ScannerError::tooMuchWork() : sqliteError(connection.get());
    }
    m_rowCaches->byDatabase[path] = std::move(rows);
    if (cut)
        return ScannerError::partlyRead(rowsRead);
    return std::nullopt;
}

void TCCScanner::dropDatabase(const QString &path, Collected &collected, size_t firstRow)
{
    collected.truncate(firstRow);
    m_rowCaches->byDatabase.remove(path);
}

QSet<QString> TCCScanner::unreadServices(const ScanResult &result) const
{
    QSet<QString> services;
    for (const ScanIssue &issue : result.issues) {
        if (m_options.locationClientsPaths.contains(issue.sourceDatabase))
            services.insert(locationService);
        else if (m_options.notificationPrefsPaths.contains(issue.sourceDatabase))
            services.insert(notificationsService);
    }
    return services;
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
    if (error.kind() == ScannerError::Kind::PartlyRead) {
        return ScanIssue{sourceDatabase, description,
                         u"The rest of its permissions are left out of the lists, and changes since your last "
                         "review are not checked while it is this large."_s};
    }
    return ScanIssue{sourceDatabase, description, std::nullopt};
}
