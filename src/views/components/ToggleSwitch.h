#pragma once

#include "views/components/DrawnTexts.h"

#include <QCheckBox>

class QPainter;
class QRectF;
class QPalette;

/// Draws a switch filling `rect`: a capsule track in the accent colour when on (a neutral grey when off)
/// with a white knob at the matching end. Disabled switches are drawn at half opacity.
void paintSwitch(QPainter &painter, const QRectF &rect, bool on, bool enabled, const QPalette &palette);

/// A settings switch: its label on the leading side, the switch on the trailing side. It is a check box
/// to the rest of the program (`toggled`, `clicked`, Space, the check box role for assistive technology);
/// a click on the label or the switch flips it, a click on the space between them does not.
class ToggleSwitch final : public QCheckBox, public DrawnTexts
{
    Q_OBJECT
public:
    static constexpr QSize switchSize{32, 18};

    explicit ToggleSwitch(const QString &label, QWidget *parent = nullptr);

    /// Where the switch is drawn, in the widget's coordinates.
    [[nodiscard]] QRect switchRect() const;

    /// The label as drawn: shortened with an ellipsis when the row is too narrow for it.
    [[nodiscard]] QStringList drawnTexts() const override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;

private:
    [[nodiscard]] QRect labelRect() const;
    [[nodiscard]] int textWidth() const;
    [[nodiscard]] QString shownLabel() const;
};
