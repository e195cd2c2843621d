#include "views/settings/InfoLink.h"

#include "views/components/FocusRing.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QMargins>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 6;
constexpr int verticalPadding = 2;

/// The leading symbol is as tall as the title's capitals, like a label's icon.
int symbolSide(const QFontMetrics &metrics)
{
    return metrics.ascent();
}

/// The chevron is drawn at the caption 2 size.
int chevronSide()
{
    return QFontMetrics(Style::font(TextStyle::Caption2)).ascent();
}

} // namespace

InfoLink::InfoLink(const QString &title, const QString &systemImage, std::function<void()> action,
                   QWidget *parent)
    : QAbstractButton(parent), m_systemImage(systemImage)
{
    setText(title);
    setFont(Style::font(TextStyle::Body));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // As wide as its row: a click anywhere on the row presses it, not only on the title.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The keyboard's ring stays inside the row, clear of the section's border and hairlines.
    const int inset = FocusRing::outset + 1;
    setProperty(FocusRing::marginsProperty, QVariant::fromValue(QMargins(inset, inset, inset, inset)));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize InfoLink::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width =
        symbolSide(metrics) + spacing + metrics.horizontalAdvance(text()) + spacing + chevronSide();
    return QSize(width + 2, metrics.height() + 2 * verticalPadding).grownBy(contentsMargins());
}

QSize InfoLink::minimumSizeHint() const
{
    return sizeHint();
}

void InfoLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    QColor color = Style::color(isEnabled() ? StyleColor::Accent : StyleColor::Tertiary, palette());
    if (isDown())
        color = color.darker(130);

    const QRect content = contentsRect();
    const qreal centre = content.center().y() + 0.5;
    int x = content.left() + 1;
    const int side = symbolSide(metrics);
    Symbols::paint(painter, QRectF(x, centre - side / 2.0, side, side), m_systemImage, color);
    x += side + spacing;

    const int textWidth = metrics.horizontalAdvance(text());
    painter.setPen(color);
    painter.drawText(QRect(x, content.top(), textWidth + 1, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth + spacing;

    const int chevron = chevronSide();
    // Even in the link's full colour its thin strokes would not read at 3:1: the chevrons' own colour does.
    Symbols::paint(painter, QRectF(x, centre - chevron / 2.0, chevron, chevron), u"chevron.right"_s,
                   isEnabled() ? Style::chevronColor(palette()) : color);
}
