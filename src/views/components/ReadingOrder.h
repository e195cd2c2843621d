#pragma once

#include <QList>
#include <QPointer>

class QApplication;
class QWidget;

/// Tab and Shift-Tab move the keyboard focus in reading order, whatever order the controls were made
/// in: top to bottom, and left to right along a line, one column after another. Rows added while a page
/// lives take their places at once. The application style installs it, so the program and the widget
/// tests share it.
///
/// It also decides where the focus goes when what holds it goes away: a control hidden while it holds the
/// focus (its row left the list after its action), a page shown in place of the one that held it (a
/// detail emptied), or anything that is about to stand for another item (`handFocusOn`). The focus goes to
/// the list around it: the nearest control around it that takes the focus, or the heir named for an area
/// on the way (`setFocusHeir`). Where the list went too (its last row left), it goes to the control just
/// before it in reading order: the search field or switch above the list. Left to Qt, it would go to the
/// next control made after it, often another row's button, which Space would then press, a Back button,
/// or a page that takes no keys at all.
///
/// A control disabled while it holds the focus (Refresh during its scan, Mark Reviewed once nothing is left
/// to mark) keeps it, where no key acts, so a key pressed again for it acts on nothing rather than on the
/// next control; Tab goes on from its place, and its window, active again, gives it back to it.
namespace ReadingOrder {

/// Starts handling Tab and Shift-Tab for every window, popovers included, but menus and the other popups
/// that move among their own items. Calling it again changes nothing.
void install(QApplication &application);
/// The controls of `window` that Tab stops at, in reading order: shown, enabled, taking the focus by Tab.
[[nodiscard]] QList<QWidget *> chain(QWidget *window);

/// The control of `area` (a page) that the keyboard starts from when the page opens: its first list shown,
/// else its first Tab stop in reading order; null when it has none.
[[nodiscard]] QWidget *mainControl(QWidget *area);

/// The keyboard's place while an area shows a new page in place of the one it showed: taken before the
/// change, it gives the new page's main control the focus where the focus was inside the area and the change
/// took it away (a page opened from inside the one it replaces), or where no control of the window held it,
/// rather than leaving it on no control, or on the control before the page. A control of the area that stays
/// on screen keeps the focus.
class PageFocus final
{
public:
    explicit PageFocus(const QWidget &area);
    /// Gives the focus to `page`'s main control when the change took it away from the area, or whatever
    /// happened to it when `always` (a page opened by a control beside the area).
    void handTo(QWidget *page, bool always = false) const;

private:
    QPointer<QWidget> m_focus;
    bool m_inside = false;
};

/// Whether `focus`, the control that holds the focus of its window, keeps it while it is disabled: it
/// disabled itself, within a part of the window that is enabled. For `QWidget::focusNextPrevChild`, which Qt
/// calls to move the focus on from a control it disables.
[[nodiscard]] bool keepsFocus(const QWidget *focus);

/// When `leaving`, or a control inside it, holds the focus of its window (that of the window behind a
/// dialog too), gives that focus to the list around `leaving` (to the control before it, when `leaving`
/// was hidden with no list around it left); else does nothing. For a widget that is about to stand for
/// another item while it stays on screen; hidden widgets hand the focus on by themselves. The focus keeps
/// its ring only when the keyboard brought it to the control that had it.
void handFocusOn(QWidget *leaving);
/// Names the control that takes the focus from anything inside `area` that goes, where no control inside
/// `area` around it takes the focus: the list beside a detail column, say. Only while both live.
void setFocusHeir(QWidget *area, QWidget *heir);

} // namespace ReadingOrder
