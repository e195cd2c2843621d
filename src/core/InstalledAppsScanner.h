#pragma once

#include "InstalledApp.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CodeSigning;
class SystemRoot;

/// Finds the app bundles in the Applications folders and classifies the signature of each one.
/// Keeps nothing between calls: a scan reads each bundle's Info.plist once, for its own use only.
namespace InstalledAppsScanner {

/// A folder or item that the discovery failed to read. Never stored.
struct DiscoveryIssue
{
    QString path;
    QString message;

    friend bool operator==(const DiscoveryIssue &, const DiscoveryIssue &) = default;
};
size_t qHash(const DiscoveryIssue &issue, size_t seed = 0);

/// Apps handed to `onResults` at a time; only the last batch of a scan may be smaller.
inline constexpr qsizetype batchSize = 8;

using ResultsCallback = std::function<void(const QList<InstalledApp> &batch)>;
using IssuesCallback = std::function<void(const QList<DiscoveryIssue> &issues)>;

/// "/Applications", then the home folder followed by "/Applications" (`homeDirectory` when given,
/// else the root's home).
[[nodiscard]] QStringList defaultDirectories(const SystemRoot &root,
                                             const std::optional<QString> &homeDirectory = std::nullopt);
/// "/System/Applications".
[[nodiscard]] QStringList defaultMacOSDirectories();

/// Why the apps in `directory` (a logical path) cannot be found: something is there, but no folder that can
/// be listed (a file, a FIFO, a folder that may not be read, a loop of symbolic links). None when it can be
/// listed, and when nothing is there: a missing folder holds no apps.
[[nodiscard]] std::optional<DiscoveryIssue> folderIssue(const SystemRoot &root, const QString &directory);

/// Discovers the apps in `directories` (logical paths) and checks them, at most
/// `maximumConcurrentChecks` (at least 1) at once on worker threads of a pool of the scan's own.
/// Runs on the calling thread, which is also where both callbacks run, one at a time and awaited:
/// `onIssues` at most once, before any check starts; then each batch of up to `batchSize` apps in the
/// order their checks finished. While a callback runs, checks already started go on but no new one
/// starts. Returns every app, sorted by name (localized, case-insensitive, stable). Never fails.
[[nodiscard]] QList<InstalledApp> scanConcurrently(const SystemRoot &root, const CodeSigning &signing,
                                                   const QStringList &directories, int maximumConcurrentChecks,
                                                   const ResultsCallback &onResults = {},
                                                   const IssuesCallback &onIssues = {});

/// The same discovery, then one check after the other on the calling thread; issues are dropped.
[[nodiscard]] QList<InstalledApp> scan(const SystemRoot &root, const CodeSigning &signing,
                                       const QStringList &directories);

} // namespace InstalledAppsScanner
