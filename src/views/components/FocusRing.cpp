#include "views/components/FocusRing.h"

#include "views/components/Accessibility.h"
#include "views/components/PopoverFrame.h"
#include "views/components/Style.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMargins>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal defaultRadius = 5;

/// The control a ring goes round when `focus` holds the focus: the field whose inner editor it is (when the
/// field asks for it), or the widget itself.
QWidget *ringedControl(QWidget *focus)
{
    QWidget *control = focus;
    while (!control->isWindow()) {
        QWidget *parent = control->parentWidget();
        if (parent->focusProxy() != control || !parent->property(FocusRing::aroundProxyProperty).toBool())
            break;
        control = parent;
    }
    return control;
}

/// The part of `control`'s window, in the window's coordinates, where the control can be seen: the window
/// and the viewports of the scroll areas it scrolls in.
QRect visibleArea(const QWidget *control)
{
    const QWidget *window = control->window();
    QRect area = window->rect();
    for (const QWidget *widget = control->parentWidget(); widget && widget != window;
         widget = widget->parentWidget()) {
        const auto *scrollArea = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
        if (scrollArea && scrollArea->viewport() == widget)
            area &= QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    }
    return area;
}

/// The ring's outer edge around a control at `bounds`: just outside it, but inside it on a side where the
/// visible `area` ends at the control's edge (a list that reaches the window's bottom, a header as wide as
/// its scroll area). A side of the control that is scrolled out of view keeps the ring outside, cut off.
QRect ringAround(const QRect &bounds, const QRect &area)
{
    QRect ring =
        bounds.adjusted(-FocusRing::outset, -FocusRing::outset, FocusRing::outset, FocusRing::outset);
    if (bounds.left() >= area.left())
        ring.setLeft(std::max(ring.left(), area.left()));
    if (bounds.top() >= area.top())
        ring.setTop(std::max(ring.top(), area.top()));
    if (bounds.right() <= area.right())
        ring.setRight(std::min(ring.right(), area.right()));
    if (bounds.bottom() <= area.bottom())
        ring.setBottom(std::min(ring.bottom(), area.bottom()));
    return ring;
}

/// Whether the key pressed is one that acts or moves the focus, not a modifier pressed on its own.
bool isActingKey(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return false;
    case Qt::Key_unknown:
        // A character the keyboard has no key name for still types it.
        return !key->text().isEmpty();
    default:
        return true;
    }
}

/// The ring itself: a see-through child of the control's window, above the window's content, that the
/// mouse passes through. It covers only the band the ring is drawn in, as far as it can be seen.
class RingOverlay final : public QWidget
{
public:
    explicit RingOverlay(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        Accessibility::hide(this);
    }

    [[nodiscard]] QWidget *control() const { return m_control; }

    /// Draws the ring round `control` from now on; none when null.
    void follow(QWidget *control)
    {
        m_control = control;
        place();
        update();
    }

    /// Places the ring where the control is now.
    void place()
    {
        QWidget *control = m_control;
        // Shown only in the active window, as the desktop shows its own rings.
        if (!control || !control->isVisible() || !control->isActiveWindow()) {
            hide();
            return;
        }
        QWidget *window = control->window();
        if (parentWidget() != window)
            setParent(window);
        const QVariant radius = control->property(FocusRing::radiusProperty);
        m_radius = radius.isValid() ? radius.toReal() : defaultRadius;
        const QRect drawn =
            control->rect().marginsRemoved(control->property(FocusRing::marginsProperty).value<QMargins>());
        const QRect area = visibleArea(control);
        const QRect ring = ringAround(drawn.translated(control->mapTo(window, QPoint(0, 0))), area);
        // The band the ring and its gap are drawn in, with the control's rounded corners, where it can be
        // seen.
        const int band = FocusRing::outset + int(std::ceil(m_radius));
        const QRegion shown = (QRegion(ring) - QRegion(ring.adjusted(band, band, -band, -band))) & area;
        if (shown.isEmpty()) {
            hide();
            return;
        }
        if (geometry() != ring)
            setGeometry(ring);
        const QRegion mask = shown.translated(-ring.topLeft());
        if (this->mask() != mask)
            setMask(mask);
        if (!isStacked())
            stack();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_control)
            return;
        QPainter painter(this);
        // The window's colours: a control's own style sheet may recolour its palette.
        FocusRing::paint(painter, QRectF(rect()), m_radius, palette());
    }

private:
    /// The window's floating help (hover bubbles): its children that, like the ring, the mouse passes
    /// through. They float above the ring as above everything else.
    [[nodiscard]] static bool floats(const QWidget *sibling)
    {
        return sibling->testAttribute(Qt::WA_TransparentForMouseEvents);
    }

    /// Whether it is drawn above the window's content and under its floating help.
    [[nodiscard]] bool isStacked() const
    {
        bool passed = false;
        for (const QObject *object : parentWidget()->children()) {
            const auto *sibling = qobject_cast<const QWidget *>(object);
            if (sibling == this)
                passed = true;
            else if (sibling && !sibling->isWindow() && floats(sibling) != passed)
                return false;
        }
        return true;
    }

    void stack()
    {
        raise();
        const QObjectList siblings = parentWidget()->children();
        for (QObject *object : siblings) {
            auto *sibling = qobject_cast<QWidget *>(object);
            if (sibling && sibling != this && !sibling->isWindow() && floats(sibling))
                sibling->raise();
        }
    }

    QPointer<QWidget> m_control;
    qreal m_radius = defaultRadius;
};

class Tracker final : public QObject
{
public:
    using QObject::QObject;

    [[nodiscard]] bool isShown(const QWidget *widget) const
    {
        return m_keyboard && widget && widget == m_target && widget->hasFocus();
    }

    [[nodiscard]] QWidget *shownAround() const
    {
        return m_ring && m_ring->isVisible() ? m_ring->control() : nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // Seen before the key acts or moves the focus (a shortcut override comes first, whatever filters
            // handle the key press itself), so the control it leads to is ringed.
            if (!m_keyboard && isActingKey(event)) {
                m_keyboard = true;
                setTarget(m_target);
            }
            break;
        case QEvent::FocusIn:
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget != m_ring)
                onFocusIn(widget, static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::FocusOut:
            if (watched == m_target && !keepsRing(static_cast<QFocusEvent *>(event)->reason()))
                setTarget(nullptr);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Using the mouse ends keyboard navigation, wherever the click lands.
            if (m_keyboard) {
                m_keyboard = false;
                setTarget(m_target);
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow())
                onActivationChange(window);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            // The ring follows its control wherever the control or anything around it goes.
            if (QWidget *control = m_ring ? m_ring->control() : nullptr;
                control && watched->isWidgetType() &&
                (watched == control || static_cast<QWidget *>(watched)->isAncestorOf(control)))
                m_ring->place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    /// Focus that leaves for another window or a popup comes back to the same control.
    static bool keepsRing(Qt::FocusReason reason)
    {
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }

    void onFocusIn(QWidget *widget, Qt::FocusReason reason)
    {
        if (reason == Qt::ShortcutFocusReason)
            m_keyboard = true;
        else if (reason == Qt::MouseFocusReason)
            m_keyboard = false;
        // Other reasons (Tab, whose key press came first; Qt moving the focus on its own, away from a control
        // hidden or disabled; a page giving the focus to its main control) keep the way the focus was moving:
        // ringed while the keyboard is in use, not after the mouse.
        setTarget(widget);
    }

    /// The window of the ring went to the background or came back: the ring goes with it, and comes back
    /// round the same control.
    void onActivationChange(const QWidget *window)
    {
        if (m_ring && m_ring->control() && m_ring->control()->window() == window)
            m_ring->place();
        if (m_ownRing && m_ownRing->window() == window)
            repaint(m_ownRing);
    }

    void setTarget(QWidget *widget)
    {
        // A control that draws its own ring draws it, or stops drawing it, at its next paint.
        if (m_ownRing && m_ownRing != widget)
            repaint(m_ownRing);
        m_ownRing = widget && widget->property(FocusRing::drawnByControlProperty).toBool() ? widget : nullptr;
        if (m_ownRing)
            repaint(m_ownRing);
        m_target = widget;
        // Menus and other popups show their current item instead; a popover is a small window of controls.
        const bool ringed = m_keyboard && widget && !m_ownRing && !qobject_cast<QMenu *>(widget) &&
                            (widget->window()->windowType() != Qt::Popup ||
                             qobject_cast<const PopoverFrame *>(widget->window()));
        if (!ringed) {
            if (m_ring)
                m_ring->follow(nullptr);
            return;
        }
        QWidget *control = ringedControl(widget);
        if (!m_ring)
            m_ring = new RingOverlay(control->window());
        m_ring->follow(control);
    }

    static void repaint(QWidget *control)
    {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
            area->viewport()->update();
        else
            control->update();
    }

    QPointer<QWidget> m_target;
    /// The focused control that draws its own ring.
    QPointer<QWidget> m_ownRing;
    /// Lives in the window of the control it rings, so it goes with that window.
    QPointer<RingOverlay> m_ring;
    /// Whether the keyboard is in use: from the start, as after any key that acts or moves, until a click.
    bool m_keyboard = true;
};

// Main thread only, like the widgets it follows.
QPointer<Tracker> tracker;

} // namespace

namespace FocusRing {

void install(QApplication &application)
{
    if (tracker)
        return;
    tracker = new Tracker(&application);
    application.installEventFilter(tracker);
}

bool isShown(const QWidget *widget)
{
    return tracker && tracker->isShown(widget);
}

QWidget *shownAround()
{
    return tracker ? tracker->shownAround() : nullptr;
}

void paint(QPainter &painter, const QRectF &outer, qreal radius, const QPalette &palette)
{
    // Opaque: the accent reads at 5:1 and more on the window and on white, as a mark must at 3:1.
    const auto inset = [&outer, radius](qreal by) {
        QPainterPath path;
        const qreal corner = radius + outset - by;
        path.addRoundedRect(outer.adjusted(by, by, -by, -by), corner, corner);
        return path;
    };
    const QPainterPath ring = inset(0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The gap under the whole band first, so no seam shows where the two meet.
    painter.fillPath(ring.subtracted(inset(outset)), Style::color(StyleColor::WindowBackground, palette));
    painter.fillPath(ring.subtracted(inset(width)), Style::color(StyleColor::Accent, palette));
    painter.restore();
}

void paintOnSelection(QPainter &painter, const QRectF &fill, qreal radius, const QPalette &palette)
{
    // The colour a selected row's text takes on the selection: white on the accent reads at 6:1.
    const QRectF outer = fill.adjusted(selectionInset, selectionInset, -selectionInset, -selectionInset);
    QPainterPath ring;
    ring.addRoundedRect(outer, radius, radius);
    QPainterPath inside;
    const qreal innerRadius = std::max<qreal>(radius - width, 0);
    inside.addRoundedRect(outer.adjusted(width, width, -width, -width), innerRadius, innerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ring.subtracted(inside), palette.color(QPalette::Active, QPalette::HighlightedText));
    painter.restore();
}

} // namespace FocusRing
