#pragma once

class QAbstractItemView;
class QKeyEvent;
class QWidget;

/// The keyboard's way to a context menu: the menu key and Shift+F10 open the menu a right click opens, for
/// what the keyboard is on, placed at it rather than at the pointer. A keyboard request that the platform
/// sends itself (the menu key on X11) is placed the same way. The menu is the widget's own: a widget with a
/// custom menu (`Qt::CustomContextMenu`) or its own `contextMenuEvent`, which gets a request of the
/// keyboard reason. Main thread only.
namespace KeyboardContextMenu {

/// Whether `event` asks for a context menu: the menu key alone, or Shift+F10.
[[nodiscard]] bool isRequest(const QKeyEvent &event);

/// While the focus is on `row` or inside it (on one of its buttons), the keys open `row`'s menu, at the
/// middle of the row. Calling it again changes nothing.
void forRow(QWidget &row);

/// In `list`, the keys open the menu of the selected row, at the middle of the row, which is brought into
/// view first: the menu of the row's own widget where the row has one, else the list's own (its
/// `contextMenuEvent` gets the request in the viewport's coordinates, as a right click's). With no row
/// selected nothing opens. Calling it again changes nothing.
void forList(QAbstractItemView &list);

} // namespace KeyboardContextMenu
