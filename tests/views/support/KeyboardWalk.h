#pragma once

#include <QList>
#include <QString>

class QWidget;

/// Walking a window with the keyboard, as a user does.
namespace KeyboardWalk {

/// The controls the focus stops at while Tab is pressed, starting from no control (the focus taken from the
/// control that had it) and so from the window's first stop, once round the window: until a control comes
/// back or `limit` presses.
[[nodiscard]] QList<QWidget *> tabStops(QWidget *window, int limit = 200);
/// The stops inside `area`, in the order they came.
[[nodiscard]] QList<QWidget *> within(const QList<QWidget *> &stops, const QWidget *area);
/// Empty when each stop comes after the one before it in reading order (below it, beside it on its line
/// to the right, or inside it); otherwise the first pair out of order, for the failure message.
[[nodiscard]] QString readingOrderFault(const QList<QWidget *> &stops);

} // namespace KeyboardWalk
