#pragma once

#include <QString>
#include <QStringList>

class DemoTree;
class DemoSigner;

/// The content of the demo root, one writer per kind. Everything is fixed data, so two runs write the
/// same tree (apart from the signatures, whose keys are made afresh).
namespace DemoContent {

/// The logical home folder of the demo user.
inline constexpr char16_t defaultHome[] = u"/Users/demo";

/// Both TCC databases (macOS 14 layout, rollback journal), locationd's client list and the
/// notification preferences.
void writePermissionRecords(const DemoTree &tree);

/// The app bundles of /Applications and the home's Applications with their extensions, the Spotlight
/// importers of the libraries, the system extensions, the Finder quick-action settings and the
/// stand-ins' settings file. With a signer, the apps are signed as their table says.
void writeApps(const DemoTree &tree, const DemoSigner *signer);

/// Copies the system-tool stand-ins (executables of this machine) to /usr/bin under their file names.
void installStandIns(const DemoTree &tree, const QStringList &executables);

} // namespace DemoContent
