#pragma once

#include "views/components/DrawnTexts.h"
#include "views/components/Style.h"

#include <QAbstractButton>
#include <QColor>
#include <QSize>
#include <QString>

class QPainter;
class QPalette;
class QRectF;

/// The look of an overview card.
enum class GlobalCardState {
    normal,    ///< nothing to report
    attention, ///< something needs the user: orange
    locked,    ///< the data behind it is not available yet: muted
};

/// What an overview card shows. Texts are shown as given; the title in upper case.
struct GlobalCardSpec
{
    QString icon;   ///< symbol name
    QString title;  ///< the area's name
    QString status; ///< one line stating the condition
    QString detail; ///< the explanation: hover help and accessibility hint
    GlobalCardState state = GlobalCardState::normal;

    friend bool operator==(const GlobalCardSpec &, const GlobalCardSpec &) = default;
};

/// How the card is drawn apart from its content: the environment and the button's own state.
struct GlobalCardLook
{
    ColorSchemeContrast contrast = ColorSchemeContrast::standard;
    bool isEnabled = true;
    bool isPressed = false;
};

/// The colours, weight and line of one state.
struct GlobalCardColors
{
    QColor fill;
    QColor border;
    qreal borderWidth = 1; ///< drawn inside the card's edge
    QColor icon;
    QColor title;
    QColor status;
    QFont::Weight statusWeight = QFont::DemiBold;
};

/// The title as the card shows it: in upper case, whatever case it was given in.
[[nodiscard]] QString globalCardDisplayTitle(const QString &title);
/// The card's colours for `state` under `contrast`, from `palette` and the named colours.
[[nodiscard]] GlobalCardColors globalCardColors(GlobalCardState state, ColorSchemeContrast contrast,
                                                const QPalette &palette);
/// The size the card asks for: its content on one line each, padded 16 on every side.
[[nodiscard]] QSize globalCardSize(const GlobalCardSpec &spec);
/// The narrowest the card can be; its texts are elided below their natural width.
[[nodiscard]] QSize globalCardMinimumSize(const GlobalCardSpec &spec);
/// Where a card drawn in `rect` draws its trailing chevron.
[[nodiscard]] QRectF globalCardChevronRect(const QRectF &rect);
/// Draws the whole card filling `rect`: rounded background with its border, symbol, title, status and
/// the trailing chevron.
void paintGlobalCard(QPainter &painter, const QRectF &rect, const GlobalCardSpec &spec,
                     const GlobalCardLook &look, const QPalette &palette);

/// The large clickable card of the overview page: one plain button that emits `clicked`. Its
/// accessibility label is the title and the status, its hint and hover help the detail. It never
/// disables itself; a host may. Draws with the application's contrast setting.
class GlobalCard final : public QAbstractButton, public DrawnTexts
{
    Q_OBJECT
public:
    explicit GlobalCard(const GlobalCardSpec &spec = {}, QWidget *parent = nullptr);

    [[nodiscard]] const GlobalCardSpec &spec() const { return m_spec; }
    /// Takes new values in place: hover help, accessibility and the drawing follow.
    void setSpec(const GlobalCardSpec &spec);

    /// "title, status", as assistive technology reads the card.
    [[nodiscard]] static QString accessibilityLabel(const QString &title, const QString &status);

    /// The title as drawn and the status, each whole.
    [[nodiscard]] QStringList drawnTexts() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    GlobalCardSpec m_spec;
};
