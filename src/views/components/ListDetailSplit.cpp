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
    : QSplitter(Qt::Horizontal, parent)
{
    setChildrenCollapsible(false);
    setHandleWidth(dividerGrabWidth);
    setOpaqueResize(true);
    list->setMinimumWidth(listMinimumWidth);
    detail->setMinimumWidth(detailMinimumWidth);
    addWidget(list);
    addWidget(detail);
    // Window resizes go to the list; the detail keeps its width.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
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
    const int detailWidth =
        std::max(detailMinimumWidth, std::min(detailIdealWidth, available - listMinimumWidth));
    setSizes({available - detailWidth, detailWidth});
}
