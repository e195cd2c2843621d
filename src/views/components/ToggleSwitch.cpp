#include "views/components/ToggleSwitch.h"

#include "views/components/FocusRing.h"
#include "views/components/Style.h"

#include <QMargins>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int labelSpacing = 16;
constexpr qreal knobInset = 1.5;
/// How much farther out than usual the ring is drawn at the leading and trailing edges.
constexpr int ringClearance = 5;

} // namespace

void paintSwitch(QPainter &painter, const QRectF &rect, bool on, bool enabled, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(0.5);
    const qreal radius = rect.height() / 2;
    // The off track in the colour of a control's marks: its edge, and the white knob on it, stand out.
    const QColor track = Style::color(on ? StyleColor::Accent : StyleColor::Tertiary, palette);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(rect, radius, radius);

    const qreal knob = rect.height() - 2 * knobInset;
    const qreal x = on ? rect.right() - knobInset - knob : rect.left() + knobInset;
    const QRectF knobRect(x, rect.top() + knobInset, knob, knob);
    painter.setBrush(Style::withOpacity(Qt::black, 0.12));
    painter.drawEllipse(knobRect.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    painter.restore();
}

ToggleSwitch::ToggleSwitch(const QString &label, QWidget *parent) : QCheckBox(label, parent)
{
    setFont(Style::font(TextStyle::Body));
    // Reached by Tab; a click does not take the focus, so the focus ring means the keyboard.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The label starts at the control's edge: the ring stands off it into the row's margin, as clear of
    // the text as a button's ring is of its title.
    setProperty(FocusRing::marginsProperty,
                QVariant::fromValue(QMargins(-ringClearance, 0, -ringClearance, 0)));
}

QRect ToggleSwitch::switchRect() const
{
    return {QPoint(width() - switchSize.width(), (height() - switchSize.height()) / 2), switchSize};
}

int ToggleSwitch::textWidth() const
{
    // Rounded up: a label given its rounded-down advance would be elided.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
}

QRect ToggleSwitch::labelRect() const
{
    const int available = width() - switchSize.width() - labelSpacing;
    return {0, 0, std::clamp(textWidth(), 0, std::max(available, 0)), height()};
}

QString ToggleSwitch::shownLabel() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, labelRect().width());
}

QStringList ToggleSwitch::drawnTexts() const
{
    return {shownLabel()};
}

QSize ToggleSwitch::sizeHint() const
{
    return {textWidth() + labelSpacing + switchSize.width(),
            std::max(fontMetrics().height(), switchSize.height() + 2)};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return {switchSize.width() + labelSpacing, sizeHint().height()};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect label = labelRect();
    painter.setPen(Style::color(isEnabled() ? StyleColor::Primary : StyleColor::Tertiary, palette()));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, shownLabel());

    const QRect track = switchRect();
    paintSwitch(painter, track, isChecked(), isEnabled(), palette());
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    return switchRect().contains(pos) || labelRect().contains(pos);
}
