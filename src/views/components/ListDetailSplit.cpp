#include "views/components/ListDetailSplit.h"

#include "views/components/Style.h"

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
    detail->setMinimumWidth(columns.detailMinimum);
    addWidget(list);
    addWidget(detail);
    // Window resizes go to the column without an ideal width; the other keeps its width.
    const bool listKeepsWidth = columns.detailIdeal <= 0;
    setStretchFactor(0, listKeepsWidth ? 0 : 1);
    setStretchFactor(1, listKeepsWidth ? 1 : 0);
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
    if (m_placed || event->size().width() <= 0)
        return;
    m_placed = true;
    const int available = event->size().width() - dividerGrabWidth;
    if (m_columns.detailIdeal > 0) {
        const int detailWidth = std::max(m_columns.detailMinimum,
                                         std::min(m_columns.detailIdeal, available - m_columns.listMinimum));
        setSizes({available - detailWidth, detailWidth});
        return;
    }
    const int listWidth =
        std::clamp(std::min(m_columns.listIdeal, available - m_columns.detailMinimum), m_columns.listMinimum,
                   std::max(m_columns.listMinimum, m_columns.listMaximum));
    setSizes({listWidth, available - listWidth});
}
