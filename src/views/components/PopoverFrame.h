#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRect>

/// A popover: a small panel that floats over the window just below the widget it belongs to (its
/// anchor), like the platform's popovers of info buttons and pickers.
///
/// - Content: subclasses or hosts give it a layout holding their content. Its size is what the content asks
///   for; fix the width (`setFixedWidth`) or the whole size (`setFixedSize`) where the panel has one, and
///   wrapping texts take the height they need at that width.
/// - Placement (`present()`): centred under the anchor, a few pixels below it, moved back inside the
///   anchor's window (the part of it on the screen; the screen alone when the window has no room for it
///   beside the anchor); when there is no room below, it opens above the anchor. A trailing popover (a
///   popover whose arrow is on the anchor's trailing edge) sits beside the anchor instead, vertically
///   centred on it, and opens on the leading side when there is no room on the trailing one.
/// - Following: while shown it stays by its anchor when the anchor moves (a layout that grows above it, a
///   window that moves), placed again at its current size.
/// - Closing: a click anywhere outside it, Escape, or `dismiss()`. A click on the anchor only closes it (the
///   anchor does not get that click), so a button that toggles its popover closes it with a second click.
///   Other outside clicks also reach what they land on.
/// - `closed()` follows every close, however it came about: hosts set their "presented" state back there.
///
/// A child of its anchor (it dies with it) with the `Qt::Popup` window flag. Main thread only.
class PopoverFrame : public QFrame
{
    Q_OBJECT
public:
    /// Which side of its anchor the popover opens on.
    enum class Side {
        below,
        trailing,
    };

    explicit PopoverFrame(QWidget *anchor, Side side = Side::below);

    [[nodiscard]] QWidget *anchor() const { return m_anchor; }
    /// Sizes the popover to its content, places it by its anchor and shows it; a shown one is placed again.
    void present();
    /// Closes it; does nothing when it is closed.
    void dismiss();
    [[nodiscard]] bool isPresented() const { return isVisible(); }

    /// Gap between the anchor's edge and the popover.
    static constexpr int anchorGap = 6;
    /// Where a popover of `size` goes for an anchor at `anchor` on a screen whose usable area is `screen`
    /// (all in global coordinates).
    [[nodiscard]] static QRect place(const QRect &anchor, const QSize &size, const QRect &screen,
                                     Side side = Side::below);

Q_SIGNALS:
    /// The popover has closed.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QSize contentSize() const;
    /// Places the popover by its anchor at its current size.
    void placeByAnchor();
    /// Watches the anchor and the widgets it sits in for moves and resizes, or stops watching them.
    void followAnchor(bool follow);

    QPointer<QWidget> m_anchor;
    Side m_side;
    QList<QPointer<QWidget>> m_followed;
};
