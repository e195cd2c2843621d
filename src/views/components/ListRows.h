#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QWidget;

/// Rows of a list whose items each stand for one record, named by the record's id, and are drawn by
/// widgets of their own: the lists update by id, so rows that stay keep their widgets.
namespace ListRows {

/// The item data role that holds a row's id.
constexpr int idRole = Qt::UserRole + 1;

/// A list of such rows on the list background, `topPadding` below the top of the frame that holds it:
/// single selection, no frame of its own, scrolling by pixels and only vertically, each selected row
/// highlighted behind its widget with `highlightInset` on both sides, the keys moving on from the selected
/// row (`ListCursor`). Returns the frame; `list` is set to the list in it.
[[nodiscard]] QWidget *makeList(QWidget *parent, int topPadding, int highlightInset, QListWidget *&list);

/// The id an item holds.
[[nodiscard]] QString idOf(const QListWidgetItem *item);
/// The ids of the list's items, in order.
[[nodiscard]] QStringList ids(const QListWidget &list);

/// Makes the items of `list` stand for `ids`, in that order. Items whose id is not among them are
/// deleted; the others are kept, unless their order changed, in which case the list is built anew. Then,
/// position by position, `keep(index)` is called for an item that is already there, and `insert(index)`
/// for a missing one, which the callee creates at that position with its id under `idRole`. The list
/// emits no signal meanwhile.
void sync(QListWidget &list, const QStringList &ids, const std::function<void(int)> &keep,
          const std::function<void(int)> &insert);

} // namespace ListRows
