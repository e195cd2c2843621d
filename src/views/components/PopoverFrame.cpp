#include "views/components/PopoverFrame.h"

#include "views/components/Style.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

PopoverFrame::PopoverFrame(QWidget *anchor, Side side)
    : QFrame(anchor, Qt::Popup), m_anchor(anchor), m_side(side)
{
    setAutoFillBackground(false);
}

QRect PopoverFrame::place(const QRect &anchor, const QSize &size, const QRect &screen, Side side)
{
    QRect frame;
    if (side == Side::below) {
        frame = QRect(
            QPoint(anchor.left() + (anchor.width() - size.width()) / 2, anchor.bottom() + 1 + anchorGap),
            size);
        if (frame.bottom() > screen.bottom() && anchor.top() - anchorGap - size.height() >= screen.top())
            frame.moveBottom(anchor.top() - 1 - anchorGap);
    } else {
        frame = QRect(
            QPoint(anchor.right() + 1 + anchorGap, anchor.top() + (anchor.height() - size.height()) / 2),
            size);
        if (frame.right() > screen.right() && anchor.left() - anchorGap - size.width() >= screen.left())
            frame.moveRight(anchor.left() - 1 - anchorGap);
    }
    // Back inside the screen, the leading and top edges winning where it is larger than the screen.
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    if (frame.bottom() > screen.bottom())
        frame.moveBottom(screen.bottom());
    if (frame.top() < screen.top())
        frame.moveTop(screen.top());
    return frame;
}

void PopoverFrame::present()
{
    if (!m_anchor)
        return;
    ensurePolished();
    resize(contentSize());
    placeByAnchor();
    show();
    raise();
    activateWindow();
    followAnchor(true);
}

void PopoverFrame::placeByAnchor()
{
    if (!m_anchor)
        return;
    const QRect anchorRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QScreen *screen = m_anchor->screen();
    const QRect usable = screen ? screen->availableGeometry() : QRect(anchorRect.topLeft(), size());
    // Inside the anchor's window too, where it lies on the screen: a popover of an anchor by the window's
    // edge opens towards the window rather than over whatever lies beside it. One the window has no room
    // for beside its anchor keeps to the screen alone, rather than cover the anchor.
    const QRect inWindow = usable.intersected(m_anchor->window()->geometry());
    QRect placed = place(anchorRect, size(), inWindow, m_side);
    if (inWindow.isEmpty() || placed.intersects(anchorRect))
        placed = place(anchorRect, size(), usable, m_side);
    if (placed != geometry())
        setGeometry(placed);
}

void PopoverFrame::followAnchor(bool follow)
{
    for (const QPointer<QWidget> &widget : std::as_const(m_followed)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_followed.clear();
    if (!follow)
        return;
    // The anchor moves on screen when it or any widget it sits in moves or changes size.
    for (QWidget *widget = m_anchor; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_followed.append(widget);
        if (widget->isWindow())
            break;
    }
}

bool PopoverFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeByAnchor();
    return QFrame::eventFilter(watched, event);
}

QSize PopoverFrame::contentSize() const
{
    // The width first (a fixed one wins), then the height that wrapping content needs at that width.
    QSize size = sizeHint().expandedTo(minimumSizeHint()).expandedTo(minimumSize()).boundedTo(maximumSize());
    if (layout() && layout()->hasHeightForWidth())
        size.setHeight(qBound(minimumHeight(), layout()->totalHeightForWidth(size.width()), maximumHeight()));
    return size;
}

void PopoverFrame::dismiss()
{
    if (isVisible())
        close();
}

void PopoverFrame::mousePressEvent(QMouseEvent *event)
{
    // The click that closes the popover goes on to what it lands on, except the anchor: a toggling anchor
    // would open the popover again at once.
    const QPoint global = event->globalPosition().toPoint();
    const bool onAnchor =
        m_anchor && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(global);
    setAttribute(Qt::WA_NoMouseReplay, onAnchor);
    QFrame::mousePressEvent(event);
}

void PopoverFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PopoverFrame::hideEvent(QHideEvent *event)
{
    followAnchor(false);
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void PopoverFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Style::color(StyleColor::WindowBackground, palette()));
    painter.setPen(QPen(Style::withOpacity(palette().color(QPalette::WindowText), 0.22), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
