// The application's window on a fresh demo root, its lists and search fields with keys a mouse user never
// presses: the menu key and Shift+F10 open the context menu of the row the keyboard is on, the one a right
// click opens, placed at the row; Escape in a search field with text empties it, and the page shows all it
// showed before the search. A list's selected row stays in view when the window is made as small as it goes.

#include "views/browse/AppGroupList.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/AppListPane.h"
#include "views/browse/GrantContextMenu.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/components/SearchField.h"
#include "views/components/VisibleTexts.h"
#include "views/frame/ContentView.h"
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

} // namespace

Q_DECLARE_METATYPE(MenuRow)
Q_DECLARE_METATYPE(MenuKeys)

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
