#pragma once

#include <QtGlobal>

class QApplication;
class QPainter;
class QPalette;
class QRectF;
class QWidget;

/// Keyboard focus rings, drawn as a Mac draws them: a clearly visible ring around the focused control while
/// the keyboard is in use, that is from the start and after any key that acts or moves (Tab, Space, Return,
/// an arrow, a shortcut), wherever the focus then goes; none once the mouse is clicked, until such a key,
/// and none in a window in the background. One ring serves every control, standard or custom: it is drawn
/// above the window's content, just outside the control (inside it on a side where the window or the scroll
/// area around the control ends), so no parent clips it. The application style installs it, so the program
/// and the widget tests share it.
namespace FocusRing {

/// Width of the ring in device-independent pixels.
constexpr int width = 3;
/// The band between the ring and the control, in the window colour: the ring, in the accent, stands out
/// as much around a control filled with the accent (a default button) as on the window.
constexpr int gap = 1;
/// How far the ring reaches outside the control.
constexpr int outset = width + gap;
/// The dynamic property (a number) a control sets to give its ring the control's own corner radius.
constexpr const char *radiusProperty = "focusRingRadius";
/// The dynamic property (QMargins) a control sets when what it draws lies inside its bounds by these
/// margins (room above it that belongs to it): the ring goes round what it draws. Negative margins put the
/// ring that much farther out (off a text that starts at the control's edge).
constexpr const char *marginsProperty = "focusRingMargins";
/// The dynamic property (true) a control sets whose focus proxy is an editor inside it (a search field
/// around its text field): the ring goes round the whole control while its editor has the focus.
constexpr const char *aroundProxyProperty = "focusRingAroundProxy";
/// The dynamic property (true) a control sets that draws the ring itself, round the part of it the keys
/// act on (the chosen day of a calendar): no ring goes round the whole control. It draws one while
/// `isShown` says so, and is repainted (its viewport, for a scroll area) whenever that changes.
constexpr const char *drawnByControlProperty = "focusRingDrawnByControl";

/// Starts following focus changes for the whole application. Calling it again changes nothing.
void install(QApplication &application);
/// Whether `widget` shows the ring now: it has the focus while the keyboard is in use.
[[nodiscard]] bool isShown(const QWidget *widget);
/// The control the ring is drawn round now (a field, for its inner editor); null while none shows.
[[nodiscard]] QWidget *shownAround();
/// Draws a ring whose outer edge is `outer`, and the gap inside it, around a control of corner radius
/// `radius`.
void paint(QPainter &painter, const QRectF &outer, qreal radius, const QPalette &palette);
/// Draws the ring of an item that lies inside the item's own selection fill `fill` (a calendar's chosen
/// day, filled edge to edge), where the ring in the accent would vanish into the fill: `width` wide,
/// `selectionInset` inside the fill's edge, in the selection's text colour, which reads on the selection.
void paintOnSelection(QPainter &painter, const QRectF &fill, qreal radius, const QPalette &palette);
/// How far inside the selection fill that ring lies, so the fill shows round it.
constexpr int selectionInset = 2;

} // namespace FocusRing
