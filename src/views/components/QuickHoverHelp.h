#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QPainter;
class QPalette;
class QRectF;
class QWidget;
class HoverBubble;

/// Where a hover bubble sits relative to its host.
enum class QuickHoverHelpPlacement {
    Below,   ///< right edges aligned, top 28 pixels below the host's top
    Leading, ///< tops aligned, right edge 52 pixels left of the host's right edge
};

/// Waits for the hover delay. The default waits on a timer of the main thread; tests step time by hand.
class HoverDelay
{
public:
    virtual ~HoverDelay() = default;
    /// Calls `fire` once after `delay` unless `cancel` or another `start` comes first.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

/// The program's only tooltip: after the pointer has rested on the host for 500 ms, a 240-pixel-wide
/// bubble with the text appears by the host; it goes as soon as the pointer leaves or the host is hidden.
/// It goes too, or never comes, when the keyboard's focus leaves the host (Tab moves on) or the window moves
/// or changes its size under the pointer: the pointer then enters anew for it. The text is shown as given
/// (plain text, never looked up). The bubble takes no clicks and is kept inside the host's window. A child
/// of its host; main thread only.
class QuickHoverHelp final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds presentationDelay{500};

    QuickHoverHelp(QWidget *host, const QString &text, QuickHoverHelpPlacement placement);
    ~QuickHoverHelp() override;

    /// The help attached to `host`, or null.
    [[nodiscard]] static QuickHoverHelp *of(const QWidget *host);

    [[nodiscard]] QString text() const { return m_text; }
    /// A shown bubble takes the new text at once; an empty text hides it.
    void setText(const QString &text);
    [[nodiscard]] QuickHoverHelpPlacement placement() const { return m_placement; }
    void setPlacement(QuickHoverHelpPlacement placement);

    [[nodiscard]] bool isPresented() const;
    /// The bubble's drawn rectangle in its window's coordinates (no shadow); empty while hidden.
    [[nodiscard]] QRect bubbleRect() const;

    /// Replaces the delay (tests drive time by hand with it).
    void setDelay(std::unique_ptr<HoverDelay> delay);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onPointerEntered();
    void present();
    /// Cancels the delay and takes the bubble away until the pointer enters again.
    void hide();
    void dismiss();
    void placeBubble();
    /// Follows the focus and the window while the bubble waits or shows, and only then: hosts are many.
    void watchFocusAndWindow(bool watch);

    QWidget *m_host;
    QString m_text;
    QuickHoverHelpPlacement m_placement;
    std::unique_ptr<HoverDelay> m_delay;
    QPointer<HoverBubble> m_bubble;
    QMetaObject::Connection m_focusWatch;
    QPointer<QWidget> m_watchedWindow;
};

/// Attaches hover help to `host`, or changes the text and placement of the help it already has.
QuickHoverHelp *quickHoverHelp(QWidget *host, const QString &text,
                               QuickHoverHelpPlacement placement = QuickHoverHelpPlacement::Below);

/// The bubble's drawing, apart from its widget.
namespace HoverBubblePaint {

constexpr int width = 240;
constexpr int horizontalPadding = 9;
constexpr int verticalPadding = 7;
constexpr int cornerRadius = 4;
constexpr int shadowRadius = 4;
constexpr int shadowOffset = 2;

/// The bubble's size for `text`: always 240 wide, as tall as the wrapped text needs.
[[nodiscard]] QSize size(const QString &text);
/// Draws the bubble (shadow, fill, border, text) with its body filling `rect`; the shadow falls outside.
void paint(QPainter &painter, const QRectF &rect, const QString &text, const QPalette &palette);
/// Where the bubble of `size` goes for a host at `host` (both in window coordinates): its top-right corner
/// on the host's, moved by the placement, then moved along the window's edges back inside `window`; a leading
/// bubble that would then cover its host goes below it.
[[nodiscard]] QRect place(const QRect &host, const QSize &size, QuickHoverHelpPlacement placement,
                          const QSize &window);

} // namespace HoverBubblePaint
