#include "views/components/LazyRowColumn.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

/// Rows built beyond each edge of the view, so a small scroll finds them ready.
constexpr int overscanRows = 2;

} // namespace

LazyRowColumn::LazyRowColumn(QScrollArea *area, int spacing, Make make, Update update, QWidget *parent)
    : QWidget(parent), m_area(area), m_spacing(spacing), m_make(std::move(make)), m_update(std::move(update))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
    if (!m_area)
        return;
    m_area->viewport()->installEventFilter(this);
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowColumn::placeRows);
    watchParents();
}

void LazyRowColumn::setKeys(const QStringList &keys)
{
    m_keys = keys;
    m_indexOf.clear();
    m_indexOf.reserve(keys.size());
    for (int index = 0; index < keys.size(); ++index)
        m_indexOf.insert(keys.at(index), index);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const auto index = m_indexOf.constFind(it.key());
        if (index == m_indexOf.constEnd()) {
            // The row of a key that went goes with it; later, as the change may come from a click in it.
            it.value()->hide();
            it.value()->deleteLater();
            it = m_rows.erase(it);
            continue;
        }
        m_update(it.value(), *index);
        ++it;
    }
    placeRows();
}

QList<QWidget *> LazyRowColumn::builtRows() const
{
    QList<QWidget *> rows;
    for (const QString &key : m_keys) {
        if (QWidget *built = m_rows.value(key))
            rows.append(built);
    }
    return rows;
}

QSize LazyRowColumn::sizeHint() const
{
    return {0, height()};
}

bool LazyRowColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && m_area)
        watchParents();
    return QWidget::event(event);
}

bool LazyRowColumn::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_area->viewport() && event->type() == QEvent::Resize) ||
        (watched != m_area->viewport() && event->type() == QEvent::Move))
        placeRows();
    return QWidget::eventFilter(watched, event);
}

void LazyRowColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows whose height depends on the width are measured again.
    if (event->oldSize().width() != width())
        m_rowHeight = 0;
    placeRows();
}

void LazyRowColumn::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    placeRows();
}

void LazyRowColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeRows();
}

void LazyRowColumn::watchParents()
{
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *parent = parentWidget(); parent && parent != m_area->viewport(); parent = parent->parentWidget()) {
        if (parent == m_area->widget())
            break; // its moves are the scroll bar's
        parent->installEventFilter(this);
        m_watched.append(parent);
    }
}

void LazyRowColumn::placeRows()
{
    if (m_placing)
        return;
    m_placing = true;
    const auto count = int(m_keys.size());
    // The first row is measured before the range in view can be told.
    if (m_rowHeight == 0 && count > 0)
        m_rowHeight = heightOf(buildRow(0));
    // A taller row among those built moves every row below it: place them all again, once.
    for (int pass = 0; pass < 2; ++pass) {
        int first = 0;
        int last = count - 1;
        if (m_area) {
            const QRect view(mapFrom(m_area->viewport(), QPoint(0, 0)), m_area->viewport()->size());
            // A screenful ahead as well: a page down, or a section opening below, finds its rows ready.
            first = std::max(0, view.top() / std::max(1, pitch()) - overscanRows);
            last = std::min(last, std::max(view.bottom() + view.height(), 0) / std::max(1, pitch()) +
                                      overscanRows);
        }
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            const int index = m_indexOf.value(it.key(), -1);
            if (index >= first && index <= last) {
                ++it;
                continue;
            }
            retire(it.value());
            it = m_rows.erase(it);
        }
        const int measured = m_rowHeight;
        for (int index = first; index <= last; ++index)
            m_rowHeight = std::max(m_rowHeight, heightOf(buildRow(index)));
        setFixedHeight(count == 0 ? 0 : count * pitch() - m_spacing);
        for (int index = first; index <= last; ++index) {
            QWidget *row = m_rows.value(m_keys.at(index));
            row->setGeometry(0, index * pitch(), width(), m_rowHeight);
            row->show();
        }
        if (m_rowHeight == measured)
            break;
    }
    m_placing = false;
}

int LazyRowColumn::heightOf(const QWidget *row) const
{
    if (row->hasHeightForWidth() && width() > 0)
        return std::max(row->heightForWidth(width()), row->minimumSizeHint().height());
    return row->sizeHint().height();
}

QWidget *LazyRowColumn::buildRow(int index)
{
    QWidget *&row = m_rows[m_keys.at(index)];
    if (row)
        return row;
    if (!m_spare.isEmpty()) {
        row = m_spare.takeLast();
        m_update(row, index);
    } else {
        row = m_make(index);
        row->setParent(this);
    }
    return row;
}

void LazyRowColumn::retire(QWidget *row)
{
    // Kept for the next row that comes into view: updating a row costs far less than making one, and a
    // row whose button is being clicked must not be deleted under the click.
    row->hide();
    m_spare.append(row);
}
