#pragma once

#include <QString>
#include <QStringList>

/// The names of everything the application keeps in the user defaults.
namespace TessivoPreferenceKey {

[[nodiscard]] QString notifyOnNewGrants();
[[nodiscard]] QString advancedActionsEnabled();
[[nodiscard]] QString hideDeletedApps();
[[nodiscard]] QString hideTrustedApps();
[[nodiscard]] QString showAllPermissions();
/// Compact JSON data: app key to a list of journal keys.
[[nodiscard]] QString trustedApps();
/// List of app keys.
[[nodiscard]] QString fullyTrustedApps();
[[nodiscard]] QString hasCompletedOnboarding();
/// List of app keys.
[[nodiscard]] QString missingTrustedLastScan();
/// List of recognised `InstalledApp.securityKey` values; "securityRecognizedApps.v2".
[[nodiscard]] QString securityRecognizedApps();
/// The updater's own key for its automatic-check choice. Only the updater reads or writes it; it is
/// listed so that the local-data reset removes it too.
[[nodiscard]] QString automaticUpdateChecks();

/// The eleven keys above, in that order.
[[nodiscard]] QStringList all();

} // namespace TessivoPreferenceKey
