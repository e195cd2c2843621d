#pragma once

#include <QStringList>

class QWidget;

/// What a window shows in words, as a reviewer reads it off the screen: the screenshot tool's text list,
/// and what widget tests compare. Main thread only; the widgets must be laid out (shown).
namespace VisibleTexts {

/// Every text shown in `root` and below it, one entry a line, in reading order: top to bottom and,
/// within a line, leading to trailing; a container's items are read whole before its neighbour to the
/// side. Hidden widgets and parts scrolled out of view are left out. Reads labels, buttons, text
/// fields (their placeholder while empty, nothing of a password), combo boxes, group and tab titles,
/// text editors, menu bars, the visible rows of list, tree and table views with their headers, and
/// whatever a widget that paints its own texts names through `DrawnTexts`.
[[nodiscard]] QStringList texts(QWidget *root);

/// Each element that assistive technology finds in `root` (itself included) with a label or a value,
/// as "label | value", in the same reading order; hidden, off-screen and scrolled-out elements and scroll
/// bars are left out.
[[nodiscard]] QStringList accessibilityLines(QWidget *root);

/// The dialogs, sheets and menus open over the application besides `window`, bottom to top: dialogs and
/// sheets (the active modal one last), then menus.
[[nodiscard]] QList<QWidget *> openWindowsOver(const QWidget *window);

/// The texts of `window` and then of each dialog, sheet or menu open over the application, followed by
/// the accessibility lines of the window and of those.
[[nodiscard]] QStringList report(QWidget *window);

} // namespace VisibleTexts
