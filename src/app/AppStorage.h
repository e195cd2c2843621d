#pragma once

#include <QString>

#include <memory>

class SystemRoot;
class UserDefaults;

/// Where the program keeps its own state for a system root.
namespace AppStorage {

/// The user defaults: on this machine's own root where the desktop keeps settings; on a copied Mac tree
/// in the home's Preferences folder ("Library/Preferences/Tessivo.ini"), so each tree keeps its own.
[[nodiscard]] std::unique_ptr<UserDefaults> userDefaultsFor(const SystemRoot &root);
/// The local folder of Journal.json, LastScan.json and InstalledApps.json: "Tessivo Full" in the home's
/// Application Support folder.
[[nodiscard]] QString dataFolderFor(const SystemRoot &root);

} // namespace AppStorage
