#pragma once

#include <QString>

#include <optional>

class QListView;
class QModelIndex;

/// The keyboard's place in a single-selection list is its selected row, the one the detail beside the list
/// shows. Left to Qt, the arrow keys move on from the list's current row, which nothing draws: the first row
/// once the focus comes in with nothing selected, or the row after one that left the list, so the first
/// Down skipped a row. With no row selected, the first Down, Up, Page Down or Page Up selects the first row
/// that can be chosen, as the user's own choice. Rows that cannot be chosen (a section's title, a "None")
/// are passed over by every key: Home and End select the first and the last row that can be chosen, Page
/// Down and Page Up the one a page on, the farthest still in view with the selected row at the top (the
/// bottom) of the list, whatever titles lie between. A change of the rows that moves the selected row
/// keeps it in view.
///
/// A selected row in view stays in view when the list is made smaller. The menu key and Shift+F10 open the
/// selected row's menu (`KeyboardContextMenu::forList`).
///
/// The selection a list shows is the model's: `showSelection` puts it there, as the selected and current
/// row, so the keys move on from it. Rows are named by their id under `ListRows::idRole`. Main thread only.
namespace ListCursor {

/// Applies all of these to `list`, whose model must be set first and stay; main thread only.
void follow(QListView &list);

/// Shows `row` as the list's one selected row and its current row, or no row selected when `row` is not
/// valid. Changes nothing that already shows so; the list emits no signal meanwhile, as this is no choice
/// of the user's.
void showSelection(QListView &list, const QModelIndex &row);
/// The same for the row whose id is `id`; none, or an id not listed, selects no row.
void showSelection(QListView &list, const std::optional<QString> &id);
/// The id of the selected row; none while no row is selected.
[[nodiscard]] std::optional<QString> selectedID(const QListView &list);

} // namespace ListCursor
