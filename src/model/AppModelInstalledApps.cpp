// The installed apps of AppModel: the cache, the concurrent app scan with its batches, recognized
// identities and single signature checks.

#include "AppModel.h"

#include "BackgroundTask.h"

#include "core/InstalledAppScanStore.h"
#include "core/SignatureChecker.h"
#include "platform/SystemRoot.h"
#include "platform/TextOrder.h"
#include "platform/UserDefaults.h"

#include <QFutureWatcher>
#include <QThreadPool>

#include <algorithm>

namespace {

/// Signature checks of one app scan that run at once.
constexpr int maximumConcurrentChecks = 4;

bool nameOrder(const InstalledApp &a, const InstalledApp &b)
{
    return TextOrder::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
}

void sortByName(QList<InstalledApp> &apps)
{
    std::stable_sort(apps.begin(), apps.end(), nameOrder);
}

/// Where the app listed under `name` and `path` stands in `apps`, sorted by name; -1 when it is not there.
qsizetype indexOfListedApp(const QList<InstalledApp> &apps, const QString &name, const QString &path)
{
    const InstalledApp probe{name, std::nullopt, QString(), {}};
    const auto [first, last] = std::equal_range(apps.cbegin(), apps.cend(), probe, nameOrder);
    const auto isIt = [&path](const InstalledApp &app) { return app.path == path; };
    auto found = std::find_if(first, last, isIt);
    if (found == last) // a list sorted in another locale
        found = std::find_if(apps.cbegin(), apps.cend(), isIt);
    return found == apps.cend() ? -1 : found - apps.cbegin();
}

/// Merges `added`, sorted by name, into `apps`, sorted by name: a few comparisons per app, and each app of
/// the list moved at most once. Each added app goes after the apps whose names compare equal to its own.
void mergeByName(QList<InstalledApp> &apps, QList<InstalledApp> &&added)
{
    if (added.isEmpty())
        return;
    QList<qsizetype> places;
    places.reserve(added.size());
    for (const InstalledApp &app : std::as_const(added))
        places.append(std::upper_bound(apps.cbegin(), apps.cend(), app, nameOrder) - apps.cbegin());
    qsizetype read = apps.size();
    apps.resize(apps.size() + added.size());
    qsizetype write = apps.size();
    const auto begin = apps.begin();
    for (qsizetype i = added.size() - 1; i >= 0; --i) {
        std::move_backward(begin + places.at(i), begin + read, begin + write);
        write -= read - places.at(i);
        read = places.at(i);
        *(begin + --write) = std::move(added[i]);
    }
}

} // namespace

void AppModel::loadInstalledAppCache()
{
    const auto snapshot = m_installedAppScanStore->load();
    if (!snapshot || !*snapshot)
        return; // an unreadable, missing or older cache only costs the wait for the scan
    QList<InstalledApp> present;
    for (const InstalledApp &app : (*snapshot)->apps) {
        if (m_systemRoot.exists(app.path))
            present.append(app);
    }
    // Batches are merged into the list by name, in the order of today's locale.
    if (!std::is_sorted(present.cbegin(), present.cend(), nameOrder))
        sortByName(present);
    setInstalledApps(present);
}

void AppModel::scanInstalledApps(bool force)
{
    if (m_isScanningApps || (!force && m_hasScannedApps))
        return;
    // The previous or restored list stays on screen while the scan runs.
    setIsScanningApps(true);
    setScannedAppCount(0);
    setInstalledAppScanIssues({});
    m_appsListedBeforeScan.clear();
    m_appsListedBeforeScan.reserve(m_installedApps.size());
    for (const InstalledApp &app : std::as_const(m_installedApps))
        m_appsListedBeforeScan.insert(app.path, app.name);

    const QStringList directories = InstalledAppsScanner::defaultDirectories(m_systemRoot);
    const quint64 generation = m_scanGeneration;
    auto *watcher = new QFutureWatcher<QList<InstalledApp>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_scanGeneration)
            finishInstalledAppScan(watcher->result());
    });
    watcher->setFuture(BackgroundTask::run(
        *m_backgroundPool, TaskPriority::userInitiated, [this, directories, generation] {
            const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
                m_systemRoot, m_codeSigning, directories, maximumConcurrentChecks,
                [this, generation](const QList<InstalledApp> &batch) {
                    postIfCurrent(generation, [this, batch] { acceptScannedApps(batch); });
                },
                [this, generation](const QList<InstalledAppsScanner::DiscoveryIssue> &issues) {
                    postIfCurrent(generation, [this, issues] { setInstalledAppScanIssues(issues); });
                });
            // The generation is tested under the store's lock, and the reset changes it before it
            // removes the file under that lock: a scan older than a reset never writes the cache.
            // A failed write only costs a rescan at the next launch.
            [[maybe_unused]] const Result<bool> saved = m_installedAppScanStore->saveIfCurrent(
                apps, [this, generation] { return generation == m_scanGeneration; });
            return apps;
        }));
}

void AppModel::acceptScannedApps(const QList<InstalledApp> &batch)
{
    // Keyed by path: a batch's app replaces the entry listed for its path before the scan. A large disk sends
    // thousands of batches, so each is merged into the sorted list rather than the list sorted again.
    QList<InstalledApp> added;
    for (const InstalledApp &app : batch) {
        if (const auto listed = m_appsListedBeforeScan.constFind(app.path);
            listed != m_appsListedBeforeScan.cend()) {
            const qsizetype at = indexOfListedApp(m_installedApps, *listed, app.path);
            m_appsListedBeforeScan.erase(listed);
            if (at >= 0 &&
                TextOrder::compareLocalizedCaseInsensitive(m_installedApps.at(at).name, app.name) == 0) {
                m_installedApps[at] = app;
                continue;
            }
            if (at >= 0)
                m_installedApps.removeAt(at);
        }
        added.append(app);
    }
    std::stable_sort(added.begin(), added.end(), nameOrder);
    mergeByName(m_installedApps, std::move(added));
    Q_EMIT installedAppsChanged();
    Q_EMIT changed();
    setScannedAppCount(m_scannedAppCount + int(batch.size()));
}

void AppModel::finishInstalledAppScan(const QList<InstalledApp> &apps)
{
    // Apps that were only in the cache leave the list now.
    m_appsListedBeforeScan.clear();
    setInstalledApps(apps);
    setScannedAppCount(int(apps.size()));
    setIsScanningApps(false);
    setHasScannedApps(true);
}

void AppModel::toggleSecurityTrust(const InstalledApp &app)
{
    const std::optional<QString> key = app.securityKey();
    if (!key)
        return;
    QSet<QString> recognized = m_securityTrustedApps;
    if (!recognized.remove(*key))
        recognized.insert(*key);
    setSecurityTrustedApps(recognized);
    QStringList stored(recognized.cbegin(), recognized.cend());
    stored.sort(); // any order will do; a fixed one keeps the stored value stable
    m_userDefaults.setValue(securityTrustedAppsKey(), stored);
}

QList<InstalledApp> AppModel::appsNeedingLook() const
{
    QList<InstalledApp> apps;
    for (const InstalledApp &app : m_installedApps) {
        if (app.signature.isTrustworthy() || app.signature.trust == CodeSignature::Trust::unreadable)
            continue;
        const std::optional<QString> key = app.securityKey();
        if (!key || !m_securityTrustedApps.contains(*key))
            apps.append(app);
    }
    return apps;
}

QList<InstalledApp> AppModel::appsUnableToCheck() const
{
    QList<InstalledApp> apps;
    std::copy_if(m_installedApps.cbegin(), m_installedApps.cend(), std::back_inserter(apps),
                 [](const InstalledApp &app) { return app.signature.trust == CodeSignature::Trust::unreadable; });
    return apps;
}

std::optional<CodeSignature> AppModel::signature(const QString &path) const
{
    const auto checked = m_signatures.constFind(path);
    if (checked != m_signatures.cend())
        return *checked;
    const auto listed = std::find_if(m_installedApps.cbegin(), m_installedApps.cend(),
                                     [&path](const InstalledApp &app) { return app.path == path; });
    if (listed != m_installedApps.cend())
        return listed->signature;
    return std::nullopt;
}

void AppModel::loadSignature(const std::optional<QString> &path)
{
    if (!path || signature(*path) || m_pendingSignatures.contains(*path))
        return;
    m_pendingSignatures.insert(*path);
    const quint64 generation = m_scanGeneration;
    auto *watcher = new QFutureWatcher<CodeSignature>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, appPath = *path] {
        watcher->deleteLater();
        if (generation != m_scanGeneration)
            return;
        Signatures signatures = m_signatures;
        signatures.insert(appPath, watcher->result());
        setSignatures(signatures);
        m_pendingSignatures.remove(appPath);
    });
    watcher->setFuture(BackgroundTask::run(*m_backgroundPool, TaskPriority::utility, [this, appPath = *path] {
        return SignatureChecker::check(m_systemRoot, m_codeSigning, appPath);
    }));
}
