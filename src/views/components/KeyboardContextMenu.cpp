#include "views/components/KeyboardContextMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {

/// Sends `target` the request a keyboard makes, at `position` in its coordinates.
void request(QWidget *target, const QPoint &position)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, position, target->mapToGlobal(position));
    QCoreApplication::sendEvent(target, &event);
}

/// Turns the keyboard's requests reaching the widget it watches (its parent) into one request where the
/// menu belongs. Its own request passes, as does whatever comes back up from it unanswered.
class Opener : public QObject
{
public:
    explicit Opener(QWidget &watched) : QObject(&watched) { watched.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_opening || watched != parent())
            return false;
        const bool keys = event->type() == QEvent::KeyPress &&
                          KeyboardContextMenu::isRequest(*static_cast<QKeyEvent *>(event));
        const bool platform =
            event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
        if (!keys && !platform)
            return false;
        m_opening = true;
        open();
        m_opening = false;
        event->accept();
        return true;
    }

    virtual void open() = 0;

private:
    bool m_opening = false;
};

class RowOpener final : public Opener
{
public:
    explicit RowOpener(QWidget &row) : Opener(row), m_row(row) {}

private:
    void open() override { request(&m_row, m_row.rect().center()); }

    QWidget &m_row;
};

class ListOpener final : public Opener
{
public:
    explicit ListOpener(QAbstractItemView &list) : Opener(list), m_list(list) {}

private:
    void open() override
    {
        const QModelIndexList selected = m_list.selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return;
        const QModelIndex row = selected.first();
        m_list.scrollTo(row);
        // A row's widget is built once it comes into view, and follows the scroll at once.
        if (QWidget *widget = m_list.indexWidget(row))
            request(widget, widget->rect().center());
        else
            request(m_list.viewport(), m_list.visualRect(row).center());
    }

    QAbstractItemView &m_list;
};

template <typename T, typename W> void install(W &watched)
{
    for (QObject *child : watched.children()) {
        if (dynamic_cast<T *>(child))
            return;
    }
    new T(watched);
}

} // namespace

namespace KeyboardContextMenu {

bool isRequest(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

void forRow(QWidget &row)
{
    install<RowOpener>(row);
}

void forList(QAbstractItemView &list)
{
    install<ListOpener>(list);
}

} // namespace KeyboardContextMenu
