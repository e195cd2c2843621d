#pragma once

#include "platform/UserDefaults.h"

#include <QString>

#include <memory>
#include <optional>

class SystemRoot;

/// The program's settings store on `root`. On this machine's own root the settings go where the
/// desktop keeps them; on a copied Mac tree they stay with that tree, in the home's Preferences folder
/// ("Library/Preferences/Tessivo.ini"), so each tree keeps its own state. A symbolic link there is followed
/// when it leads, link by link inside the root as every path of the program (on this machine's own root,
/// anywhere), to a regular file: the settings are read from it and written to it, and the link stays. The
/// settings are held in memory while something other than a regular file (a link that leads out of the
/// tree or to no file, a FIFO, a device), or a file far larger than settings take, is at that path (on this
/// machine's own root, at the path of any file the desktop's settings are read from), while its lock cannot
/// be taken at once, or when a read or write of it fails; on a tree also once a link on its path leads
/// elsewhere than at the start. Each change checks again, and once the file may be used the settings
/// changed meanwhile are written to it; on a tree it is read and written in the folder the check reached
/// inside the tree, whatever is put on that folder's path after. The store's notice handler says each, a
/// refusal at the start at once.
[[nodiscard]] std::unique_ptr<UserDefaults> userDefaultsFor(const SystemRoot &root);
/// What the store of `userDefaultsFor` is made of.
[[nodiscard]] SettingsUserDefaults::Files userSettingsFiles(const SystemRoot &root);
/// For the user, naming the file by its path on the Mac, when a settings file cannot be used: a FIFO, a
/// device or a folder is at its path or where a link there leads, a link there leads to no file or (on a
/// copied Mac tree) out of it, a file far larger than settings take, or (on a copied Mac tree) a link on its
/// path loops or cannot be read; or the lock taken to write it cannot be taken at once: anything but a
/// regular file of a lock's size is at the lock's path, or another program holds it.
[[nodiscard]] std::optional<QString> settingsFileProblem(const SystemRoot &root);
/// The local folder of Journal.json, LastScan.json and InstalledApps.json on `root`: "Tessivo Full" in the
/// home's Application Support folder.
[[nodiscard]] QString dataFolderFor(const SystemRoot &root);
/// For the user, when the data folder cannot be reached at all: a link on its path (the home folder's,
/// say) loops or cannot be read. The program must not start then, for whatever it wrote would land
/// elsewhere.
[[nodiscard]] std::optional<QString> dataFolderProblem(const SystemRoot &root);
