#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <tl/expected.hpp>

#include <bitset>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

/// Why a TCC database gave no grants.
class ScannerError final
{
public:
    enum class Kind {
        Sqlite,
        MissingAccessTable,
        AccessIsAView,
        AccessIsAVirtualTable,
        MissingColumns,
        NotRegularFile,
        TooMuchWork,
        OutOfMemory,
        PartlyRead,
        Damaged,
        ValueTooLarge,
        InUse,
    };

    /// A SQLite call failed; an empty message becomes "Unknown SQLite error.".
    [[nodiscard]] static ScannerError sqlite(const QString &message);
    /// The file is damaged, or no database at all; `sqliteMessage` is SQLite's text for it.
    [[nodiscard]] static ScannerError damaged(const QString &sqliteMessage);
    /// A value in the table is longer than SQLite reads; `sqliteMessage` is SQLite's text for it.
    [[nodiscard]] static ScannerError valueTooLarge(const QString &sqliteMessage);
    /// Another program held the database locked for writing past the wait; `sqliteMessage` is SQLite's
    /// text for it.
    [[nodiscard]] static ScannerError inUse(const QString &sqliteMessage);
    /// The database has no table `access`.
    [[nodiscard]] static ScannerError missingAccessTable();
    /// The table `access` lacks columns that every row is read from, each named as in `missing`.
    [[nodiscard]] static ScannerError missingColumns(const QStringList &missing);

    /// The schema object named `access` is a view, which may compute rows without end, not a table.
    [[nodiscard]] static ScannerError accessIsAView();
    /// The table `access` is a virtual table, whose module computes its rows (from a view, say), not an
    /// ordinary table.
    [[nodiscard]] static ScannerError accessIsAVirtualTable();

    /// A FIFO, socket or device is at the database's path or, where `besideFile` names it, at a file of the
    /// database that SQLite opens beside it (its "-journal", "-wal" or "-shm").
    [[nodiscard]] static ScannerError notRegularFile(const QString &besideFile = QString());
    /// Reading took more of SQLite's work or of the CPU's time, or wrote more to temporary files, than the
    /// scanner's bounds allow; nothing was read.
    [[nodiscard]] static ScannerError tooMuchWork();
    /// Memory ran out while the database was read; nothing was read.
    [[nodiscard]] static ScannerError outOfMemory();
    /// The table holds more rows (or more data) than the scanner's bounds allow: the grants of the first
    /// `rowsRead` rows were kept, the rest not read.
    [[nodiscard]] static ScannerError partlyRead(qint64 rowsRead);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// SQLite's message, what a failure of SQLite means for the user with SQLite's message as the detail,
    /// "TCC database does not contain an access table." (with what stands in its place when that is a view
    /// or a virtual table), the columns missing, "TCC database is not a regular file." (or which file beside
    /// it is not) or what bound ended the read.
    [[nodiscard]] QString description() const;

    friend bool operator==(const ScannerError &, const ScannerError &) = default;

private:
    ScannerError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
};

/// How much the scanner reads of one TCC database. Real ones hold hundreds to a few thousand rows; the
/// defaults lie far above that, so that only a planted database meets them, and bound the time and memory
/// it can take.
struct TCCReadBounds
{
    /// Rows read from the table; the rest are left unread.
    qint64 rows = 250'000;
    /// Bytes of the values of the rows read; the rows after the one that reaches it are left unread. Room
    /// for every row that `rows` allows at 2 KiB, more than a real row holds (a long code requirement
    /// takes about half a kilobyte), so that a database of real rows meets the row bound first.
    qint64 bytes = qint64(512) << 20;
    /// SQLite virtual-machine instructions that the statements on one database may run together;
    /// reading stops when they are spent. Reading a row takes a few dozen.
    qint64 instructions = 100'000'000;
    /// CPU time of the reading thread that reading one database may take, the work that the caller leaves
    /// out of the count (`WorkBound::uncounted`) left out; reading stops when it is spent. It bounds rows
    /// that cost far more time than instructions (large values, amplified by a column's default value or by
    /// pages that several rows share). Real databases read in milliseconds, the largest ones the row bound
    /// allows in a few seconds.
    std::chrono::nanoseconds cpuTime = std::chrono::seconds(20);
    /// Bytes that SQLite may write to temporary files while it reads one database, where it sorts rows
    /// that no index of the table orders (a real table's index orders them); reading stops when they are
    /// spent. Room to sort twice what `bytes` allows.
    qint64 temporaryBytes = qint64(1) << 30;
    /// The longest text or blob that SQLite makes while reading: real values hold at most a few kilobytes.
    /// A longer one in a column that the query reads is too large to read, and costs its own row at most
    /// (see `TCCDatabaseReader::next`).
    int valueBytes = 16 << 20;
};

/// Reads the table `access` of one TCC database, read-only through SQLite, within `TCCReadBounds`: opens
/// the file (from a private copy where a log must be read without writing beside it), checks that `access`
/// is an ordinary table with the columns every row is read from, and gives its rows one by one. Only
/// reads; never writes or locks the database for writing. One reader is used by one thread, which also
/// destroys it.
class TCCDatabaseReader final
{
public:
    /// The columns of `access` the reader knows, in the order of the query's result columns.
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
        CsreqColumn, ///< the code requirement the client was granted under, in its binary form; one longer
                     ///< than `maxRequirementBytes` reads as NULL
        ColumnCount
    };
    /// The longest code requirement read. Real ones take under a kilobyte; one far longer can only have
    /// been planted, and is left unread (not even loaded), so that neither the row nor the naming of its
    /// app holds it.
    static constexpr qsizetype maxRequirementBytes = 64 << 10;
    /// The longest service, client or Automation target (`indirect_object_identifier`) read, in bytes of
    /// UTF-8. A client or a target is a bundle identifier or a path, and a path on macOS holds less than
    /// PATH_MAX (1,024) bytes; bundle identifiers and services are far shorter. A row with a longer one can
    /// only have been planted, and is left out (see `rowsWithOverlongIdentifiers`), so that no grant, key or
    /// list holds its text.
    static constexpr qsizetype maxIdentifierBytes = 1024;
    /// Appends to `key` what stands for a code requirement in keys: the bytes themselves where they are as
    /// short as real ones, else their SHA-256 digest, so that no key holds a planted long one.
    static void appendRequirementKey(std::string &key, QByteArrayView requirement);

    /// The column's name in the table.
    [[nodiscard]] static const QString &columnName(Column column);

    /// One row: each column read once from SQLite, text columns as UTF-8, the code requirement as bytes
    /// and the others as 64-bit integers, NULL as absent. An integer column that holds something else (a
    /// text, a real, a blob) has no integer, and its stored value as UTF-8 text in `texts`, for the raw
    /// fields. The texts and bytes point into the reader until its next `next()`. The column
    /// `indirect_object_code_identity` is never read.
    struct Row
    {
        std::optional<QByteArrayView> texts[ColumnCount];
        std::optional<qint64> integers[ColumnCount];
        /// The columns whose stray value was left out, in a row that held a value too large to read (see
        /// `next`): they have neither a text nor an integer, and stand in the key apart from NULL.
        std::bitset<ColumnCount> leftOut;
        /// Every value that a grant depends on, so that two rows with equal keys give equal grants; the code
        /// requirement as `appendRequirementKey` writes it.
        std::string key;
        /// Where a text longer than `BoundedText` allows was cut to it; `texts` points here then.
        QByteArray boundedTexts[ColumnCount];
    };

    /// What the statements on one database may still do: calls of SQLite's progress handler, and CPU
    /// time of the reading thread, counted from the reader's opening. CPU rather than wall-clock time, so
    /// that a machine busy with other work does not stop a read.
    class WorkBound final
    {
    public:
        explicit WorkBound(const TCCReadBounds &bounds);

        /// Whether the work is spent; the progress handler asks at each call.
        [[nodiscard]] bool spend();
        /// The CPU time that the work left out of the count took so far.
        [[nodiscard]] std::chrono::nanoseconds uncountedTime() const { return m_uncounted; }

        /// What `work` returns; the CPU time it takes does not count (work on the reading thread that is
        /// not reading the database, such as naming the rows' apps).
        template<typename Work>
        auto uncounted(Work work)
        {
            const std::chrono::nanoseconds start = threadCpuTime();
            auto result = work();
            m_uncounted += threadCpuTime() - start;
            return result;
        }

    private:
        [[nodiscard]] static std::chrono::nanoseconds threadCpuTime();

        qint64 m_callsLeft;
        const std::chrono::nanoseconds m_cpuTime;
        const std::chrono::nanoseconds m_start;
        std::chrono::nanoseconds m_uncounted{0};
    };

    /// Opens the database at the local path `localPath` and prepares the reading of its rows; the error
    /// says why none can be read. SQLite must already open regular files only
    /// (`SqliteFiles::openRegularFilesOnly`).
    [[nodiscard]] static tl::expected<TCCDatabaseReader, ScannerError> open(const QString &localPath,
                                                                            const TCCReadBounds &bounds);
    TCCDatabaseReader(TCCDatabaseReader &&) noexcept;
    TCCDatabaseReader &operator=(TCCDatabaseReader &&) noexcept;
    ~TCCDatabaseReader();

    /// A row left out because a value that its grant needs (its service, client or Automation target) is
    /// too large to read.
    struct UnreadRow
    {
        /// None where the table has no rowid that queries reach.
        std::optional<qint64> rowid;
        /// Each as far as it can be read, cut as `BoundedText` cuts texts; none where it is too large to
        /// read itself.
        std::optional<QString> service;
        std::optional<QString> client;

        friend bool operator==(const UnreadRow &, const UnreadRow &) = default;
    };
    /// How many of the rows left out `unreadRows` names: the first ones met.
    static constexpr qsizetype namedUnreadRows = 3;

    /// The next row, in the order of service and client (where no query reaches the rowid, in the order of a
    /// unique key of columns declared without NULLs that starts with the service and the client, or, in a
    /// table without rowid where that key is not the primary key, in the order of its primary key, which may
    /// start with the client or another column); none at the end of the table. A value too large to read (see
    /// `TCCReadBounds::valueBytes`) costs its own row at most: the rows after it are still read, by their
    /// rowid or by their place in the key's order, each as it is and, where that fails, once more without its
    /// stray values (values that no real database holds, of kinds that SQLite cannot measure without reading
    /// them whole: a code requirement stored as text; a text or a blob in a column of numbers), naming them
    /// in `leftOut`; a row that still fails is left out (`unreadRowCount`). What the rows hold beside what
    /// the schema declares (NULLs, values that compare as equal, or as another type than they are) never
    /// makes the reading pass a row or give one twice. Only a table whose rows neither tells apart (never a
    /// real one) cannot be read so: the value ends its reading with `ValueTooLarge`, as does a failure of the
    /// key walk past the table's last row, which no row of its own can have caused. All the reading comes
    /// from one snapshot of the database, however another program changes it meanwhile. Each row read counts
    /// once against the bounds, a row left out not at all. An error ends the reading: `partlyRead` where the
    /// bounds leave the rest of the rows unread (the rows given so far are the table's), any other where the
    /// table failed part-way (the rows given so far may not be all it holds). After the end or an error,
    /// gives that again.
    [[nodiscard]] tl::expected<const Row *, ScannerError> next();

    /// How many rows a value too large to read left out so far.
    [[nodiscard]] qint64 unreadRowCount() const;
    /// The first `namedUnreadRows` of them.
    [[nodiscard]] const QList<UnreadRow> &unreadRows() const;

    /// The rows that `next()` left out so far because their service, client or Automation target is longer
    /// than `maxIdentifierBytes`; they count against the bounds as the rows given do.
    [[nodiscard]] qint64 rowsWithOverlongIdentifiers() const;

    /// The bound of the work spent on this database so far.
    [[nodiscard]] WorkBound &work();

    /// The query over the table `access`: the thirteen columns the reader knows, each selected by its own
    /// name when `columns` (the table's column names) holds it and as NULL otherwise, and
    /// `indirect_object_code_identity`, which no grant uses, as NULL always; the code requirement as NULL
    /// where it is longer than `maxRequirementBytes`; then, where `key` names it, what tells the rows apart
    /// (the rowid's name). Only these names enter the text.
    [[nodiscard]] static QString accessQuery(const QSet<QString> &columns, const QString &key = QString());
    /// The query of the row whose rowid (named `rowid`) is bound to its parameter: the columns as
    /// `accessQuery` selects them, but `withoutStrayValues` selects each stray value (see `next`) as an
    /// empty text instead.
    [[nodiscard]] static QString rowQuery(const QSet<QString> &columns, const QString &rowid,
                                          bool withoutStrayValues);

    /// Removes the private copies of databases that readers have made and still use, for a process that
    /// is about to end without unwinding while a reader is held up (its own clean-up would never run).
    /// From then on no reader makes a private copy: a database that needs one fails to open. Any thread.
    static void removePrivateCopies();
    /// Lets readers make private copies again after `removePrivateCopies`. Any thread.
    static void allowPrivateCopies();

private:
    struct Reading;
    explicit TCCDatabaseReader(std::unique_ptr<Reading> reading);

    std::unique_ptr<Reading> m_reading;
};
