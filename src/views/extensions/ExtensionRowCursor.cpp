#include "views/extensions/ExtensionRowCursor.h"

#include "views/extensions/ExtensionRow.h"

#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>

ExtensionRowCursor::ExtensionRowCursor(QScrollArea &area, QObject *parent) : QObject(parent), m_area(area) {}

void ExtensionRowCursor::setRows(const QList<ExtensionRow *> &rows)
{
    m_rows.clear();
    for (ExtensionRow *row : rows) {
        m_rows.append(row);
        // Installing the same filter again keeps it once.
        row->installEventFilter(this);
        if (row != m_stop && row->focusPolicy() != Qt::ClickFocus)
            row->setFocusPolicy(Qt::ClickFocus);
    }
    setTabStop(m_stop && rows.contains(m_stop.data()) ? m_stop.data() : rows.value(0));
}

bool ExtensionRowCursor::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<ExtensionRow *>(watched);
    const qsizetype at = row ? m_rows.indexOf(row) : -1;
    if (at < 0)
        return false;
    if (event->type() == QEvent::FocusIn) {
        setTabStop(row);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    qsizetype to = at;
    switch (key->key()) {
    case Qt::Key_Up:
        to = at - 1;
        break;
    case Qt::Key_Down:
        to = at + 1;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = m_rows.size() - 1;
        break;
    default:
        return false;
    }
    // At either end the key stops there, as in a list, rather than scroll the page under the focus.
    ExtensionRow *target = m_rows.value(std::clamp<qsizetype>(to, 0, m_rows.size() - 1));
    if (target && target != row) {
        m_area.ensureWidgetVisible(target);
        // Not a Tab: the ring stays as the keyboard had it.
        target->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void ExtensionRowCursor::setTabStop(ExtensionRow *row)
{
    if (m_stop == row)
        return;
    if (m_stop)
        m_stop->setFocusPolicy(Qt::ClickFocus);
    m_stop = row;
    if (row)
        row->setFocusPolicy(Qt::StrongFocus);
}
