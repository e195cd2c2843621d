// The grant, app and permission context menus, built and read without being shown, and their actions
// triggered.

#include "model/ModelFixture.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "views/browse/GrantContextMenu.h"
#include "views/support/ViewsTestMain.h"

#include <QAction>
#include <QClipboard>
#include <QDBusConnection>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Fixture app's path and identifier. MenuScene creates an app at this path, so grants that use it
// count as on disk. The default scene never creates goneApp's path.
const QString parleyPath = u"/Applications/Parley.app"_s;
const QString parleyId = u"com.parleyhq.mac"_s;
// Marker that rows() writes for a divider. The expected lists put it wherever the menu must show
// one.
const QString separator = u"—"_s;

// Five grants are fed to the scan. camera is the granted baseline, and deniedMicrophone passes
// "denied" as the extra argument. The expected menus show location with no "Disable Permission…"
// item, goneApp points at a path that is never created, and noPath has no path at all.
const Grant camera = makeGrant(parleyId, parleyPath, u"kTCCServiceCamera"_s);
const Grant deniedMicrophone = makeGrant(parleyId, parleyPath, u"kTCCServiceMicrophone"_s, u"denied"_s);
const Grant location = makeGrant(parleyId, parleyPath, u"kTCCServiceLocation"_s);
const Grant goneApp =
    makeGrant(u"com.example.oldsync"_s, u"/Applications/OldSync.app"_s, u"kTCCServiceSystemPolicyAllFiles"_s);
const Grant noPath = makeGrant(u"com.example.nopath"_s, std::nullopt, u"kTCCServiceCamera"_s);

/// The menu's rows as a user reads them: texts, "—" for a divider, "(disabled)" after a disabled item.
QStringList rows(const QMenu &menu)
{
    // Each action maps to exactly one string, so the list is as long as menu.actions(). A disabled
    // item shows up as, for example, "Fully trusted ✓ (disabled)".
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            texts.append(separator);
        else
            texts.append(action->text() + (action->isEnabled() ? QString() : u" (disabled)"_s));
    }
    return texts;
}

// Returns the first action whose text matches exactly, including a trailing ellipsis or check
// mark, or nullptr. Callers that trigger the result without QVERIFY assume the item is present.
QAction *item(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

/// A model on a fixture root that holds the Parley app, after a scan of the grants above.
struct MenuScene
{
    // Declared before model, so it is constructed first and destroyed last. The model is made from
    // it in the constructor.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;

    // The app is placed before prepare runs, and both happen before makeModel. A prepare callback
    // can therefore change the fixture, such as the running application, and the model sees that
    // change from the start.
    explicit MenuScene(const std::function<void(ModelFixture &)> &prepare = {})
    {
        fixture.root.makeApp(parleyPath, parleyId);
        if (prepare)
            prepare(fixture);
        model = fixture.makeModel();
    }

    // Waits up to 10 000 ms until the model has scanned and finished its extension inventory, and
    // only then applies the five grants. Returns false on timeout so callers fail through QVERIFY
    // instead of reading an unscanned model.
    [[nodiscard]] bool scanned()
    {
        if (!QTest::qWaitFor([this] { return model->hasScanned() && !model->isTakingExtensionInventory(); }, 10'000))
            return false;
        model->applyScan(scanOf({camera, deniedMicrophone, location, goneApp, noPath}));
        return true;
    }

    // Each builder fills a fresh menu that is never shown. The unique_ptr keeps the menu alive
    // while the test reads or triggers its actions.
    [[nodiscard]] std::unique_ptr<QMenu> grantMenu(const Grant &grant) const
    {
        auto menu = std::make_unique<QMenu>();
        fillGrantContextMenu(*menu, *model, grant);
        return menu;
    }
    [[nodiscard]] std::unique_ptr<QMenu> appMenu(const std::optional<Grant> &grant) const
    {
        auto menu = std::make_unique<QMenu>();
        fillAppContextMenu(*menu, *model, grant);
        return menu;
    }
    [[nodiscard]] std::unique_ptr<QMenu> permissionMenu(const QString &service,
                                                        const std::optional<Grant> &grant) const
    {
        auto menu = std::make_unique<QMenu>();
        fillPermissionContextMenu(*menu, *model, service, grant);
        return menu;
    }
};

} // namespace

// Each test builds its own MenuScene, so trust marks, advanced actions and selection set in one
// test do not carry over to another.
class tst_GrantContextMenus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grantMenu_data();
    void grantMenu();
    void appMenu_data();
    void appMenu();
    void permissionMenu_data();
    void permissionMenu();
    void noTrashItemForTheRunningApp();

    void confirmationItemsOnlySelectAndAsk_data();
    void confirmationItemsOnlySelectAndAsk();
    void immediateItems();
    void trustItems();
    void copyAppDetails_data();
    void copyAppDetails();
    void appDetailsReachTheDesktopClipboard();

    void rowOpensTheMenuOfItsCurrentValues();
};

// Advanced actions add only a divider and the trash item, and only for an app that exists at a
// path. The gone and path-less rows have them turned on and still show no trash item.
void tst_GrantContextMenus::grantMenu_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QStringList>("expected");
    const QStringList full{u"Disable Permission…"_s, u"Open in Privacy Settings"_s, u"Show in Finder"_s,
                           separator, u"Copy Details for Support"_s};
    QTest::addRow("app on disk") << camera << false << full;
    QTest::addRow("with advanced actions")
        << camera << true << (full + QStringList{separator, u"Move App/File to Trash…"_s});
    QTest::addRow("denied: the state does not matter") << deniedMicrophone << false << full;
    // location keeps the settings, reveal and copy rows but gets no Disable item, even though it
    // is granted like camera.
    QTest::addRow("no reset name") << location << false
                                   << QStringList{u"Open in Privacy Settings"_s, u"Show in Finder"_s,
                                                  separator, u"Copy Details for Support"_s};
    // Without an app on disk, both the Disable and the reveal item vanish. That leaves the
    // settings item, one divider and the copy item.
    const QStringList gone{u"Open in Privacy Settings"_s, separator, u"Copy Details for Support"_s};
    QTest::addRow("app gone from disk") << goneApp << true << gone;
    QTest::addRow("app without a path") << noPath << true << gone;
}

void tst_GrantContextMenus::grantMenu()
{
    QFETCH(Grant, grant);
    QFETCH(bool, advanced);
    QFETCH(QStringList, expected);
    MenuScene scene;
    QVERIFY(scene.scanned());
    // Set after the scan and before the menu is filled, because the menu reflects the model's
    // state at the moment it is built.
    scene.model->setAdvancedActionsEnabled(advanced);
    QCOMPARE(rows(*scene.grantMenu(grant)), expected);
}

void tst_GrantContextMenus::appMenu_data()
{
    // The trust column selects which model call runs before the menu is built: none, one
    // toggleTrust, or makeFullyTrusted.
    QTest::addColumn<std::optional<Grant>>("grant");
    QTest::addColumn<QString>("trust"); // "", "trusted" or "fully"
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QStringList>("expected");
    const QStringList rest{separator, u"Show in Finder"_s, u"Copy App Details for Support"_s};
    // Without a grant the app menu is empty, even with advanced actions on.
    QTest::addRow("no grant") << std::optional<Grant>() << QString() << true << QStringList();
    QTest::addRow("not trusted") << std::optional(camera) << QString() << false
                                 << QStringList{u"Mark as Trusted"_s} + rest;
    QTest::addRow("trusted") << std::optional(camera) << u"trusted"_s << false
                             << QStringList{u"Remove Trusted mark"_s} + rest;
    // A fully trusted app shows a disabled, check-marked row in place of the toggle.
    QTest::addRow("fully trusted") << std::optional(camera) << u"fully"_s << false
                                   << QStringList{u"Fully trusted ✓ (disabled)"_s} + rest;
    QTest::addRow("with advanced actions")
        << std::optional(camera) << QString() << true
        << QStringList{u"Mark as Trusted"_s} + rest + QStringList{separator, u"Move App to Trash…"_s};
    // goneApp loses both the reveal and the trash item, so a single divider is left between trust
    // and copy.
    QTest::addRow("app gone from disk")
        << std::optional(goneApp) << QString() << true
        << QStringList{u"Mark as Trusted"_s, separator, u"Copy App Details for Support"_s};
}

void tst_GrantContextMenus::appMenu()
{
    QFETCH(std::optional<Grant>, grant);
    QFETCH(QString, trust);
    QFETCH(bool, advanced);
    QFETCH(QStringList, expected);
    MenuScene scene;
    QVERIFY(scene.scanned());
    scene.model->setAdvancedActionsEnabled(advanced);
    // toggleTrust from the untrusted start gives the trusted state. A second toggle would remove
    // it again, as trustItems shows.
    if (trust == u"trusted")
        scene.model->toggleTrust(parleyId);
    else if (trust == u"fully")
        scene.model->makeFullyTrusted(parleyId);
    QCOMPARE(rows(*scene.appMenu(grant)), expected);
}

void tst_GrantContextMenus::permissionMenu_data()
{
    QTest::addColumn<std::optional<Grant>>("grant");
    QTest::addColumn<QStringList>("expected");
    // The permission menu is always built for the camera service here; only the grant varies. With
    // no grant, only the settings item remains. None of the rows has a divider or trash item.
    QTest::addRow("permissions list row")
        << std::optional<Grant>() << QStringList{u"Open in Privacy Settings"_s};
    QTest::addRow("granted") << std::optional(camera)
                             << QStringList{u"Disable Permission…"_s, u"Open in Privacy Settings"_s,
                                            u"Copy Details for Support"_s};
    // The denied, gone and location rows all lose the Disable item but keep copy. A granted app on
    // disk is the only case that can be disabled from this menu.
    QTest::addRow("denied") << std::optional(deniedMicrophone)
                            << QStringList{u"Open in Privacy Settings"_s, u"Copy Details for Support"_s};
    QTest::addRow("app gone from disk")
        << std::optional(goneApp)
        << QStringList{u"Open in Privacy Settings"_s, u"Copy Details for Support"_s};
    QTest::addRow("no reset name") << std::optional(location)
                                   << QStringList{u"Open in Privacy Settings"_s,
                                                  u"Copy Details for Support"_s};
}

void tst_GrantContextMenus::permissionMenu()
{
    QFETCH(std::optional<Grant>, grant);
    QFETCH(QStringList, expected);
    MenuScene scene;
    QVERIFY(scene.scanned());
    // Turned on to show that advanced actions add nothing to the permission menu.
    scene.model->setAdvancedActionsEnabled(true);
    QCOMPARE(rows(*scene.permissionMenu(u"kTCCServiceCamera"_s, grant)), expected);
}

void tst_GrantContextMenus::noTrashItemForTheRunningApp()
{
    // Marks the fixture app as running before the model is made. With advanced actions on, neither
    // the grant menu nor the app menu then ends with a trash item.
    MenuScene scene([](ModelFixture &fixture) { fixture.workspace.runningApplication = parleyPath; });
    QVERIFY(scene.scanned());
    scene.model->setAdvancedActionsEnabled(true);
    QCOMPARE(rows(*scene.grantMenu(camera)).last(), u"Copy Details for Support"_s);
    QCOMPARE(rows(*scene.appMenu(camera)).last(), u"Copy App Details for Support"_s);
}

void tst_GrantContextMenus::confirmationItemsOnlySelectAndAsk_data()
{
    // Each row names the menu to build, the item text, and the pending action kind that triggering
    // the item must record.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PendingGrantAction::Kind>("kind");
    QTest::addRow("grant: disable") << u"grant"_s << u"Disable Permission…"_s
                                    << PendingGrantAction::Kind::resetPermission;
    QTest::addRow("grant: trash") << u"grant"_s << u"Move App/File to Trash…"_s
                                  << PendingGrantAction::Kind::moveToTrash;
    QTest::addRow("app: trash") << u"app"_s << u"Move App to Trash…"_s
                                << PendingGrantAction::Kind::moveToTrash;
    QTest::addRow("permission: disable")
        << u"permission"_s << u"Disable Permission…"_s << PendingGrantAction::Kind::resetPermission;
}

void tst_GrantContextMenus::confirmationItemsOnlySelectAndAsk()
{
    QFETCH(QString, menu);
    QFETCH(QString, text);
    QFETCH(PendingGrantAction::Kind, kind);
    MenuScene scene;
    QVERIFY(scene.scanned());
    scene.model->setAdvancedActionsEnabled(true);
    // Another grant is selected first, so the later check shows that the trigger moved the
    // selection to camera.
    scene.model->setSelectedGrantID(noPath.id());
    // Snapshot of the scan result, compared after the trigger to show that no grant was changed.
    const ScanResult before = scene.model->result();
    // The permission menu gets camera's own service, so its Disable item refers to the same grant
    // as the other menus.
    const std::unique_ptr<QMenu> built = menu == u"grant" ? scene.grantMenu(camera)
                                         : menu == u"app" ? scene.appMenu(camera)
                                                          : scene.permissionMenu(camera.service, camera);
    QAction *action = item(*built, text);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(scene.model->selectedGrantID(), std::optional(camera.id()));
    QCOMPARE(scene.model->pendingAction(), std::optional(PendingGrantAction{kind, camera}));
    // Nothing is done before the confirmation: no file moved, no tool run, no message.
    QVERIFY(scene.fixture.workspace.trashed.isEmpty());
    QCOMPARE(scene.model->result(), before);
    QVERIFY(!scene.model->actionMessage());
    // Cancelling the confirmation keeps the selection.
    scene.model->setPendingAction(std::nullopt);
    QCOMPARE(scene.model->selectedGrantID(), std::optional(camera.id()));
}

void tst_GrantContextMenus::immediateItems()
{
    MenuScene scene;
    QVERIFY(scene.scanned());
    // Each menu trigger is compared with the direct model call it must match. openedUrls is
    // cleared between runs, so each comparison sees the URLs of one call only.
    FakeWorkspace &workspace = scene.fixture.workspace;

    // The permission menu opens the pane of the row's service, not of the grant's.
    item(*scene.permissionMenu(u"kTCCServiceMicrophone"_s, camera), u"Open in Privacy Settings"_s)->trigger();
    const QList<QUrl> fromMenu = workspace.openedUrls;
    workspace.openedUrls.clear();
    scene.model->openPermissionSettings(u"kTCCServiceMicrophone"_s);
    // Checking non-emptiness keeps the comparison from passing on two empty lists.
    QVERIFY(!fromMenu.isEmpty());
    QCOMPARE(fromMenu, workspace.openedUrls);
    workspace.openedUrls.clear();
    item(*scene.grantMenu(camera), u"Open in Privacy Settings"_s)->trigger();
    const QList<QUrl> fromGrantMenu = workspace.openedUrls;
    workspace.openedUrls.clear();
    scene.model->openPermissionSettings(camera.service);
    QCOMPARE(fromGrantMenu, workspace.openedUrls);

    // Revealing the app also selects its grant.
    item(*scene.grantMenu(camera), u"Show in Finder"_s)->trigger();
    QCOMPARE(workspace.revealed, QStringList{parleyPath});
    QCOMPARE(scene.model->selectedGrantID(), std::optional(camera.id()));

    // Copy works even for location, which has no Disable item. It puts supportDetails on the
    // clipboard, posts a message, selects the grant and leaves no pending action.
    item(*scene.grantMenu(location), u"Copy Details for Support"_s)->trigger();
    QCOMPARE(workspace.clipboard, scene.model->supportDetails(location));
    QCOMPARE(scene.model->actionMessage(), std::optional(u"Details copied for support."_s));
    QCOMPARE(scene.model->selectedGrantID(), std::optional(location.id()));
    QVERIFY(!scene.model->pendingAction());
}

void tst_GrantContextMenus::trustItems()
{
    MenuScene scene;
    QVERIFY(scene.scanned());
    // The menu is rebuilt before each trigger, because the toggle's label is chosen from the trust
    // state when the menu is filled.
    item(*scene.appMenu(camera), u"Mark as Trusted"_s)->trigger();
    QVERIFY(scene.model->isTrusted(parleyId));
    item(*scene.appMenu(camera), u"Remove Trusted mark"_s)->trigger();
    QVERIFY(!scene.model->isTrusted(parleyId));

    scene.model->makeFullyTrusted(parleyId);
    const std::unique_ptr<QMenu> menu = scene.appMenu(camera);
    QAction *fully = item(*menu, u"Fully trusted ✓"_s);
    QVERIFY(fully && !fully->isEnabled());
    // The spy counts changed emissions. Triggering the disabled fully trusted item emits none, so
    // the model is left as it was.
    QSignalSpy changes(scene.model.get(), &AppModel::changed);
    fully->trigger();
    QCOMPARE(changes.count(), 0);
}

void tst_GrantContextMenus::copyAppDetails_data()
{
    // The expected texts show the fallbacks. App uses the display name, else the identifier, else
    // the path. Identifier uses the identifier, else the path, else "(unknown)". The Location line
    // appears only when there is a path.
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<QString>("text");
    Grant named = camera;
    named.app.displayName = u"Parley"_s;
    QTest::addRow("with a path")
        << named << u"App: Parley\nIdentifier: com.parleyhq.mac\nLocation: /Applications/Parley.app"_s;
    QTest::addRow("without a path") << noPath << u"App: com.example.nopath\nIdentifier: com.example.nopath"_s;
    Grant unknown = noPath;
    unknown.app = AppIdentity{u"Helper"_s, std::nullopt, std::nullopt};
    QTest::addRow("known by its name only") << unknown << u"App: Helper\nIdentifier: (unknown)"_s;
    Grant pathOnly = noPath;
    pathOnly.app = AppIdentity{std::nullopt, std::nullopt, u"/usr/local/bin/agent"_s};
    QTest::addRow("known by its path only")
        << pathOnly
        << u"App: /usr/local/bin/agent\nIdentifier: /usr/local/bin/agent\nLocation: /usr/local/bin/agent"_s;
}

void tst_GrantContextMenus::copyAppDetails()
{
    QFETCH(Grant, grant);
    QFETCH(QString, text);
    // Checks the pure formatter first, then that the menu item copies the same text to the fake
    // clipboard with no trailing newline.
    QCOMPARE(appSupportDetails(grant), text);

    MenuScene scene;
    QVERIFY(scene.scanned());
    item(*scene.appMenu(grant), u"Copy App Details for Support"_s)->trigger();
    QCOMPARE(scene.fixture.workspace.clipboard, text);
    QVERIFY(!scene.fixture.workspace.clipboard.endsWith(u'\n'));
    QCOMPARE(scene.model->selectedGrantID(), std::optional(grant.id()));
    QCOMPARE(scene.model->actionMessage(), std::optional(u"App details copied for support."_s));
}

// Uses a real DesktopWorkspace on a connection named for no bus, and a model that was never
// scanned. The clipboard is preset to other text, so the final comparison shows the item wrote the
// details.
void tst_GrantContextMenus::appDetailsReachTheDesktopClipboard()
{
    ModelFixture fixture;
    DesktopWorkspace desktop(fixture.root.root(), QDBusConnection(u"tst-no-bus"_s));
    const AppModel::Services services{fixture.defaults,      fixture.root.root(),   fixture.updater,
                                      fixture.notifications, fixture.processRunner, fixture.dataFolder.path(),
                                      fixture.locator,       fixture.signing,       desktop,
                                      fixture.edition};
    AppModel model(services);
    QGuiApplication::clipboard()->setText(u"something else"_s);
    QMenu menu;
    fillAppContextMenu(menu, model, noPath);
    item(menu, u"Copy App Details for Support"_s)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"App: com.example.nopath\nIdentifier: com.example.nopath"_s);
}

void tst_GrantContextMenus::rowOpensTheMenuOfItsCurrentValues()
{
    MenuScene scene;
    QVERIFY(scene.scanned());
    QWidget row;
    // A widget with no menu attached builds nothing.
    QVERIFY(!buildContextMenu(&row));
    // Attaching sets the custom context menu policy. With no grant, the built menu is empty.
    appContextMenu(&row, *scene.model, std::nullopt);
    QCOMPARE(row.contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(buildContextMenu(&row)->isEmpty());

    // An empty menu is not opened.
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // Emitting the signal directly requests the menu at (2, 2). Because the built menu is empty,
    // no popup becomes active.
    Q_EMIT row.customContextMenuRequested(QPoint(2, 2));
    QVERIFY(!QApplication::activePopupWidget());

    // Applied again, the menu follows the row's new grant, and its conditions are read when it is built.
    appContextMenu(&row, *scene.model, camera);
    QCOMPARE(rows(*buildContextMenu(&row)).first(), u"Mark as Trusted"_s);
    scene.model->setAdvancedActionsEnabled(true);
    QCOMPARE(rows(*buildContextMenu(&row)).last(), u"Move App to Trash…"_s);

    QWidget other;
    // A second widget takes a grant menu and then a permission menu. The later call replaces the
    // earlier one, leaving the single settings item.
    grantContextMenu(&other, *scene.model, goneApp);
    QCOMPARE(rows(*buildContextMenu(&other)).first(), u"Open in Privacy Settings"_s);
    permissionContextMenu(&other, *scene.model, u"kTCCServiceCamera"_s, std::nullopt);
    QCOMPARE(rows(*buildContextMenu(&other)), QStringList{u"Open in Privacy Settings"_s});
}

TESSIVO_VIEWS_TEST_MAIN(tst_GrantContextMenus)
#include "tst_GrantContextMenus.moc"
