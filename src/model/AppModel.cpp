#include "AppModel.h"

#include "NotificationManager.h"
#include "SoftwareUpdateController.h"

#include "core/InstalledAppScanStore.h"
#include "core/JournalStore.h"
#include "core/ScanSnapshotStore.h"
#include "core/TCCScanner.h"
#include "platform/UserDefaults.h"

#include <QDir>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {
const auto installedAppsFileName = u"InstalledApps.json"_s;

TCCScannerOptions scannerOptions(const AppConfig::Switches &edition, const SystemRoot &root)
{
    TCCScannerOptions options;
    if (edition.appStoreMode) {
        options.databasePaths = {u"/Library/Application Support/com.apple.TCC/TCC.db"_s};
    } else {
        options.databasePaths = TCCDatabasePaths::defaults(root.homeDirectory());
        options.locationClientsPaths = TCCDatabasePaths::locationDefaults();
        options.notificationPrefsPaths = TCCDatabasePaths::notificationDefaults(root.homeDirectory());
    }
    options.includeDenied = true;
    return options;
}

} // namespace

AppModel::AppModel(const Services &services, QObject *parent)
    : QObject(parent),
      m_userDefaults(services.userDefaults),
      m_systemRoot(services.systemRoot),
      m_workspace(services.workspace),
      m_processRunner(services.processRunner),
      m_codeSigning(services.codeSigning),
      m_edition(services.edition)
{
    // The updater starts first, before any other state.
    m_softwareUpdates = new SoftwareUpdateController(services.softwareUpdater, this);
    m_scanner = std::make_unique<TCCScanner>(scannerOptions(m_edition, m_systemRoot), m_systemRoot,
                                             services.applicationLocator, &services.codeSigning);
    m_notifications = new NotificationManager(services.userNotifications, this);
    m_extensionScanner = std::make_unique<ExtensionScanner>(services.systemRoot, services.processRunner);
    m_journalStore = std::make_unique<JournalStore>(services.dataFolder, services.systemRoot);
    m_snapshotStore = std::make_unique<ScanSnapshotStore>(services.dataFolder, services.systemRoot);
    m_installedAppScanStore = std::make_unique<InstalledAppScanStore>(
        QDir(services.dataFolder).filePath(installedAppsFileName), services.systemRoot);

    // Read straight from the user defaults: the setters would write them back.
    m_notifyOnNewGrants = m_userDefaults.boolValue(notifyOnNewGrantsKey());
    m_advancedActionsEnabled = m_userDefaults.boolValue(advancedActionsEnabledKey());
    m_hideDeletedApps = m_userDefaults.boolValue(hideDeletedAppsKey());
    m_hideTrustedApps = m_userDefaults.boolValue(hideTrustedAppsKey());
    m_showAllPermissions = m_userDefaults.boolValue(showAllPermissionsKey());
    m_hasCompletedOnboarding = m_userDefaults.boolValue(hasCompletedOnboardingKey());
    m_isShowingOnboarding = !m_hasCompletedOnboarding;
    loadTrustLists();
    const QStringList recognized = m_userDefaults.stringList(securityTrustedAppsKey());
    m_securityTrustedApps = QSet<QString>(recognized.cbegin(), recognized.cend());
    startUp(services.userNotifications);
}

void AppModel::assignSetting(bool &field, bool value, void (AppModel::*signal)(), const QString &key)
{
    assign(field, value, signal);
    m_userDefaults.setValue(key, value);
}

void AppModel::setNotifyOnNewGrants(bool value)
{
    assignSetting(m_notifyOnNewGrants, value, &AppModel::notifyOnNewGrantsChanged, notifyOnNewGrantsKey());
    if (value)
        m_notifications->requestAuthorizationIfNeeded();
}

void AppModel::setAdvancedActionsEnabled(bool value)
{
    assignSetting(m_advancedActionsEnabled, value, &AppModel::advancedActionsEnabledChanged,
                  advancedActionsEnabledKey());
}

void AppModel::setHideDeletedApps(bool value)
{
    assignSetting(m_hideDeletedApps, value, &AppModel::hideDeletedAppsChanged, hideDeletedAppsKey());
}

void AppModel::setHideTrustedApps(bool value)
{
    assignSetting(m_hideTrustedApps, value, &AppModel::hideTrustedAppsChanged, hideTrustedAppsKey());
}

void AppModel::setShowAllPermissions(bool value)
{
    assignSetting(m_showAllPermissions, value, &AppModel::showAllPermissionsChanged, showAllPermissionsKey());
}

void AppModel::setHasCompletedOnboarding(bool value)
{
    assignSetting(m_hasCompletedOnboarding, value, &AppModel::hasCompletedOnboardingChanged,
                  hasCompletedOnboardingKey());
}

void AppModel::setResult(const ScanResult &value)
{
    assign(m_result, value, &AppModel::resultChanged);
}

void AppModel::setExtensions(const QList<InstalledExtension> &value)
{
    assign(m_extensions, value, &AppModel::extensionsChanged);
}

void AppModel::setExtensionGrouping(ExtensionGrouping value)
{
    assign(m_extensionGrouping, value, &AppModel::extensionGroupingChanged);
}

void AppModel::setSelectedExtensionGroupID(const std::optional<QString> &value)
{
    assign(m_selectedExtensionGroupID, value, &AppModel::selectedExtensionGroupIDChanged);
}

void AppModel::setSignatures(const Signatures &value)
{
    assign(m_signatures, value, &AppModel::signaturesChanged);
}

void AppModel::setInstalledApps(const QList<InstalledApp> &value)
{
    assign(m_installedApps, value, &AppModel::installedAppsChanged);
}

void AppModel::setInstalledAppScanIssues(const QList<InstalledAppsScanner::DiscoveryIssue> &value)
{
    assign(m_installedAppScanIssues, value, &AppModel::installedAppScanIssuesChanged);
}

void AppModel::setIsScanningApps(bool value)
{
    assign(m_isScanningApps, value, &AppModel::isScanningAppsChanged);
}

void AppModel::setHasScannedApps(bool value)
{
    assign(m_hasScannedApps, value, &AppModel::hasScannedAppsChanged);
}

void AppModel::setScannedAppCount(int value)
{
    assign(m_scannedAppCount, value, &AppModel::scannedAppCountChanged);
}

void AppModel::setSecurityTrustedApps(const QSet<QString> &value)
{
    assign(m_securityTrustedApps, value, &AppModel::securityTrustedAppsChanged);
}

void AppModel::setIsScanning(bool value)
{
    assign(m_isScanning, value, &AppModel::isScanningChanged);
}

void AppModel::setHasScanned(bool value)
{
    assign(m_hasScanned, value, &AppModel::hasScannedChanged);
}

void AppModel::setSelectedFilter(GrantFilter value)
{
    assign(m_selectedFilter, value, &AppModel::selectedFilterChanged);
}

void AppModel::setSelectedSort(GrantSort value)
{
    assign(m_selectedSort, value, &AppModel::selectedSortChanged);
}

void AppModel::setSelectedGrantID(const std::optional<QString> &value)
{
    assign(m_selectedGrantID, value, &AppModel::selectedGrantIDChanged);
}

void AppModel::setSearchText(const QString &value)
{
    assign(m_searchText, value, &AppModel::searchTextChanged);
}

void AppModel::setIsFullView(bool value)
{
    assign(m_isFullView, value, &AppModel::isFullViewChanged);
}

void AppModel::setFocusedReturnDestination(SidebarItem value)
{
    assign(m_focusedReturnDestination, value, &AppModel::focusedReturnDestinationChanged);
}

void AppModel::setViewMode(SidebarItem value)
{
    assign(m_viewMode, value, &AppModel::viewModeChanged);
}

void AppModel::setSelectedAppKey(const std::optional<QString> &value)
{
    assign(m_selectedAppKey, value, &AppModel::selectedAppKeyChanged);
}

void AppModel::setSelectedPermissionService(const std::optional<QString> &value)
{
    assign(m_selectedPermissionService, value, &AppModel::selectedPermissionServiceChanged);
}

void AppModel::setReviewingGrant(const std::optional<Grant> &value)
{
    assign(m_reviewingGrant, value, &AppModel::reviewingGrantChanged);
}

void AppModel::setAppsHighRiskOnly(bool value)
{
    assign(m_appsHighRiskOnly, value, &AppModel::appsHighRiskOnlyChanged);
}

void AppModel::setJournalEntries(const JournalEntries &value)
{
    assign(m_journalEntries, value, &AppModel::journalEntriesChanged);
}

void AppModel::setChangeMarkers(const ChangeMarkers &value)
{
    assign(m_changeMarkers, value, &AppModel::changeMarkersChanged);
}

void AppModel::setRemovedGrants(const QList<GrantSnapshotEntry> &value)
{
    assign(m_removedGrants, value, &AppModel::removedGrantsChanged);
}

void AppModel::setBaselineDate(const std::optional<QDateTime> &value)
{
    assign(m_baselineDate, value, &AppModel::baselineDateChanged);
}

void AppModel::setJournalError(const std::optional<QString> &value)
{
    assign(m_journalError, value, &AppModel::journalErrorChanged);
}

void AppModel::setSnapshotError(const std::optional<QString> &value)
{
    assign(m_snapshotError, value, &AppModel::snapshotErrorChanged);
}

void AppModel::setPendingAction(const std::optional<PendingGrantAction> &value)
{
    assign(m_pendingAction, value, &AppModel::pendingActionChanged);
}

void AppModel::setActionMessage(const std::optional<QString> &value)
{
    assign(m_actionMessage, value, &AppModel::actionMessageChanged);
}

void AppModel::setTrustedAppKeys(const QSet<QString> &value)
{
    assign(m_trustedAppKeys, value, &AppModel::trustedAppKeysChanged);
}

void AppModel::setFullyTrustedAppKeys(const QSet<QString> &value)
{
    assign(m_fullyTrustedAppKeys, value, &AppModel::fullyTrustedAppKeysChanged);
}

void AppModel::setSelectedTrustedAppKey(const std::optional<QString> &value)
{
    assign(m_selectedTrustedAppKey, value, &AppModel::selectedTrustedAppKeyChanged);
}

void AppModel::setIsShowingOnboarding(bool value)
{
    assign(m_isShowingOnboarding, value, &AppModel::isShowingOnboardingChanged);
}

void AppModel::setIsShowingCleanupHelp(bool value)
{
    assign(m_isShowingCleanupHelp, value, &AppModel::isShowingCleanupHelpChanged);
}

void AppModel::setIsShowingCoverage(bool value)
{
    assign(m_isShowingCoverage, value, &AppModel::isShowingCoverageChanged);
}

void AppModel::setIsShowingAdvanced(bool value)
{
    assign(m_isShowingAdvanced, value, &AppModel::isShowingAdvancedChanged);
}

QList<Grant> AppModel::grantedGrants() const
{
    // Usually every grant is granted: the list is then shared, not copied grant by grant.
    const auto firstNotGranted = std::find_if_not(m_result.grants.cbegin(), m_result.grants.cend(),
                                                  [](const Grant &grant) { return grant.isGranted(); });
    if (firstNotGranted == m_result.grants.cend())
        return m_result.grants;
    QList<Grant> granted;
    granted.reserve(m_result.grants.size());
    std::copy_if(m_result.grants.cbegin(), m_result.grants.cend(), std::back_inserter(granted),
                 [](const Grant &grant) { return grant.isGranted(); });
    return granted;
}

ScanResult AppModel::grantedResult() const
{
    return ScanResult{m_result.generatedAt, m_result.databases, grantedGrants(), m_result.issues,
                      m_result.sharedIdentifiers};
}

void AppModel::openDestination(SidebarItem page, SidebarItem returnTo)
{
    setIsFullView(false);
    setFocusedReturnDestination(returnTo);
    setViewMode(page);
}

void AppModel::showPermission(const QString &service)
{
    setSelectedPermissionService(service);
    setViewMode(SidebarItem::permissions);
}

void AppModel::showApp(const QString &appKey)
{
    setSelectedAppKey(appKey);
    setViewMode(SidebarItem::apps);
}
