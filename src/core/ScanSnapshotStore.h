#pragma once

#include "ScanSnapshot.h"
#include "platform/SystemRoot.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

struct AppIdentity;
struct Grant;
struct ScanResult;

/// The owner of LastScan.json, the reviewed baseline that each scan is compared with. Every operation
/// reads or writes the file. Besides, the store keeps the content of the last usable baseline it read or
/// wrote: a file that then vanished (its folder replaced by an empty one, say) is written back from it
/// rather than replaced by the current scan, which would lose the changes not yet reviewed. Only
/// `reset()` forgets it, so that the next comparison takes a new baseline.
///
/// LastScan.json is one object with "grants" (row objects with the keys "appName", "appPresent",
/// "fingerprint", "identifier", "key", "lastModified", "permission", "state"; the two optional ones
/// left out when absent), "scannedAt" (internet date-time, UTC, whole seconds) and "version" (3).
/// Reading accepts a missing or null "version", "appPresent" and "lastModified".
///
/// Every failure is a `StoreError`. Main thread only.
class ScanSnapshotStore final
{
public:
    using Clock = std::function<QDateTime()>;
    /// Whether an app of the scan is present (a file-system item at its path), for a caller that has just
    /// looked.
    using AppPresence = std::function<bool(const AppIdentity &app)>;
    /// Whether a grant of the scan takes part; every grant does when empty.
    using GrantFilter = std::function<bool(const Grant &grant)>;
    /// Whether a baseline row came from a source that the scan could not read; none did when empty.
    /// Such rows are neither compared nor replaced: the baseline keeps them as they are.
    using UnreadRows = std::function<bool(const GrantSnapshotEntry &row)>;

    static constexpr QStringView fileName = u"LastScan.json";
    /// The most a LastScan.json may hold, in bytes: a real one holds a few hundred grants in some hundred
    /// kilobytes, this room some 80,000. A larger file is not read (it would take seconds and gigabytes at
    /// every start) but is an error like any unreadable one, and no larger baseline is written, so that
    /// every baseline saved can be loaded again.
    static constexpr qint64 maximumFileSize = qint64(32) << 20;

    /// A store for LastScan.json in `folderPath` (a local path); touches no file. App paths of the
    /// grants are looked up under `root`; `now` gives the current time (the system clock when empty).
    ScanSnapshotStore(const QString &folderPath, const SystemRoot &root, Clock now = {});

    /// LastScan.json in the application's folder under the user's Application Support folder.
    [[nodiscard]] static QString defaultFileURL(const SystemRoot &root, const QString &applicationDirectoryName);

    [[nodiscard]] QString fileURL() const { return m_fileURL; }

    /// The baseline in the file, whatever its version; none when there is no file.
    [[nodiscard]] std::optional<ScanSnapshot> load() const;
    /// Writes the snapshot, rows in the order given, creating the folder with its parents; one of more
    /// than `maximumFileSize` bytes is not written, and the file stays as it was.
    void save(const ScanSnapshot &snapshot);
    /// Removes the file, and the baseline kept with it; no file is no failure.
    void reset();

    /// Marks each grant of `result` that is new, changed, turned off or lost its app since the
    /// baseline and lists the baseline rows that are gone. Without a usable baseline (no file and none
    /// kept, or a version other than 3) the scan becomes the baseline and nothing is reported. A file that
    /// cannot be read or decoded is an error and stays as it is. `appPresent`, when given, answers
    /// whether each app is present; otherwise the store looks under its root, once per distinct path (an
    /// app without a path is not present).
    /// `include`, when given, narrows the scan to the grants it holds for, as if the others were not in it.
    /// Baseline rows that `unread` holds for are never listed as removed.
    [[nodiscard]] ScanChanges compareWithBaseline(const ScanResult &result, const AppPresence &appPresent = {},
                                                  const GrantFilter &include = {}, const UnreadRows &unread = {});
    /// Takes the rows of the given keys from `result` into the baseline (deleting those the scan no
    /// longer has, unless `unread` holds for them), keeping every other row and the baseline's date. An
    /// empty set touches nothing; without a usable baseline the whole scan becomes the baseline.
    void acknowledgeChanges(const QSet<QString> &keys, const ScanResult &result,
                            const UnreadRows &unread = {}, const AppPresence &appPresent = {});
    /// Makes the whole scan the baseline, replacing whatever the file held, except the rows of a usable
    /// baseline that `unread` holds for and the scan has no row of: those stay. Without `unread` the old
    /// file is not read, so this also replaces a file that cannot be read. `appPresent` as for
    /// `compareWithBaseline`.
    void saveBaseline(const ScanResult &result, const UnreadRows &unread = {},
                      const AppPresence &appPresent = {});

private:
    /// The baseline as `load()` reads it, kept when usable; when the file has gone, the one kept is written
    /// back and read.
    [[nodiscard]] std::optional<ScanSnapshot> loadOrRestore();
    /// Throws, before any row is made, where the rows of `result`'s grants that `include` holds for would
    /// take more than `maximumFileSize` bytes, so that a scan far larger than any real one costs the
    /// comparison neither the rows nor their text, and its message says that it cannot be the baseline.
    static void refuseBaselineTooLargeToKeep(const ScanResult &result, const GrantFilter &include);
    /// `appPresent` empty: looks under the root, once per distinct path.
    [[nodiscard]] ScanSnapshot snapshot(const ScanResult &result, const AppPresence &appPresent,
                                        const GrantFilter &include = {}) const;
    [[nodiscard]] GrantSnapshotEntry snapshotEntry(const Grant &grant, const AppPresence &appPresent) const;

    QString m_fileURL;
    SystemRoot m_root;
    Clock m_now;
    QByteArray m_kept; ///< the file's content when it last held a usable baseline; empty when none
};
