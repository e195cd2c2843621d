#include "BrowseScene.h"

#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppListPane.h"

#include <QTest>

using namespace Qt::StringLiterals;

Grant appGrant(const QString &name, const QString &service, qint64 riskRank, const QString &state,
               const std::optional<QString> &path)
{
    Grant grant =
        makeGrant(appKey(name), path.value_or(u"/Applications/"_s + name + u".app"_s), service, state);
    grant.app.displayName = name;
    grant.permission = service.startsWith(u"kTCCService"_s) ? service.mid(11) : service;
    grant.riskRank = riskRank;
    grant.clientType = 0;
    return grant;
}

QString appKey(const QString &name)
{
    return u"com.example."_s + name.toLower();
}

AppListPane *AppsPage::listPane() const
{
    return scene.visible<AppListPane>();
}

AppGroupList *AppsPage::list() const
{
    AppListPane *pane = listPane();
    return pane ? pane->list() : nullptr;
}

AppDetailPane *AppsPage::detail() const
{
    return scene.visible<AppDetailPane>();
}

bool AppsPage::clickRow(const QString &key, Qt::KeyboardModifiers modifiers) const
{
    AppGroupList *rows = list();
    if (!rows)
        return false;
    const QRect rect = rows->rowRect(key);
    if (rect.isEmpty())
        return false;
    return ViewDriver::click(rows->viewport(), rect.center(), Qt::LeftButton, modifiers);
}

ModelWindow::ModelWindow(const QStringList &apps, const std::function<void(ModelFixture &)> &prepare)
{
    for (const QString &name : apps)
        fixture.root.makeApp(u"/Applications/"_s + name + u".app"_s, appKey(name));
    if (prepare)
        prepare(fixture);
    model = fixture.makeModel();
    window.resize(480, 800);
}

bool ModelWindow::scanned(const QList<Grant> &grants)
{
    AppModel &shown = *model;
    // The extension inventory comes apart from the scan; one that came later would replace what a test sets.
    if (!QTest::qWaitFor(
            [&shown] {
                return shown.hasScanned() && shown.hasScannedApps() && !shown.isTakingExtensionInventory();
            },
            10'000))
        return false;
    shown.applyScan(scanOf(grants));
    return true;
}
