#pragma once

#include "views/components/DrawnTexts.h"

#include <QAbstractButton>

#include <functional>

class QPainter;
class QPalette;
class QRectF;
class QVariantAnimation;

/// How the pill is drawn at one moment.
struct TwoOptionToggleLook
{
    QString leadingTitle;
    QString trailingTitle;
    /// Where the accent highlight stands: 0 on the leading half, 1 on the trailing half, in between
    /// while it slides.
    qreal highlightPosition = 0;
};

/// The pill's drawing, apart from its widget.
namespace TwoOptionTogglePaint {

constexpr int width = 200;
constexpr int height = 26;
constexpr qreal inset = 1.5;
constexpr qreal cornerRadius = 9;
constexpr qreal highlightCornerRadius = 7.5;
constexpr qreal backgroundOpacity = 0.16;

/// The titles as drawn in a pill filling `rect`: each cut with "…" to fit its half.
[[nodiscard]] QStringList shownTitles(const QRectF &rect, const TwoOptionToggleLook &look);
/// The rectangle of the accent highlight inside a pill filling `rect`.
[[nodiscard]] QRectF highlightRect(const QRectF &rect, qreal highlightPosition);
/// Draws the pill filling `rect`: the tinted track, the accent highlight, the two titles (each cut to
/// one line; white where the highlight lies, the primary colour elsewhere).
void paint(QPainter &painter, const QRectF &rect, const TwoOptionToggleLook &look, const QPalette &palette);

} // namespace TwoOptionTogglePaint

/// The program's two-way switch: a 200 by 26 pill whose chosen half is filled with the accent colour.
///
/// It holds no choice of its own: the host says which half is chosen (`setTrailingSelected`) and gives
/// one action, which a click anywhere on the pill runs, whichever half it lands on. When the host's
/// next update follows such a click, the highlight slides to the other half over 180 ms (ease in and
/// out); a change made any other way moves it at once. With the keyboard's focus, Space runs the action
/// as a click does, and Left and Right choose the half on that side as the segmented control's arrow keys
/// do: the focus stays, and an arrow towards the half already chosen (at the end) does nothing; Up and
/// Down do nothing either. Accessibility: the host's label, the chosen title as the value and "Switches
/// to <other title>" as the hint. Titles are shown as given. Main thread only.
class TwoOptionToggle final : public QAbstractButton, public DrawnTexts
{
    Q_OBJECT
public:
    static constexpr int slideMilliseconds = 180;

    TwoOptionToggle(const QString &leadingTitle, const QString &trailingTitle, bool isTrailingSelected,
                    const QString &accessibilityLabel, std::function<void()> action,
                    QWidget *parent = nullptr);

    [[nodiscard]] QString leadingTitle() const { return m_leadingTitle; }
    [[nodiscard]] QString trailingTitle() const { return m_trailingTitle; }
    /// New titles (a count in a title changed, say), shown and announced at once.
    void setTitles(const QString &leadingTitle, const QString &trailingTitle);
    [[nodiscard]] bool isTrailingSelected() const { return m_isTrailingSelected; }
    /// The host's choice. Slides the highlight when a click on the pill asked for the change, jumps
    /// otherwise. Never runs the action.
    void setTrailingSelected(bool isTrailingSelected);

    /// Where the highlight stands now (see `TwoOptionToggleLook::highlightPosition`).
    [[nodiscard]] qreal highlightPosition() const { return m_highlightPosition; }
    [[nodiscard]] bool isSliding() const;
    /// The slide, while it runs; for tests that check its timing.
    [[nodiscard]] const QVariantAnimation *slide() const { return m_slide; }

    [[nodiscard]] QStringList drawnTexts() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onClicked();
    void updateAccessibility();

    QString m_leadingTitle;
    QString m_trailingTitle;
    bool m_isTrailingSelected;
    std::function<void()> m_action;
    qreal m_highlightPosition;
    /// Set by a click and consumed by the host's next update (or at the end of the event-loop turns
    /// that the click started), so only a change the click caused slides.
    bool m_slideNextChange = false;
    QVariantAnimation *m_slide = nullptr;
};
