/*
 * Tests of the Extensions page: the list pane of groups, the detail pane of one group's entries,
 * their rows and menus, and the info popover. ExtensionsScene opens the page on a ViewScene whose
 * model has finished its first scan and then been given a fixed inventory, so each test starts
 * from the same ten entries in a chosen grouping. ScriptedTools and GatedToolRunner supply tool
 * outcomes where the model's own reading is under test. Tests act through ViewDriver clicks and
 * key presses on the window. They then read the model's stored selection and grouping, the panes'
 * labels, and the FakeWorkspace's clipboard, opened URLs and revealed paths.
 */
#include "model/GrantGroups.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/Capsule.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/FocusRing.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SectionLabel.h"
#include "views/components/SegmentedControl.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/extensions/ExtensionDetailPane.h"
#include "views/extensions/ExtensionGroupRow.h"
#include "views/extensions/ExtensionListPane.h"
#include "views/extensions/ExtensionRow.h"
#include "views/extensions/ExtensionsInfoPopover.h"
#include "views/support/FakeFileIconSource.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Builds one inventory entry. Its id is the type label, a bar, and the app path, or the bundle
// identifier when there is no app, e.g. "Quick Look|/Applications/Photon Studio.app". Two entries
// of one kind in one app would get the same id.
InstalledExtension makeExtension(const QString &typeLabel, int typeOrder, const QString &bundleID,
                                 const QString &displayName, const std::optional<QString> &appPath,
                                 const std::optional<QString> &appBundleID, bool isEnabled = true)
{
    InstalledExtension ext;
    ext.id = typeLabel + u'|' + appPath.value_or(bundleID);
    ext.extensionBundleID = bundleID;
    ext.displayName = displayName;
    ext.typeLabel = typeLabel;
    ext.typeOrder = typeOrder;
    ext.parentAppPath = appPath;
    ext.parentBundleID = appBundleID;
    ext.isEnabled = isEnabled;
    return ext;
}

// Three entries share this path, so Photon Studio is the one by-app group with three entries.
const QString photonPath = u"/Applications/Photon Studio.app"_s;

/// The system tools as a test sets them: each answers with its outcome; one without an outcome printed
/// nothing and ended well. Outcomes are set before the model runs the tools.
class ScriptedTools final : public ProcessRunner
{
public:
    // A tool with no set outcome gets Outcome{true, 0, {}, {}, {}}; the arguments and error-output
    // mode are ignored. The mutex guards the table between set and run.
    Outcome run(const QString &toolPath, const QStringList &, ErrorOutput) const override
    {
        const QMutexLocker locker(&mutex);
        return outcomes.value(toolPath, Outcome{true, 0, {}, {}, {}});
    }
    // Replaces the whole table; set({}) makes every tool answer with that default again.
    void set(const QHash<QString, Outcome> &byTool)
    {
        const QMutexLocker locker(&mutex);
        outcomes = byTool;
    }

private:
    mutable QMutex mutex;
    QHash<QString, Outcome> outcomes;
};

/// An inventory in scan order: three Finder actions and a network extension no app owns, an app with three
/// kinds, an app without a bundle identifier, and one disabled Quick Look extension.
QList<InstalledExtension> inventory()
{
    // Ten entries over seven kinds in ascending typeOrder, which is the by-extension row order.
    // Index 2 is Create PDF and index 8 the only Sharing entry; other tests edit or remove them by
    // those indexes. Plain's bundle identifier is its path, and the Tunnelguard entry has a parent
    // bundle identifier but no app path.
    return {
        makeExtension(u"Actions"_s, 1, u"com.example.keyvault.autofill"_s, u"Keyvault"_s,
                      u"/Applications/Keyvault.app"_s, u"com.example.keyvault"_s),
        makeExtension(u"Dock Tiles"_s, 3, u"/Applications/Plain.app"_s, u"Plain"_s,
                      u"/Applications/Plain.app"_s, std::nullopt),
        makeExtension(u"Finder"_s, 7, u"com.apple.finder.CreatePDFQuickAction"_s, u"Create PDF"_s,
                      std::nullopt, std::nullopt),
        makeExtension(u"Finder"_s, 7, u"com.apple.finder.MarkupQuickAction"_s, u"Markup"_s, std::nullopt,
                      std::nullopt),
        makeExtension(u"Finder"_s, 7, u"com.apple.finder.RotateQuickAction"_s, u"Rotate"_s, std::nullopt,
                      std::nullopt, false),
        makeExtension(u"Network Extensions"_s, 8, u"net.tunnelguard.client.network"_s,
                      u"Tunnelguard Network Extension"_s, std::nullopt, u"net.tunnelguard.client.network"_s),
        makeExtension(u"Quick Look"_s, 10, u"com.notewise.mac.quicklook"_s, u"Notewise"_s,
                      u"/Applications/Notewise.app"_s, u"com.notewise.mac"_s, false),
        makeExtension(u"Quick Look"_s, 10, u"com.photonlabs.studio.preview"_s, u"Photon Studio"_s, photonPath,
                      u"com.photonlabs.studio"_s),
        makeExtension(u"Sharing"_s, 11, u"com.photonlabs.studio.share"_s, u"Photon Studio"_s, photonPath,
                      u"com.photonlabs.studio"_s),
        makeExtension(u"Spotlight"_s, 12, u"com.photonlabs.studio"_s, u"Photon Studio"_s, photonPath,
                      u"com.photonlabs.studio"_s),
    };
}

/// The Extensions page of a scene whose last scan found `extensions`, in `grouping`.
struct ExtensionsScene : ViewScene
{
    // Waits for the model's own first scan before replacing its extensions, so the fixed inventory
    // is what the page shows, then sets the grouping and opens the page. ready keeps the scan's
    // outcome for the test to verify.
    explicit ExtensionsScene(const QList<InstalledExtension> &extensions = inventory(),
                             ExtensionGrouping grouping = ExtensionGrouping::byExtension)
    {
        // Every app of the inventory is installed but Plain.
        icons.source.existing = {u"/Applications/Keyvault.app"_s, u"/Applications/Notewise.app"_s,
                                 photonPath};
        ready = waitForFirstScan();
        model->setExtensions(extensions);
        model->setExtensionGrouping(grouping);
        open(SidebarItem::extensions);
    }

    [[nodiscard]] ExtensionListPane *listPane() const { return visible<ExtensionListPane>(); }
    [[nodiscard]] ExtensionDetailPane *detailPane() const { return visible<ExtensionDetailPane>(); }
    [[nodiscard]] QListWidget *list() const { return listPane()->list(); }

    // Titles of the list's group rows in display order; indexOf on the result gives the row index
    // clickRow takes.
    [[nodiscard]] QStringList rowTitles() const
    {
        QStringList titles;
        for (int index = 0; index < list()->count(); ++index)
            titles << listPane()->row(index)->title()->text();
        return titles;
    }
    // Adds up the count labels as shown, so a label that is not a number counts as zero.
    [[nodiscard]] int rowCountSum() const
    {
        int sum = 0;
        for (int index = 0; index < list()->count(); ++index)
            sum += listPane()->row(index)->count()->text().toInt();
        return sum;
    }
    /// Clicks row `index` of the list through the window.
    [[nodiscard]] bool clickRow(int index, Qt::KeyboardModifiers modifiers = {}) const
    {
        QListWidgetItem *item = list()->item(index);
        if (!item)
            return false;
        const bool clicked = ViewDriver::click(list()->viewport(), list()->visualItemRect(item).center(),
                                               Qt::LeftButton, modifiers);
        refresh();
        return clicked;
    }
    // The segment index is the grouping's position in allExtensionGroupings().
    [[nodiscard]] bool pickGrouping(ExtensionGrouping grouping) const
    {
        const bool clicked = ViewDriver::click(listPane()->groupingPicker()->segment(
            static_cast<int>(allExtensionGroupings().indexOf(grouping))));
        refresh();
        return clicked;
    }
    [[nodiscard]] QStringList detailTitles() const
    {
        QStringList titles;
        for (ExtensionRow *row : detailPane()->rows())
            titles << row->title()->text();
        return titles;
    }

    // Paths in icons.source.existing count as installed; an app icon for any other path shows the
    // placeholder.
    FakeAppIcons icons;
    // Set from waitForFirstScan(); each test verifies it before using the scene.
    bool ready = false;
};

// Menu texts with separators as "—" and "&&" folded to "&", so "Login Items && Extensions"
// compares as "Login Items & Extensions".
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? u"—"_s : action->text().replace(u"&&"_s, u"&"_s));
    return texts;
}

// Matches texts folded the same way as menuTexts; returns nullptr when none matches, and callers
// trigger the result directly.
QAction *menuAction(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text().replace(u"&&"_s, u"&"_s) == text)
            return action;
    }
    return nullptr;
}

} // namespace

// UI tests of the Extensions page's panes, rows and popover on fixed inventories.
class tst_ExtensionsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void beforeFirstScan();
    void scanningUntilTheInventoryComes();
    void sourcesThatCouldNotBeRead();
    void emptyInventory();
    void groupRows_data();
    void groupRows();
    void groupRowIcons_data();
    void groupRowIcons();
    void longGroupTitleKeepsCount();
    void appIconsFollowTheApp();
    void pickingRowStoresIt();
    void groupingPickerClearsChoice();
    void groupingPickerOverEmptyStateKeepsChoice();
    void staleChoiceAfterRescan();
    void deselectingShowsFirstRowAgain();
    void refreshWritesNothing();
    void rowsKeptByKey();
    void infoPopover();
    void infoPopoverClosing_data();
    void infoPopoverClosing();
    void countCaption_data();
    void countCaption();
    void detailHeaderAndCaption_data();
    void detailHeaderAndCaption();
    void detailRowTexts_data();
    void detailRowTexts();
    void pills();
    void longIdentifierKeepsBothEnds();
    void groupingChangeRebuildsRows();
    void manageButton();
    void contextMenu_data();
    void contextMenu();
    void contextMenuAnywhereOnRow();
    void rowsByKeyboard_data();
    void rowsByKeyboard();
};

// Builds the two panes on their own, with no window, and reads them before the model has scanned.
void tst_ExtensionsPage::beforeFirstScan()
{
    // The window shows its reading screen until the first scan: the panes alone show what they would.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    QVERIFY(!model->hasScanned());
    ExtensionListPane list(*model);
    ExtensionDetailPane detail(*model);
    // Nothing is counted yet: no number beside "Scanning…".
    QCOMPARE(list.countLabel()->text(), QString());
    QCOMPARE(list.emptyText()->text(), u"Scanning…"_s);
    QVERIFY(list.emptyState()->isVisibleTo(&list));
    QVERIFY(!list.list()->isVisibleTo(&list));
    QCOMPARE(detail.emptySelection()->text(), u"Select an extension"_s);
    QVERIFY(detail.emptySelection()->isVisibleTo(&detail));
    // Returns only once the scan has ended, waiting up to 10 seconds; the check short-circuits if
    // it already has.
    QVERIFY(model->hasScanned() || QTest::qWaitFor([&] { return model->hasScanned(); }, 10'000));
}

// The grants scan finishes while the extension inventory is still empty, and the list must still
// read "Scanning…" with no count. Once tools.open() is called, the inventory arrives with one
// entry.
void tst_ExtensionsPage::scanningUntilTheInventoryComes()
{
    // The grants come first; the plug-in registry has not answered yet.
    ModelFixture fixture;
    fixture.edition.extensionsEnabled = true;
    GatedToolRunner tools;
    fixture.tools = &tools;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ExtensionListPane list(*model);
    QTRY_VERIFY(model->hasScanned());
    list.refresh();
    QVERIFY(model->extensions().isEmpty());
    QCOMPARE(list.emptyText()->text(), u"Scanning…"_s);
    QCOMPARE(list.countLabel()->text(), QString());
    QVERIFY(list.emptyState()->isVisibleTo(&list));

    tools.open();
    QTRY_VERIFY(model->hasExtensionInventory());
    list.refresh();
    QCOMPARE(list.countLabel()->text(), u"1"_s);
    QVERIFY(list.list()->isVisibleTo(&list));
}

// Both plug-in and system-extension tools fail, one never started and one stopped on a timeout.
// The one entry still counted comes from the Clock app's dock tile plug-in, which does not go
// through those tools.
void tst_ExtensionsPage::sourcesThatCouldNotBeRead()
{
    ModelFixture fixture;
    fixture.edition.extensionsEnabled = true;
    fixture.root.makeApp(u"/Applications/Clock.app"_s, u"com.example.clock"_s,
                         {{u"NSDockTilePlugIn"_s, u"Clock.docktileplugin"_s}});
    ScriptedTools tools;
    using Outcome = ProcessRunner::Outcome;
    tools.set({
        {u"/usr/bin/pluginkit"_s, Outcome{false, -1, {}, u"No such file or directory"_s, {}}},
        {u"/usr/bin/systemextensionsctl"_s,
         Outcome{true,
                 -1,
                 {},
                 u"\u201C/usr/bin/systemextensionsctl\u201D did not finish within 20 seconds and was "
                 "stopped."_s,
                 {},
                 true}},
    });
    fixture.tools = &tools;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ExtensionListPane list(*model);
    // Hidden before the scan, so the notice is not shown just because nothing has been read yet.
    QVERIFY(!list.sourceNotice()->isVisibleTo(&list));
    QTRY_VERIFY(model->hasScanned() && model->hasExtensionInventory());
    list.refresh();

    // Each source that could not be read is named, with why; what the others found is listed.
    QVERIFY(list.sourceNotice()->isVisibleTo(&list));
    QCOMPARE(
        list.sourceNoticeLines(),
        (QStringList{u"Plug-in extensions couldn't be read: \u201C/usr/bin/pluginkit\u201D could not be "
                     "started (No such file or directory)."_s,
                     u"System extensions couldn't be read: \u201C/usr/bin/systemextensionsctl\u201D did not "
                     "finish within 20 seconds and was stopped."_s,
                     u"The list shows what the other sources found."_s}));
    QCOMPARE(list.countLabel()->text(), u"1"_s);
    QVERIFY(list.list()->isVisibleTo(&list));

    // A later inventory that reads every source takes the notice away.
    tools.set({});
    // After set({}) both tools succeed, so the next inventory has no source problems and the
    // notice must go.
    model->refresh(false);
    QTRY_VERIFY(model->extensionSourceProblems().isEmpty());
    list.refresh();
    QVERIFY(!list.sourceNotice()->isVisibleTo(&list));
    QVERIFY(list.sourceNoticeLines().isEmpty());
}

// A finished scan that found nothing counts "0" (not the empty count of the scanning state) and
// shows its own empty text.
void tst_ExtensionsPage::emptyInventory()
{
    ExtensionsScene scene{QList<InstalledExtension>()};
    QVERIFY(scene.ready);
    ExtensionListPane *list = scene.listPane();
    QVERIFY(list);
    QCOMPARE(list->countLabel()->text(), u"0"_s);
    QVERIFY(list->emptyState()->isVisible());
    QCOMPARE(list->emptyText()->text(), u"No app extensions found."_s);
    QVERIFY(!list->list()->isVisible());
    QVERIFY(scene.detailPane()->emptySelection()->isVisible());
    QCOMPARE(scene.detailPane()->emptySelection()->text(), u"Select an extension"_s);
    // The header stays usable.
    QVERIFY(list->groupingPicker()->isVisible());
    QVERIFY(list->infoButton()->isVisible());
}

// By extension, rows follow typeOrder with entry counts per kind, e.g. Finder 3 and Quick Look 2.
// By app, the three Finder entries with no app path or bundle identifier form the macOS group, and
// Tunnelguard is the one "Other extensions" entry.
void tst_ExtensionsPage::groupRows_data()
{
    QTest::addColumn<ExtensionGrouping>("grouping");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("counts");
    QTest::addRow("by extension") << ExtensionGrouping::byExtension
                                  << QStringList{u"Actions"_s,    u"Dock Tiles"_s,
                                                 u"Finder"_s,     u"Network Extensions"_s,
                                                 u"Quick Look"_s, u"Sharing"_s,
                                                 u"Spotlight"_s}
                                  << QStringList{u"1"_s, u"1"_s, u"3"_s, u"1"_s, u"2"_s, u"1"_s, u"1"_s};
    // Apps by name, then what no app owns, then the system's own group last.
    QTest::addRow("by app") << ExtensionGrouping::byApp
                            << QStringList{u"Keyvault"_s, u"Notewise"_s, u"Photon Studio"_s, u"Plain"_s,
                                           u"Other extensions"_s, u"macOS"_s}
                            << QStringList{u"1"_s, u"1"_s, u"3"_s, u"1"_s, u"1"_s, u"3"_s};
}

// Checks each grouping's row titles, counts, accessible texts, header count, default highlight,
// row colours and picker position, with no stored selection.
void tst_ExtensionsPage::groupRows()
{
    QFETCH(ExtensionGrouping, grouping);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, counts);
    ExtensionsScene scene(inventory(), grouping);
    QVERIFY(scene.ready);
    QVERIFY(scene.list()->isVisible());
    QCOMPARE(scene.rowTitles(), titles);
    QStringList shownCounts;
    for (int index = 0; index < scene.list()->count(); ++index) {
        shownCounts << scene.listPane()->row(index)->count()->text();
        // Assistive technology reads the list's items: each carries its row's title.
        QCOMPARE(scene.list()->item(index)->data(Qt::AccessibleTextRole).toString(), titles.at(index));
    }
    QCOMPARE(shownCounts, counts);
    // The header counts entries, not groups: the sum of the rows.
    QCOMPARE(scene.listPane()->countLabel()->text(), QString::number(inventory().size()));
    QCOMPARE(scene.rowCountSum(), inventory().size());
    // Nothing chosen: the first row is highlighted, and the detail shows its group.
    QCOMPARE(scene.listPane()->highlightedGroupID(), scene.model->extensionGroups().first().id);
    QVERIFY(scene.listPane()->row(0)->isHighlighted());
    QVERIFY(!scene.listPane()->row(1)->isHighlighted());
    // Drawn in the selection's text colour on the highlight, the count in the secondary colour elsewhere.
    const auto drawnIn = [](QWidget *label) { return label->palette().color(label->foregroundRole()); };
    const QColor selectedText = scene.list()->palette().color(QPalette::HighlightedText);
    QCOMPARE(drawnIn(scene.listPane()->row(0)->title()), selectedText);
    QCOMPARE(drawnIn(scene.listPane()->row(0)->count()), selectedText);
    QCOMPARE(drawnIn(scene.listPane()->row(1)->title()), Style::color(StyleColor::Primary));
    QCOMPARE(drawnIn(scene.listPane()->row(1)->count()), Style::color(StyleColor::Secondary));
    QCOMPARE(scene.detailPane()->titleLabel()->text(), titles.first());
    QCOMPARE(scene.listPane()->groupingPicker()->currentIndex(),
             static_cast<int>(allExtensionGroupings().indexOf(grouping)));
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::nullopt);
}

void tst_ExtensionsPage::groupRowIcons_data()
{
    QTest::addColumn<std::optional<QString>>("iconPath");
    QTest::addColumn<std::optional<QString>>("symbol");
    QTest::addColumn<QString>("iconKind"); // "app", "symbol" or "" (none)
    QTest::addRow("app icon") << std::optional<QString>(photonPath) << std::optional<QString>() << u"app"_s;
    QTest::addRow("symbol") << std::optional<QString>() << std::optional<QString>(u"bolt"_s) << u"symbol"_s;
    QTest::addRow("neither") << std::optional<QString>() << std::optional<QString>() << QString();
}

// Builds one row outside any pane from a hand-made group of the first two inventory entries, so
// its count reads "2". An icon path gives a square AppIcon, a symbol a SymbolView, and neither
// gives no icon.
void tst_ExtensionsPage::groupRowIcons()
{
    QFETCH(std::optional<QString>, iconPath);
    QFETCH(std::optional<QString>, symbol);
    QFETCH(QString, iconKind);
    ExtensionGroup group;
    group.id = u"g"_s;
    group.title = u"Group"_s;
    group.iconPath = iconPath;
    group.symbol = symbol;
    group.items = inventory().mid(0, 2);
    QWidget host;
    ExtensionGroupRow row(group, &host);
    row.resize(300, row.sizeHint().height());
    host.show();
    QCOMPARE(row.count()->text(), u"2"_s);
    if (iconKind.isEmpty()) {
        QVERIFY(!row.icon());
        // The title starts where the row does.
        QCOMPARE(row.title()->geometry().left(), row.contentsRect().left());
        return;
    }
    QVERIFY(row.icon());
    QVERIFY(Accessibility::isHidden(row.icon()));
    QCOMPARE(row.icon()->width(), ExtensionGroupRow::iconSide);
    if (iconKind == u"app"_s) {
        QCOMPARE(row.icon()->height(), ExtensionGroupRow::iconSide);
        QCOMPARE(qobject_cast<AppIcon *>(row.icon())->path(), iconPath);
    } else {
        QCOMPARE(qobject_cast<SymbolView *>(row.icon())->name(), *symbol);
    }

    // Another state of the group: the row follows in place.
    group.iconPath.reset();
    group.symbol = u"eye"_s;
    group.title = u"Renamed"_s;
    // setGroup on the same row widget must swap the app icon for a symbol and update the title.
    row.setGroup(group);
    QCOMPARE(qobject_cast<SymbolView *>(row.icon())->name(), u"eye"_s);
    QCOMPARE(row.title()->text(), u"Renamed"_s);
}

// By app, the renamed Keyvault group's title starts with "A", so it sorts first and is row 0. The
// title is elided with "…" on one line, keeps the full name for accessibility, and leaves the
// count at its full size inside the row.
void tst_ExtensionsPage::longGroupTitleKeepsCount()
{
    QList<InstalledExtension> extensions = inventory();
    const QString longName =
        QString(u"A Very Long Application Name That Goes On And On Beyond Any Column Width "_s).repeated(3);
    extensions[0].displayName = longName;
    ExtensionsScene scene(extensions, ExtensionGrouping::byApp);
    QVERIFY(scene.ready);
    ExtensionGroupRow *row = scene.listPane()->row(0);
    QCOMPARE(row->title()->text(), longName);
    QVERIFY(row->title()->displayedText() != longName);
    QVERIFY(row->title()->displayedText().endsWith(u'…'));
    QCOMPARE(Accessibility::label(row->title()), longName);
    // One line, and the count stays whole inside the row.
    QCOMPARE(row->title()->height(), row->title()->sizeHint().height());
    QVERIFY(row->count()->isVisible());
    QVERIFY(row->rect().contains(row->count()->geometry()));
    QCOMPARE(row->count()->width(), row->count()->sizeHint().width());
}

// App icons in the list and in the detail header follow whether the app's path exists: Photon
// Studio's shows the icon, and Plain, never installed, shows the placeholder.
void tst_ExtensionsPage::appIconsFollowTheApp()
{
    ExtensionsScene scene(inventory(), ExtensionGrouping::byApp);
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(u"Photon Studio"_s))));
    const auto listIcon = [&scene](const QString &title) {
        return qobject_cast<AppIcon *>(
            scene.listPane()->row(static_cast<int>(scene.rowTitles().indexOf(title)))->icon());
    };
    QVERIFY(listIcon(u"Photon Studio"_s));
    QVERIFY(!listIcon(u"Photon Studio"_s)->showsPlaceholder());
    QCOMPARE(listIcon(u"Photon Studio"_s)->size(), QSize(20, 20));
    // An app that is not there shows the placeholder.
    QVERIFY(listIcon(u"Plain"_s)->showsPlaceholder());
    auto *header = qobject_cast<AppIcon *>(scene.detailPane()->headerIcon());
    QVERIFY(header);
    QCOMPARE(header->path(), std::optional<QString>(photonPath));
    QVERIFY(!header->showsPlaceholder());

    // The app goes: the next refresh shows the placeholder in the list and in the header.
    scene.icons.source.existing.remove(photonPath);
    // The same inventory is set again only to make the page rebuild, after Photon Studio's path
    // has been removed from the existing paths.
    scene.model->setExtensions(inventory());
    scene.refresh();
    QVERIFY(listIcon(u"Photon Studio"_s)->showsPlaceholder());
    // The header icon is the same widget as before, updated in place to the placeholder.
    QCOMPARE(scene.detailPane()->headerIcon(), header);
    QVERIFY(header->showsPlaceholder());
}

// Row 2 by extension is Finder; kind groups have ids of "type|" plus the type label. The click is
// both stored in the model and shown in the list and detail.
void tst_ExtensionsPage::pickingRowStoresIt()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(2));
    const QString finder = u"type|Finder"_s;
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::optional<QString>(finder));
    QCOMPARE(scene.listPane()->highlightedGroupID(), std::optional<QString>(finder));
    QVERIFY(scene.listPane()->row(2)->isHighlighted());
    QVERIFY(!scene.listPane()->row(0)->isHighlighted());
    QCOMPARE(scene.detailPane()->titleLabel()->text(), u"Finder"_s);
    QCOMPARE(scene.detailTitles(), (QStringList{u"Create PDF"_s, u"Markup"_s, u"Rotate"_s}));
}

// Switching grouping emits one change, clears the stored group, and highlights the first by-app
// group, Keyvault. Picking the grouping already shown emits nothing and keeps the Notewise group
// clicked just before.
void tst_ExtensionsPage::groupingPickerClearsChoice()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(3));
    QVERIFY(scene.model->selectedExtensionGroupID());
    QSignalSpy groupingChanges(scene.model.get(), &AppModel::extensionGroupingChanged);

    QVERIFY(scene.pickGrouping(ExtensionGrouping::byApp));
    QCOMPARE(groupingChanges.size(), 1);
    QCOMPARE(scene.model->extensionGrouping(), ExtensionGrouping::byApp);
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::nullopt);
    QCOMPARE(scene.listPane()->highlightedGroupID(),
             std::optional<QString>(u"app|/Applications/Keyvault.app"_s));
    QCOMPARE(scene.rowTitles().constLast(), u"macOS"_s);
    QCOMPARE(scene.detailPane()->titleLabel()->text(), u"Keyvault"_s);
    // The header count does not depend on the grouping.
    QCOMPARE(scene.listPane()->countLabel()->text(), QString::number(inventory().size()));
    QCOMPARE(scene.rowCountSum(), inventory().size());

    // Choosing the grouping that is already shown changes nothing.
    QVERIFY(scene.clickRow(1));
    QVERIFY(scene.pickGrouping(ExtensionGrouping::byApp));
    QCOMPARE(groupingChanges.size(), 1);
    QCOMPARE(scene.model->selectedExtensionGroupID(),
             std::optional<QString>(u"app|/Applications/Notewise.app"_s));
}

// With no rows to show, switching grouping leaves the stored choice alone.
void tst_ExtensionsPage::groupingPickerOverEmptyStateKeepsChoice()
{
    ExtensionsScene scene{QList<InstalledExtension>()};
    QVERIFY(scene.ready);
    scene.model->setSelectedExtensionGroupID(u"type|Sharing"_s);
    scene.refresh();
    QVERIFY(scene.pickGrouping(ExtensionGrouping::byApp));
    QCOMPARE(scene.model->extensionGrouping(), ExtensionGrouping::byApp);
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::optional<QString>(u"type|Sharing"_s));
}

// Removing index 8 removes the only Sharing entry, so its group disappears. The page falls back to
// the first row for display but neither writes to nor clears the stored id.
void tst_ExtensionsPage::staleChoiceAfterRescan()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(5)); // Sharing
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::optional<QString>(u"type|Sharing"_s));

    QList<InstalledExtension> withoutSharing = inventory();
    withoutSharing.removeAt(8);
    QSignalSpy writes(scene.model.get(), &AppModel::selectedExtensionGroupIDChanged);
    scene.model->setExtensions(withoutSharing);
    scene.refresh();
    QVERIFY(!scene.rowTitles().contains(u"Sharing"_s));
    QCOMPARE(scene.listPane()->highlightedGroupID(), std::optional<QString>(u"type|Actions"_s));
    QCOMPARE(scene.detailPane()->titleLabel()->text(), u"Actions"_s);
    QCOMPARE(writes.size(), 0);
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::optional<QString>(u"type|Sharing"_s));
}

// A Control-click on the selected row clears the stored group with exactly one write, and the
// display goes back to the first row.
void tst_ExtensionsPage::deselectingShowsFirstRowAgain()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(4));
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::optional<QString>(u"type|Quick Look"_s));

    QSignalSpy writes(scene.model.get(), &AppModel::selectedExtensionGroupIDChanged);
    QVERIFY(scene.clickRow(4, Qt::ControlModifier));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(scene.model->selectedExtensionGroupID(), std::nullopt);
    QCOMPARE(scene.listPane()->highlightedGroupID(), std::optional<QString>(u"type|Actions"_s));
    QVERIFY(scene.listPane()->row(0)->isHighlighted());
    QVERIFY(!scene.listPane()->row(4)->isHighlighted());
    QCOMPARE(scene.detailPane()->titleLabel()->text(), u"Actions"_s);
}

// For both inventories and every grouping, a stored id that names no group must survive pane and
// page refreshes without any model change. The spy is created after the first refresh, so only the
// later refreshes are counted.
void tst_ExtensionsPage::refreshWritesNothing()
{
    for (const QList<InstalledExtension> &extensions : {QList<InstalledExtension>(), inventory()}) {
        for (const ExtensionGrouping grouping : allExtensionGroupings()) {
            ExtensionsScene scene(extensions, grouping);
            QVERIFY(scene.ready);
            scene.model->setSelectedExtensionGroupID(u"no such group"_s);
            scene.refresh();
            QSignalSpy changes(scene.model.get(), &AppModel::changed);
            scene.listPane()->refresh();
            scene.detailPane()->refresh();
            scene.refresh();
            QCOMPARE(changes.size(), 0);
        }
    }
}

// After a rescan, existing groups keep their row widgets, the new kind with typeOrder 13 is
// appended last, and the Finder detail keeps its row objects. Turning off extensions[2], Create
// PDF, shows on its kept row's pill.
void tst_ExtensionsPage::rowsKeptByKey()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(2));
    QList<ExtensionGroupRow *> before;
    for (int index = 0; index < scene.list()->count(); ++index)
        before << scene.listPane()->row(index);
    const QList<ExtensionRow *> detailBefore = scene.detailPane()->rows();

    // A rescan that adds a kind and turns one Finder action off.
    QList<InstalledExtension> extensions = inventory();
    extensions[2].isEnabled = false;
    extensions << makeExtension(u"Audio Plug-ins"_s, 13, u"com.example.synth.au"_s, u"Synth"_s,
                                u"/Applications/Synth.app"_s, u"com.example.synth"_s);
    scene.model->setExtensions(extensions);
    scene.refresh();
    QCOMPARE(scene.list()->count(), before.size() + 1);
    for (int index = 0; index < before.size(); ++index)
        QCOMPARE(scene.listPane()->row(index), before.at(index));
    QCOMPARE(scene.rowTitles().constLast(), u"Audio Plug-ins"_s);
    QCOMPARE(scene.listPane()->highlightedGroupID(), std::optional<QString>(u"type|Finder"_s));
    QCOMPARE(scene.detailPane()->rows(), detailBefore);
    QCOMPARE(detailBefore.first()->pill()->spec().text, u"Disabled"_s);
}

void tst_ExtensionsPage::infoPopover()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    ExtensionListPane *pane = scene.listPane();
    QuickHoverHelp *help = QuickHoverHelp::of(pane->infoButton());
    QVERIFY(help);
    QCOMPARE(help->text(), u"About this list and its limits"_s);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);
    QVERIFY(!pane->showInfo());

    QVERIFY(ViewDriver::click(pane->infoButton()));
    QVERIFY(pane->showInfo());
    ExtensionsInfoPopover *popover = pane->infoPopover();
    QVERIFY(popover);
    QTRY_VERIFY(popover->isVisible());
    QCOMPARE(popover->width(), 360);
    // Below its button.
    QVERIFY(popover->geometry().top() >=
            pane->infoButton()->mapToGlobal(QPoint(0, pane->infoButton()->height())).y());

    QStringList texts;
    for (QLabel *label : popover->findChildren<QLabel *>()) {
        texts << label->text();
        // Paragraphs wrap inside the popover and are never cut.
        QVERIFY(popover->rect().contains(QRect(label->mapTo(popover, QPoint(0, 0)), label->size())));
        if (label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
    }
    QCOMPARE(
        texts,
        (QStringList{
            u"About this list"_s,
            u"The same extensions as System Settings \u25B8 Login Items & Extensions, gathered from across macOS."_s,
            u"Why some may be missing"_s,
            u"A few extension kinds use mechanisms with no clean registry, such as legacy Spotlight "
            u"importers, so "
            "they may not show. macOS also hides some of its own extensions in each category. We mirror that "
            "behavior, but a handful of system or internal extensions can still appear here, so this list "
            "may "
            "run slightly longer than Settings."_s,
            u"Read-only"_s,
            u"Tessivo shows whether each is enabled but doesn't change it. Turn extensions on or off in "
            u"Login "
            "Items & Extensions."_s}));
    QStringList symbols;
    for (SymbolView *symbol : popover->findChildren<SymbolView *>())
        symbols << symbol->name();
    QCOMPARE(symbols, (QStringList{u"minus.circle"_s, u"eye"_s}));

    // A refresh leaves it open.
    scene.model->setExtensions(inventory().mid(1));
    scene.refresh();
    QVERIFY(popover->isVisible());
    QVERIFY(pane->showInfo());
}

void tst_ExtensionsPage::infoPopoverClosing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("click elsewhere in the window") << u"outside"_s;
    QTest::addRow("second click on the button") << u"button"_s;
    QTest::addRow("Escape") << u"escape"_s;
}

// Closes the popover three ways, and in each the popover must be hidden, showInfo cleared, and a
// later click on the button must open it again. dismiss() closes it from code and clears showInfo
// as well.
void tst_ExtensionsPage::infoPopoverClosing()
{
    QFETCH(QString, how);
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    ExtensionListPane *pane = scene.listPane();
    QVERIFY(ViewDriver::click(pane->infoButton()));
    QTRY_VERIFY(pane->infoPopover() && pane->infoPopover()->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), pane->infoPopover());

    // A click as the platform delivers it: the release comes after the press has been handled (and after
    // the press that closed the popover has been passed on to what lies under it).
    QWidget *window = scene.view->window();
    const auto clickThrough = [window](QWidget *target) {
        const QPoint point = target->mapTo(window, target->rect().center());
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
    };
    if (how == u"outside"_s) {
        clickThrough(scene.detailPane());
    } else if (how == u"button"_s) {
        clickThrough(pane->infoButton());
    } else {
        QTest::keyClick(pane->infoPopover(), Qt::Key_Escape);
    }
    QTRY_VERIFY(!pane->infoPopover()->isVisible());
    QVERIFY(!pane->showInfo());
    // Where the platform passes the closing press on (not offscreen), it must not reach the button, which
    // would open the popover again; elsewhere it goes on to what it lands on.
    QCOMPARE(pane->infoPopover()->testAttribute(Qt::WA_NoMouseReplay), how == u"button"_s);
    QCoreApplication::processEvents();
    // It stays closed, and the next click opens it again.
    QVERIFY(!pane->infoPopover()->isVisible());
    QVERIFY(ViewDriver::click(pane->infoButton()));
    QTRY_VERIFY(pane->infoPopover()->isVisible());
    QVERIFY(pane->showInfo());
    pane->infoPopover()->dismiss();
    QVERIFY(!pane->showInfo());
}

// By extension the caption counts apps, by app it counts extensions; only 1 takes the singular, so
// 0 reads "0 apps".
void tst_ExtensionsPage::countCaption_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<ExtensionGrouping>("grouping");
    QTest::addColumn<QString>("caption");
    QTest::addRow("1 app") << qsizetype(1) << ExtensionGrouping::byExtension << u"1 app"_s;
    QTest::addRow("2 apps") << qsizetype(2) << ExtensionGrouping::byExtension << u"2 apps"_s;
    QTest::addRow("0 apps") << qsizetype(0) << ExtensionGrouping::byExtension << u"0 apps"_s;
    QTest::addRow("1 extension") << qsizetype(1) << ExtensionGrouping::byApp << u"1 extension"_s;
    QTest::addRow("12 extensions") << qsizetype(12) << ExtensionGrouping::byApp << u"12 extensions"_s;
}

void tst_ExtensionsPage::countCaption()
{
    QFETCH(qsizetype, count);
    QFETCH(ExtensionGrouping, grouping);
    QFETCH(QString, caption);
    QCOMPARE(ExtensionDetailPane::countCaption(count, grouping), caption);
}

void tst_ExtensionsPage::detailHeaderAndCaption_data()
{
    QTest::addColumn<ExtensionGrouping>("grouping");
    QTest::addColumn<QString>("groupID");
    QTest::addColumn<QString>("iconKind"); // "app" or a symbol name
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle"); // empty: hidden
    QTest::addColumn<QString>("caption");
    QTest::addRow("kind with three entries")
        << ExtensionGrouping::byExtension << u"type|Finder"_s << u"wand.and.stars"_s << u"Finder"_s
        << u"Add Quick Actions to Finder's preview pane and right-click menu."_s << u"3 APPS"_s;
    QTest::addRow("app with one entry")
        << ExtensionGrouping::byApp << u"app|/Applications/Keyvault.app"_s << u"app"_s << u"Keyvault"_s
        << u"com.example.keyvault"_s << u"1 EXTENSION"_s;
    QTest::addRow("app without bundle identifier")
        << ExtensionGrouping::byApp << u"app|/Applications/Plain.app"_s << u"app"_s << u"Plain"_s << QString()
        << u"1 EXTENSION"_s;
    QTest::addRow("the system") << ExtensionGrouping::byApp << u"app|__system__"_s << u"apple.logo"_s
                                << u"macOS"_s << u"Built-in system extensions"_s << u"3 EXTENSIONS"_s;
    QTest::addRow("what no app owns")
        << ExtensionGrouping::byApp << u"app|__unowned__"_s << u"puzzlepiece.extension"_s << u"Other extensions"_s
        << u"No installed app owns these"_s << u"1 EXTENSION"_s;
}

// Clicks the group with the row's title and checks the detail header's title, its subtitle (hidden
// when empty), a 30-wide app icon or a named symbol, and the caption.
void tst_ExtensionsPage::detailHeaderAndCaption()
{
    QFETCH(ExtensionGrouping, grouping);
    QFETCH(QString, groupID);
    QFETCH(QString, iconKind);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, caption);
    ExtensionsScene scene(inventory(), grouping);
    QVERIFY(scene.ready);
    const qsizetype index = scene.rowTitles().indexOf(title);
    QVERIFY(index >= 0);
    QVERIFY(scene.clickRow(static_cast<int>(index)));
    QCOMPARE(scene.listPane()->highlightedGroupID(), std::optional<QString>(groupID));

    ExtensionDetailPane *detail = scene.detailPane();
    QVERIFY(detail->scrollArea()->isVisible());
    QCOMPARE(detail->titleLabel()->text(), title);
    QCOMPARE(detail->subtitleLabel()->isVisible(), !subtitle.isEmpty());
    if (!subtitle.isEmpty())
        QCOMPARE(detail->subtitleLabel()->text(), subtitle);
    QVERIFY(detail->headerIcon());
    if (iconKind == u"app"_s) {
        QCOMPARE(detail->headerIcon()->size(), QSize(30, 30));
    } else {
        QCOMPARE(qobject_cast<SymbolView *>(detail->headerIcon())->name(), iconKind);
        QCOMPARE(detail->headerIcon()->width(), 30);
    }
    // displayText is the upper-cased text, and its leading number equals the detail's rows, e.g.
    // "3 APPS" gives 3.
    QCOMPARE(detail->caption()->displayText(), caption);
    QCOMPARE(detail->caption()->displayText(), detail->caption()->text().toUpper());
    QCOMPARE(detail->rows().size(), caption.section(u' ', 0, 0).toInt());
}

void tst_ExtensionsPage::detailRowTexts_data()
{
    QTest::addColumn<ExtensionGrouping>("grouping");
    QTest::addColumn<QString>("groupTitle");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("subtitles");
    QTest::addColumn<QString>("iconKind"); // "app" or "symbols"
    QTest::addRow("by extension: name over identifier")
        << ExtensionGrouping::byExtension << u"Quick Look"_s << QStringList{u"Notewise"_s, u"Photon Studio"_s}
        << QStringList{u"com.notewise.mac.quicklook"_s, u"com.photonlabs.studio.preview"_s} << u"app"_s;
    QTest::addRow("by extension: an entry no app owns")
        << ExtensionGrouping::byExtension << u"Network Extensions"_s
        << QStringList{u"Tunnelguard Network Extension"_s} << QStringList{u"net.tunnelguard.client.network"_s}
        << u"app"_s;
    QTest::addRow("by app: kind over identifier")
        << ExtensionGrouping::byApp << u"Photon Studio"_s
        << QStringList{u"Quick Look"_s, u"Sharing"_s, u"Spotlight"_s}
        << QStringList{u"com.photonlabs.studio.preview"_s, u"com.photonlabs.studio.share"_s,
                       u"com.photonlabs.studio"_s}
        << u"symbols"_s;
    QTest::addRow("by app: the system's entries")
        << ExtensionGrouping::byApp << u"macOS"_s
        << QStringList{u"Create PDF"_s, u"Markup"_s, u"Rotate"_s}
        << QStringList{u"Finder \u00B7 com.apple.finder.CreatePDFQuickAction"_s,
                       u"Finder \u00B7 com.apple.finder.MarkupQuickAction"_s,
                       u"Finder \u00B7 com.apple.finder.RotateQuickAction"_s}
        << u"symbols"_s;
    QTest::addRow("by app: entries no app owns")
        << ExtensionGrouping::byApp << u"Other extensions"_s << QStringList{u"Tunnelguard Network Extension"_s}
        << QStringList{u"Network Extensions \u00B7 net.tunnelguard.client.network"_s} << u"symbols"_s;
}

// Each detail row's mode follows the grouping. By extension, rows carry the owning app's icon, or
// the placeholder when there is no app path, hidden from accessibility. By app, they carry one
// kind symbol that is read with the row's texts.
void tst_ExtensionsPage::detailRowTexts()
{
    QFETCH(ExtensionGrouping, grouping);
    QFETCH(QString, groupTitle);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, subtitles);
    QFETCH(QString, iconKind);
    ExtensionsScene scene(inventory(), grouping);
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(groupTitle))));
    const QList<ExtensionRow *> rows = scene.detailPane()->rows();
    QCOMPARE(scene.detailTitles(), titles);
    QStringList shownSubtitles;
    for (ExtensionRow *row : rows) {
        shownSubtitles << row->subtitle()->text();
        QCOMPARE(row->mode(), grouping);
        QVERIFY(row->icon());
        QCOMPARE(row->icon()->size(), QSize(ExtensionRow::iconSide, ExtensionRow::iconSide));
        const QList<SymbolView *> symbols = row->icon()->findChildren<SymbolView *>();
        if (iconKind == u"app"_s) {
            // The owning app's icon, the placeholder for an entry no app owns.
            auto *icon = qobject_cast<AppIcon *>(row->icon());
            QVERIFY(icon);
            QCOMPARE(icon->path(), row->extension().parentAppPath);
            QCOMPARE(icon->showsPlaceholder(), !row->extension().parentAppPath.has_value());
            QVERIFY(Accessibility::isHidden(icon));
        } else {
            QCOMPARE(symbols.size(), 1);
            QCOMPARE(symbols.first()->name(), extensionTypeSymbol(row->extension().typeLabel));
            // Padded 3 on every side inside the 26-point frame.
            QCOMPARE(symbols.first()->geometry(), QRect(3, 3, 20, 20));
            // Read with the row's texts.
            QVERIFY(!Accessibility::isHidden(symbols.first()));
            QCOMPARE(Accessibility::label(symbols.first()), Symbols::spokenName(symbols.first()->name()));
        }
    }
    QCOMPARE(shownSubtitles, subtitles);
}

// The macOS group holds Create PDF and Markup, enabled, and Rotate, disabled. Each pill's text,
// tint, fill, weight, text style, padding and label follow isEnabled, and the pill lies fully
// inside its row.
void tst_ExtensionsPage::pills()
{
    ExtensionsScene scene(inventory(), ExtensionGrouping::byApp);
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(u"macOS"_s))));
    const QList<ExtensionRow *> rows = scene.detailPane()->rows();
    QCOMPARE(rows.size(), 3);
    for (ExtensionRow *row : rows) {
        const CapsuleSpec &spec = row->pill()->spec();
        const bool enabled = row->extension().isEnabled;
        QCOMPARE(spec.text, enabled ? u"Enabled"_s : u"Disabled"_s);
        QCOMPARE(spec.tint, Style::color(enabled ? StyleColor::Green : StyleColor::Secondary));
        QCOMPARE(spec.fillOpacity, 0.16);
        QCOMPARE(spec.weight, QFont::Medium);
        QCOMPARE(spec.textStyle, TextStyle::Caption);
        QCOMPARE(spec.padding, QMargins(8, 3, 8, 3));
        QCOMPARE(Accessibility::label(row->pill()), spec.text);
        QVERIFY(row->pill()->isVisible());
        QVERIFY(row->rect().contains(row->pill()->geometry()));
    }
    QCOMPARE(rows.at(2)->title()->text(), u"Rotate"_s);
    QCOMPARE(rows.at(2)->pill()->spec().text, u"Disabled"_s);
}

// The first entry's identifier is made far longer than the row, and it is elided in the middle,
// keeping its start and end. The full text stays in text(), and the subtitle and pill stay inside
// the row.
void tst_ExtensionsPage::longIdentifierKeepsBothEnds()
{
    QList<InstalledExtension> extensions = inventory();
    const QString identifier =
        u"com.example.averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryvery"
        "veryveryveryverylongmiddle.part.of.an.identifier.ending.Share"_s;
    extensions[0].extensionBundleID = identifier;
    ExtensionsScene scene(extensions);
    QVERIFY(scene.ready);
    ExtensionRow *row = scene.detailPane()->rows().first();
    const QString shown = row->subtitle()->displayedText();
    QCOMPARE(row->subtitle()->text(), identifier);
    QVERIFY(shown.size() < identifier.size());
    QVERIFY(shown.contains(u'…'));
    QVERIFY(shown.startsWith(u"com.example."_s));
    QVERIFY(shown.endsWith(u"ending.Share"_s));
    QVERIFY(row->subtitle()->width() <= row->width());
    QVERIFY(row->rect().contains(row->pill()->geometry()));
}

// A grouping change builds new detail rows: none of the by-app Photon Studio rows is one of the
// by-extension rows, and their kinds keep typeOrder, so Sharing is second.
void tst_ExtensionsPage::groupingChangeRebuildsRows()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(u"Sharing"_s))));
    const QList<ExtensionRow *> before = scene.detailPane()->rows();
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.first()->mode(), ExtensionGrouping::byExtension);

    QVERIFY(scene.pickGrouping(ExtensionGrouping::byApp));
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(u"Photon Studio"_s))));
    const QList<ExtensionRow *> after = scene.detailPane()->rows();
    QCOMPARE(after.size(), 3);
    for (ExtensionRow *row : after) {
        QVERIFY(!before.contains(row));
        QCOMPARE(row->mode(), ExtensionGrouping::byApp);
    }
    QCOMPARE(after.at(1)->title()->text(), u"Sharing"_s);
}

// With the settings scheme openable, the manage button opens exactly one URL, the Login Items
// extensions pane.
void tst_ExtensionsPage::manageButton()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QPushButton *manage = scene.detailPane()->manageButton();
    QCOMPARE(Accessibility::label(manage), u"Manage in Login Items & Extensions"_s);
    QVERIFY(!manage->icon().isNull());
    scene.fixture.workspace.openableSchemes = {u"x-apple.systempreferences"_s};
    QVERIFY(ViewDriver::click(manage));
    QCOMPARE(scene.fixture.workspace.openedUrls,
             (QList<QUrl>{QUrl(u"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"_s)}));
}

// The system case is row 1 of the macOS group, Markup, which has no app, so its menu has no Finder
// item.
void tst_ExtensionsPage::contextMenu_data()
{
    QTest::addColumn<ExtensionGrouping>("grouping");
    QTest::addColumn<QString>("groupTitle");
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<QString>("appPath"); // empty: no owning app
    QTest::addRow("entry of an app") << ExtensionGrouping::byExtension << u"Sharing"_s << 0 << photonPath;
    QTest::addRow("entry of the system") << ExtensionGrouping::byApp << u"macOS"_s << 1 << QString();
}

// The menu lists the app item only when there is an owning app. Copy writes the bundle identifier
// to the fake workspace's clipboard, not the real one.
void tst_ExtensionsPage::contextMenu()
{
    QFETCH(ExtensionGrouping, grouping);
    QFETCH(QString, groupTitle);
    QFETCH(int, rowIndex);
    QFETCH(QString, appPath);
    ExtensionsScene scene(inventory(), grouping);
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(groupTitle))));
    ExtensionRow *row = scene.detailPane()->rows().at(rowIndex);
    std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    QStringList expected{u"Open in Login Items & Extensions"_s};
    if (!appPath.isEmpty())
        expected << u"Show App in Finder"_s;
    expected << u"—"_s << u"Copy Extension Identifier"_s;
    QCOMPARE(menuTexts(menu.get()), expected);

    FakeWorkspace &workspace = scene.fixture.workspace;
    workspace.clipboard = u"something copied before"_s;
    menuAction(menu.get(), u"Copy Extension Identifier"_s)->trigger();
    QCOMPARE(workspace.clipboard, row->extension().extensionBundleID);

    menuAction(menu.get(), u"Open in Login Items & Extensions"_s)->trigger();
    // No System Settings here: the app itself is the fallback.
    QCOMPARE(workspace.openedUrls.size(), 2);
    QCOMPARE(workspace.openedUrls.first(),
             QUrl(u"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"_s));

    if (!appPath.isEmpty()) {
        menuAction(menu.get(), u"Show App in Finder"_s)->trigger();
        QCOMPARE(workspace.revealed, QStringList{appPath});
    }
    // No action on this menu moves anything to the trash.
    QVERIFY(workspace.trashed.isEmpty());
    // The menu's actions act on their own copies: a rebuilt row does not affect an open menu.
    QCOMPARE(scene.model->selectedExtensionGroupID(), scene.listPane()->highlightedGroupID());
}

// A right-click 4 pixels left of the pill, where the row has no text, must still open Photon
// Studio's preview entry menu; revealing reports its app path.
void tst_ExtensionsPage::contextMenuAnywhereOnRow()
{
    ExtensionsScene scene;
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(u"Quick Look"_s))));
    ExtensionRow *row = scene.detailPane()->rows().at(1);
    // The blank stretch between the texts and the pill.
    const QPoint blank(row->pill()->geometry().left() - 4, row->height() / 2);
    QVERIFY(ViewDriver::isHittable(row, blank));
    QWidget *window = row->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, row->mapTo(window, blank));
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menuTexts(menu), (QStringList{u"Open in Login Items & Extensions"_s, u"Show App in Finder"_s,
                                           u"—"_s, u"Copy Extension Identifier"_s}));
    menuAction(menu, u"Show App in Finder"_s)->trigger();
    menu->close();
    QCOMPARE(scene.fixture.workspace.revealed, QStringList{photonPath});
}

// Every group is crossed with every menu key, giving four rows named like "by app, Shift+F10".
void tst_ExtensionsPage::rowsByKeyboard_data()
{
    QTest::addColumn<ExtensionGrouping>("grouping");
    QTest::addColumn<QString>("groupTitle");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<Qt::KeyboardModifiers>("menuModifiers");
    const QList<std::tuple<const char *, ExtensionGrouping, QString, QStringList>> groups{
        {"by extension", ExtensionGrouping::byExtension, u"Quick Look"_s,
         QStringList{u"Notewise"_s, u"Photon Studio"_s}},
        {"by app", ExtensionGrouping::byApp, u"Photon Studio"_s,
         QStringList{u"Quick Look"_s, u"Sharing"_s, u"Spotlight"_s}},
    };
    const QList<std::tuple<const char *, int, Qt::KeyboardModifiers>> keys{
        {"menu key", Qt::Key_Menu, Qt::NoModifier},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const auto &[groupName, grouping, groupTitle, titles] : groups) {
        for (const auto &[keyName, key, modifiers] : keys)
            QTest::addRow("%s, %s", groupName, keyName)
                << grouping << groupTitle << titles << key << modifiers;
    }
}

// Keyboard use of the detail rows: the rows form one Tab stop that remembers the last focused row,
// the arrows move between rows without wrapping, and the menu key or Shift+F10 opens the row's
// menu over it.
void tst_ExtensionsPage::rowsByKeyboard()
{
    QFETCH(ExtensionGrouping, grouping);
    QFETCH(QString, groupTitle);
    QFETCH(QStringList, titles);
    QFETCH(int, menuKey);
    QFETCH(Qt::KeyboardModifiers, menuModifiers);
    ExtensionsScene scene(inventory(), grouping);
    QVERIFY(scene.ready);
    QVERIFY(scene.clickRow(static_cast<int>(scene.rowTitles().indexOf(groupTitle))));
    QCOMPARE(scene.detailTitles(), titles);
    const QList<ExtensionRow *> rows = scene.detailPane()->rows();
    QWindow *window = scene.view->windowHandle();
    const auto press = [window](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, Qt::Key(key), modifiers);
    };
    const auto ringedOn = [](QWidget *control) {
        return QApplication::focusWidget() == control && FocusRing::shownAround() == control;
    };

    // One Tab from the button above reaches the first row, ringed; the next leaves the rows.
    QPushButton *manage = scene.detailPane()->manageButton();
    // Mouse focus on the button, so the next Tab starts from it.
    manage->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(manage->hasFocus());
    press(Qt::Key_Tab);
    QTRY_VERIFY(ringedOn(rows.first()));
    QCOMPARE(Accessibility::label(rows.first()), titles.first());
    press(Qt::Key_Tab);
    QTRY_VERIFY(QApplication::focusWidget() != rows.first());
    QVERIFY(!rows.contains(QApplication::focusWidget()));

    // The arrows move between the rows, and stop at either end; Shift+Tab comes back to the row left.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(ringedOn(rows.first()));
    press(Qt::Key_Up);
    // Up on the first row does nothing, so this check needs no retry.
    QVERIFY(ringedOn(rows.first()));
    for (ExtensionRow *row : rows.mid(1)) {
        press(Qt::Key_Down);
        QTRY_VERIFY(ringedOn(row));
        QCOMPARE(Accessibility::label(row), row->title()->text());
    }
    press(Qt::Key_Down);
    QVERIFY(ringedOn(rows.last()));
    press(Qt::Key_Up);
    QTRY_VERIFY(ringedOn(rows.at(rows.size() - 2)));
    ExtensionRow *row = rows.at(rows.size() - 2);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), manage);
    press(Qt::Key_Tab);
    QTRY_VERIFY(ringedOn(row));
    // The remembered row, not the first, is the Tab stop after coming back with Shift+Tab and Tab.
    QCOMPARE(scene.detailPane()->rowsTabStop(), row);

    // The keys open the row's menu at the row; Escape gives the focus back to it.
    press(menuKey, menuModifiers);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menuTexts(menu), (QStringList{u"Open in Login Items & Extensions"_s, u"Show App in Finder"_s,
                                           u"—"_s, u"Copy Extension Identifier"_s}));
    // The menu opens over the row, not at the mouse.
    QVERIFY(menu->geometry().intersects(QRect(row->mapToGlobal(QPoint(0, 0)), row->size())));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_VERIFY(ringedOn(row));
    press(menuKey, menuModifiers);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    menuAction(menu, u"Copy Extension Identifier"_s)->trigger();
    menu->close();
    // Triggering from the keyboard-opened menu copies this row's identifier.
    QCOMPARE(scene.fixture.workspace.clipboard, row->extension().extensionBundleID);

    // Another group shown takes the focused row away: the focus stays in the detail, around the rows.
    QTRY_VERIFY(ringedOn(row));
    // Selecting the first group replaces the rows, so the focused row is gone and focus must land
    // on the detail's scroll area.
    scene.model->setSelectedExtensionGroupID(scene.listPane()->row(0)->group().id);
    scene.refresh();
    QVERIFY(scene.detailTitles() != titles);
    QTRY_COMPARE(QApplication::focusWidget(), scene.detailPane()->scrollArea());
}

TESSIVO_VIEWS_TEST_MAIN(tst_ExtensionsPage)

#include "tst_ExtensionsPage.moc"
