#include "views/components/ReadingOrder.h"

#include "views/components/PopoverFrame.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

/// Room left between a control brought into view and the edge of the scroll area, as Qt leaves.
constexpr int viewMargin = 50;
/// The dynamic property (a QPointer<QWidget>) that names an area's focus heir.
constexpr const char *heirProperty = "readingOrderFocusHeir";

bool takesTabFocus(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->focusProxy();
}

/// Where the focus goes from `leaving`: the nearest control around it that takes the focus (the list it
/// stood in), or the heir of an area on the way; null when there is none.
QWidget *focusHeirOf(const QWidget *leaving)
{
    for (QWidget *around = leaving->parentWidget(); around && !around->isWindow();
         around = around->parentWidget()) {
        if (takesTabFocus(around) && around->isVisible())
            return around;
        const auto heir = around->property(heirProperty).value<QPointer<QWidget>>();
        if (heir && takesTabFocus(heir) && heir->isVisible() && heir != leaving &&
            !leaving->isAncestorOf(heir))
            return heir;
    }
    return nullptr;
}

/// `children` in reading order. Siblings whose heights overlap stand on one line (a row's parts, or the
/// columns of a split) and read left to right; lines read top to bottom. A column is read to its end
/// before the next column, since its descendants are ordered inside it.
QList<QWidget *> inReadingOrder(QList<QWidget *> children)
{
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    QList<QWidget *> ordered;
    qsizetype lineStart = 0;
    int lineBottom = 0;
    const auto closeLine = [&](qsizetype end) {
        std::stable_sort(children.begin() + lineStart, children.begin() + end,
                         [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        for (qsizetype index = lineStart; index < end; ++index)
            ordered.append(children.at(index));
    };
    for (qsizetype index = 0; index < children.size(); ++index) {
        const QWidget *child = children.at(index);
        if (index > lineStart && child->y() >= lineBottom) {
            closeLine(index);
            lineStart = index;
        }
        lineBottom = index == lineStart ? child->geometry().bottom() + 1
                                        : std::max(lineBottom, child->geometry().bottom() + 1);
    }
    closeLine(children.size());
    return ordered;
}

/// Appends the controls under `parent` that Tab stops at, in reading order. A `marked` widget, shown or
/// not, takes its place in the chain too, whatever its focus policy, with nothing inside it.
void collect(QWidget *parent, QList<QWidget *> &chain, const QWidget *marked = nullptr)
{
    QList<QWidget *> shown;
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() &&
            (child->isVisible() || child == marked || (marked && child->isAncestorOf(marked))))
            shown.append(child);
    }
    for (QWidget *child : inReadingOrder(shown)) {
        if (child == marked) {
            chain.append(child);
            continue;
        }
        if (takesTabFocus(child) && child->isVisible())
            chain.append(child);
        collect(child, chain, marked);
    }
}

/// The shown control just before `leaving` in reading order (the search field or switch above a list
/// that went with its last row), or the first after it when it led the window; null when there is none.
QWidget *controlBeside(QWidget *leaving)
{
    QList<QWidget *> chain;
    collect(leaving->window(), chain, leaving);
    // Everything in the chain but `leaving` is shown.
    const qsizetype at = chain.indexOf(leaving);
    if (at < 0)
        return nullptr;
    QWidget *before = chain.value(at - 1);
    return before ? before : chain.value(at + 1);
}

/// Whether `window` is a popup that moves among its own items (a menu, a combo box's list); a popover is a
/// small window of controls like any other.
bool isMenuLike(const QWidget *window)
{
    return window->windowType() == Qt::Popup && !qobject_cast<const PopoverFrame *>(window);
}

/// Whether the focused control uses Tab itself: a text editor that takes tabs, a list moving its
/// current row, a date field moving between its parts.
bool usesTabItself(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->tabChangesFocus();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->tabChangesFocus();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget))
        return view->tabKeyNavigation();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

/// Scrolls every scroll area around `widget` so that it is in view, as Qt's own Tab does, but the whole
/// control with room for its focus ring: for a text editor Qt brings only the cursor into view.
void bringIntoView(QWidget *widget)
{
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor);
            area && area->widget() && area->widget()->isAncestorOf(widget)) {
            const QRect shown(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
            area->ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + viewMargin,
                                shown.height() / 2 + viewMargin);
        }
    }
}

/// Active again, a window gives the focus back to the control that held it, but Qt gives none to a disabled
/// control: the focus would go to no control. One that keeps the focus while disabled takes it back, its
/// disabled state lifted for that call alone. Enabling it for that moment would tell the control, its style
/// and assistive technology that it changed, twice.
void giveFocusBack(QWidget *window)
{
    QWidget *focus = window->focusWidget();
    if (!ReadingOrder::keepsFocus(focus) || !focus->isVisible() || focus->hasFocus())
        return;
    focus->setAttribute(Qt::WA_Disabled, false);
    focus->setFocus(Qt::ActiveWindowFocusReason);
    focus->setAttribute(Qt::WA_Disabled, true);
}

class Navigator final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            // Before Qt gives the window's focus back, which it would not give this control.
            if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow())
                giveFocusBack(window);
            return false;
        }
        if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // A control hidden while it holds the focus: its row left the list after its action. The
            // same while a dialog (the action's confirmation) is in front: the window's focus, which
            // comes back when the dialog closes, goes to the list.
            if (auto *hidden = qobject_cast<QWidget *>(watched))
                ReadingOrder::handFocusOn(hidden);
            return false;
        }
        if (event->type() == QEvent::FocusIn) {
            // A page shown in place of the one that held the focus (a detail emptied) gets it from Qt,
            // though neither it nor anything in it takes the focus: no key would reach a control there.
            // Handed on once this focus change is through, so everything that follows it sees the last.
            // The menu bar is none of those: it holds the focus while the keyboard walks its menus, and
            // gives it back to the control that had it when it is left.
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && !widget->isWindow() && widget->focusPolicy() == Qt::NoFocus &&
                !isMenuLike(widget->window()) && !qobject_cast<QMenuBar *>(widget))
                QTimer::singleShot(0, widget, [widget] { ReadingOrder::handFocusOn(widget); });
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *focus = qobject_cast<QWidget *>(watched);
        if (!focus || focus != QApplication::focusWidget())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const bool backwards = key->key() == Qt::Key_Backtab ||
                               (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!backwards && key->key() != Qt::Key_Tab)
            return false;
        if (isMenuLike(focus->window()) || usesTabItself(focus))
            return false;
        return move(focus, backwards);
    }

private:
    static bool move(QWidget *focus, bool backwards)
    {
        QList<QWidget *> chain = ReadingOrder::chain(focus->window());
        if (chain.isEmpty())
            return false;
        // The focus may sit inside a control that stands in the chain (a field's inner editor): then the
        // innermost such control counts, not a scroll area around it.
        qsizetype current = chain.indexOf(focus);
        for (qsizetype index = 0; index < chain.size() && current < 0; ++index) {
            if (chain.at(index)->isAncestorOf(focus))
                current = index;
        }
        for (qsizetype index = current + 1; current >= 0 && index < chain.size(); ++index) {
            if (chain.at(index)->isAncestorOf(focus))
                current = index;
        }
        if (current < 0) {
            // The focus waits on a control that is no stop of its own (one disabled while it works, or a
            // text standing in for one): Tab goes on from its place.
            chain.clear();
            collect(focus->window(), chain, focus);
            current = chain.indexOf(focus);
        }
        qsizetype next = 0;
        if (current >= 0)
            next = (current + (backwards ? chain.size() - 1 : 1)) % chain.size();
        else if (backwards)
            next = chain.size() - 1;
        QWidget *target = chain.at(next);
        bringIntoView(target);
        target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
};

// Main thread only, like the widgets it moves the focus between.
QPointer<Navigator> navigator;

} // namespace

namespace ReadingOrder {

void install(QApplication &application)
{
    if (navigator)
        return;
    navigator = new Navigator(&application);
    application.installEventFilter(navigator);
}

QList<QWidget *> chain(QWidget *window)
{
    QList<QWidget *> result;
    if (window)
        collect(window, result);
    return result;
}

QWidget *mainControl(QWidget *area)
{
    for (QAbstractItemView *list : area->findChildren<QAbstractItemView *>()) {
        if (list->isVisible() && takesTabFocus(list))
            return list;
    }
    // Reading order is the order on screen: a page just shown is laid out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<QWidget *> stops;
    collect(area, stops);
    return stops.value(0);
}

PageFocus::PageFocus(const QWidget &area) : m_focus(area.window()->focusWidget())
{
    m_inside = m_focus && area.isAncestorOf(m_focus);
}

void PageFocus::handTo(QWidget *page, bool always) const
{
    if (!page)
        return;
    const QWidget *now = page->window()->focusWidget();
    // With no control of the window holding the focus before or after (the reading screen the first page
    // replaces), the new page takes it: the keys act where the ring shows from the start.
    const bool taken = m_focus ? m_inside && !(m_focus == now && m_focus->isVisible()) : !now;
    if (!always && !taken)
        return;
    if (QWidget *control = mainControl(page))
        control->setFocus(Qt::OtherFocusReason);
}

bool keepsFocus(const QWidget *focus)
{
    return focus && !focus->isEnabled() && focus->testAttribute(Qt::WA_ForceDisabled) &&
           (focus->isWindow() || focus->parentWidget()->isEnabled());
}

void handFocusOn(QWidget *leaving)
{
    if (!leaving || leaving->isWindow())
        return;
    QWidget *focus = leaving->window()->focusWidget();
    if (!focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return;
    QWidget *heir = focusHeirOf(leaving);
    // A control gone with its list (hidden in a window that stays), or a text shown in its place that
    // takes no keys (the list emptied): the control before it.
    if (!heir && (!leaving->isVisible() || !takesTabFocus(leaving)) && leaving->window()->isVisible())
        heir = controlBeside(leaving);
    if (heir)
        heir->setFocus(Qt::OtherFocusReason);
}

void setFocusHeir(QWidget *area, QWidget *heir)
{
    area->setProperty(heirProperty, QVariant::fromValue(QPointer<QWidget>(heir)));
}

} // namespace ReadingOrder
