#pragma once

#include "DemoIcon.h"
#include "DemoSigner.h"

#include <QList>
#include <QString>
#include <QStringList>

class DemoTree;

/// The content of the demo root, one writer per kind. Everything is fixed data, so two runs write the
/// same tree (apart from the signatures, whose keys are made afresh).
namespace DemoContent {

/// The logical home folder of the demo user.
inline constexpr char16_t defaultHome[] = u"/Users/demo";

/// One TCC grant of a made-up app.
struct GeneratedGrant
{
    QString service;
    QString modified; ///< UTC, "yyyy-MM-ddTHH:mm:ss"
    bool denied = false;
    QString target; ///< Automation: the bundle identifier of the app controlled; null otherwise
};

/// A made-up app that fills a large demo root: a signed bundle in /Applications and its grants.
struct GeneratedApp
{
    QString name;
    QString identifier;
    DemoSigning signing = DemoSigning::DeveloperID;
    QString vendor;
    QString team;
    quint32 iconColour = 0;
    DemoIcon::Glyph glyph = DemoIcon::Glyph::Globe;
    QList<GeneratedGrant> grants;
};

/// The TCC rows and app bundles of the fixed content.
[[nodiscard]] int fixedGrantCount();
[[nodiscard]] int fixedAppCount();
/// Whether macOS keeps grants of `service` in the system database (what only an administrator grants).
[[nodiscard]] bool isSystemService(const QString &service);
/// Made-up apps that bring the root to `grants` TCC rows over `apps` app bundles in all, the grants spread
/// evenly, each app holding each service at most once. Throws `DemoRootError` when the fixed content
/// already holds more, or when the grants do not fit on the apps.
[[nodiscard]] QList<GeneratedApp> generatedApps(int grants, int apps);

/// Both TCC databases (macOS 14 layout, rollback journal) with the fixed grants and those of `generated`,
/// locationd's client list and the notification preferences.
void writePermissionRecords(const DemoTree &tree, const QList<GeneratedApp> &generated = {});

/// The app bundles of /Applications and the home's Applications with their extensions, the bundles of
/// `generated`, the Spotlight importers of the libraries, the system extensions, the Finder quick-action
/// settings and the stand-ins' settings file. With a signer, the apps are signed as their table says.
void writeApps(const DemoTree &tree, const DemoSigner *signer, const QList<GeneratedApp> &generated = {});

/// Copies the system-tool stand-ins (executables of this machine) to /usr/bin under their file names.
void installStandIns(const DemoTree &tree, const QStringList &executables);

} // namespace DemoContent
