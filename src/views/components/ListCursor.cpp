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

QModelIndex firstChoosableRow(const QListView &list)
{
    const QAbstractItemModel *model = list.model();
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row) {
        const QModelIndex index = model->index(row, list.modelColumn(), list.rootIndex());
        const Qt::ItemFlags flags = model->flags(index);
        if (!list.isRowHidden(row) && (flags & Qt::ItemIsEnabled) && (flags & Qt::ItemIsSelectable))
            return index;
    }
    return {};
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
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            break;
        default:
            return false;
        }
        if (selectedRow(m_list).isValid())
            return false;
        const QModelIndex first = firstChoosableRow(m_list);
        if (!first.isValid())
            return false;
        m_list.selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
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
