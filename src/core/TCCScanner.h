#pragma once

#include "core/AppResolver.h"
#include "core/Records.h"
#include "platform/SystemRoot.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class ApplicationLocator;
class CodeSigning;
class InfoPlistCache;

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
    };

    /// A SQLite call failed; an empty message becomes "Unknown SQLite error.".
    [[nodiscard]] static ScannerError sqlite(const QString &message);
    /// The database has no table `access`.
    [[nodiscard]] static ScannerError missingAccessTable();
    /// The table `access` lacks columns that every row is read from, each named as in `missing`.
    [[nodiscard]] static ScannerError missingColumns(const QStringList &missing);

    /// The schema object named `access` is a view, which may compute rows without end, not a table.
    [[nodiscard]] static ScannerError accessIsAView();
    /// The table `access` is a virtual table, whose module computes its rows (from a view, say), not an
    /// ordinary table.
    [[nodiscard]] static ScannerError accessIsAVirtualTable();

    /// A FIFO, socket or device is at the database's path (or at a file of it that SQLite opens beside it).
    [[nodiscard]] static ScannerError notRegularFile();
    /// Reading took more of SQLite's work or of the CPU's time, or wrote more to temporary files, than the
    /// scanner's bounds allow; nothing was read.
    [[nodiscard]] static ScannerError tooMuchWork();
    /// Memory ran out while the database was read; nothing was read.
    [[nodiscard]] static ScannerError outOfMemory();
    /// The table holds more rows (or more data) than the scanner's bounds allow: the grants of the first
    /// `rowsRead` rows were kept, the rest not read.
    [[nodiscard]] static ScannerError partlyRead(qint64 rowsRead);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// SQLite's message, "TCC database does not contain an access table." (with what stands in its place
    /// when that is a view or a virtual table), the columns missing, "Database is not a regular file." or
    /// what bound ended the read.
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
    /// CPU time of the reading thread that reading one database may take, the naming of the rows' apps
    /// left out; reading stops when it is spent. It bounds rows that cost far more time than instructions
    /// (large values, amplified by a column's default value or by pages that several rows share). Real
    /// databases read in milliseconds, the largest ones the row bound allows in a few seconds.
    std::chrono::nanoseconds cpuTime = std::chrono::seconds(20);
    /// Bytes that SQLite may write to temporary files while it reads one database, where it sorts rows
    /// that no index of the table orders (a real table's index orders them); reading stops when they are
    /// spent. Room to sort twice what `bytes` allows.
    qint64 temporaryBytes = qint64(1) << 30;
};

/// The one reader of the system's permission records: the TCC databases (read-only, through SQLite),
/// locationd's client list and the notification preferences, merged into one sorted `ScanResult`.
///
/// Sources are read below a `SystemRoot`; records keep the logical paths. No source is ever written or
/// locked for writing. `scan()` blocks, never fails and may be called from any thread: the scanner's own
/// lock runs the scans of one scanner one after the other, so its resolver (and its cache, which lasts as
/// long as the scanner) is never used by two scans at once.
class TCCScanner final
{
public:
    /// `locator` and `signing` must outlive the scanner. `signing` tells apart bundles that declare one
    /// identifier by their signatures (see `AppResolver`); without it, by location only.
    TCCScanner(TCCScannerOptions options, SystemRoot root, const ApplicationLocator &locator,
               const CodeSigning *signing = nullptr, TCCReadBounds bounds = {});
    ~TCCScanner();
    TCCScanner(const TCCScanner &) = delete;
    TCCScanner &operator=(const TCCScanner &) = delete;

    [[nodiscard]] const TCCScannerOptions &options() const { return m_options; }

    /// Reads every configured source. Each failing source becomes an issue (a missing notification file
    /// none: it holds no grants) and the others are still read; grants of one journal key are merged, the granted state
    /// winning, and sorted by risk (highest first), permission and app name in plain text order.
    /// Each Info.plist is read once, through `infoPlists` when given (the current scan's, which other
    /// readers of that scan share), else through a cache of this scan's own.
    [[nodiscard]] ScanResult scan(InfoPlistCache *infoPlists = nullptr);

    /// The services whose grants `result`, a scan of this scanner, lacks because their source could not be
    /// read: "kTCCServiceLocation" when no location path could be, "Notifications" when a notification
    /// file could not be (a missing one holds no grants). TCC database failures are not among them.
    [[nodiscard]] QSet<QString> unreadServices(const ScanResult &result) const;

    /// The state text of a database row from its auth_value and, when that is NULL, its legacy allowed.
    [[nodiscard]] static QString permissionState(std::optional<qint64> authValue, std::optional<qint64> allowed);
    /// The query over the table `access`: the thirteen columns the reader knows, each selected by its own
    /// name when `columns` (the table's column names) holds it and as NULL otherwise. Only these fixed
    /// names enter the text.
    [[nodiscard]] static QString accessQuery(const QSet<QString> &columns);
    /// The issue for a database that failed to read, or was read only in part.
    [[nodiscard]] static ScanIssue scanIssue(const QString &sourceDatabase, const ScannerError &error);

    /// Removes the private copies of databases that scans have made and still use, for a process that
    /// is about to end without unwinding while a scan is held up (the scan's own clean-up would never run).
    /// From then on no scan makes a private copy: a database that needs one gives an issue. Any thread.
    static void removePrivateCopies();
    /// Lets scans make private copies again after `removePrivateCopies`, for a process that goes on
    /// after all (tests). Any thread.
    static void allowPrivateCopies();

private:
    struct Collected;
    struct CachedRow;
    struct RowCaches;
    class RowGrants;

    ScanResult scanSources(InfoPlistCache *sharedInfoPlists);
    /// Appends the grants of one database to `collected`; on failure appends nothing and returns the error.
    /// A table larger than the bounds keeps the grants of the rows read and returns `partlyRead`.
    std::optional<ScannerError> scanDatabase(const QString &path, Collected &collected, RowGrants &rowGrants);
    /// Takes back what a database that failed part-way added from `firstRow` on, and its cached rows.
    void dropDatabase(const QString &path, Collected &collected, size_t firstRow);
    void scanLocation(Collected &collected, QList<ScanIssue> &issues);
    /// The result when memory ran out outside the reading of one source: no grants, and an issue on every
    /// source, so that none of them looks emptied.
    [[nodiscard]] ScanResult outOfMemoryResult() const;

    const TCCScannerOptions m_options;
    const SystemRoot m_root;
    const TCCReadBounds m_bounds;
    AppResolver m_resolver;
    std::mutex m_lock;
    // Guarded by m_lock.
    qsizetype m_collectedLastScan = 0;
    std::unique_ptr<RowCaches> m_rowCaches;
};
