#pragma once

#include <QList>

class QApplication;
class QWidget;

/// Tab and Shift-Tab move the keyboard focus in reading order, whatever order the controls were made
/// in: top to bottom, and left to right along a line, one column after another. Rows added while a page
/// lives take their places at once. A control hidden while it holds the focus hands it to the list (or
/// other focusable area) around it rather than to the next control. The application style installs it,
/// so the program and the widget tests share it.
namespace ReadingOrder {

/// Starts handling Tab and Shift-Tab for every window but popups. Calling it again changes nothing.
void install(QApplication &application);
/// The controls of `window` that Tab stops at, in reading order: shown, enabled, taking the focus by Tab.
[[nodiscard]] QList<QWidget *> chain(QWidget *window);

} // namespace ReadingOrder
