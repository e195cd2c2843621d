// The application's window on a fresh demo root, its lists and search fields with keys a mouse user never
// presses: the menu key and Shift+F10 open the context menu of the row the keyboard is on, the one a right
// click opens, placed at the row; Home, End, Page Up and Page Down choose rows that can be chosen, past the
// section titles, and the page or detail follows; Escape in a search field with text empties it, and the
// page shows all it showed before the search. A list's selected row stays in view when the window is made as
// small as it goes.

#include "views/browse/AppGroupList.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/AppListPane.h"
#include "views/browse/DetailView.h"
#include "views/browse/GrantContextMenu.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/components/ListRows.h"
#include "views/components/SearchField.h"
#include "views/components/VisibleTexts.h"
#include "views/frame/ContentView.h"
#include "views/frame/SidebarView.h"
#include "views/review/UtilityGrantView.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewsTestMain.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

/// A row the keyboard opens a menu on: the page, what is chosen there, the control that gets the focus, and
/// then, as they are with that done, the items of the menu a right click on the row opens and where the
/// row is on the screen.
struct MenuRow
{
    SidebarItem page = SidebarItem::apps;
    std::function<bool(DemoApplication &)> prepare;
    std::function<QWidget *(const DemoApplication &)> focus;
    std::function<std::unique_ptr<QMenu>(const DemoApplication &)> rightClickMenu;
    std::function<QRect(const DemoApplication &)> row;
};

/// How the keyboard asks for the menu: a key with its modifiers, or none for the request the X11 platform
/// sends the focused widget itself when the menu key is pressed.
struct MenuKeys
{
    std::optional<Qt::Key> key;
    Qt::KeyboardModifiers modifiers;
};

/// A list the keys move in, on its page: what is chosen there first, the list, the name of a row and what
/// the page or the detail beside the list shows (by the same name), and the names of the first and the last
/// row that can be chosen, from the model.
struct KeyedList
{
    SidebarItem page = SidebarItem::apps;
    std::function<bool(DemoApplication &)> prepare;
    std::function<QAbstractItemView *(const DemoApplication &)> list;
    std::function<QString(const QModelIndex &)> name;
    std::function<std::optional<QString>(const DemoApplication &)> shown;
    std::function<QString(const DemoApplication &)> first;
    std::function<QString(const DemoApplication &)> last;
};

/// Where a key should go, among the rows that can be chosen: the first, the last, or a page on from the
/// selected row, which is the last row wholly in view once the selected row is scrolled to the top (the
/// first once it is scrolled to the bottom).
enum class Goal {
    first,
    last,
    pageDown,
    pageUp,
};

} // namespace

Q_DECLARE_METATYPE(MenuRow)
Q_DECLARE_METATYPE(MenuKeys)
Q_DECLARE_METATYPE(KeyedList)
Q_DECLARE_METATYPE(Goal)
Q_DECLARE_METATYPE(Qt::Key)

namespace {

const auto keyvault = u"com.example.keyvault"_s;
const auto accessibility = u"kTCCServiceAccessibility"_s;

/// The application on a fresh demo root written into `demo`, on `page` of the full view and active; null
/// when it did not start.
std::unique_ptr<DemoApplication> openOn(DemoRoot &demo, SidebarItem page)
{
    std::unique_ptr<DemoApplication> app = demo.make() ? DemoApplication::launch(demo) : nullptr;
    if (app) {
        app->model->setIsFullView(true);
        app->model->setViewMode(page);
        app->window->contentView()->refresh();
    }
    return app && QTest::qWaitForWindowActive(app->window.get()) ? std::move(app) : nullptr;
}

QStringList itemTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    return texts;
}

QRect onScreen(const QWidget *widget, const QRect &rect)
{
    return QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

/// Selects the grant the list shows at `position` (from 0); false when the list is shorter.
bool selectGrantRow(DemoApplication &app, int position)
{
    auto *view = app.visible<UtilityGrantView>();
    const QStringList rows = view ? view->rowIDs() : QStringList();
    if (rows.size() <= position)
        return false;
    app.model->setSelectedGrantID(rows.at(position));
    return true;
}

/// Three of Keyvault's grants put on the Review list ("Remove soon"); false when it holds none.
bool reviewKeyvault(DemoApplication &app)
{
    int marked = 0;
    for (const Grant &grant : app.model->result().grants) {
        if (grant.client == keyvault) {
            app.model->updateStatus(JournalStatus::RemoveSoon, grant);
            ++marked;
        }
    }
    app.window->contentView()->refresh();
    return marked > 0;
}

using ListOf = std::function<QAbstractItemView *(const DemoApplication &)>;

const ListOf grantList = [](const DemoApplication &app) -> QAbstractItemView * {
    return app.visible<UtilityGrantView>()->list();
};
const ListOf permissionList = [](const DemoApplication &app) -> QAbstractItemView * {
    return app.visible<PermissionListPane>()->list();
};
const ListOf appList = [](const DemoApplication &app) -> QAbstractItemView * {
    return app.visible<AppListPane>()->list();
};

/// The widget the list shows for its selected row: the one a right click lands on.
QWidget *selectedRowWidget(const QAbstractItemView *list)
{
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : list->indexWidget(selected.first());
}

/// A list whose rows are widgets of their own, each with its menu, reached by the keyboard on the list.
MenuRow listOfRowWidgets(SidebarItem page, std::function<bool(DemoApplication &)> prepare, const ListOf &list)
{
    return {page, std::move(prepare), list,
            [list](const DemoApplication &app) { return buildContextMenu(selectedRowWidget(list(app))); },
            [list](const DemoApplication &app) {
                const QWidget *row = selectedRowWidget(list(app));
                return onScreen(row, row->rect());
            }};
}

/// The row of `T` on screen that `matches`, or null.
template <typename T> T *rowWhere(const DemoApplication &app, const std::function<bool(const T *)> &matches)
{
    for (T *row : app.window->findChildren<T *>()) {
        if (row->isVisible() && matches(row))
            return row;
    }
    return nullptr;
}

/// A detail row, reached by the keyboard on `control`, one of its own.
template <typename T>
MenuRow detailRow(SidebarItem page, std::function<bool(DemoApplication &)> prepare,
                  std::function<bool(const T *)> matches, std::function<QWidget *(const T *)> control)
{
    return {page, std::move(prepare),
            [matches, control](const DemoApplication &app) -> QWidget * {
                const T *row = rowWhere<T>(app, matches);
                return row ? control(row) : nullptr;
            },
            [matches](const DemoApplication &app) { return buildContextMenu(rowWhere<T>(app, matches)); },
            [matches](const DemoApplication &app) {
                const T *row = rowWhere<T>(app, matches);
                return onScreen(row, row->rect());
            }};
}

} // namespace

Q_DECLARE_METATYPE(ListOf)

class tst_ListsAndSearchOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuKeysOpenTheRowsMenuAtTheRow_data();
    void menuKeysOpenTheRowsMenuAtTheRow();
    void homeEndAndPageKeysChooseRowsPastTitles_data();
    void homeEndAndPageKeysChooseRowsPastTitles();
    void escapeEmptiesTheSearchFirst_data();
    void escapeEmptiesTheSearchFirst();
    void selectedRowStaysInViewInTheSmallestWindow_data();
    void selectedRowStaysInViewInTheSmallestWindow();
};

void tst_ListsAndSearchOnDemoRoot::menuKeysOpenTheRowsMenuAtTheRow_data()
{
    QTest::addColumn<MenuRow>("row");
    QTest::addColumn<MenuKeys>("keys");

    const auto showKeyvault = [](DemoApplication &app) {
        app.model->setSelectedAppKey(keyvault);
        return true;
    };
    const auto showPermission = [](const QString &service) {
        return [service](DemoApplication &app) {
            app.model->setSelectedPermissionService(service);
            return true;
        };
    };
    const QList<std::pair<const char *, MenuRow>> rows{
        {"High risk list",
         listOfRowWidgets(
             SidebarItem::highRisk, [](DemoApplication &app) { return selectGrantRow(app, 2); }, grantList)},
        {"Review list",
         listOfRowWidgets(
             SidebarItem::needsAttention,
             [](DemoApplication &app) { return reviewKeyvault(app) && selectGrantRow(app, 1); }, grantList)},
        {"Permissions list", listOfRowWidgets(SidebarItem::permissions,
                                              showPermission(u"kTCCServiceScreenCapture"_s), permissionList)},
        {"Apps list",
         {SidebarItem::apps, showKeyvault, appList,
          [](const DemoApplication &app) {
              return static_cast<AppGroupList *>(appList(app))->buildMenu(keyvault);
          },
          [](const DemoApplication &app) {
              const auto *list = static_cast<AppGroupList *>(appList(app));
              return onScreen(list->viewport(), list->rowRect(keyvault));
          }}},
        {"App's detail row",
         detailRow<PermissionLinkRow>(
             SidebarItem::apps, showKeyvault,
             [](const PermissionLinkRow *row) { return row->grant().service == accessibility; },
             [](const PermissionLinkRow *row) -> QWidget * { return row->actionButton(); })},
        {"Permission's detail row", detailRow<AppLinkRow>(
                                        SidebarItem::permissions, showPermission(accessibility),
                                        [](const AppLinkRow *row) { return row->grant().client == keyvault; },
                                        [](const AppLinkRow *row) -> QWidget * { return row->chevron(); })},
    };
    const QList<std::pair<const char *, MenuKeys>> keys{
        {"menu key", {Qt::Key_Menu, Qt::NoModifier}},
        {"Shift+F10", {Qt::Key_F10, Qt::ShiftModifier}},
        {"menu key on X11", {std::nullopt, Qt::NoModifier}},
    };
    for (const auto &[rowName, row] : rows) {
        for (const auto &[keyName, key] : keys)
            QTest::addRow("%s, %s", rowName, keyName) << row << key;
    }
}

void tst_ListsAndSearchOnDemoRoot::menuKeysOpenTheRowsMenuAtTheRow()
{
    QFETCH(MenuRow, row);
    QFETCH(MenuKeys, keys);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = openOn(demo, row.page);
    QVERIFY(app);
    QVERIFY(row.prepare(*app));
    app->window->contentView()->refresh();
    QWidget *focus = row.focus(*app);
    QVERIFY(focus);
    focus->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focus->hasFocus());
    const std::unique_ptr<QMenu> expected = row.rightClickMenu(*app);
    QVERIFY(expected);
    QVERIFY(!expected->isEmpty());

    if (keys.key) {
        QTest::keyClick(app->window->windowHandle(), *keys.key, keys.modifiers);
    } else {
        // As the window hands on the platform's request: to the focused widget, at its input position.
        const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
        QApplication::sendEvent(focus, &request);
    }

    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(itemTexts(*menu), itemTexts(*expected));
    // At the row (taking the row's height), wherever the pointer is.
    const QRect rowOnScreen = row.row(*app);
    QVERIFY2(menu->geometry().intersects(rowOnScreen),
             qPrintable(u"menu at %1,%2, row at %3,%4 %5x%6"_s.arg(menu->x())
                            .arg(menu->y())
                            .arg(rowOnScreen.x())
                            .arg(rowOnScreen.y())
                            .arg(rowOnScreen.width())
                            .arg(rowOnScreen.height())));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::focusWidget(), focus);
}

void tst_ListsAndSearchOnDemoRoot::homeEndAndPageKeysChooseRowsPastTitles_data()
{
    QTest::addColumn<KeyedList>("view");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Goal>("goal");

    const auto idOf = [](const QModelIndex &index) { return index.data(ListRows::idRole).toString(); };
    // Its first row is the title "Audit", each section under a title; the page shown is the row chosen.
    const KeyedList sidebar{
        SidebarItem::highRisk,
        [](DemoApplication &) { return true; },
        [](const DemoApplication &app) -> QAbstractItemView * { return app.visible<SidebarView>()->list(); },
        [](const QModelIndex &index) { return index.data(Qt::DisplayRole).toString(); },
        [](const DemoApplication &app) { return std::optional(SidebarItems::title(app.model->viewMode())); },
        [](const DemoApplication &) { return SidebarItems::title(SidebarItem::securityCheckup); },
        [](const DemoApplication &) { return SidebarItems::title(SidebarItem::settings); },
    };
    // Each risk band under its title, an empty band with "None" under it.
    const KeyedList permissions{
        SidebarItem::permissions,
        [](DemoApplication &app) {
            const QList<PermissionGroup> groups = app.model->filteredPermissionGroups();
            if (groups.size() < 3)
                return false;
            app.model->setSelectedPermissionService(groups.at(groups.size() / 2).id);
            return true;
        },
        permissionList,
        idOf,
        [](const DemoApplication &app) { return app.visible<PermissionDetailPane>()->shownService(); },
        [](const DemoApplication &app) { return app.model->filteredPermissionGroups().constFirst().id; },
        [](const DemoApplication &app) { return app.model->filteredPermissionGroups().constLast().id; },
    };
    // No titles, and at first no row selected.
    const KeyedList highRisk{
        SidebarItem::highRisk,
        [](DemoApplication &app) {
            app.model->setSelectedGrantID(std::nullopt);
            return app.model->highRiskGrants().size() >= 3;
        },
        grantList,
        idOf,
        [](const DemoApplication &app) -> std::optional<QString> {
            const std::optional<Grant> grant = app.visible<UtilityGrantView>()->detail()->shownGrant();
            return grant ? std::optional(grant->id()) : std::nullopt;
        },
        [](const DemoApplication &app) { return app.model->highRiskGrants().constFirst().id(); },
        [](const DemoApplication &app) { return app.model->highRiskGrants().constLast().id(); },
    };
    QTest::addRow("sidebar, Home") << sidebar << Qt::Key_Home << Goal::first;
    QTest::addRow("sidebar, End") << sidebar << Qt::Key_End << Goal::last;
    QTest::addRow("sidebar, Page Up") << sidebar << Qt::Key_PageUp << Goal::pageUp;
    QTest::addRow("sidebar, Page Down") << sidebar << Qt::Key_PageDown << Goal::pageDown;
    QTest::addRow("Permissions, Home") << permissions << Qt::Key_Home << Goal::first;
    QTest::addRow("Permissions, End") << permissions << Qt::Key_End << Goal::last;
    QTest::addRow("Permissions, Page Up") << permissions << Qt::Key_PageUp << Goal::pageUp;
    QTest::addRow("Permissions, Page Down") << permissions << Qt::Key_PageDown << Goal::pageDown;
    // With no row selected, the first Page Down or Page Up selects the first row, as Down does.
    QTest::addRow("High risk, none selected, Home") << highRisk << Qt::Key_Home << Goal::first;
    QTest::addRow("High risk, none selected, End") << highRisk << Qt::Key_End << Goal::last;
    QTest::addRow("High risk, none selected, Page Up") << highRisk << Qt::Key_PageUp << Goal::first;
    QTest::addRow("High risk, none selected, Page Down") << highRisk << Qt::Key_PageDown << Goal::first;
}

void tst_ListsAndSearchOnDemoRoot::homeEndAndPageKeysChooseRowsPastTitles()
{
    QFETCH(KeyedList, view);
    QFETCH(Qt::Key, key);
    QFETCH(Goal, goal);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = openOn(demo, view.page);
    QVERIFY(app);
    QVERIFY(view.prepare(*app));
    app->window->contentView()->refresh();
    QAbstractItemView *list = view.list(*app);
    QVERIFY(list);
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    const QModelIndexList before = list->selectionModel()->selectedIndexes();
    QVERIFY(before.size() <= 1);

    QString expected;
    switch (goal) {
    case Goal::first:
        expected = view.first(*app);
        break;
    case Goal::last:
        expected = view.last(*app);
        break;
    case Goal::pageDown:
    case Goal::pageUp: {
        // A row that is neither end, scrolled to where the page starts: the page is what is then in view.
        QCOMPARE(before.size(), 1);
        const QString start = view.name(before.first());
        QVERIFY(start != view.first(*app) && start != view.last(*app));
        list->scrollTo(before.first(), goal == Goal::pageDown ? QAbstractItemView::PositionAtTop
                                                              : QAbstractItemView::PositionAtBottom);
        const QRect page = list->viewport()->rect();
        const QAbstractItemModel *rows = list->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if ((index.flags() & Qt::ItemIsSelectable) && page.contains(list->visualRect(index)) &&
                (expected.isEmpty() || goal == Goal::pageDown))
                expected = view.name(index);
        }
        QVERIFY(!expected.isEmpty() && expected != start);
        break;
    }
    }

    QTest::keyClick(app->window->windowHandle(), key);

    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(view.name(selected.first()), expected);
    QVERIFY(list->viewport()->rect().contains(list->visualRect(selected.first())));
    // The choice is the user's: the page or the detail follows it, and the list keeps the focus.
    app->window->contentView()->refresh();
    QTRY_COMPARE(view.shown(*app), std::optional(expected));
    QVERIFY(view.list(*app)->hasFocus());
}

void tst_ListsAndSearchOnDemoRoot::escapeEmptiesTheSearchFirst_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addRow("Apps") << SidebarItem::apps;
    QTest::addRow("App Identity") << SidebarItem::securityCheckup;
    QTest::addRow("Review") << SidebarItem::needsAttention;
    QTest::addRow("Permissions") << SidebarItem::permissions;
    QTest::addRow("High risk") << SidebarItem::highRisk;
}

void tst_ListsAndSearchOnDemoRoot::escapeEmptiesTheSearchFirst()
{
    QFETCH(SidebarItem, page);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = openOn(demo, page);
    QVERIFY(app);
    // Review searches what it lists, and lists nothing on a fresh root.
    QVERIFY(page != SidebarItem::needsAttention || reviewKeyvault(*app));
    QWidget *window = app->window.get();
    const auto settled = [&app, window] {
        app->window->contentView()->refresh();
        QCoreApplication::processEvents();
        return VisibleTexts::texts(window);
    };
    SearchField *field = app->visible<SearchField>();
    QVERIFY(field);
    field->lineEdit()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->lineEdit()->hasFocus());
    const QStringList unsearched = settled();

    // A search that matches nothing: the lists go, and some fields move to the empty page.
    QTest::keyClicks(field->lineEdit(), u"zq"_s);
    QCOMPARE(field->text(), u"zq"_s);
    QVERIFY(settled() != unsearched);

    // The first Escape empties the field, which keeps the focus, and the page shows all it showed before.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QTRY_COMPARE(settled(), unsearched);
    QCOMPARE(field->text(), QString());
    QVERIFY(!field->clearButton()->isVisible());
    QTRY_VERIFY(field->lineEdit()->hasFocus());

    // The next one goes on as before: nothing on the page takes it.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QCOMPARE(settled(), unsearched);
    QCOMPARE(app->model->viewMode(), page);
    QVERIFY(field->lineEdit()->hasFocus());
}

void tst_ListsAndSearchOnDemoRoot::selectedRowStaysInViewInTheSmallestWindow_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<ListOf>("list");
    QTest::addRow("Apps") << SidebarItem::apps << appList;
    QTest::addRow("Permissions") << SidebarItem::permissions << permissionList;
    QTest::addRow("High risk") << SidebarItem::highRisk << grantList;
}

void tst_ListsAndSearchOnDemoRoot::selectedRowStaysInViewInTheSmallestWindow()
{
    QFETCH(SidebarItem, page);
    QFETCH(ListOf, list);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = openOn(demo, page);
    QVERIFY(app);
    QWidget *window = app->window.get();
    window->resize(1280, 820);
    QTRY_COMPARE(window->size(), QSize(1280, 820));
    QAbstractItemView *rows = list(*app);
    QVERIFY(rows);

    // The user picks the lowest row in view.
    const QRect view = rows->viewport()->rect();
    QModelIndex lowest;
    for (int row = 0; row < rows->model()->rowCount(); ++row) {
        const QModelIndex index = rows->model()->index(row, 0);
        if ((index.flags() & Qt::ItemIsSelectable) && view.contains(rows->visualRect(index)))
            lowest = index;
    }
    QVERIFY(lowest.isValid());
    rows->setFocus(Qt::TabFocusReason);
    rows->selectionModel()->setCurrentIndex(lowest, QItemSelectionModel::ClearAndSelect);
    // The page's refreshes after the choice are through before the window changes size.
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(view.contains(rows->visualRect(lowest)));

    window->resize(window->minimumSize());
    QTRY_COMPARE(window->size(), window->minimumSize());
    QVERIFY(rows->viewport()->height() < view.height());
    QCOMPARE(rows->selectionModel()->selectedIndexes(), QModelIndexList{lowest});
    QTRY_VERIFY(rows->viewport()->rect().contains(rows->visualRect(lowest)));
}

TESSIVO_VIEWS_TEST_MAIN(tst_ListsAndSearchOnDemoRoot)
#include "tst_ListsAndSearchOnDemoRoot.moc"
