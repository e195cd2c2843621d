#include "views/components/ListDetailSplit.h"

#include "views/components/ReadingOrder.h"
#include "views/components/Style.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitterHandle>

#include <algorithm>

namespace {

constexpr int dividerGrabWidth = 5;

/// A divider drawn as one separator line, with a few pixels either side to grab.
class DividerHandle final : public QSplitterHandle
{
public:
    DividerHandle(Qt::Orientation orientation, QSplitter *parent) : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int middle = width() / 2;
        painter.fillRect(QRect(middle, 0, 1, height()), Style::color(StyleColor::Separator, palette()));
    }
};

} // namespace

ListDetailSplit::ListDetailSplit(QWidget *list, QWidget *detail, QWidget *parent)
    : ListDetailSplit(list, detail, Columns{}, parent)
{
}

ListDetailSplit::ListDetailSplit(QWidget *list, QWidget *detail, const Columns &columns, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), m_columns(columns)
{
    setChildrenCollapsible(false);
    setHandleWidth(dividerGrabWidth);
    setOpaqueResize(true);
    list->setMinimumWidth(columns.listMinimum);
    list->setMaximumWidth(columns.listMaximum);
    list->installEventFilter(this);
    detail->setMinimumWidth(columns.detailMinimum);
    addWidget(list);
    addWidget(detail);
    // What the detail showed went (its row left the list, a change was reviewed): the list takes the focus.
    for (QAbstractItemView *view : list->findChildren<QAbstractItemView *>()) {
        if (!view->isWindow()) {
            ReadingOrder::setFocusHeir(detail, view);
            break;
        }
    }
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // Only a drag moves the divider with this signal; `setSizes` does not.
    connect(this, &QSplitter::splitterMoved, this, [this] { m_userListWidth = sizes().value(0); });
}

void ListDetailSplit::refresh()
{
    refreshIfRefreshable(list());
    refreshIfRefreshable(detail());
}

QSplitterHandle *ListDetailSplit::createHandle()
{
    return new DividerHandle(orientation(), this);
}

void ListDetailSplit::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    if (event->size().width() > 0)
        place(event->size().width());
}

bool ListDetailSplit::eventFilter(QObject *watched, QEvent *event)
{
    // What the list's controls need may have grown (a longer count beside its check boxes).
    if (watched == list() && event->type() == QEvent::LayoutRequest && width() > 0)
        place(width());
    return QSplitter::eventFilter(watched, event);
}

void ListDetailSplit::place(int width)
{
    // Never narrower than the list's own controls need (a bar of check boxes and a count), so none of
    // them is cut, whatever the column's minimum.
    const int listMinimum = std::max(m_columns.listMinimum, list()->minimumSizeHint().width());
    if (list()->minimumWidth() != listMinimum)
        list()->setMinimumWidth(listMinimum);
    const int available = width - dividerGrabWidth;
    int wanted = 0;
    if (m_userListWidth) {
        wanted = std::min(*m_userListWidth, available - m_columns.detailMinimum);
    } else {
        const int detailWanted = m_columns.detailIdeal > 0 ? m_columns.detailIdeal : m_columns.detailMinimum;
        wanted = std::min(m_columns.listIdeal, available - detailWanted);
    }
    const int listWidth = std::clamp(wanted, listMinimum, std::max(listMinimum, m_columns.listMaximum));
    setSizes({listWidth, std::max(0, available - listWidth)});
}
