#pragma once

#include "core/CodeSignature.h"
#include "core/ExtensionScanner.h"
#include "core/GrantChangeKind.h"
#include "core/InstalledApp.h"
#include "core/InstalledAppsScanner.h"
#include "core/JournalEntry.h"
#include "core/Records.h"
#include "core/ScanSnapshot.h"
#include "core/TessivoPreferenceKey.h"
#include "model/AppConfig.h"
#include "model/ModelEnumerations.h"
#include "model/SidebarItem.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ApplicationLocator;
class CodeSigning;
class InfoPlistCache;
struct AppGroup;
struct ExtensionGroup;
struct FullyTrustCandidate;
class InstalledAppScanStore;
class JournalStore;
struct PermissionGroup;
class SavePanel;
class NotificationManager;
class ProcessRunner;
class ScanSnapshotStore;
class SoftwareUpdateController;
class SoftwareUpdater;
class SystemRoot;
class TCCScanner;
class QThreadPool;
class QTimer;
class UserDefaults;
class UserNotifications;
class Workspace;

/// The application's single state object: what every page, pane and sheet reads and calls.
///
/// Lives on the main thread, like all its members; background work hands its results back to this
/// thread before anything here is touched. Every published value is a property whose NOTIFY signal
/// is emitted on every assignment, also when the value stays the same, and `changed()` follows each
/// of them for views that rebuild from the whole model. The six settings are written to the user
/// defaults on every assignment. Services are injected and must outlive the model.
class AppModel final : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("model/NotificationManager.h")
    Q_MOC_INCLUDE("model/SoftwareUpdateController.h")
    Q_PROPERTY(SoftwareUpdateController *softwareUpdates READ softwareUpdates CONSTANT)
    Q_PROPERTY(NotificationManager *notifications READ notifications CONSTANT)
    Q_PROPERTY(ScanResult result READ result WRITE setResult NOTIFY resultChanged)
    Q_PROPERTY(QList<InstalledExtension> extensions READ extensions WRITE setExtensions NOTIFY extensionsChanged)
    Q_PROPERTY(ExtensionGrouping extensionGrouping READ extensionGrouping WRITE setExtensionGrouping NOTIFY extensionGroupingChanged)
    Q_PROPERTY(std::optional<QString> selectedExtensionGroupID READ selectedExtensionGroupID WRITE setSelectedExtensionGroupID NOTIFY selectedExtensionGroupIDChanged)
    Q_PROPERTY(Signatures signatures READ signatures WRITE setSignatures NOTIFY signaturesChanged)
    Q_PROPERTY(QList<InstalledApp> installedApps READ installedApps WRITE setInstalledApps NOTIFY installedAppsChanged)
    Q_PROPERTY(QList<InstalledAppsScanner::DiscoveryIssue> installedAppScanIssues READ installedAppScanIssues
                   WRITE setInstalledAppScanIssues NOTIFY installedAppScanIssuesChanged)
    Q_PROPERTY(bool isScanningApps READ isScanningApps WRITE setIsScanningApps NOTIFY isScanningAppsChanged)
    Q_PROPERTY(bool hasScannedApps READ hasScannedApps WRITE setHasScannedApps NOTIFY hasScannedAppsChanged)
    Q_PROPERTY(int scannedAppCount READ scannedAppCount WRITE setScannedAppCount NOTIFY scannedAppCountChanged)
    Q_PROPERTY(QSet<QString> securityTrustedApps READ securityTrustedApps WRITE setSecurityTrustedApps NOTIFY securityTrustedAppsChanged)
    Q_PROPERTY(bool isScanning READ isScanning WRITE setIsScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(GrantFilter selectedFilter READ selectedFilter WRITE setSelectedFilter NOTIFY selectedFilterChanged)
    Q_PROPERTY(GrantSort selectedSort READ selectedSort WRITE setSelectedSort NOTIFY selectedSortChanged)
    Q_PROPERTY(std::optional<QString> selectedGrantID READ selectedGrantID WRITE setSelectedGrantID NOTIFY selectedGrantIDChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isFullView READ isFullView WRITE setIsFullView NOTIFY isFullViewChanged)
    Q_PROPERTY(SidebarItem focusedReturnDestination READ focusedReturnDestination WRITE setFocusedReturnDestination NOTIFY focusedReturnDestinationChanged)
    Q_PROPERTY(SidebarItem viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(std::optional<QString> selectedAppKey READ selectedAppKey WRITE setSelectedAppKey NOTIFY selectedAppKeyChanged)
    Q_PROPERTY(std::optional<QString> selectedPermissionService READ selectedPermissionService WRITE setSelectedPermissionService NOTIFY selectedPermissionServiceChanged)
    Q_PROPERTY(std::optional<Grant> reviewingGrant READ reviewingGrant WRITE setReviewingGrant NOTIFY reviewingGrantChanged)
    Q_PROPERTY(bool appsHighRiskOnly READ appsHighRiskOnly WRITE setAppsHighRiskOnly NOTIFY appsHighRiskOnlyChanged)
    Q_PROPERTY(JournalEntries journalEntries READ journalEntries WRITE setJournalEntries NOTIFY journalEntriesChanged)
    Q_PROPERTY(ChangeMarkers changeMarkers READ changeMarkers WRITE setChangeMarkers NOTIFY changeMarkersChanged)
    Q_PROPERTY(QList<GrantSnapshotEntry> removedGrants READ removedGrants WRITE setRemovedGrants NOTIFY removedGrantsChanged)
    Q_PROPERTY(std::optional<QDateTime> baselineDate READ baselineDate WRITE setBaselineDate NOTIFY baselineDateChanged)
    Q_PROPERTY(std::optional<QString> journalError READ journalError WRITE setJournalError NOTIFY journalErrorChanged)
    Q_PROPERTY(std::optional<QString> snapshotError READ snapshotError WRITE setSnapshotError NOTIFY snapshotErrorChanged)
    Q_PROPERTY(std::optional<PendingGrantAction> pendingAction READ pendingAction WRITE setPendingAction NOTIFY pendingActionChanged)
    Q_PROPERTY(std::optional<QString> actionMessage READ actionMessage WRITE setActionMessage NOTIFY actionMessageChanged)
    Q_PROPERTY(QSet<QString> trustedAppKeys READ trustedAppKeys WRITE setTrustedAppKeys NOTIFY trustedAppKeysChanged)
    Q_PROPERTY(QSet<QString> fullyTrustedAppKeys READ fullyTrustedAppKeys WRITE setFullyTrustedAppKeys NOTIFY fullyTrustedAppKeysChanged)
    Q_PROPERTY(std::optional<QString> selectedTrustedAppKey READ selectedTrustedAppKey WRITE setSelectedTrustedAppKey NOTIFY selectedTrustedAppKeyChanged)
    Q_PROPERTY(bool isShowingOnboarding READ isShowingOnboarding WRITE setIsShowingOnboarding NOTIFY isShowingOnboardingChanged)
    Q_PROPERTY(bool isShowingCleanupHelp READ isShowingCleanupHelp WRITE setIsShowingCleanupHelp NOTIFY isShowingCleanupHelpChanged)
    Q_PROPERTY(bool isShowingCoverage READ isShowingCoverage WRITE setIsShowingCoverage NOTIFY isShowingCoverageChanged)
    Q_PROPERTY(bool isShowingAdvanced READ isShowingAdvanced WRITE setIsShowingAdvanced NOTIFY isShowingAdvancedChanged)
    Q_PROPERTY(bool notifyOnNewGrants READ notifyOnNewGrants WRITE setNotifyOnNewGrants NOTIFY notifyOnNewGrantsChanged)
    Q_PROPERTY(bool advancedActionsEnabled READ advancedActionsEnabled WRITE setAdvancedActionsEnabled NOTIFY advancedActionsEnabledChanged)
    Q_PROPERTY(bool hideDeletedApps READ hideDeletedApps WRITE setHideDeletedApps NOTIFY hideDeletedAppsChanged)
    Q_PROPERTY(bool hideTrustedApps READ hideTrustedApps WRITE setHideTrustedApps NOTIFY hideTrustedAppsChanged)
    Q_PROPERTY(bool showAllPermissions READ showAllPermissions WRITE setShowAllPermissions NOTIFY showAllPermissionsChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)

public:
    /// The platform services the model works through, chosen by the application.
    struct Services
    {
        UserDefaults &userDefaults;        ///< the standard user defaults
        const SystemRoot &systemRoot;      ///< where logical macOS paths are read
        SoftwareUpdater &softwareUpdater;
        UserNotifications &userNotifications;
        const ProcessRunner &processRunner; ///< runs the system tools the scanners ask for
        /// The local folder of Journal.json, LastScan.json and InstalledApps.json ("Tessivo Full"
        /// in the Application Support folder); created when a file is first written.
        QString dataFolder;
        /// Finds apps by bundle identifier for the permission scanner.
        const ApplicationLocator &applicationLocator;
        /// Reads the code signatures of the installed-app scan and the single checks.
        const CodeSigning &codeSigning;
        Workspace &workspace; ///< opens addresses, reveals and trashes files, holds the clipboard
        /// The edition's switches: which sources the scanner reads, whether extensions are listed.
        AppConfig::Switches edition = {AppConfig::appStoreMode(), AppConfig::extensionsEnabled()};
    };

    /// App key to the journal keys an app held when the user trusted it.
    using TrustedApps = QHash<QString, QSet<QString>>;
    /// App path to the result of its on-demand signature check.
    using Signatures = QHash<QString, CodeSignature>;
    /// Journal key to the user's entry.
    using JournalEntries = QHash<QString, JournalEntry>;
    /// Journal key to how the grant differs from the reviewed baseline.
    using ChangeMarkers = QHash<QString, GrantChangeKind>;

    /// Reads the settings and the trust and recognized lists from the user defaults (absent values
    /// are false or empty) and shows the welcome sheet until onboarding has been completed; then loads
    /// the journal and the installed-app cache, starts the first app and permission scans and the
    /// 60-second watch timer.
    explicit AppModel(const Services &services, QObject *parent = nullptr);
    /// Waits for the model's background work, which uses its scanner, stores and services.
    ~AppModel() override;
    /// Waits up to `timeout` for the background work; whether none runs any more. Work stuck in a read
    /// that never returns (a file on a hung network file system) runs for ever, and the model must then
    /// outlive it: the program ends without destroying it.
    [[nodiscard]] bool waitForBackgroundWork(std::chrono::milliseconds timeout);

    // User-defaults keys of the model's entries.
    [[nodiscard]] static QString notifyOnNewGrantsKey() { return TessivoPreferenceKey::notifyOnNewGrants(); }
    [[nodiscard]] static QString advancedActionsEnabledKey() { return TessivoPreferenceKey::advancedActionsEnabled(); }
    [[nodiscard]] static QString hideDeletedAppsKey() { return TessivoPreferenceKey::hideDeletedApps(); }
    [[nodiscard]] static QString hideTrustedAppsKey() { return TessivoPreferenceKey::hideTrustedApps(); }
    [[nodiscard]] static QString showAllPermissionsKey() { return TessivoPreferenceKey::showAllPermissions(); }
    [[nodiscard]] static QString trustedAppsKey() { return TessivoPreferenceKey::trustedApps(); }
    [[nodiscard]] static QString fullyTrustedAppsKey() { return TessivoPreferenceKey::fullyTrustedApps(); }
    [[nodiscard]] static QString hasCompletedOnboardingKey() { return TessivoPreferenceKey::hasCompletedOnboarding(); }
    [[nodiscard]] static QString missingTrustedLastScanKey() { return TessivoPreferenceKey::missingTrustedLastScan(); }
    [[nodiscard]] static QString securityTrustedAppsKey() { return TessivoPreferenceKey::securityRecognizedApps(); }

    /// The trusted apps as stored under `trustedAppsKey()`: compact JSON, an object of app keys to sorted
    /// lists of journal keys.
    [[nodiscard]] static QByteArray encodeTrustedApps(const TrustedApps &apps);
    /// The stored trusted apps; anything that is not an object of lists of texts counts as no trust.
    [[nodiscard]] static TrustedApps decodeTrustedApps(const QByteArray &data);

    /// The edition the model was built for (`Services::edition`).
    [[nodiscard]] const AppConfig::Switches &edition() const { return m_edition; }

    [[nodiscard]] SoftwareUpdateController *softwareUpdates() const { return m_softwareUpdates; }
    [[nodiscard]] NotificationManager *notifications() const { return m_notifications; }
    /// The desktop services, for what a view does without the model's help: show a file in the file
    /// manager, put text on the clipboard.
    [[nodiscard]] Workspace &workspace() const { return m_workspace; }

    /// The last applied permission scan, granted and denied grants with its issues.
    [[nodiscard]] const ScanResult & result() const { return m_result; }
    /// Extensions found with the last applied scan; always empty when extensions are disabled.
    [[nodiscard]] const QList<InstalledExtension> &extensions() const { return m_extensions; }
    /// Grouping of the Extensions page.
    [[nodiscard]] ExtensionGrouping extensionGrouping() const { return m_extensionGrouping; }
    /// Id of the selected extension group.
    [[nodiscard]] const std::optional<QString> & selectedExtensionGroupID() const { return m_selectedExtensionGroupID; }
    /// Results of single on-demand signature checks.
    [[nodiscard]] const Signatures &signatures() const { return m_signatures; }
    /// Installed apps with their signatures, in name order.
    [[nodiscard]] const QList<InstalledApp> &installedApps() const { return m_installedApps; }
    /// Folders the last app scan could not read.
    [[nodiscard]] const QList<InstalledAppsScanner::DiscoveryIssue> &installedAppScanIssues() const
    {
        return m_installedAppScanIssues;
    }
    /// An installed-app scan runs.
    [[nodiscard]] bool isScanningApps() const { return m_isScanningApps; }
    /// An installed-app scan has finished since launch or reset.
    [[nodiscard]] bool hasScannedApps() const { return m_hasScannedApps; }
    /// Apps checked so far by the running app scan; the final count afterwards.
    [[nodiscard]] int scannedAppCount() const { return m_scannedAppCount; }
    /// `InstalledApp.securityKey` values the user marked as recognized.
    [[nodiscard]] const QSet<QString> & securityTrustedApps() const { return m_securityTrustedApps; }
    /// A user-started permission scan runs.
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    /// A permission scan has been applied since launch or reset.
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    /// True while the extension inventory, which comes apart from the permission scan, is being taken.
    [[nodiscard]] bool isTakingExtensionInventory() const { return m_inventoryInFlight; }
    /// An extension inventory has come since the launch or the last reset: until then an empty
    /// `extensions()` means "not known yet", not "none".
    [[nodiscard]] bool hasExtensionInventory() const { return m_hasExtensionInventory; }
    /// The sources the last extension inventory could not read (its tool failed, was stopped or printed
    /// what could not be read): `extensions()` lacks what they list. Set with `extensions()`.
    [[nodiscard]] const QList<ExtensionScanner::SourceProblem> &extensionSourceProblems() const
    {
        return m_extensionSourceProblems;
    }
    /// Row filter of the report's grant list.
    [[nodiscard]] GrantFilter selectedFilter() const { return m_selectedFilter; }
    /// Order of the report's grant list.
    [[nodiscard]] GrantSort selectedSort() const { return m_selectedSort; }
    /// The selected grant (a `Grant::id()`).
    [[nodiscard]] const std::optional<QString> & selectedGrantID() const { return m_selectedGrantID; }
    /// The window's one search text, applied per page.
    [[nodiscard]] const QString & searchText() const { return m_searchText; }
    /// Full workspace instead of the overview or a focused page.
    [[nodiscard]] bool isFullView() const { return m_isFullView; }
    /// The page the Back bar of a focused page returns to.
    [[nodiscard]] SidebarItem focusedReturnDestination() const { return m_focusedReturnDestination; }
    /// The page shown.
    [[nodiscard]] SidebarItem viewMode() const { return m_viewMode; }
    /// The app selected on the Apps page.
    [[nodiscard]] const std::optional<QString> & selectedAppKey() const { return m_selectedAppKey; }
    /// The permission (TCC service) selected on the Permissions page.
    [[nodiscard]] const std::optional<QString> & selectedPermissionService() const { return m_selectedPermissionService; }
    /// Item of the grant-review sheet; only ever set back to absent.
    [[nodiscard]] const std::optional<Grant> & reviewingGrant() const { return m_reviewingGrant; }
    /// The Apps list's high-risk-only filter; not persisted.
    [[nodiscard]] bool appsHighRiskOnly() const { return m_appsHighRiskOnly; }
    /// Copy of the journal store's entries.
    [[nodiscard]] const JournalEntries &journalEntries() const { return m_journalEntries; }
    /// Changes since the reviewed baseline.
    [[nodiscard]] const ChangeMarkers &changeMarkers() const { return m_changeMarkers; }
    /// Baseline rows that are gone since the review.
    [[nodiscard]] const QList<GrantSnapshotEntry> &removedGrants() const { return m_removedGrants; }
    /// Time of the reviewed baseline.
    [[nodiscard]] const std::optional<QDateTime> & baselineDate() const { return m_baselineDate; }
    /// "Journal load failed: " or "Journal save failed: " and the error.
    [[nodiscard]] const std::optional<QString> & journalError() const { return m_journalError; }
    /// "Snapshot failed: " and the error's description.
    [[nodiscard]] const std::optional<QString> & snapshotError() const { return m_snapshotError; }
    /// The destructive action awaiting confirmation.
    [[nodiscard]] const std::optional<PendingGrantAction> & pendingAction() const { return m_pendingAction; }
    /// Result text of a user action, shown until dismissed.
    [[nodiscard]] const std::optional<QString> & actionMessage() const { return m_actionMessage; }
    /// Apps trusted at present, as `rebuildTrustCache()` last found.
    [[nodiscard]] const QSet<QString> & trustedAppKeys() const { return m_trustedAppKeys; }
    /// Apps trusted whatever they gain; save with `saveFullyTrusted()`.
    [[nodiscard]] const QSet<QString> & fullyTrustedAppKeys() const { return m_fullyTrustedAppKeys; }
    /// Selection of the Trusted page.
    [[nodiscard]] const std::optional<QString> & selectedTrustedAppKey() const { return m_selectedTrustedAppKey; }
    /// Presents the welcome sheet.
    [[nodiscard]] bool isShowingOnboarding() const { return m_isShowingOnboarding; }
    /// Presents the cleanup-help sheet.
    [[nodiscard]] bool isShowingCleanupHelp() const { return m_isShowingCleanupHelp; }
    /// Presents the coverage sheet.
    [[nodiscard]] bool isShowingCoverage() const { return m_isShowingCoverage; }
    /// Presents the advanced-settings sheet.
    [[nodiscard]] bool isShowingAdvanced() const { return m_isShowingAdvanced; }

    // Settings: each assignment stores the value, notifies, and writes it to the user defaults.
    [[nodiscard]] bool notifyOnNewGrants() const { return m_notifyOnNewGrants; }
    [[nodiscard]] bool advancedActionsEnabled() const { return m_advancedActionsEnabled; }
    [[nodiscard]] bool hideDeletedApps() const { return m_hideDeletedApps; }
    [[nodiscard]] bool hideTrustedApps() const { return m_hideTrustedApps; }
    [[nodiscard]] bool showAllPermissions() const { return m_showAllPermissions; }
    [[nodiscard]] bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    /// Turning it on also asks for notification permission while the user has not decided.
    void setNotifyOnNewGrants(bool value);
    void setAdvancedActionsEnabled(bool value);
    void setHideDeletedApps(bool value);
    void setHideTrustedApps(bool value);
    void setShowAllPermissions(bool value);
    void setHasCompletedOnboarding(bool value);

    void setResult(const ScanResult &value);
    void setExtensions(const QList<InstalledExtension> &value);
    void setExtensionGrouping(ExtensionGrouping value);
    void setSelectedExtensionGroupID(const std::optional<QString> &value);
    void setSignatures(const Signatures &value);
    void setInstalledApps(const QList<InstalledApp> &value);
    void setInstalledAppScanIssues(const QList<InstalledAppsScanner::DiscoveryIssue> &value);
    void setIsScanningApps(bool value);
    void setHasScannedApps(bool value);
    void setScannedAppCount(int value);
    void setSecurityTrustedApps(const QSet<QString> &value);
    void setIsScanning(bool value);
    void setHasScanned(bool value);
    void setSelectedFilter(GrantFilter value);
    void setSelectedSort(GrantSort value);
    void setSelectedGrantID(const std::optional<QString> &value);
    void setSearchText(const QString &value);
    void setIsFullView(bool value);
    void setFocusedReturnDestination(SidebarItem value);
    void setViewMode(SidebarItem value);
    void setSelectedAppKey(const std::optional<QString> &value);
    void setSelectedPermissionService(const std::optional<QString> &value);
    void setReviewingGrant(const std::optional<Grant> &value);
    void setAppsHighRiskOnly(bool value);
    void setJournalEntries(const JournalEntries &value);
    void setChangeMarkers(const ChangeMarkers &value);
    void setRemovedGrants(const QList<GrantSnapshotEntry> &value);
    void setBaselineDate(const std::optional<QDateTime> &value);
    void setJournalError(const std::optional<QString> &value);
    void setSnapshotError(const std::optional<QString> &value);
    void setPendingAction(const std::optional<PendingGrantAction> &value);
    void setActionMessage(const std::optional<QString> &value);
    void setTrustedAppKeys(const QSet<QString> &value);
    void setFullyTrustedAppKeys(const QSet<QString> &value);
    void setSelectedTrustedAppKey(const std::optional<QString> &value);
    void setIsShowingOnboarding(bool value);
    void setIsShowingCleanupHelp(bool value);
    void setIsShowingCoverage(bool value);
    void setIsShowingAdvanced(bool value);

    /// The grants of `result` whose state is "allowed" or "limited", in scan order.
    [[nodiscard]] QList<Grant> grantedGrants() const;
    /// `result` with only `grantedGrants()` as its grants.
    [[nodiscard]] ScanResult grantedResult() const;

    /// Shows `page` as a focused page whose Back bar returns to `returnTo`; leaves the full workspace.
    void openDestination(SidebarItem page, SidebarItem returnTo);
    /// Selects the permission and shows the Permissions page; the window mode stays as it is.
    void showPermission(const QString &service);
    /// Selects the app and shows the Apps page; the window mode stays as it is.
    void showApp(const QString &appKey);

    // Trust lists. Apps are named by `AppIdentity::bestIdentifier()`, permissions by journal key.

    /// Trusted at present or fully trusted.
    [[nodiscard]] bool isTrusted(const QString &appKey) const;
    /// Untrusts an app trusted at present; otherwise trusts it with the permissions it holds now.
    /// An app that holds none is left alone.
    void toggleTrust(const QString &appKey);
    /// Makes an app fully trusted, dropping its plain trust entry (the fully-trusted picker), and stores
    /// both lists. An app that is fully trusted already stays so.
    void makeFullyTrusted(const QString &appKey);
    /// Takes an app out of the fully trusted set and stores the set; nothing when it is not there. Its
    /// plain trust is not restored.
    void removeFullyTrusted(const QString &appKey);
    /// The apps the fully-trust picker offers: groups of `appGroups()` that are not fully trusted, whose
    /// path is an ".app" bundle outside "/System/" that is present, by name (localized, ignoring case).
    [[nodiscard]] QList<FullyTrustCandidate> fullyTrustableApps() const;
    /// Writes the trusted apps to the user defaults as compact JSON data.
    void saveTrustedApps();
    /// Writes `fullyTrustedAppKeys` to the user defaults.
    void saveFullyTrusted();
    /// Recomputes `trustedAppKeys` from the current scan and forgets trusted apps whose bundle was
    /// missing at two rebuilds in a row (fully trusted apps are never forgotten).
    void rebuildTrustCache();
    [[nodiscard]] const TrustedApps &trustedApps() const { return m_trustedApps; }
    [[nodiscard]] const QSet<QString> &missingTrustedLastScan() const { return m_missingTrustedLastScan; }

    // ---- Scan cycle, installed apps and local-data reset (AppModelScanCycle.cpp,
    // AppModelInstalledApps.cpp, AppModelReset.cpp) ----

    /// Starts a user-visible permission scan that shows what a fresh start would; with `rescanApps` it first
    /// restarts the installed-app scan. One permission scan runs at a time: while the user's own is in flight
    /// that one serves; while the watch timer's is, it is shown as the user's and the user's follows it.
    void refresh(bool rescanApps);
    /// Starts a silent permission scan at utility priority unless one is in flight (the watch timer).
    void backgroundRefresh();
    /// Applies a finished permission scan: missing-app cache, trust, baseline comparison, selection,
    /// new-grant notifications and the scan flags. Main thread.
    void applyScan(const ScanResult &scan);
    /// Compares the granted grants of `scan` with the reviewed baseline and publishes the change
    /// markers; skipped while a TCC database could not be read.
    void updateScanChanges(const ScanResult &scan);
    /// Issues of `result` whose source path ends with "TCC.db", in order.
    [[nodiscard]] QList<ScanIssue> blockingScanIssues() const;
    /// Whether a TCC database could not be read for lack of Full Disk Access.
    [[nodiscard]] bool permissionDataNeedsFDA() const;
    /// The issues the window's issue bar lists: without the Full Disk Access ones while those explain
    /// the missing data.
    [[nodiscard]] QList<ScanIssue> appWideIssues() const;
    /// Why the last scan's changes since the reviewed baseline are not known: the TCC databases that
    /// could not be read (one line each), or the baseline's failed comparison; none when they are known.
    /// While there is one, no marker or removed row stands for "no change".
    [[nodiscard]] std::optional<QString> changesUncheckedReason() const;

    /// Restores `installedApps` from InstalledApps.json, keeping the apps that still exist.
    void loadInstalledAppCache();
    /// Starts an installed-app scan unless one runs or, without `force`, one has completed.
    void scanInstalledApps(bool force);
    /// Marks the app's identity recognized, or no longer recognized, and stores the set; apps
    /// without a security key are left alone.
    void toggleSecurityTrust(const InstalledApp &app);
    /// Apps whose signature asks the user for a look: not trustworthy, readable, not recognized.
    [[nodiscard]] QList<InstalledApp> appsNeedingLook() const;
    /// Apps whose signature could not be read.
    [[nodiscard]] QList<InstalledApp> appsUnableToCheck() const;
    /// The known signature of the app at `path`: a single check's, else the installed list's.
    [[nodiscard]] std::optional<CodeSignature> signature(const QString &path) const;
    /// Starts a background check of `path` unless its signature is known or being checked.
    void loadSignature(const std::optional<QString> &path);

    /// Returns to the state of a first launch: settings off, lists and selections empty, the three
    /// files and every key of the program removed; then rescans and shows the welcome sheet, or the
    /// failure in `actionMessage`. Results of work started before it are dropped.
    void resetLocalData();

    // ---- end of scan cycle, installed apps and local-data reset ----

    // ---- Grant lists, groups, journal edits, grant actions and the report ----
    // (AppModelLists.cpp, AppModelGroups.cpp, AppModelJournal.cpp, AppModelActions.cpp,
    // AppModelReport.cpp.) Every list is computed afresh from the current state on each read.

    /// Granted grants in scan order, narrowed by the everyday filter and the hide settings.
    [[nodiscard]] QList<Grant> visibleGrants() const;
    /// Visible grants that need review and match the search, in risk order.
    [[nodiscard]] QList<Grant> needsAttentionGrants() const;
    /// Visible grants of rank 80 and above that match the search, in risk order.
    [[nodiscard]] QList<Grant> highRiskGrants() const;
    /// Granted grants with a change marker and denied grants marked turned off, in change order; not
    /// searched.
    [[nodiscard]] QList<Grant> reviewChangeGrants() const;
    /// Granted grants that need review, trusted apps included, in risk order; not searched.
    [[nodiscard]] QList<Grant> permissionAttentionGrants() const;
    /// `permissionAttentionGrants()` without trusted apps when those are hidden.
    [[nodiscard]] QList<Grant> visiblePermissionAttentionGrants() const;
    /// The sizes of those three lists, counted without building or sorting them: what badges and banners
    /// show on every redraw.
    [[nodiscard]] qsizetype reviewChangeCount() const;
    [[nodiscard]] qsizetype permissionAttentionCount() const;
    [[nodiscard]] qsizetype visiblePermissionAttentionCount() const;
    /// Every grant of the scan passing `selectedFilter` and the search, in `selectedSort` order.
    [[nodiscard]] QList<Grant> filteredGrants() const;
    /// Whether the permission, the app or the Automation target matches the search text.
    [[nodiscard]] bool searchMatches(const Grant &grant) const;
    [[nodiscard]] bool filterMatches(const Grant &grant, GrantFilter filter) const;
    /// The app has no path, or nothing is at its path (as the last scan found, else as now).
    [[nodiscard]] bool isMissingAppOrFile(const Grant &grant) const;
    /// Its review day has begun, or it is marked to be removed soon.
    [[nodiscard]] bool permissionNeedsReview(const Grant &grant) const;
    [[nodiscard]] int permissionReviewCount(const QList<Grant> &grants) const;
    /// Whether `a` comes before `b`: app name lower-cased, then permission, then app name.
    [[nodiscard]] bool compareApp(const Grant &a, const Grant &b) const;
    /// Later changes first (undated last), then higher risk, then `compareApp`.
    [[nodiscard]] bool compareRecent(const Grant &a, const Grant &b) const;
    /// Turned off, new, changed, app removed, unmarked; then `compareRecent`.
    [[nodiscard]] bool compareChange(const Grant &a, const Grant &b) const;

    /// Apps holding a granted grant that the everyday filter keeps; highest risk, then name.
    [[nodiscard]] QList<AppGroup> appGroups() const;
    /// The other app bundles that declare the group's bundle identifier, besides the one its grants name,
    /// in location order; empty where one bundle alone declares it.
    [[nodiscard]] QStringList otherBundlesDeclaring(const AppGroup &group) const;
    /// The name to show for an app key; the key itself when no grant names it.
    [[nodiscard]] QString displayName(const QString &appKey) const;
    [[nodiscard]] QList<AppGroup> trustedAppGroups() const;
    /// `appGroups()` narrowed by the Apps page's switches and the search text.
    [[nodiscard]] QList<AppGroup> filteredAppGroups() const;
    /// The visible grants by service; highest risk, then name.
    [[nodiscard]] QList<PermissionGroup> permissionGroups() const;
    [[nodiscard]] QList<PermissionGroup> filteredPermissionGroups() const;
    /// The selected permission's group among the filtered ones, else the first; none when empty.
    [[nodiscard]] std::optional<PermissionGroup> selectedPermissionGroup() const;
    /// `extensions` grouped by kind or by owning app, as `extensionGrouping` says.
    [[nodiscard]] QList<ExtensionGroup> extensionGroups() const;
    /// The group of `selectedExtensionGroupID`, else the first; none when there are no groups.
    [[nodiscard]] std::optional<ExtensionGroup> selectedExtensionGroup() const;

    /// The grant's journal entry; a fresh unsaved one (status unknown) when it has none.
    [[nodiscard]] JournalEntry entry(const Grant &grant) const;
    void updateNote(const QString &note, const Grant &grant);
    /// A first "review later" without a date gets one 90 calendar days from now.
    void updateStatus(JournalStatus status, const Grant &grant);
    /// Also sets the status to "review later".
    void updateReviewDate(const QDateTime &reviewDate, const Grant &grant);
    /// Marks the grants expected in one journal save (all of them, or none when it fails), then accepts
    /// those that changed in one baseline write; when that write fails, the journal is put back as it was.
    /// False when a save or the acceptance failed or was refused.
    bool markExpected(const QList<Grant> &grants);
    /// Accepts the changes of the given journal keys into the reviewed baseline; true also when
    /// none of them is changed.
    bool markReviewed(const QSet<QString> &keys);
    /// Makes the whole current scan the reviewed baseline.
    void markReviewed();

    /// The outcome of running the reset tool.
    struct ResetResult
    {
        bool ok = false;
        QString error; ///< the tool's standard error, trimmed; why it did not run when it did not
        /// The tool reported success, but the permission scan after it still finds the grant granted.
        bool stillGranted = false;
        /// The tool reported success, but the permission scan after it could not read the grant's database:
        /// whether the grant is gone is not known.
        bool unchecked = false;
    };
    /// The identity the reset tool is given: the app's bundle identifier, else a client recorded as
    /// a bundle identifier; none when that is no plausible bundle identifier.
    [[nodiscard]] std::optional<QString> resetIdentity(const Grant &grant) const;
    [[nodiscard]] bool canResetPermission(const Grant &grant) const;
    /// Runs "/usr/bin/tccutil reset <service> <identity>" and waits for it (blocks). Any thread.
    [[nodiscard]] ResetResult resetResult(const Grant &grant) const;
    /// Runs `resetResult` in the background; when the tool reports success, scans the permissions again
    /// (after any scan already under way, which may have read them before the reset). Then hands the outcome
    /// to `done` on the main thread, unless `context` is gone by then: `ok` only when that scan read the
    /// grant's database and no longer finds the grant granted; else `stillGranted` or `unchecked`.
    void resetPermission(const Grant &grant, QObject *context, std::function<void(const ResetResult &)> done);
    /// Moves the grant's app to the Trash; the outcome comes in `actionMessage`, and a success
    /// starts a permission scan.
    void moveToTrash(const Grant &grant);
    [[nodiscard]] bool canMoveToTrash(const Grant &grant) const;
    [[nodiscard]] bool isCurrentApp(const QString &path) const;
    /// Selects the grant and shows its app in the file manager.
    void revealInFinder(const Grant &grant);
    [[nodiscard]] bool canReveal(const Grant &grant) const;
    /// Whether anything is at the logical path now; asks the file system on every call, whatever the
    /// last scan found.
    [[nodiscard]] bool fileExists(const QString &path) const;
    /// Shows the item at the logical path in the file manager; selects nothing and reports nothing.
    void revealPath(const QString &path);
    /// Selects the grant and puts its support details on the clipboard.
    void copySupportDetails(const Grant &grant);
    /// The grant's support details, as `copySupportDetails` copies them.
    [[nodiscard]] QString supportDetails(const Grant &grant) const;
    /// Replaces the clipboard's content with the plain text.
    void copyToClipboard(const QString &text);
    // System Settings; each falls back as far as it must, and none reports a failure.
    void openPrivacySettings();
    void openPrivacyPane(const QString &anchor);
    void openSettingsExtension(const QString &extensionIdentifier);
    void openFullDiskAccessSettings();
    void openLoginItemsExtensions();
    void openPermissionSettings(const QString &service);
    /// Opens the product web site's page about this edition at `fragment` in the default browser;
    /// nothing when the build has no valid address for it. The outcome is not reported.
    void openProductPage(const QString &fragment);
    /// Starts a support mail in the default mail application; does nothing when the build's support
    /// address gives no valid address.
    void openSupportMail();

    /// The Markdown report of the grants matching the search and the removed rows.
    [[nodiscard]] QString markdownReport() const;
    /// Asks `panel` where to save the report built now, then writes it atomically; the outcome
    /// comes in `actionMessage`. Returns at once.
    void exportMarkdown(SavePanel &panel);

    // ---- end of grant lists, groups, journal edits, grant actions and the report ----

Q_SIGNALS:
    /// Follows every published change.
    void changed();
    void resultChanged();
    void extensionsChanged();
    /// An extension inventory has been applied, whether or not it changed the list.
    void extensionInventoryFinished();
    void extensionGroupingChanged();
    void selectedExtensionGroupIDChanged();
    void signaturesChanged();
    void installedAppsChanged();
    void installedAppScanIssuesChanged();
    void isScanningAppsChanged();
    void hasScannedAppsChanged();
    void scannedAppCountChanged();
    void securityTrustedAppsChanged();
    void isScanningChanged();
    void hasScannedChanged();
    void selectedFilterChanged();
    void selectedSortChanged();
    void selectedGrantIDChanged();
    void searchTextChanged();
    void isFullViewChanged();
    void focusedReturnDestinationChanged();
    void viewModeChanged();
    void selectedAppKeyChanged();
    void selectedPermissionServiceChanged();
    void reviewingGrantChanged();
    void appsHighRiskOnlyChanged();
    void journalEntriesChanged();
    void changeMarkersChanged();
    void removedGrantsChanged();
    void baselineDateChanged();
    void journalErrorChanged();
    void snapshotErrorChanged();
    void pendingActionChanged();
    void actionMessageChanged();
    void trustedAppKeysChanged();
    void fullyTrustedAppKeysChanged();
    void selectedTrustedAppKeyChanged();
    void isShowingOnboardingChanged();
    void isShowingCleanupHelpChanged();
    void isShowingCoverageChanged();
    void isShowingAdvancedChanged();
    void notifyOnNewGrantsChanged();
    void advancedActionsEnabledChanged();
    void hideDeletedAppsChanged();
    void hideTrustedAppsChanged();
    void showAllPermissionsChanged();
    void hasCompletedOnboardingChanged();
    /// A permission scan has been applied (after every other change it made).
    void scanApplied();

private:
    template<typename T, typename Signal>
    void assign(T &field, const T &value, Signal signal)
    {
        field = value;
        Q_EMIT(this->*signal)();
        Q_EMIT changed();
    }
    void assignSetting(bool &field, bool value, void (AppModel::*signal)(), const QString &key);
    /// Whether the app is not where the scan placed it, or was placed nowhere; never while it may be in a
    /// folder of apps that could not be read.
    [[nodiscard]] bool isAppMissing(const AppIdentity &app) const;
    /// From `missingPathCache` when the path is there, otherwise looked up now; never missing below a folder
    /// of apps that could not be read.
    [[nodiscard]] bool isPathMissing(const QString &path) const;
    [[nodiscard]] bool isInUnreadAppFolder(const QString &path) const;
    /// Whether an app is present as the window shows it, for what is compared with the baseline and what
    /// is reviewed into it alike.
    [[nodiscard]] std::function<bool(const AppIdentity &app)> presentApps() const;
    void loadTrustLists();

    UserDefaults &m_userDefaults;
    const SystemRoot &m_systemRoot;

    SoftwareUpdateController *m_softwareUpdates = nullptr;
    ScanResult m_result;
    QList<InstalledExtension> m_extensions;
    ExtensionGrouping m_extensionGrouping = ExtensionGrouping::byExtension;
    std::optional<QString> m_selectedExtensionGroupID;
    Signatures m_signatures;
    QList<InstalledApp> m_installedApps;
    /// Path to name of the apps listed when the running app scan started that no batch has replaced yet.
    QHash<QString, QString> m_appsListedBeforeScan;
    QList<InstalledAppsScanner::DiscoveryIssue> m_installedAppScanIssues;
    bool m_isScanningApps = false;
    bool m_hasScannedApps = false;
    int m_scannedAppCount = 0;
    QSet<QString> m_securityTrustedApps;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    GrantFilter m_selectedFilter = GrantFilter::all;
    GrantSort m_selectedSort = GrantSort::risk;
    std::optional<QString> m_selectedGrantID;
    QString m_searchText;
    bool m_isFullView = false;
    SidebarItem m_focusedReturnDestination = SidebarItem::global;
    SidebarItem m_viewMode = SidebarItem::global;
    std::optional<QString> m_selectedAppKey;
    std::optional<QString> m_selectedPermissionService;
    std::optional<Grant> m_reviewingGrant;
    bool m_appsHighRiskOnly = false;
    JournalEntries m_journalEntries;
    ChangeMarkers m_changeMarkers;
    QList<GrantSnapshotEntry> m_removedGrants;
    std::optional<QDateTime> m_baselineDate;
    std::optional<QString> m_journalError;
    std::optional<QString> m_snapshotError;
    std::optional<PendingGrantAction> m_pendingAction;
    std::optional<QString> m_actionMessage;
    QSet<QString> m_trustedAppKeys;
    QSet<QString> m_fullyTrustedAppKeys;
    std::optional<QString> m_selectedTrustedAppKey;
    bool m_isShowingOnboarding = false;
    bool m_isShowingCleanupHelp = false;
    bool m_isShowingCoverage = false;
    bool m_isShowingAdvanced = false;
    bool m_notifyOnNewGrants = false;
    bool m_advancedActionsEnabled = false;
    bool m_hideDeletedApps = false;
    bool m_hideTrustedApps = false;
    bool m_showAllPermissions = false;
    bool m_hasCompletedOnboarding = false;

    std::unique_ptr<ExtensionScanner> m_extensionScanner;
    std::unique_ptr<JournalStore> m_journalStore;
    std::unique_ptr<ScanSnapshotStore> m_snapshotStore;
    std::unique_ptr<InstalledAppScanStore> m_installedAppScanStore;
    NotificationManager *m_notifications = nullptr;
    QSet<QString> m_pendingSignatures;      ///< app paths whose on-demand check runs
    QSet<QString> m_knownGrantKeys;         ///< digests of the granted journal keys of the last applied scan
    bool m_watchInitialized = false;        ///< a scan since launch or reset has seeded the known keys
    bool m_scanInFlight = false;            ///< a permission-scan task runs
    bool m_userScanFollows = false;         ///< a Refresh came during a watch scan: the user's follows it
    bool m_inventoryInFlight = false;       ///< an extension-inventory task of this generation runs
    bool m_hasExtensionInventory = false;
    QList<ExtensionScanner::SourceProblem> m_extensionSourceProblems;
    /// Changed only by the local-data reset, on the main thread; read by the installed-app cache
    /// write under the store's lock on a worker thread.
    std::atomic<quint64> m_scanGeneration = 0;
    QHash<QString, bool> m_missingPathCache; ///< app path to "missing" for the last applied scan
    /// The folders where apps are looked for that could not be read when the last scan was applied.
    QStringList m_unreadAppFolders;
    TrustedApps m_trustedApps;
    QSet<QString> m_missingTrustedLastScan;

    // ---- grant lists, groups, journal edits, grant actions and the report ----
    Workspace &m_workspace;
    const ProcessRunner &m_processRunner;
    /// Runs `write`, a save through the journal store, and publishes the store's entries, or the error.
    void saveJournal(const std::function<void()> &write);
    /// The guard of both review markings: sets the refusal text and returns false while blocked.
    bool reviewMarkingAllowed(const QString &blockedText);
    /// `markReviewed(keys)` past its guard: false, with the snapshot error, when the baseline was not
    /// written.
    bool acceptChanges(const QSet<QString> &keys);
    /// Puts the journal back to `entries` (the store's before a failed marking), in memory and in the file;
    /// when that cannot be saved, the journal error says what stays.
    void restoreJournal(const JournalEntries &entries);
    /// Clears the selection when the selected grant of the scan has one of the journal keys.
    void clearSelectionAmong(const QSet<QString> &journalKeys);
    [[nodiscard]] bool isEverydayVisible(const Grant &grant) const;
    /// Whether a grant is on `reviewChangeGrants()`, a granted grant on `permissionAttentionGrants()`, and
    /// hidden as a trusted app's.
    [[nodiscard]] bool isReviewChange(const Grant &grant) const;
    [[nodiscard]] bool isPermissionAttention(const Grant &grant) const;
    [[nodiscard]] bool isHiddenAsTrusted(const Grant &grant) const;
    [[nodiscard]] QList<Grant> sortedByRisk(QList<Grant> grants) const;
    bool openSettingsUrl(const QString &address);
    bool openPrivacyPaneOnly(const QString &anchor);
    bool openSystemSettingsApp();
    // ---- end ----

    // ---- Scan cycle, installed apps and local-data reset ----
    void startUp(UserNotifications &center);
    void startWatching();
    void startPermissionScan(bool userInitiated);
    /// The extension inventory, apart from the permission scan: its tools may be slow. One at a time.
    /// `infoPlists` is the cycle's, shared with its permission scan.
    void startExtensionInventory(bool userInitiated, std::shared_ptr<InfoPlistCache> infoPlists);
    void openNotifiedGrant(const QString &journalKey);
    /// `keys` are the digests of the journal keys of the granted ones of `grants` (as the known keys hold
    /// them), position by position (empty for the others); `grantedKeys` the same as a set.
    void notifyNewGrants(const QList<Grant> &grants, const QStringList &keys, const QSet<QString> &grantedKeys);
    void acceptScannedApps(const QList<InstalledApp> &batch);
    void finishInstalledAppScan(const QList<InstalledApp> &apps);
    /// Runs `apply` on the main thread later, unless the model is gone or `generation` is stale.
    void postIfCurrent(quint64 generation, std::function<void()> apply);
    /// Whether a baseline row holds a grant of a source that the last scan could not read (locationd's
    /// list, the notification preferences); empty when every such source was read.
    [[nodiscard]] std::function<bool(const GrantSnapshotEntry &row)> unreadSourceRows() const;
    /// Runs `then` once a permission scan that starts from now on has been applied, unless `context` is gone.
    void rescanThen(QObject *context, std::function<void()> then);

    const CodeSigning &m_codeSigning;
    const AppConfig::Switches m_edition;
    std::unique_ptr<TCCScanner> m_scanner;
    /// The snapshot error of the last comparison with the baseline that failed; none once one succeeds or
    /// is skipped, and after the whole scan was marked reviewed.
    std::optional<QString> m_comparisonFailure;
    QTimer *m_watchTimer = nullptr;          ///< repeating, never stopped
    QThreadPool *m_backgroundPool = nullptr; ///< scans and checks; waited for by the destructor
};
