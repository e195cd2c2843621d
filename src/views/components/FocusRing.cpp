#include "views/components/FocusRing.h"

#include "views/components/Style.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr qreal ringOpacity = 0.6;
constexpr qreal defaultRadius = 5;

/// The ring itself: Qt's focus frame follows the control (moves, resizes, hides, reparents) and keeps
/// out of the mouse's way; this one only paints.
class RingFrame final : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QWidget *target = widget();
        if (!target)
            return;
        QPainter painter(this);
        const QVariant radius = target->property(FocusRing::radiusProperty);
        FocusRing::paint(painter, QRectF(rect()), radius.isValid() ? radius.toReal() : defaultRadius,
                         target->palette());
    }
};

class Tracker final : public QObject
{
public:
    using QObject::QObject;

    [[nodiscard]] bool isShown(const QWidget *widget) const
    {
        return m_keyboard && widget && widget == m_target && widget->hasFocus();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget != m_frame)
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
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            m_keyboard = true;
        else if (reason == Qt::MouseFocusReason)
            m_keyboard = false;
        // Other reasons (a page giving the focus to its first control, arrow keys in a group) keep
        // the way the focus was moving.
        setTarget(widget);
    }

    void setTarget(QWidget *widget)
    {
        QWidget *previous = m_target;
        m_target = widget;
        if (previous && previous != widget)
            previous->update();
        // Menus and other popups show their current item instead.
        const bool ringed = m_keyboard && widget && !qobject_cast<QMenu *>(widget) &&
                            widget->window()->windowType() != Qt::Popup;
        if (widget)
            widget->update();
        if (!ringed) {
            if (m_frame)
                m_frame->setWidget(nullptr);
            return;
        }
        if (!m_frame)
            m_frame = new RingFrame;
        m_frame->setWidget(widget);
    }

    QPointer<QWidget> m_target;
    QPointer<RingFrame> m_frame;
    bool m_keyboard = false;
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

void paint(QPainter &painter, const QRectF &outer, qreal radius, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    ring.addRoundedRect(outer, radius + width, radius + width);
    QPainterPath inner;
    inner.addRoundedRect(outer.adjusted(width, width, -width, -width), radius, radius);
    painter.fillPath(ring.subtracted(inner),
                     Style::withOpacity(Style::color(StyleColor::Accent, palette), ringOpacity));
    painter.restore();
}

} // namespace FocusRing
