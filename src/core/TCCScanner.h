#pragma once

#include "core/AppResolver.h"
#include "core/Records.h"
#include "core/TCCDatabaseReader.h"
#include "platform/SystemRoot.h"

#include <QList>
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

/// The one reader of the system's permission records: the TCC databases (each through a
/// `TCCDatabaseReader`), locationd's client list and the notification preferences, merged into one sorted
/// `ScanResult`.
///
/// Sources are read below a `SystemRoot`; records keep the logical paths. No source is ever written or
/// locked for writing. `scan()` blocks, never fails and may be called from any thread: the scanner's own
/// lock runs the scans of one scanner one after the other, so its resolver (and its cache, kept from scan
/// to scan while the apps stay as they were) is never used by two scans at once.
class TCCScanner final
{
public:
    /// CPU time of the scanning thread that naming the apps of one database's rows may take by default; the
    /// rows after the one that spends it are left unread. Real databases name their apps in well under a
    /// second, a few seconds where several copies of a large app declare one identifier.
    static constexpr std::chrono::nanoseconds defaultNamingCpuTime = std::chrono::seconds(20);
    /// Of the scans that take the system's word for what changed among the apps, every this many looks at
    /// every file and folder their names were drawn from, so that no change the system does not tell of
    /// stays unseen for long. A change that no stamp shows either (a write through a shared mapping to a
    /// page already written) waits for a scan asked to look at everything, which reads the files again.
    static constexpr int scansPerLookAtEverything = 10;

    /// `locator` and `signing` must outlive the scanner. `signing` tells apart bundles that declare one
    /// identifier by their signatures (see `AppResolver`); without it, by location only. `bounds` bound the
    /// reading of each database, `namingCpuTime` the naming of its rows' apps.
    TCCScanner(TCCScannerOptions options, SystemRoot root, const ApplicationLocator &locator,
               const CodeSigning *signing = nullptr, TCCReadBounds bounds = {},
               std::chrono::nanoseconds namingCpuTime = defaultNamingCpuTime);
    ~TCCScanner();
    TCCScanner(const TCCScanner &) = delete;
    TCCScanner &operator=(const TCCScanner &) = delete;

    [[nodiscard]] const TCCScannerOptions &options() const { return m_options; }

    /// Reads every configured source. Each failing source becomes an issue (a missing notification file
    /// none: it holds no grants) and the others are still read; grants of one journal key are merged, the
    /// granted state winning, and sorted by risk (highest first), permission and app name in plain text
    /// order. Each Info.plist is read once, through `infoPlists` when given (the current scan's, which other
    /// readers of that scan share), else through a cache of this scan's own. The apps named by the last
    /// scan are named again where what they were drawn from looks changed, as far as `extent` says: a scan
    /// asked to look at everything names every app afresh, from what its files hold now, as a fresh start
    /// would.
    [[nodiscard]] ScanResult scan(InfoPlistCache *infoPlists = nullptr,
                                  FileStamps::Look extent = FileStamps::Look::Watched);

    /// The services whose grants `result`, a scan of this scanner, lacks because their source could not be
    /// read: "kTCCServiceLocation" when no location path could be, "Notifications" when a notification
    /// file could not be (a missing one holds no grants). TCC database failures are not among them.
    [[nodiscard]] QSet<QString> unreadServices(const ScanResult &result) const;

    /// The state text of a database row from its auth_value and, when that is NULL, its legacy allowed.
    [[nodiscard]] static QString permissionState(std::optional<qint64> authValue, std::optional<qint64> allowed);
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

    ScanResult scanSources(InfoPlistCache *sharedInfoPlists, FileStamps::Look extent);
    /// Appends the grants of one database to `collected`, and returns its issues; on failure appends nothing
    /// and returns the error's. A table larger than the bounds, or whose apps take too long to name, keeps
    /// the grants of the rows read with an issue; so does one whose rows hold values too large to read,
    /// naming those rows.
    QList<ScanIssue> scanDatabase(const QString &path, Collected &collected, RowGrants &rowGrants);
    /// Takes back what a database that failed part-way added from `firstRow` on, and its cached rows.
    void dropDatabase(const QString &path, Collected &collected, size_t firstRow);
    void scanLocation(Collected &collected, QList<ScanIssue> &issues);
    /// The result when memory ran out outside the reading of one source: no grants, and an issue on every
    /// source, so that none of them looks emptied.
    [[nodiscard]] ScanResult outOfMemoryResult() const;

    const TCCScannerOptions m_options;
    const SystemRoot m_root;
    const TCCReadBounds m_bounds;
    const std::chrono::nanoseconds m_namingCpuTime;
    AppResolver m_resolver;
    std::mutex m_lock;
    // Guarded by m_lock.
    qsizetype m_collectedLastScan = 0;
    int m_scansSinceLookAtEverything = 0;
    std::unique_ptr<RowCaches> m_rowCaches;
};
