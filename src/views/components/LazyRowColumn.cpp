#include "views/components/LazyRowColumn.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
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
    if (!m_area)
        return;
    m_area->viewport()->installEventFilter(this);
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowColumn::placeRows);
    watchParents();
}

void LazyRowColumn::setKeys(const QStringList &keys)
{
    m_keys = keys;
    const auto count = int(keys.size());
    m_indexOf.clear();
    m_indexOf.reserve(count);
    m_shapes.resize(count);
    m_stops.clear();
    for (int index = 0; index < count; ++index) {
        m_indexOf.insert(keys.at(index), index);
        m_shapes[index] = m_shape ? m_shape(index) : 0;
        if (m_tabStop && m_tabStop(index))
            m_stops.append(index);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const auto index = m_indexOf.constFind(it.key());
        if (index == m_indexOf.constEnd()) {
            retire(it.value());
            it = m_rows.erase(it);
            continue;
        }
        m_update(it.value(), *index);
        ++it;
    }
    m_measured = false;
    placeRows();
}

QList<QWidget *> LazyRowColumn::builtRows() const
{
    QList<std::pair<int, QWidget *>> built;
    built.reserve(m_rows.size());
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        built.append({m_indexOf.value(it.key()), it.value()});
    std::sort(built.begin(), built.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> rows;
    rows.reserve(built.size());
    for (const auto &[index, row] : built)
        rows.append(row);
    return rows;
}

QSize LazyRowColumn::sizeHint() const
{
    return {0, m_height};
}

QSize LazyRowColumn::minimumSizeHint() const
{
    return sizeHint();
}

bool LazyRowColumn::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && m_area)
        watchParents();
    const bool handled = QWidget::event(event);
    // Shown after its parents were laid out: nothing else tells it where it now stands.
    if (event->type() == QEvent::Show)
        placeRows();
    return handled;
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
    placeRows();
}

void LazyRowColumn::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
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
        if (parent == m_area->widget() || parent == m_area)
            break; // its moves are the scroll bar's
        parent->installEventFilter(this);
        m_watched.append(parent);
    }
}

void LazyRowColumn::placeRows()
{
    if (m_placing)
        return;
    const QScopedValueRollback placing(m_placing, true);
    if (!m_measured || m_measuredWidth != width())
        measure();

    // A row taller than the first of its shape makes the shape taller and moves every row below it:
    // place them all again, once.
    for (int pass = 0; pass < 2; ++pass) {
        const QList<int> wanted = wantedRows();
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (std::binary_search(wanted.begin(), wanted.end(), m_indexOf.value(it.key()))) {
                ++it;
                continue;
            }
            retire(it.value());
            it = m_rows.erase(it);
        }
        bool taller = false;
        for (const int index : wanted) {
            const bool built = m_rows.contains(m_keys.at(index));
            QWidget *row = buildRow(index);
            if (built)
                continue;
            int &shapeHeight = m_shapeHeights[m_shapes.at(index)];
            if (const int rowHeight = heightOf(row); rowHeight > shapeHeight) {
                shapeHeight = rowHeight;
                taller = true;
            }
        }
        if (taller)
            measure();
        for (const int index : wanted) {
            QWidget *row = m_rows.value(m_keys.at(index));
            row->setGeometry(0, m_tops.at(index), width(), m_tops.at(index + 1) - m_tops.at(index) - m_spacing);
            row->show();
        }
        if (!taller)
            break;
    }

    const int height = m_keys.isEmpty() ? 0 : int(m_tops.constLast()) - m_spacing;
    if (height != m_height) {
        m_height = height;
        tellParentsTheHeight();
    }
}

void LazyRowColumn::tellParentsTheHeight()
{
    // Each parent up to the scroll area's content: a layout not laid out since its last change passes
    // nothing up by itself, and the layouts above would place what follows the column by the heights they
    // cached before its rows were known, over the rows.
    const QWidget *top = m_area ? m_area->viewport() : nullptr;
    for (QWidget *widget = this; widget && widget != top && !widget->isWindow(); widget = widget->parentWidget())
        widget->updateGeometry();
}

void LazyRowColumn::measure()
{
    if (m_measuredWidth != width())
        m_shapeHeights.clear();
    m_measuredWidth = width();
    const auto count = int(m_keys.size());
    m_tops.resize(count + 1);
    int top = 0;
    for (int index = 0; index < count; ++index) {
        m_tops[index] = top;
        const int shape = m_shapes.at(index);
        auto height = m_shapeHeights.constFind(shape);
        if (height == m_shapeHeights.constEnd())
            height = m_shapeHeights.insert(shape, heightOf(buildRow(index)));
        top += *height + m_spacing;
    }
    m_tops[count] = top;
    m_measured = true;
}

QList<int> LazyRowColumn::wantedRows() const
{
    const auto count = int(m_keys.size());
    int first = 0;
    int last = count - 1;
    if (m_area) {
        const QRect view(mapFrom(m_area->viewport(), QPoint(0, 0)), m_area->viewport()->size());
        // A screenful below as well: a page down, or a section opening below, finds its rows ready.
        first = std::max(0, rowAt(view.top()) - overscanRows);
        last = std::min(last, rowAt(view.bottom() + view.height()) + overscanRows);
    }
    QList<int> wanted;
    for (int index = first; index <= last; ++index)
        wanted.append(index);
    // The nearest rows that Tab stops in on either side, so that Tab can reach them.
    const auto addStopsAround = [this, &wanted](int from, int to) {
        const auto next = std::upper_bound(m_stops.begin(), m_stops.end(), to);
        if (next != m_stops.end())
            wanted.append(*next);
        const auto previous = std::lower_bound(m_stops.begin(), m_stops.end(), from);
        if (previous != m_stops.begin())
            wanted.append(*std::prev(previous));
    };
    addStopsAround(first, last);
    // The focused row stays while it holds the focus, and so do its neighbours in Tab's order.
    const QWidget *focus = QApplication::focusWidget();
    for (auto it = m_rows.begin(); focus && it != m_rows.end(); ++it) {
        if (it.value() == focus || it.value()->isAncestorOf(focus)) {
            const int index = m_indexOf.value(it.key());
            wanted.append(index);
            addStopsAround(index, index);
        }
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    return wanted;
}

int LazyRowColumn::rowAt(int y) const
{
    // m_tops holds one entry past the last row: only the rows' own tops count.
    const auto end = m_tops.end() - (m_tops.isEmpty() ? 0 : 1);
    return int(std::upper_bound(m_tops.begin(), end, y) - m_tops.begin()) - 1;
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

int LazyRowColumn::heightOf(QWidget *row) const
{
    row->ensurePolished();
    if (row->hasHeightForWidth() && width() > 0)
        return std::max(row->heightForWidth(width()), row->minimumSizeHint().height());
    return row->sizeHint().height();
}
