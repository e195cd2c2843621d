// The scan cycle of AppModel: start-up, user and watch scans, applying a scan, the baseline
// comparison, new-grant notifications and the values derived from the last scan.

#include "AppModel.h"

#include "BackgroundTask.h"
#include "NotificationManager.h"

#include "core/InstalledAppScanStore.h"
#include "core/InstalledAppsScanner.h"
#include "core/JournalStore.h"
#include "core/ScanSnapshotStore.h"
#include "core/StoreError.h"
#include "core/TCCScanner.h"
#include "platform/InfoPlistCache.h"
#include "platform/SystemRoot.h"
#include "platform/UserNotifications.h"

#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto watchInterval = 60s;
/// Enough workers that a held permission scan, the reset's scan behind it, both app scans and a few
/// single checks never queue behind one another.
constexpr int minimumBackgroundThreads = 8;

const auto deniedState = u"denied"_s;
const auto blockingSourceSuffix = u"TCC.db"_s;
const QStringList fullDiskAccessPhrases = {u"authorization denied"_s, u"unable to open database file"_s,
                                           u"full disk access"_s};

bool isBlocking(const ScanIssue &issue)
{
    return issue.sourceDatabase.endsWith(blockingSourceSuffix);
}

// A granted grant's journal key as the known grants hold it: its SHA-256, so that remembering the grants of
// a scan costs a few bytes each rather than each client's text once more.
QString knownGrantKey(const Grant &grant)
{
    const QString key = grant.journalKey();
    const QByteArrayView utf16(reinterpret_cast<const char *>(key.constData()),
                               key.size() * qsizetype(sizeof(QChar)));
    return QString::fromLatin1(QCryptographicHash::hash(utf16, QCryptographicHash::Sha256).toHex());
}

bool mentionsFullDiskAccess(const ScanIssue &issue)
{
    return std::any_of(fullDiskAccessPhrases.cbegin(), fullDiskAccessPhrases.cend(),
                       [&issue](const QString &phrase) { return issue.message.contains(phrase, Qt::CaseInsensitive); });
}

} // namespace

AppModel::~AppModel()
{
    // Background work uses the scanner, the stores and the injected services.
    m_backgroundPool->waitForDone();
}

bool AppModel::waitForBackgroundWork(std::chrono::milliseconds timeout)
{
    return m_backgroundPool->waitForDone(int(timeout.count()));
}

void AppModel::startUp(UserNotifications &center)
{
    m_backgroundPool = new QThreadPool(this);
    m_backgroundPool->setMaxThreadCount(std::max(minimumBackgroundThreads, QThread::idealThreadCount()));

    // Clicks may come from any thread; the selection changes on the main thread, later.
    m_notifications->onOpen = [this](const QString &journalKey) {
        QMetaObject::invokeMethod(this, [this, journalKey] { openNotifiedGrant(journalKey); }, Qt::QueuedConnection);
    };
    center.setDelegate(m_notifications);

    try {
        m_journalStore->load();
        m_journalEntries = m_journalStore->entries();
        m_journalError.reset();
    } catch (const StoreError &error) {
        m_journalError = u"Journal load failed: "_s + error.printedForm();
    }

    loadInstalledAppCache();
    scanInstalledApps(false);
    refresh(false);
    startWatching();
}

void AppModel::startWatching()
{
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(watchInterval);
    connect(m_watchTimer, &QTimer::timeout, this, &AppModel::backgroundRefresh);
    m_watchTimer->start();
}

void AppModel::openNotifiedGrant(const QString &journalKey)
{
    const auto grant = std::find_if(m_result.grants.cbegin(), m_result.grants.cend(),
                                    [&journalKey](const Grant &g) { return g.journalKey() == journalKey; });
    if (grant != m_result.grants.cend())
        setSelectedGrantID(grant->id());
}

void AppModel::refresh(bool rescanApps)
{
    if (rescanApps)
        scanInstalledApps(true);
    if (m_scanInFlight) {
        // "Scanning" is shown from a Refresh until no scan of the user's is in flight or to follow, so a scan
        // in flight that is not shown so is the watch timer's. That one takes the system's word for what
        // changed: the user's look at everything follows it rather than being lost.
        if (!m_isScanning) {
            m_userScanFollows = true;
            setIsScanning(true);
        }
        return;
    }
    m_scanInFlight = true;
    setIsScanning(true);
    startPermissionScan(true);
}

void AppModel::backgroundRefresh()
{
    if (m_scanInFlight)
        return;
    m_scanInFlight = true;
    startPermissionScan(false);
}

void AppModel::startPermissionScan(bool userInitiated)
{
    const quint64 generation = m_scanGeneration;
    auto *watcher = new QFutureWatcher<ScanResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A reset since the start has set the scan flags itself and started its own scan.
        if (generation != m_scanGeneration)
            return;
        applyScan(watcher->result());
    });
    // The permission scan and the extension inventory read many of the same apps' Info.plists: each is read
    // once between them. The cache goes with the later of the two, so the next cycle reads the files afresh.
    const auto infoPlists = std::make_shared<InfoPlistCache>();
    TCCScanner *scanner = m_scanner.get();
    // A scan the user asked for shows what a fresh start would, also where the system told of no change (a
    // file written through a hard link elsewhere, or through a shared mapping); the watch timer's takes the
    // system's word.
    const FileStamps::Look extent = userInitiated ? FileStamps::Look::Everything : FileStamps::Look::Watched;
    watcher->setFuture(BackgroundTask::run(
        *m_backgroundPool, userInitiated ? TaskPriority::userInitiated : TaskPriority::utility,
        [scanner, infoPlists, extent] { return scanner->scan(infoPlists.get(), extent); }));
    if (m_edition.extensionsEnabled)
        startExtensionInventory(userInitiated, infoPlists);
}

void AppModel::startExtensionInventory(bool userInitiated, std::shared_ptr<InfoPlistCache> infoPlists)
{
    // The one still running brings a current inventory soon enough.
    if (m_inventoryInFlight)
        return;
    m_inventoryInFlight = true;
    const quint64 generation = m_scanGeneration;
    auto *watcher = new QFutureWatcher<ExtensionScanner::Inventory>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // After a reset, the flag belongs to the reset's own inventory.
        if (generation != m_scanGeneration)
            return;
        m_inventoryInFlight = false;
        m_hasExtensionInventory = true;
        const ExtensionScanner::Inventory inventory = watcher->result();
        m_extensionSourceProblems = inventory.problems;
        setExtensions(inventory.extensions);
        Q_EMIT extensionInventoryFinished();
    });
    const ExtensionScanner *extensionScanner = m_extensionScanner.get();
    watcher->setFuture(BackgroundTask::run(
        *m_backgroundPool, userInitiated ? TaskPriority::userInitiated : TaskPriority::utility,
        [extensionScanner, infoPlists = std::move(infoPlists)] {
            return extensionScanner->inventory(infoPlists.get());
        }));
}

void AppModel::applyScan(const ScanResult &scan)
{
    setResult(scan);

    // Apps in a folder that cannot be read are not gone; the installed-app scan tells of the folder.
    m_unreadAppFolders.clear();
    for (const QString &folder : AppResolver::defaultSearchRoots(m_systemRoot)) {
        if (InstalledAppsScanner::folderIssue(m_systemRoot, folder))
            m_unreadAppFolders.append(folder);
    }
    m_missingPathCache.clear();
    for (const Grant &grant : std::as_const(m_result.grants)) {
        if (grant.app.path && !m_missingPathCache.contains(*grant.app.path))
            m_missingPathCache.insert(*grant.app.path, !m_systemRoot.exists(*grant.app.path));
    }

    rebuildTrustCache();
    updateScanChanges(m_result);

    if (m_selectedGrantID) {
        const bool present = std::any_of(m_result.grants.cbegin(), m_result.grants.cend(),
                                         [this](const Grant &grant) { return grant.id() == *m_selectedGrantID; });
        if (!present)
            setSelectedGrantID(std::nullopt);
    }

    QStringList keys; // of the granted grants, position by position in the scan; empty for the others
    keys.reserve(m_result.grants.size());
    QSet<QString> grantedKeys;
    grantedKeys.reserve(m_result.grants.size());
    for (const Grant &grant : std::as_const(m_result.grants)) {
        keys.append(grant.isGranted() ? knownGrantKey(grant) : QString());
        if (grant.isGranted())
            grantedKeys.insert(keys.constLast());
    }
    if (!m_watchInitialized)
        m_watchInitialized = true; // the first scan since launch or reset only seeds the known keys
    else if (m_notifyOnNewGrants)
        notifyNewGrants(m_result.grants, keys, grantedKeys);
    // Grants that appear while notifications are off are never announced later.
    m_knownGrantKeys = std::move(grantedKeys);

    setHasScanned(true);
    m_scanInFlight = false;
    if (std::exchange(m_userScanFollows, false)) {
        // Started before the signal, so that whoever then waits for a later scan waits for this one rather
        // than starting another.
        m_scanInFlight = true;
        startPermissionScan(true);
    } else {
        setIsScanning(false);
    }
    Q_EMIT scanApplied();
}

void AppModel::notifyNewGrants(const QList<Grant> &grants, const QStringList &keys,
                               const QSet<QString> &grantedKeys)
{
    QSet<QString> newKeys = grantedKeys - m_knownGrantKeys;
    for (qsizetype i = 0; i < grants.size(); ++i) {
        if (newKeys.isEmpty())
            return;
        const Grant &grant = grants.at(i);
        const QString &key = keys.at(i);
        // A grant not granted has an empty key, which no granted key equals.
        if (!newKeys.contains(key) || m_fullyTrustedAppKeys.contains(grant.app.bestIdentifier()))
            continue;
        newKeys.remove(key); // one notification per key, also when both databases hold it
        m_notifications->notifyNewGrant(grant.app.bestDisplayName(), grant.permission, grant.journalKey());
    }
}

void AppModel::updateScanChanges(const ScanResult &scan)
{
    if (!blockingScanIssues().isEmpty()) {
        // Without a readable database every grant would look removed; the baseline stays as it is.
        m_comparisonFailure.reset();
        setChangeMarkers({});
        setRemovedGrants({});
        setSnapshotError(std::nullopt);
        return;
    }
    ScanChanges changes;
    try {
        // The app paths were looked up a moment ago, for this very scan.
        // Only granted grants are compared; narrowing in place spares a copy of the scan's grants.
        // The grants of a source that could not be read are not gone: their rows are left out.
        changes = m_snapshotStore->compareWithBaseline(
            scan, presentApps(), [](const Grant &grant) { return grant.isGranted(); }, unreadSourceRows());
    } catch (const StoreError &error) {
        m_comparisonFailure = u"Snapshot failed: "_s + error.localizedDescription();
        setChangeMarkers({});
        setRemovedGrants({});
        setSnapshotError(m_comparisonFailure);
        return;
    }
    m_comparisonFailure.reset();

    // A granted grant that is now denied is not gone: it was turned off.
    QSet<QString> denied;
    for (const Grant &grant : std::as_const(m_result.grants)) {
        if (grant.state == deniedState)
            denied.insert(grant.journalKey());
    }
    QList<GrantSnapshotEntry> removed;
    removed.reserve(changes.removed.size());
    for (const GrantSnapshotEntry &row : std::as_const(changes.removed)) {
        if (denied.contains(row.key))
            changes.markers.insert(row.key, GrantChangeKind::Disabled);
        else
            removed.append(row);
    }
    setChangeMarkers(changes.markers);
    setRemovedGrants(removed);
    setBaselineDate(changes.baselineScannedAt);
    setSnapshotError(std::nullopt);
}

QList<ScanIssue> AppModel::blockingScanIssues() const
{
    QList<ScanIssue> blocking;
    std::copy_if(m_result.issues.cbegin(), m_result.issues.cend(), std::back_inserter(blocking), isBlocking);
    return blocking;
}

bool AppModel::permissionDataNeedsFDA() const
{
    return std::any_of(m_result.issues.cbegin(), m_result.issues.cend(),
                       [](const ScanIssue &issue) { return isBlocking(issue) && mentionsFullDiskAccess(issue); });
}

std::optional<QString> AppModel::changesUncheckedReason() const
{
    const QList<ScanIssue> blocking = blockingScanIssues();
    if (blocking.isEmpty())
        return m_comparisonFailure;
    QStringList lines;
    for (const ScanIssue &issue : blocking) {
        QString line = u"%1 couldn't be read: %2"_s.arg(issue.sourceDatabase, issue.message);
        if (!line.endsWith(u'.'))
            line += u'.';
        if (!lines.contains(line)) // a database listed twice
            lines.append(line);
    }
    return lines.join(u'\n');
}

std::function<bool(const GrantSnapshotEntry &row)> AppModel::unreadSourceRows() const
{
    // A row's key begins with its service's part, as every journal key does.
    QStringList prefixes;
    for (const QString &service : m_scanner->unreadServices(m_result)) {
        Grant grant;
        grant.service = service;
        prefixes.append(grant.journalKey().section(u'.', 0, 0) + u'.');
    }
    if (prefixes.isEmpty())
        return {};
    return [prefixes](const GrantSnapshotEntry &row) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(),
                           [&row](const QString &prefix) { return row.key.startsWith(prefix); });
    };
}

QList<ScanIssue> AppModel::appWideIssues() const
{
    if (!permissionDataNeedsFDA())
        return m_result.issues;
    // The Full Disk Access state already explains these.
    QList<ScanIssue> issues;
    std::copy_if(m_result.issues.cbegin(), m_result.issues.cend(), std::back_inserter(issues),
                 [](const ScanIssue &issue) { return !mentionsFullDiskAccess(issue); });
    return issues;
}

void AppModel::postIfCurrent(quint64 generation, std::function<void()> apply)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, apply = std::move(apply)] {
            if (generation == m_scanGeneration)
                apply();
        },
        Qt::QueuedConnection);
}
