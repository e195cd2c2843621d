#include "TrustScene.h"

#include "StoredSettings.h"

#include "model/AppModel.h"
#include "views/frame/ContentView.h"
#include "views/settings/AdvancedSettingsView.h"

#include <QCoreApplication>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

Grant grantOf(const TrustApp &app, const QString &service, const QString &state)
{
    Grant grant = makeGrant(app.id, app.path, service, state);
    grant.app.displayName = app.name;
    if (!app.path.endsWith(u".app"_s)) {
        grant.app.bundleIdentifier.reset();
        grant.identityKind = u"path"_s;
    }
    return grant;
}

TrustScene::TrustScene(const QList<TrustApp> &apps, const std::function<void(ModelFixture &)> &prepare)
    : settings({}, nullptr, [&apps, &prepare](ModelFixture &fixture) {
          for (const TrustApp &app : apps) {
              if (!app.onDisk)
                  continue;
              if (app.path.endsWith(u".app"_s))
                  fixture.root.makeApp(app.path, app.id);
              else
                  fixture.root.writeFile(app.path, "#!/bin/sh\n");
          }
          if (prepare)
              prepare(fixture);
      })
{
}

bool TrustScene::show(const ScanResult &scan) const
{
    if (!QTest::qWaitFor([this] { return model().hasScanned(); }, 10'000))
        return false;
    model().applyScan(scan);
    refresh();
    return true;
}

void TrustScene::refresh() const
{
    settings.view->refresh();
    QCoreApplication::processEvents();
}

void TrustScene::open(SidebarItem page) const
{
    model().setIsFullView(true);
    model().setViewMode(page);
    refresh();
}

AdvancedSettingsView *TrustScene::openAdvanced() const
{
    return settings.openSettings() ? settings.openAdvanced() : nullptr;
}

QStringList TrustScene::storedFullyTrusted() const
{
    return storedDefaults(settings.settingsFile()).stringList(AppModel::fullyTrustedAppsKey());
}

QJsonObject TrustScene::storedTrustedApps() const
{
    return QJsonDocument::fromJson(storedDefaults(settings.settingsFile()).data(AppModel::trustedAppsKey()))
        .object();
}
