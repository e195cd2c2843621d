// The local-data reset of AppModel: back to the state of a first launch without a restart.

#include "AppModel.h"

#include "SoftwareUpdateController.h"

#include "core/TessivoLocalDataResetter.h"
#include "platform/SoftwareUpdater.h"

void AppModel::resetLocalData()
{
    // First, so that every task started earlier drops its result, and so that an older app scan
    // that has not yet written InstalledApps.json never will once the resetter has removed it.
    ++m_scanGeneration;

    m_softwareUpdates->updater().setAutomaticallyChecksForUpdates(false);
    setNotifyOnNewGrants(false);
    setAdvancedActionsEnabled(false);
    setPendingAction(std::nullopt);
    setHideDeletedApps(false);
    setHideTrustedApps(false);
    setShowAllPermissions(false);
    setHasCompletedOnboarding(false);

    setResult(ScanResult{});
    setExtensions({});
    setExtensionGrouping(ExtensionGrouping::byExtension);
    setSelectedExtensionGroupID(std::nullopt);
    setSignatures({});
    m_pendingSignatures.clear();
    setInstalledApps({});
    setInstalledAppScanIssues({});
    setScannedAppCount(0);
    setIsScanningApps(false);
    setHasScannedApps(false);
    setIsScanning(false);
    setHasScanned(false);
    m_scanInFlight = false;
    m_userScanFollows = false;
    m_inventoryInFlight = false;
    m_hasExtensionInventory = false;
    m_extensionSourceProblems.clear();
    setSelectedFilter(GrantFilter::all);
    setSelectedSort(GrantSort::risk);
    setSelectedGrantID(std::nullopt);
    setSelectedAppKey(std::nullopt);
    setSelectedPermissionService(std::nullopt);
    setReviewingGrant(std::nullopt);
    setSelectedTrustedAppKey(std::nullopt);
    setSearchText(QString());
    setAppsHighRiskOnly(false);
    setIsFullView(false);
    setFocusedReturnDestination(SidebarItem::global);
    setViewMode(SidebarItem::global);
    setJournalEntries({});
    setChangeMarkers({});
    setRemovedGrants({});
    setBaselineDate(std::nullopt);
    setJournalError(std::nullopt);
    m_comparisonFailure.reset();
    setSnapshotError(std::nullopt);
    setActionMessage(std::nullopt);
    m_trustedApps.clear();
    setTrustedAppKeys({});
    setFullyTrustedAppKeys({});
    setSecurityTrustedApps({});
    m_missingTrustedLastScan.clear();
    m_missingPathCache.clear();
    m_unreadAppFolders.clear();
    m_knownGrantKeys.clear();
    m_watchInitialized = false;
    setIsShowingCleanupHelp(false);
    setIsShowingCoverage(false);
    setIsShowingAdvanced(false);

    std::optional<QString> message;
    try {
        TessivoLocalDataResetter(*m_journalStore, *m_snapshotStore, *m_installedAppScanStore,
                                 TessivoPreferenceKey::all())
            .reset(m_userDefaults);
    } catch (const TessivoLocalDataResetError &error) {
        message = error.errorDescription();
    }

    scanInstalledApps(true);
    refresh(false);

    QMetaObject::invokeMethod(
        this,
        [this, message] {
            if (message)
                setActionMessage(message);
            else
                setIsShowingOnboarding(true);
        },
        Qt::QueuedConnection);
}
