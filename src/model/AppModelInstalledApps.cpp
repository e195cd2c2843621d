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

void sortByName(QList<InstalledApp> &apps)
{
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp &a, const InstalledApp &b) {
        return TextOrder::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    });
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
    // Keyed by path, the later entry winning; a batch's app replaces its cached or earlier entry.
    QList<InstalledApp> merged;
    merged.reserve(m_installedApps.size() + batch.size());
    QHash<QString, qsizetype> indexByPath;
    const auto put = [&merged, &indexByPath](const InstalledApp &app) {
        const auto found = indexByPath.constFind(app.path);
        if (found != indexByPath.cend()) {
            merged[*found] = app;
        } else {
            indexByPath.insert(app.path, merged.size());
            merged.append(app);
        }
    };
    for (const InstalledApp &app : std::as_const(m_installedApps))
        put(app);
    for (const InstalledApp &app : batch)
        put(app);
    sortByName(merged);
    setInstalledApps(merged);
    setScannedAppCount(m_scannedAppCount + int(batch.size()));
}

void AppModel::finishInstalledAppScan(const QList<InstalledApp> &apps)
{
    // Apps that were only in the cache leave the list now.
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
