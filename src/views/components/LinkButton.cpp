#include "views/components/LinkButton.h"

#include "views/components/Symbols.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 6;
constexpr int verticalPadding = 2;
constexpr qreal chevronOpacity = 0.5;

/// Symbols are as tall as the text's capitals, like a label's icon.
int symbolSide(const QFontMetrics &metrics)
{
    return metrics.ascent();
}

int chevronSide()
{
    return QFontMetrics(Style::font(TextStyle::Caption2)).ascent();
}

} // namespace

LinkButton::LinkButton(const QString &title, QWidget *parent) : LinkButton(title, Look{}, parent) {}

LinkButton::LinkButton(const QString &title, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(title);
    setFont(Style::font(look.textStyle));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(text());
    if (!m_look.symbol.isEmpty())
        width += symbolSide(metrics) + spacing;
    if (m_look.chevron)
        width += spacing + chevronSide();
    return {width + 2, metrics.height() + 2 * verticalPadding};
}

QSize LinkButton::minimumSizeHint() const
{
    return sizeHint();
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    QColor color = Style::color(isEnabled() ? StyleColor::Accent : StyleColor::Tertiary, palette());
    if (isDown())
        color = color.darker(130);

    int x = 1;
    const int centre = height() / 2;
    if (!m_look.symbol.isEmpty()) {
        const int side = symbolSide(metrics);
        Symbols::paint(painter, QRectF(x, centre - side / 2.0, side, side), m_look.symbol, color);
        x += side + spacing;
    }
    const int textWidth = metrics.horizontalAdvance(text());
    painter.setPen(color);
    painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2 + 2;
        painter.drawLine(x, baseline, x + textWidth, baseline);
    }
    x += textWidth;
    if (m_look.chevron) {
        const int side = chevronSide();
        x += spacing;
        Symbols::paint(painter, QRectF(x, centre - side / 2.0, side, side), u"chevron.right"_s,
                       Style::withOpacity(color, chevronOpacity));
    }
}
