#pragma once

class QListView;

/// The keyboard's place in a single-selection list is its selected row, the one the detail beside the list
/// shows. Left to Qt, the arrow keys move on from the list's current row, which nothing draws: the first row
/// once the focus comes in with nothing selected, or the row after one that left the list, so the first
/// Down skipped a row. With no row selected, the first Down, Up, Page Down or Page Up selects the first row
/// that can be chosen, as the user's own choice. A change of the rows that moves the selected row keeps it
/// in view.
///
/// A selected row in view stays in view when the list is made smaller. The menu key and Shift+F10 open the
/// selected row's menu (`KeyboardContextMenu::forList`).
namespace ListCursor {

/// Applies all of these to `list`, whose model must be set first and stay; main thread only.
void follow(QListView &list);

} // namespace ListCursor
