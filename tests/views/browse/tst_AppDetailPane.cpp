// The app detail: its empty state, header and trust control, "Show in Finder", the signature row's
// presence, the missing-app note, the three permission sections, the extensions and the two links.

#include "BrowseScene.h"

#include "views/browse/AppDetailPane.h"
#include "views/browse/AppExtensionRow.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppSignatureRow.h"
#include "views/browse/GrantContextMenu.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SectionDisclosure.h"
#include "views/components/SectionLabel.h"
#include "views/components/VisibleTexts.h"
#include "views/support/ViewsTestMain.h"

#include <QAccessible>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Section = AppDetailPane::Section;

/// The bundles of Parley and Present on the root, and an app detail in a window that shows the group the
/// test gives it.
struct DetailScene : ModelWindow
{
    std::optional<AppGroup> group;
    AppDetailPane *pane = nullptr;

    explicit DetailScene(const std::function<void(ModelFixture &)> &prepare = {})
        : ModelWindow({u"Parley"_s, u"Present"_s}, prepare)
    {
    }

    /// Applies a scan of `grants` (whose paths the model then caches) and shows `shown`.
    [[nodiscard]] bool show(const QList<Grant> &grants, std::optional<AppGroup> shown)
    {
        if (!scanned(grants))
            return false;
        group = std::move(shown);
        if (!pane)
            pane = add(new AppDetailPane(*model, [this] { return group; }));
        pane->refresh();
        return true;
    }

    [[nodiscard]] QStringList rowNames(Section section) const
    {
        QStringList names;
        for (PermissionLinkRow *row : pane->rows(section)) {
            if (row->isVisible())
                names.append(row->grant().permission);
        }
        return names;
    }
};

/// The group of `granted` and `denied` for the app of the first grant given.
AppGroup groupOf(const QList<Grant> &granted, const QList<Grant> &denied = {})
{
    const Grant &first = granted.isEmpty() ? denied.first() : granted.first();
    AppGroup group;
    group.id = first.app.bestIdentifier();
    group.identifier = group.id;
    group.name = first.app.bestDisplayName();
    group.path = first.app.path;
    group.granted = granted;
    group.denied = denied;
    return group;
}

InstalledExtension extensionOf(const QString &bundleID, int order, std::optional<QString> parentPath,
                               std::optional<QString> parentID)
{
    InstalledExtension extension;
    extension.id = bundleID;
    extension.extensionBundleID = bundleID;
    extension.typeLabel = order == 11 ? u"Sharing"_s : u"Quick Look"_s;
    extension.typeOrder = order;
    extension.parentAppPath = std::move(parentPath);
    extension.parentBundleID = std::move(parentID);
    extension.isEnabled = true;
    return extension;
}

} // namespace

class tst_AppDetailPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noAppShowsSelectAnApp();
    void headerNamesTheApp();
    void deniedGrantsSplitByTheTurnedOffMarker_data();
    void deniedGrantsSplitByTheTurnedOffMarker();
    void grantedCaptionStaysWithoutGrants();
    void sharedIdentifierNote();
    void missingAppNote_data();
    void missingAppNote();
    void showInFinderRevealsOrReportsTheAppGone();
    void trustControl();
    void fullyTrustedShowsALabel();
    void markTrustedWithoutGrantsChangesNothing();
    void extensionsCollapsedAndOrdered();
    void extensionsOnlyWhenTheBuildHasThem();
    void permissionRowOpensThePermission();
    void permissionRowsCarryThePermissionMenu();
    void hideDeletedAppsOpensSettings();
    void coverageLinkRaisesTheSheet();
    void anotherAppStartsAtTheTop();
    void actionKeepsTheDetailOnItsApp_data();
    void actionKeepsTheDetailOnItsApp();
    void focusStaysWithItsPermissionOrGoesToTheList_data();
    void focusStaysWithItsPermissionOrGoesToTheList();
    void refreshWritesNothing();
};

void tst_AppDetailPane::noAppShowsSelectAnApp()
{
    ViewScene scene;
    AppsPage page{scene};
    QVERIFY(scene.show(scanOf({})));
    scene.open(SidebarItem::apps);
    AppDetailPane *detail = page.detail();
    QVERIFY(detail->emptySelection()->isVisible());
    QCOMPARE(detail->emptySelection()->text(), u"Select an app"_s);
    QVERIFY(!detail->scrollArea()->isVisible());
}

void tst_AppDetailPane::headerNamesTheApp()
{
    DetailScene scene;
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    QVERIFY(scene.show({grant}, groupOf({grant})));
    const QList<ElidedLabel *> labels = scene.pane->findChildren<ElidedLabel *>();
    QCOMPARE(labels.at(0)->text(), u"Parley"_s);
    QCOMPARE(labels.at(1)->text(), u"com.example.parley"_s);
    QCOMPARE(labels.at(1)->elideMode(), Qt::ElideMiddle);
    QVERIFY(scene.pane->signatureRow()->isVisible());
    QCOMPARE(scene.pane->signatureRow()->path(), u"/Applications/Parley.app"_s);
    QVERIFY(scene.pane->showInFinderButton()->isVisible());
    QVERIFY(!scene.pane->missingLine()->isVisible());
    QCOMPARE(scene.rowNames(Section::granted), QStringList{u"Camera"_s});
    QVERIFY(ViewDriver::button(scene.pane, u"See coverage details"_s));
}

// Where other bundles declare the app's identifier, a note under the signature names them; the grants
// name the one the scan chose.
void tst_AppDetailPane::sharedIdentifierNote()
{
    DetailScene scene;
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    QVERIFY(scene.show({grant}, groupOf({grant})));
    QVERIFY(!scene.pane->sharedIdentifierLine()->isVisible());

    const QString planted = u"/Applications/AAA Parley.app"_s;
    ScanResult shared = scene.model->result();
    shared.sharedIdentifiers.insert(grant.app.bestIdentifier(), {planted, *grant.app.path});
    scene.model->setResult(shared);
    scene.pane->refresh();
    QWidget *line = scene.pane->sharedIdentifierLine();
    QVERIFY(line->isVisible());
    const QString text = u"Another app bundle declares this identifier: /Applications/AAA Parley.app"_s;
    QCOMPARE(line->findChild<ElidedLabel *>()->text(), text);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(line);
    QCOMPARE(element->text(QAccessible::Name), u"Shared identifier"_s);
    QCOMPARE(element->text(QAccessible::Value), text);

    shared.sharedIdentifiers.insert(
        grant.app.bestIdentifier(),
        {planted, *grant.app.path, u"/Users/tester/Applications/Parley\u202E.app"_s});
    scene.model->setResult(shared);
    scene.pane->refresh();
    QCOMPARE(line->findChild<ElidedLabel *>()->text(),
             u"Other app bundles declare this identifier: /Applications/AAA Parley.app, "
             "/Users/tester/Applications/Parley\\u{202E}.app"_s);
}

void tst_AppDetailPane::deniedGrantsSplitByTheTurnedOffMarker_data()
{
    QTest::addColumn<QList<std::optional<GrantChangeKind>>>("markers");
    QTest::addColumn<QStringList>("previouslyEnabled");
    QTest::addColumn<QStringList>("requested");
    using Kind = GrantChangeKind;
    const auto marks = [](std::initializer_list<std::optional<Kind>> kinds) {
        return QList<std::optional<Kind>>(kinds);
    };
    QTest::addRow("turned off only") << marks({Kind::Disabled, std::nullopt, std::nullopt})
                                     << QStringList{u"ScreenCapture"_s}
                                     << QStringList{u"Microphone"_s, u"Photos"_s};
    QTest::addRow("other markers request")
        << marks({Kind::New, Kind::Changed, Kind::AppRemoved}) << QStringList{}
        << QStringList{u"ScreenCapture"_s, u"Microphone"_s, u"Photos"_s};
    QTest::addRow("all turned off") << marks({Kind::Disabled, Kind::Disabled, Kind::Disabled})
                                    << QStringList{u"ScreenCapture"_s, u"Microphone"_s, u"Photos"_s}
                                    << QStringList{};
    QTest::addRow("order kept") << marks({std::nullopt, Kind::Disabled, std::nullopt})
                                << QStringList{u"Microphone"_s}
                                << QStringList{u"ScreenCapture"_s, u"Photos"_s};
}

void tst_AppDetailPane::deniedGrantsSplitByTheTurnedOffMarker()
{
    QFETCH(QList<std::optional<GrantChangeKind>>, markers);
    QFETCH(QStringList, previouslyEnabled);
    QFETCH(QStringList, requested);
    DetailScene scene;
    const Grant granted = appGrant(u"Parley"_s, camera, 60);
    const QList<Grant> denied{appGrant(u"Parley"_s, screenCapture, 90, u"denied"_s),
                              appGrant(u"Parley"_s, microphone, 70, u"denied"_s),
                              appGrant(u"Parley"_s, photos, 30, u"denied"_s)};
    AppModel::ChangeMarkers changeMarkers;
    for (qsizetype index = 0; index < denied.size(); ++index) {
        if (markers.at(index))
            changeMarkers.insert(denied.at(index).journalKey(), *markers.at(index));
    }
    QVERIFY(scene.show(QList<Grant>{granted} + denied, groupOf({granted}, denied)));
    scene.model->setChangeMarkers(changeMarkers);
    scene.pane->refresh();

    QCOMPARE(scene.rowNames(Section::previouslyEnabled), previouslyEnabled);
    QCOMPARE(scene.rowNames(Section::requested), requested);
    // A section without rows is absent, its divider and caption with it.
    QCOMPARE(scene.pane->sectionBox(Section::previouslyEnabled)->isVisible(), !previouslyEnabled.isEmpty());
    QCOMPARE(scene.pane->sectionBox(Section::requested)->isVisible(), !requested.isEmpty());
    for (PermissionLinkRow *row :
         scene.pane->rows(Section::requested) + scene.pane->rows(Section::previouslyEnabled))
        QVERIFY(row->isDenied());
    QVERIFY(!scene.pane->rows(Section::granted).first()->isDenied());

    const QStringList texts = VisibleTexts::texts(&scene.window);
    QCOMPARE(texts.contains(u"PREVIOUSLY ENABLED (NOW OFF)"_s), !previouslyEnabled.isEmpty());
    QCOMPARE(texts.contains(u"REQUESTED BUT NOT GRANTED"_s), !requested.isEmpty());
    QVERIFY(texts.contains(u"GRANTED PERMISSIONS"_s));
}

void tst_AppDetailPane::grantedCaptionStaysWithoutGrants()
{
    DetailScene scene;
    const Grant denied = appGrant(u"Parley"_s, camera, 60, u"denied"_s);
    QVERIFY(scene.show({denied}, groupOf({}, {denied})));
    QVERIFY(scene.pane->sectionBox(Section::granted)->isVisible());
    QVERIFY(scene.rowNames(Section::granted).isEmpty());
    QCOMPARE(scene.rowNames(Section::requested), QStringList{u"Camera"_s});
    // A group with a path and no granted grants is never counted as gone.
    QVERIFY(!scene.pane->missingLine()->isVisible());
}

void tst_AppDetailPane::missingAppNote_data()
{
    QTest::addColumn<QString>("firstApp"); // the app of the first granted grant; empty: no granted grants
    QTest::addColumn<bool>("firstHasPath");
    QTest::addColumn<QString>("removedAfterScan"); // an app whose bundle goes after the scan cached it
    QTest::addColumn<bool>("groupHasPath");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("fileThere"); // signature row and "Show in Finder"
    QTest::addRow("present") << u"Parley"_s << true << QString() << true << false << true;
    QTest::addRow("never there") << u"Gone"_s << true << QString() << true << true << false;
    QTest::addRow("no path") << u"Parley"_s << false << QString() << false << true << false;
    QTest::addRow("cached present, gone since")
        << u"Parley"_s << true << u"Parley"_s << true << false << false;
    QTest::addRow("no grants, path of nothing") << QString() << true << QString() << true << false << false;
    QTest::addRow("no grants, no path") << QString() << true << QString() << false << true << false;
}

void tst_AppDetailPane::missingAppNote()
{
    QFETCH(QString, firstApp);
    QFETCH(bool, firstHasPath);
    QFETCH(QString, removedAfterScan);
    QFETCH(bool, groupHasPath);
    QFETCH(bool, missing);
    QFETCH(bool, fileThere);
    DetailScene scene;
    QList<Grant> granted;
    if (!firstApp.isEmpty()) {
        Grant first = appGrant(firstApp, camera, 60);
        if (!firstHasPath)
            first.app.path.reset();
        granted.append(first);
        // Only the first granted grant counts: a later one of a gone app changes nothing.
        Grant later = appGrant(u"Gone"_s, microphone, 50);
        granted.append(later);
    }
    const Grant denied = appGrant(u"Gone"_s, photos, 30, u"denied"_s);
    AppGroup group = groupOf(granted, {denied});
    if (!groupHasPath)
        group.path.reset();
    QVERIFY(scene.show(granted + QList<Grant>{denied}, group));
    if (!removedAfterScan.isEmpty()) {
        QVERIFY(QDir(scene.fixture.root.local(u"/Applications/"_s + removedAfterScan + u".app"_s))
                    .removeRecursively());
        scene.pane->refresh();
    }
    QCOMPARE(AppDetailPane::isNoLongerInstalled(*scene.model, group), missing);
    QCOMPARE(scene.pane->missingLine()->isVisible(), missing);
    QCOMPARE(scene.pane->signatureRow()->isVisible(), fileThere);
    QCOMPARE(scene.pane->showInFinderButton()->isVisible(), fileThere);
    if (missing) {
        const QStringList texts = VisibleTexts::texts(scene.pane->missingLine());
        QCOMPARE(texts,
                 (QStringList{u"No longer installed. Leftover permissions can't be cleared from here."_s,
                              u"Hide deleted apps…"_s}));
    }
}

void tst_AppDetailPane::showInFinderRevealsOrReportsTheAppGone()
{
    DetailScene scene;
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    QVERIFY(scene.show({grant}, groupOf({grant})));
    QPushButton *button = scene.pane->showInFinderButton();
    QVERIFY(ViewDriver::click(button));
    QCOMPARE(scene.fixture.workspace.revealed, QStringList{u"/Applications/Parley.app"_s});
    QCOMPARE(scene.model->actionMessage(), std::nullopt);

    // Gone between drawing and the click: nothing is revealed, the user is told.
    QVERIFY(QDir(scene.fixture.root.local(u"/Applications/Parley.app"_s)).removeRecursively());
    QVERIFY(ViewDriver::click(button));
    QCOMPARE(scene.fixture.workspace.revealed.size(), 1);
    QCOMPARE(scene.model->actionMessage(), std::optional(u"This app is no longer on this Mac."_s));
    QCOMPARE(scene.model->selectedGrantID(), std::nullopt);
}

void tst_AppDetailPane::trustControl()
{
    DetailScene scene;
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    QVERIFY(scene.show({grant}, groupOf({grant})));
    QPushButton *button = scene.pane->trustButton();
    QCOMPARE(button->text(), u"Mark Trusted"_s);
    // Its title in the primary colour, as a working button's: grey would read as disabled.
    QCOMPARE(button->palette().color(QPalette::ButtonText), Style::color(StyleColor::Primary));
    QCOMPARE(QuickHoverHelp::of(button)->text(),
             u"Mark this app as trusted with the permissions it has now."_s);
    QVERIFY(!scene.pane->fullyTrustedLabel()->isVisible());

    QVERIFY(ViewDriver::click(button));
    QVERIFY(scene.model->isTrusted(appKey(u"Parley"_s)));
    scene.pane->refresh();
    QCOMPARE(button->text(), u"Trusted"_s);
    QCOMPARE(button->palette().color(QPalette::ButtonText), Style::textColor(StyleColor::Green));
    QCOMPARE(
        QuickHoverHelp::of(button)->text(),
        u"Trusted with its current permissions. Click to remove. It stops being trusted if it gains a new "
        "permission."_s);

    QVERIFY(ViewDriver::click(button));
    QVERIFY(!scene.model->isTrusted(appKey(u"Parley"_s)));
    scene.pane->refresh();
    QCOMPARE(button->text(), u"Mark Trusted"_s);
}

void tst_AppDetailPane::fullyTrustedShowsALabel()
{
    DetailScene scene;
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    QVERIFY(scene.show({grant}, groupOf({grant})));
    scene.model->setFullyTrustedAppKeys({appKey(u"Parley"_s)});
    scene.pane->refresh();
    QVERIFY(scene.pane->fullyTrustedLabel()->isVisible());
    QVERIFY(!scene.pane->trustButton()->isVisible());
    QVERIFY(VisibleTexts::texts(scene.pane->fullyTrustedLabel()).contains(u"Fully trusted"_s));
    QCOMPARE(QuickHoverHelp::of(scene.pane->fullyTrustedLabel())->text(),
             u"Always trusted. It won't be automatically untrusted or trigger notifications. Remove it under "
             "Settings ▸ Fully trusted apps."_s);
}

void tst_AppDetailPane::markTrustedWithoutGrantsChangesNothing()
{
    DetailScene scene;
    const Grant denied = appGrant(u"Parley"_s, camera, 60, u"denied"_s);
    QVERIFY(scene.show({denied}, groupOf({}, {denied})));
    QVERIFY(ViewDriver::click(scene.pane->trustButton()));
    QVERIFY(!scene.model->isTrusted(appKey(u"Parley"_s)));
    scene.pane->refresh();
    QCOMPARE(scene.pane->trustButton()->text(), u"Mark Trusted"_s);
}

void tst_AppDetailPane::extensionsCollapsedAndOrdered()
{
    DetailScene scene;
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    QVERIFY(scene.show({grant}, groupOf({grant})));
    const QString path = u"/Applications/Parley.app"_s;
    const QString id = appKey(u"Parley"_s);
    scene.model->setExtensions({
        extensionOf(u"com.example.parley.zeta"_s, 11, path, std::nullopt),
        extensionOf(u"com.example.parley.b"_s, 10, path, id),
        // Matched by its owner's identifier although its owner's path differs.
        extensionOf(u"com.example.parley.Z"_s, 11, u"/Elsewhere/Parley.app"_s, id),
        extensionOf(u"com.example.parley.a"_s, 10, std::nullopt, id),
        // An owner named by neither: never listed.
        extensionOf(u"com.example.orphan"_s, 1, std::nullopt, std::nullopt),
        extensionOf(u"com.example.other"_s, 1, u"/Applications/Present.app"_s, appKey(u"Present"_s)),
    });
    scene.pane->refresh();

    SectionDisclosure *disclosure = scene.pane->extensionsDisclosure();
    QVERIFY(disclosure->isVisible());
    QCOMPARE(disclosure->text(), u"Extensions (4)"_s);
    QCOMPARE(disclosure->drawnTexts(), QStringList{u"EXTENSIONS (4)"_s});
    QVERIFY(!disclosure->isExpanded());
    for (AppExtensionRow *row : scene.pane->extensionRows())
        QVERIFY(!row->isVisible());

    QVERIFY(ViewDriver::click(disclosure));
    QVERIFY(disclosure->isExpanded());
    QStringList order;
    for (AppExtensionRow *row : scene.pane->extensionRows()) {
        QVERIFY(row->isVisible());
        order.append(row->extension().extensionBundleID);
    }
    // By kind order, then by code points: an upper-case letter before a lower-case one.
    QCOMPARE(order, (QStringList{u"com.example.parley.a"_s, u"com.example.parley.b"_s,
                                 u"com.example.parley.Z"_s, u"com.example.parley.zeta"_s}));

    // Another app without extensions: no section; its own comes back still open.
    const Grant other = appGrant(u"Present"_s, camera, 60);
    scene.group = groupOf({other});
    scene.pane->refresh();
    QCOMPARE(disclosure->text(), u"Extensions (1)"_s);
    scene.group = groupOf({grant});
    scene.model->setExtensions({});
    scene.pane->refresh();
    QVERIFY(!scene.pane->extensionsBox()->isVisible());
}

void tst_AppDetailPane::extensionsOnlyWhenTheBuildHasThem()
{
    DetailScene scene([](ModelFixture &fixture) { fixture.edition = {false, false}; });
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    QVERIFY(scene.show({grant}, groupOf({grant})));
    scene.model->setExtensions(
        {extensionOf(u"com.example.parley.a"_s, 10, std::nullopt, appKey(u"Parley"_s))});
    scene.pane->refresh();
    QVERIFY(!scene.pane->extensionsBox()->isVisible());
}

void tst_AppDetailPane::permissionRowOpensThePermission()
{
    ViewScene scene(true, [](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Parley.app"_s, appKey(u"Parley"_s));
    });
    AppsPage page{scene};
    QVERIFY(scene.show(scanOf({appGrant(u"Parley"_s, camera, 60), appGrant(u"Parley"_s, microphone, 70)})));
    scene.open(SidebarItem::apps);
    const QList<PermissionLinkRow *> rows = page.detail()->rows(Section::granted);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last()->grant().service, camera);
    QVERIFY(ViewDriver::clickInView(rows.last()->findChild<ElidedLabel *>()));
    QCOMPARE(scene.model->selectedPermissionService(), std::optional(camera));
    QCOMPARE(scene.model->viewMode(), SidebarItem::permissions);
    QVERIFY(scene.model->isFullView());
}

void tst_AppDetailPane::permissionRowsCarryThePermissionMenu()
{
    DetailScene scene;
    const Grant grant = appGrant(u"Parley"_s, camera, 60);
    const Grant denied = appGrant(u"Parley"_s, microphone, 70, u"denied"_s);
    QVERIFY(scene.show({grant, denied}, groupOf({grant}, {denied})));
    const auto items = [](QWidget *row) {
        QStringList texts;
        const std::unique_ptr<QMenu> menu = buildContextMenu(row);
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        return texts;
    };
    QCOMPARE(items(scene.pane->rows(Section::granted).first()),
             (QStringList{u"Disable Permission…"_s, u"Open in Privacy Settings"_s,
                          u"Copy Details for Support"_s}));
    QCOMPARE(items(scene.pane->rows(Section::requested).first()),
             (QStringList{u"Open in Privacy Settings"_s, u"Copy Details for Support"_s}));
}

void tst_AppDetailPane::hideDeletedAppsOpensSettings()
{
    ViewScene scene;
    AppsPage page{scene};
    QVERIFY(scene.show(scanOf({appGrant(u"Gone"_s, camera, 60)})));
    scene.open(SidebarItem::apps, false);
    QVERIFY(page.detail()->missingLine()->isVisible());
    QVERIFY(ViewDriver::click(ViewDriver::button(page.detail(), u"Hide deleted apps…"_s)));
    QCOMPARE(scene.model->viewMode(), SidebarItem::settings);
    QVERIFY(!scene.model->hideDeletedApps());
}

void tst_AppDetailPane::coverageLinkRaisesTheSheet()
{
    ViewScene scene(true, [](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Parley.app"_s, appKey(u"Parley"_s));
    });
    AppsPage page{scene};
    QVERIFY(scene.show(scanOf({appGrant(u"Parley"_s, camera, 60)})));
    scene.open(SidebarItem::apps);
    QVERIFY(ViewDriver::clickInView(page.detail()->coverageButton()));
    QVERIFY(scene.model->isShowingCoverage());
    QCOMPARE(scene.model->viewMode(), SidebarItem::apps);
    QVERIFY(ViewDriver::waitForModal());
}

void tst_AppDetailPane::anotherAppStartsAtTheTop()
{
    DetailScene scene;
    QList<Grant> many;
    for (const QString &service :
         {camera, microphone, screenCapture, accessibility, photos, u"kTCCServiceCalendar"_s,
          u"kTCCServiceReminders"_s, u"kTCCServiceAddressBook"_s, u"kTCCServiceListenEvent"_s,
          u"kTCCServiceSystemPolicyAllFiles"_s, u"kTCCServicePostEvent"_s})
        many.append(appGrant(u"Parley"_s, service, 50));
    scene.window.resize(480, 300);
    QVERIFY(scene.show(many, groupOf(many)));
    QScrollBar *bar = scene.pane->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // The same app, refreshed: it keeps its place.
    scene.pane->refresh();
    QCOMPARE(bar->value(), bar->maximum());
    const Grant other = appGrant(u"Present"_s, camera, 60);
    scene.group = groupOf({other});
    scene.pane->refresh();
    QCOMPARE(bar->value(), 0);
}

void tst_AppDetailPane::actionKeepsTheDetailOnItsApp_data()
{
    // How the user acts on the app the detail shows.
    QTest::addColumn<QString>("action");
    QTest::newRow("trust button") << u"trust"_s;
    QTest::newRow("Show in Finder") << u"finder"_s;
    QTest::newRow("permission row's button") << u"row button"_s;
    QTest::newRow("permission row's menu item") << u"menu"_s;
    QTest::newRow("coverage link") << u"coverage"_s;
}

void tst_AppDetailPane::actionKeepsTheDetailOnItsApp()
{
    QFETCH(QString, action);
    ViewScene scene(true, [](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Parley.app"_s, appKey(u"Parley"_s));
        fixture.root.makeApp(u"/Applications/Present.app"_s, appKey(u"Present"_s));
    });
    AppsPage page{scene};
    QVERIFY(scene.show(scanOf({appGrant(u"Parley"_s, camera, 90), appGrant(u"Present"_s, camera, 60)})));
    QVERIFY(QTest::qWaitFor([&scene] { return scene.model->hasScannedApps(); }, 10'000));
    scene.open(SidebarItem::apps);
    const auto shownApp = [&page] {
        return page.detail()->rows(Section::granted).first()->grant().app.displayName;
    };
    QVERIFY(!scene.model->selectedAppKey());
    QCOMPARE(shownApp(), std::optional(u"Parley"_s));

    AppDetailPane *detail = page.detail();
    PermissionLinkRow *row = detail->rows(Section::granted).first();
    if (action == u"trust"_s) {
        QVERIFY(ViewDriver::click(detail->trustButton()));
    } else if (action == u"finder"_s) {
        QVERIFY(ViewDriver::click(detail->showInFinderButton()));
    } else if (action == u"row button"_s) {
        QVERIFY(ViewDriver::click(row->actionButton()));
    } else if (action == u"menu"_s) {
        const std::unique_ptr<QMenu> menu = buildContextMenu(row);
        QVERIFY(menu);
        QAction *copy = menu->actions().constLast();
        QCOMPARE(copy->text(), u"Copy Details for Support"_s);
        copy->trigger();
    } else {
        QVERIFY(ViewDriver::click(detail->coverageButton()));
    }
    QCOMPARE(scene.model->selectedAppKey(), std::optional(appKey(u"Parley"_s)));

    // The rescan that follows puts another app first; the detail stays with the one acted on.
    QVERIFY(scene.show(scanOf({appGrant(u"Parley"_s, camera, 30), appGrant(u"Present"_s, camera, 60)})));
    QCOMPARE(page.list()->keys().first(), appKey(u"Present"_s));
    QCOMPARE(shownApp(), std::optional(u"Parley"_s));
}

void tst_AppDetailPane::focusStaysWithItsPermissionOrGoesToTheList_data()
{
    // Parley holds the camera, the microphone and screen recording, listed in that order; the next scan
    // has lost some of them (all: Parley has left the list, Present stays).
    QTest::addColumn<QString>("focused"); // the permission whose button has the focus
    QTest::addColumn<QStringList>("lost");
    QTest::addColumn<QString>("focusAfter"); // "own" (its button still), "detail" or "apps"
    QTest::addRow("its grant goes") << camera << QStringList{camera} << u"detail"_s;
    QTest::addRow("the last grant goes") << screenCapture << QStringList{screenCapture} << u"detail"_s;
    QTest::addRow("a grant listed before it goes") << microphone << QStringList{camera} << u"own"_s;
    QTest::addRow("a grant listed after it goes") << microphone << QStringList{screenCapture} << u"own"_s;
    QTest::addRow("the app goes") << camera << QStringList{camera, microphone, screenCapture} << u"apps"_s;
}

void tst_AppDetailPane::focusStaysWithItsPermissionOrGoesToTheList()
{
    QFETCH(QString, focused);
    QFETCH(QStringList, lost);
    QFETCH(QString, focusAfter);
    ViewScene scene(true, [](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Parley.app"_s, appKey(u"Parley"_s));
        fixture.root.makeApp(u"/Applications/Present.app"_s, appKey(u"Present"_s));
    });
    AppsPage page{scene};
    const QList<Grant> parley{appGrant(u"Parley"_s, camera, 90), appGrant(u"Parley"_s, microphone, 80),
                              appGrant(u"Parley"_s, screenCapture, 70)};
    const Grant present = appGrant(u"Present"_s, camera, 60);
    QVERIFY(scene.show(scanOf(parley + QList<Grant>{present})));
    scene.open(SidebarItem::apps);
    QVERIFY(QTest::qWaitForWindowActive(scene.view.get()));
    const auto button = [&page](const QString &service) -> QWidget * {
        for (PermissionLinkRow *row : page.detail()->rows(Section::granted)) {
            if (row->grant().service == service && row->grant().app.displayName == u"Parley"_s)
                return row->actionButton();
        }
        return nullptr;
    };
    QStringList shown;
    for (PermissionLinkRow *row : page.detail()->rows(Section::granted))
        shown.append(row->grant().service);
    QCOMPARE(shown, (QStringList{camera, microphone, screenCapture}));
    QWidget *start = button(focused);
    start->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);

    QList<Grant> after{present};
    for (const Grant &grant : parley) {
        if (!lost.contains(grant.service))
            after.append(grant);
    }
    QVERIFY(scene.show(scanOf(after)));
    QWidget *expected = focusAfter == u"own"_s      ? button(focused)
                        : focusAfter == u"detail"_s ? static_cast<QWidget *>(page.detail()->scrollArea())
                                                    : static_cast<QWidget *>(page.list());
    QVERIFY(expected);
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

void tst_AppDetailPane::refreshWritesNothing()
{
    ViewScene scene(true, [](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Parley.app"_s, appKey(u"Parley"_s));
    });
    QVERIFY(scene.show(scanOf({appGrant(u"Parley"_s, camera, 60), appGrant(u"Gone"_s, microphone, 70)})));
    QVERIFY(QTest::qWaitFor([&scene] { return scene.model->hasScannedApps(); }, 10'000));
    scene.open(SidebarItem::apps);
    QCOMPARE(scene.changesDuringRefresh(), 0);
    scene.model->setSelectedAppKey(appKey(u"Gone"_s));
    scene.refresh();
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

TESSIVO_VIEWS_TEST_MAIN(tst_AppDetailPane)
#include "tst_AppDetailPane.moc"
