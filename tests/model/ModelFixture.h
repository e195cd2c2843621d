#pragma once

#include "FakeServices.h"

#include "FakeCodeSigning.h"
#include "FixtureRoot.h"
#include "core/TCCScanner.h"
#include "model/AppModel.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/UserDefaults.h"

/// Everything a model needs in a test: in-memory user defaults, a fixture system root and fake
/// platform services. `makeModel()` starts a model on them, as the application would after a restart.
struct ModelFixture
{
    MemoryUserDefaults defaults;
    FixtureRoot root;
    FakeSoftwareUpdater updater;
    FakeUserNotifications notifications;
    QTemporaryDir dataFolder;
    SystemProcessRunner processRunner{root.root()};
    const ProcessRunner *tools = nullptr; ///< runs the system tools in place of `processRunner` when set
    RegisteredApplications locator{root.root()};
    FakeCodeSigning signing;
    /// The edition the model is built for: the direct-download one, with extensions.
    AppConfig::Switches edition;
    FakeWorkspace workspace;

    [[nodiscard]] AppModel::Services services(UserDefaults &userDefaults)
    {
        return {userDefaults, root.root(), updater,  notifications, tools ? *tools : processRunner, dataFolder.path(),
                locator,      signing,     workspace, edition};
    }

    /// The permission scan of the fixture root with the application's sources, denied records included.
    [[nodiscard]] ScanResult scan() const
    {
        const SystemRoot &system = root.root();
        const TCCScannerOptions options{TCCDatabasePaths::defaults(system.homeDirectory()),
                                        TCCDatabasePaths::locationDefaults(),
                                        TCCDatabasePaths::notificationDefaults(system.homeDirectory()), true};
        TCCScanner scanner(options, system, locator, &signing);
        return scanner.scan();
    }
    [[nodiscard]] std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(services(defaults)); }
};

/// A grant of `service` held by the app at `appPath` (absent: no path) with the given identifier.
inline Grant makeGrant(const QString &bundleId, const std::optional<QString> &appPath, const QString &service,
                       const QString &state = QStringLiteral("allowed"))
{
    Grant grant;
    grant.sourceDatabase = QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db");
    grant.service = service;
    grant.permission = service;
    grant.state = state;
    grant.client = bundleId;
    grant.identityKind = QStringLiteral("bundleID");
    grant.app.bundleIdentifier = bundleId;
    grant.app.path = appPath;
    return grant;
}

/// A scan result of the given grants and issues.
inline ScanResult scanOf(const QList<Grant> &grants, const QList<ScanIssue> &issues = {})
{
    ScanResult scan;
    scan.generatedAt = QStringLiteral("2025-03-07T10:11:12Z");
    scan.grants = grants;
    scan.issues = issues;
    return scan;
}
