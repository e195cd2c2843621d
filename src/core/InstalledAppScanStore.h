#pragma once

#include "InstalledApp.h"

#include "platform/Result.h"
#include "platform/SystemRoot.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

/// The last completed installed-app scan, as InstalledApps.json holds it.
struct InstalledAppScanSnapshot
{
    static constexpr int currentVersion = 3;

    int version = currentVersion;
    QDateTime scannedAt; ///< UTC, whole seconds once stored
    QList<InstalledApp> apps;

    InstalledAppScanSnapshot() = default;
    InstalledAppScanSnapshot(QList<InstalledApp> apps, QDateTime scannedAt, int version = currentVersion);

    friend bool operator==(const InstalledAppScanSnapshot &, const InstalledAppScanSnapshot &) = default;
};
size_t qHash(const InstalledAppScanSnapshot &snapshot, size_t seed = 0);

/// The installed-app cache: InstalledApps.json, read and rewritten whole on every call. Losing the
/// file costs only a rescan, and a file of another version is ignored rather than converted.
///
/// One lock serialises `load`, `save`, `saveIfCurrent` and `reset`, so a save and a removal never
/// overlap. A scan that started before a local-data reset must not write the file after that reset:
/// its owner saves with `saveIfCurrent`, whose test runs under the lock, and changes what that test
/// reads (its scan generation) before it calls `reset`.
class InstalledAppScanStore final
{
public:
    /// The most an InstalledApps.json may hold, in bytes: a real one holds a few hundred apps in some
    /// hundred kilobytes, this room some 60,000. A larger file is not read but is a failure like any
    /// unreadable one, and no larger one is written, so that every list saved can be loaded again.
    static constexpr qint64 maximumFileSize = qint64(32) << 20;

    /// `fileURL` is a local path; a link at the file is followed inside `root`. Nothing on disk is
    /// touched.
    InstalledAppScanStore(QString fileURL, const SystemRoot &root);
    InstalledAppScanStore(const InstalledAppScanStore &) = delete;
    InstalledAppScanStore &operator=(const InstalledAppScanStore &) = delete;

    /// The file in the folder `applicationDirectoryName` of the local Application Support folder.
    /// Creates nothing.
    [[nodiscard]] static QString defaultFileURL(const QString &applicationSupportFolder,
                                                const QString &applicationDirectoryName);

    [[nodiscard]] const QString &fileURL() const { return m_fileURL; }

    /// No snapshot when there is no file or the file is of another version (it stays on disk); a
    /// failure when it cannot be read or is not in the format of the current version.
    [[nodiscard]] Result<std::optional<InstalledAppScanSnapshot>> load() const;
    /// Writes `apps` as given, with version 3 and the current time, atomically after creating the
    /// folder; a list of more than `maximumFileSize` bytes is not written. On failure the old file stays
    /// as it was.
    [[nodiscard]] Result<void> save(const QList<InstalledApp> &apps);
    /// Like `save`, but only when `isCurrent` (called under the lock) says the data is still wanted.
    /// True when the file was written, false when it was left alone.
    [[nodiscard]] Result<bool> saveIfCurrent(const QList<InstalledApp> &apps, const std::function<bool()> &isCurrent);
    /// Removes the file when there is one; the folder stays.
    [[nodiscard]] Result<void> reset();

private:
    [[nodiscard]] Result<void> write(const QList<InstalledApp> &apps);

    const QString m_fileURL;
    const SystemRoot m_root;
    mutable QMutex m_mutex;
};
