#pragma once

#include "views/components/DrawnTexts.h"
#include "views/components/Style.h"

#include <QColor>
#include <QMargins>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

/// A tinted capsule with a word and an optional symbol before it: the look of the badges and tags.
struct CapsuleSpec
{
    QString text;
    QColor tint;    ///< the fill is the tint at `fillOpacity`; text and symbol take its readable shade
    QString symbol; ///< system symbol name drawn before the text; empty: none
    TextStyle textStyle = TextStyle::Caption;
    QFont::Weight weight = QFont::DemiBold;
    QMargins padding{8, 3, 8, 3};
    qreal fillOpacity = 0.18;
    bool isSelected = false; ///< on a selected row: white text on white at 0.08

    friend bool operator==(const CapsuleSpec &, const CapsuleSpec &) = default;
};

/// The badge capsule: caption semibold, padded 8 by 3, filled with the tint at 0.18.
[[nodiscard]] CapsuleSpec badgeCapsule(const QString &text, const QColor &tint, bool isSelected);
/// The tag capsule: a symbol and a text in caption 2 medium, padded 6 by 1, filled with the tint at 0.16.
[[nodiscard]] CapsuleSpec tagCapsule(const QString &text, const QString &symbol, const QColor &tint);

/// The colours a capsule is drawn in. Unless selected, the fill lies over an opaque base of the window
/// background, so a capsule looks the same on any row, a selected one included; its text is the shade of
/// the tint that reads on the two at `Style::namedTextRatio`.
[[nodiscard]] QColor capsuleTextColor(const CapsuleSpec &spec);
[[nodiscard]] QColor capsuleFillColor(const CapsuleSpec &spec);
/// The opaque base under the fill; none (transparent) when selected, where the row's highlight shows through.
[[nodiscard]] QColor capsuleBaseColor(const CapsuleSpec &spec);

/// The size the capsule takes: its text and symbol plus the padding.
[[nodiscard]] QSize capsuleSize(const CapsuleSpec &spec);
/// Where the text of a capsule drawn in `rect` lies: its advance and line height, after the symbol.
[[nodiscard]] QRectF capsuleTextRect(const QRectF &rect, const CapsuleSpec &spec);
/// Draws the capsule filling `rect` (fully rounded ends), content centred.
void paintCapsule(QPainter &painter, const QRectF &rect, const CapsuleSpec &spec);

/// A widget that draws one capsule at its natural size. Its accessibility label is the text.
class CapsuleLabel : public QWidget, public DrawnTexts
{
    Q_OBJECT
public:
    explicit CapsuleLabel(const CapsuleSpec &spec = {}, QWidget *parent = nullptr);

    [[nodiscard]] const CapsuleSpec &spec() const { return m_spec; }
    void setSpec(const CapsuleSpec &spec);

    [[nodiscard]] QStringList drawnTexts() const override { return {m_spec.text}; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CapsuleSpec m_spec;
};
