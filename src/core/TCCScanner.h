#pragma once

#include "core/AppResolver.h"
#include "core/Records.h"
#include "platform/SystemRoot.h"

#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class ApplicationLocator;

/// Why a TCC database gave no grants.
class ScannerError final
{
public:
    enum class Kind { Sqlite, MissingAccessTable, NotRegularFile };

    /// A SQLite call failed; an empty message becomes "Unknown SQLite error.".
    [[nodiscard]] static ScannerError sqlite(const QString &message);
    /// The database has no table `access`.
    [[nodiscard]] static ScannerError missingAccessTable();
    /// A FIFO, socket or device is at the database's path (or at a file of it that SQLite opens beside it).
    [[nodiscard]] static ScannerError notRegularFile();

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// SQLite's message, "TCC database does not contain an access table." or "Database is not a regular
    /// file.".
    [[nodiscard]] QString description() const;

    friend bool operator==(const ScannerError &, const ScannerError &) = default;

private:
    ScannerError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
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
    /// `locator` must outlive the scanner.
    TCCScanner(TCCScannerOptions options, SystemRoot root, const ApplicationLocator &locator);
    ~TCCScanner();
    TCCScanner(const TCCScanner &) = delete;
    TCCScanner &operator=(const TCCScanner &) = delete;

    [[nodiscard]] const TCCScannerOptions &options() const { return m_options; }

    /// Reads every configured source. Each failing source becomes an issue (or, for notification files,
    /// nothing) and the others are still read; grants of one journal key are merged, the granted state
    /// winning, and sorted by risk (highest first), permission and app name in plain text order.
    [[nodiscard]] ScanResult scan();

    /// The state text of a database row from its auth_value and, when that is NULL, its legacy allowed.
    [[nodiscard]] static QString permissionState(std::optional<qint64> authValue, std::optional<qint64> allowed);
    /// The query over the table `access`: the twelve columns the reader knows, each selected by its own
    /// name when `columns` (the table's column names) holds it and as NULL otherwise. Only these fixed
    /// names enter the text.
    [[nodiscard]] static QString accessQuery(const QSet<QString> &columns);
    /// The issue for a database that failed to read.
    [[nodiscard]] static ScanIssue scanIssue(const QString &sourceDatabase, const ScannerError &error);

private:
    struct Collected;
    struct CachedRow;
    struct RowCaches;
    class RowGrants;

    /// Appends the grants of one database to `collected`; on failure appends nothing and returns the error.
    std::optional<ScannerError> scanDatabase(const QString &path, Collected &collected, RowGrants &rowGrants);
    void scanLocation(Collected &collected, QList<ScanIssue> &issues);

    const TCCScannerOptions m_options;
    const SystemRoot m_root;
    AppResolver m_resolver;
    std::mutex m_lock;
    // Guarded by m_lock.
    qsizetype m_collectedLastScan = 0;
    std::unique_ptr<RowCaches> m_rowCaches;
};
