#pragma once

#include "GrantChangeKind.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

/// One row of the reviewed baseline: what change detection remembers of one grant.
struct GrantSnapshotEntry
{
    QString key;         ///< the grant's journal key; also the row's identity
    QString fingerprint; ///< what change detection compares: the grant's state text
    QString appName;     ///< `AppIdentity::bestDisplayName()`
    QString identifier;  ///< `AppIdentity::bestIdentifier()`
    QString permission;  ///< the permission's display name
    QString state;       ///< "allowed", "limited", "denied", "unknown" or "unknown(<n>)"
    std::optional<QString> lastModified;
    /// Whether the app's path existed when the row was made (false without a path), or the app could not be
    /// looked for then (in a folder that could not be read). Absent only in rows read from a file that
    /// lacked it.
    std::optional<bool> appPresent;

    [[nodiscard]] QString id() const { return key; }

    friend bool operator==(const GrantSnapshotEntry &, const GrantSnapshotEntry &) = default;
};

/// Combines the fields in declaration order; an optional as a presence flag and then its value.
[[nodiscard]] size_t qHash(const GrantSnapshotEntry &entry, size_t seed = 0);

/// The reviewed baseline: the content of LastScan.json.
struct ScanSnapshot
{
    static constexpr qint64 currentVersion = 3;

    std::optional<qint64> version; ///< the file's layout version; absent in files that lack it
    QDateTime scannedAt;           ///< when the baseline was taken
    QList<GrantSnapshotEntry> grants;

    friend bool operator==(const ScanSnapshot &, const ScanSnapshot &) = default;
};

[[nodiscard]] size_t qHash(const ScanSnapshot &snapshot, size_t seed = 0);

/// The outcome of comparing one scan with the baseline. Never stored.
struct ScanChanges
{
    QHash<QString, GrantChangeKind> markers; ///< journal key to change, for the grants that have one
    QList<GrantSnapshotEntry> removed;       ///< baseline rows whose key is not in the scan
    /// When the baseline compared against was taken, or the one just written.
    std::optional<QDateTime> baselineScannedAt;

    friend bool operator==(const ScanChanges &, const ScanChanges &) = default;
};

/// The markers are combined independently of their order.
[[nodiscard]] size_t qHash(const ScanChanges &changes, size_t seed = 0);
