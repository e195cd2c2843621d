#include "views/components/ListCursor.h"

#include "views/components/KeyboardContextMenu.h"
#include "views/components/ListRows.h"

#include <QKeyEvent>
#include <QListView>
#include <QPersistentModelIndex>
#include <QSignalBlocker>

namespace {

/// The selected row, or an invalid index while none is.
QModelIndex selectedRow(const QListView &list)
{
    const QModelIndexList selected = list.selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

/// Whether the user can choose `row`: shown, enabled and selectable, unlike a section's title.
bool isChoosable(const QListView &list, int row)
{
    const QModelIndex index = list.model()->index(row, list.modelColumn(), list.rootIndex());
    const Qt::ItemFlags flags = list.model()->flags(index);
    return !list.isRowHidden(row) && (flags & Qt::ItemIsEnabled) && (flags & Qt::ItemIsSelectable);
}

/// The first row after `from` (`step` 1) or before it (`step` -1) that can be chosen; -1 when none is.
int nextChoosable(const QListView &list, int from, int step)
{
    const int count = list.model()->rowCount(list.rootIndex());
    for (int row = from + step; row >= 0 && row < count; row += step) {
        if (isChoosable(list, row))
            return row;
    }
    return -1;
}

int firstChoosable(const QListView &list)
{
    return nextChoosable(list, -1, 1);
}

int lastChoosable(const QListView &list)
{
    return nextChoosable(list, list.model()->rowCount(list.rootIndex()), -1);
}

QRect rowRect(const QListView &list, int row)
{
    return list.visualRect(list.model()->index(row, list.modelColumn(), list.rootIndex()));
}

/// Where Page Down (`step` 1) or Page Up (`step` -1) goes from `from`: a page on, the farthest row that can
/// be chosen still in view together with `from` when `from` is at the top (the bottom) of the viewport, as
/// a list of rows of one height moves by one row less than it shows. Titles in between take their place
/// on the page and are passed over. At least the next such row; `from` itself when there is none.
int pageFrom(const QListView &list, int from, int step)
{
    const int page = list.viewport()->height();
    const QRect start = rowRect(list, from);
    int target = nextChoosable(list, from, step);
    if (target < 0)
        return from;
    for (int row = nextChoosable(list, target, step); row >= 0; row = nextChoosable(list, row, step)) {
        const QRect rect = rowRect(list, row);
        const bool onThePage =
            step > 0 ? rect.bottom() < start.top() + page : rect.top() > start.bottom() - page;
        if (!onThePage)
            break;
        target = row;
    }
    return target;
}

class Follower final : public QObject
{
public:
    explicit Follower(QListView &list) : QObject(&list), m_list(list)
    {
        list.installEventFilter(this);
        const QAbstractItemModel *model = list.model();
        // Before a change of the rows: where the selected row stands.
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &Follower::noteSelectedRow);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &Follower::noteSelectedRow);
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, &Follower::noteSelectedRow);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &Follower::noteSelectedRow);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &Follower::noteSelectedRow);
        // After it, once the host has shown its selection again: the row brought back into view.
        connect(model, &QAbstractItemModel::rowsInserted, this, &Follower::followSelectedRow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &Follower::followSelectedRow);
        connect(model, &QAbstractItemModel::rowsMoved, this, &Follower::followSelectedRow);
        connect(model, &QAbstractItemModel::layoutChanged, this, &Follower::followSelectedRow);
        connect(model, &QAbstractItemModel::modelReset, this, &Follower::followSelectedRow);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_list || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QModelIndex selected = selectedRow(m_list);
        int target = -1;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // Qt's own steps pass over the rows that cannot be chosen.
            if (selected.isValid())
                return false;
            target = firstChoosable(m_list);
            break;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            target = !selected.isValid()
                         ? firstChoosable(m_list)
                         : pageFrom(m_list, selected.row(), key->key() == Qt::Key_PageDown ? 1 : -1);
            break;
        case Qt::Key_Home:
            target = firstChoosable(m_list);
            break;
        case Qt::Key_End:
            target = lastChoosable(m_list);
            break;
        default:
            return false;
        }
        if (target < 0)
            return false;
        const QModelIndex row = m_list.model()->index(target, m_list.modelColumn(), m_list.rootIndex());
        if (row != selected)
            m_list.selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        // At either end the titles above the first row, or whatever follows the last, come into view too.
        if (nextChoosable(m_list, target, -1) < 0)
            m_list.scrollToTop();
        else if (nextChoosable(m_list, target, 1) < 0)
            m_list.scrollToBottom();
        else
            m_list.scrollTo(row);
        return true;
    }

private:
    void noteSelectedRow()
    {
        if (!m_pending)
            m_before = selectedRow(m_list).row();
        m_pending = true;
    }

    void followSelectedRow()
    {
        if (m_queued)
            return;
        m_queued = true;
        // Queued: the host shows its selection again after the whole change, and the list lays out its
        // rows after that.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                m_pending = false;
                const QModelIndex selected = selectedRow(m_list);
                if (selected.isValid() && selected.row() != m_before)
                    m_list.scrollTo(selected);
            },
            Qt::QueuedConnection);
    }

    QListView &m_list;
    int m_before = -1;      ///< the selected row before the change under way; -1 for none
    bool m_pending = false; ///< a change of the rows is under way
    bool m_queued = false;
};

/// A selected row in view stays in view when the list shrinks (the window made smaller).
class ResizeFollower final : public QObject
{
public:
    explicit ResizeFollower(QListView &list) : QObject(&list), m_list(list) { list.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_list || event->type() != QEvent::Resize)
            return false;
        // Before the list lays out its viewport anew: where the row stands in the viewport as it was.
        const QModelIndex selected = selectedRow(m_list);
        if (!selected.isValid() || !m_list.viewport()->rect().intersects(m_list.visualRect(selected)))
            return false;
        const QPersistentModelIndex row(selected);
        QMetaObject::invokeMethod(
            this,
            [this, row] {
                if (row.isValid() && row == selectedRow(m_list))
                    m_list.scrollTo(row);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QListView &m_list;
};

} // namespace

namespace ListCursor {

void follow(QListView &list)
{
    new Follower(list);
    new ResizeFollower(list);
    KeyboardContextMenu::forList(list);
}

void showSelection(QListView &list, const QModelIndex &row)
{
    QItemSelectionModel *selection = list.selectionModel();
    const QSignalBlocker blocker(&list);
    if (!row.isValid()) {
        if (selection->hasSelection())
            selection->clearSelection();
        return;
    }
    if (list.currentIndex() != row || !selection->isSelected(row) || selection->selectedIndexes().size() != 1)
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
}

void showSelection(QListView &list, const std::optional<QString> &id)
{
    QModelIndex shown;
    const QAbstractItemModel *model = list.model();
    for (int row = 0; id && row < model->rowCount(list.rootIndex()); ++row) {
        const QModelIndex index = model->index(row, list.modelColumn(), list.rootIndex());
        if (index.data(ListRows::idRole).toString() == *id) {
            shown = index;
            break;
        }
    }
    showSelection(list, shown);
}

std::optional<QString> selectedID(const QListView &list)
{
    const QModelIndex selected = selectedRow(list);
    return selected.isValid() ? std::optional(selected.data(ListRows::idRole).toString()) : std::nullopt;
}

} // namespace ListCursor
