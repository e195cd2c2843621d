#pragma once

#include <QtGlobal>

class QApplication;
class QPainter;
class QPalette;
class QRectF;
class QWidget;

/// Keyboard focus rings, drawn as a Mac draws them: a clearly visible ring around the control that the
/// keyboard brought the focus to (Tab, Shift-Tab, a shortcut), and none once the mouse is used. One ring
/// serves every control, standard or custom, drawn just outside its bounds; the application style
/// installs it, so the program and the widget tests share it.
namespace FocusRing {

/// Width of the ring in device-independent pixels.
constexpr int width = 3;
/// The dynamic property (a number) a control sets to give its ring the control's own corner radius.
constexpr const char *radiusProperty = "focusRingRadius";

/// Starts following focus changes for the whole application. Calling it again changes nothing.
void install(QApplication &application);
/// Whether `widget` shows the ring now: it has the focus and the keyboard brought it there.
[[nodiscard]] bool isShown(const QWidget *widget);
/// Draws a ring whose outer edge is `outer`, around a control of corner radius `radius`.
void paint(QPainter &painter, const QRectF &outer, qreal radius, const QPalette &palette);

} // namespace FocusRing
