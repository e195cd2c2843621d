#include "views/components/LazyRowColumn.h"

#include <QEvent>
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
    m_area->viewport()->installEventFilter(this);
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowColumn::placeRows);
}

void LazyRowColumn::setKeys(const QStringList &keys)
{
    m_keys = keys;
    QHash<QString, int> indexOf;
    indexOf.reserve(keys.size());
    for (int index = 0; index < keys.size(); ++index)
        indexOf.insert(keys.at(index), index);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const auto index = indexOf.constFind(it.key());
        if (index == indexOf.constEnd()) {
            retire(it.value());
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

bool LazyRowColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        placeRows();
    return QWidget::eventFilter(watched, event);
}

void LazyRowColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRows();
}

void LazyRowColumn::placeRows()
{
    if (m_placing)
        return;
    m_placing = true;
    const auto count = int(m_keys.size());
    // The first row is measured before the range in view can be told.
    if (m_rowHeight == 0 && count > 0)
        m_rowHeight = buildRow(0)->sizeHint().height();
    // A taller row among those built moves every row below it: place them all again, once.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect view(mapFrom(m_area->viewport(), QPoint(0, 0)), m_area->viewport()->size());
        const int first = std::max(0, view.top() / std::max(1, pitch()) - overscanRows);
        const int last =
            std::min(count - 1, std::max(view.bottom(), 0) / std::max(1, pitch()) + overscanRows);
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            const auto index = int(m_keys.indexOf(it.key()));
            if (index >= first && index <= last) {
                ++it;
                continue;
            }
            retire(it.value());
            it = m_rows.erase(it);
        }
        const int measured = m_rowHeight;
        for (int index = first; index <= last; ++index)
            m_rowHeight = std::max(m_rowHeight, buildRow(index)->sizeHint().height());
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
