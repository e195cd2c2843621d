#include "views/frame/GlobalCard.h"

#include "views/components/Accessibility.h"
#include "views/components/FocusRing.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal padding = 16;
constexpr qreal cornerRadius = 12;
constexpr qreal iconColumnWidth = 36;
constexpr qreal iconSize = 24;
constexpr qreal iconSpacing = 14;
constexpr qreal lineSpacing = 2;
constexpr qreal minimumGap = 8;
constexpr qreal chevronSize = 12;
// The least width the texts keep before the card stops shrinking.
constexpr qreal minimumTextWidth = 40;
constexpr qreal disabledOpacity = 0.45;
constexpr qreal pressedOpacity = 0.7;

const QString chevronSymbol = u"chevron.right"_s;

QFont titleFont()
{
    return Style::font(TextStyle::Caption, QFont::DemiBold);
}

QFont statusFont(QFont::Weight weight)
{
    return Style::font(TextStyle::Headline, weight);
}

QFont::Weight statusWeight(GlobalCardState state)
{
    return state == GlobalCardState::locked ? QFont::Normal : Style::defaultWeight(TextStyle::Headline);
}

qreal textBlockHeight(GlobalCardState state)
{
    return QFontMetricsF(titleFont()).height() + lineSpacing +
           QFontMetricsF(statusFont(statusWeight(state))).height();
}

qreal contentHeight(GlobalCardState state)
{
    return std::max(iconSize, textBlockHeight(state));
}

/// Everything but the texts: padding, symbol column, gaps and chevron.
qreal fixedWidth()
{
    return 2 * padding + iconColumnWidth + iconSpacing + minimumGap + chevronSize;
}

QSize roundedUp(qreal width, qreal height)
{
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

} // namespace

QString globalCardDisplayTitle(const QString &title)
{
    return title.toUpper();
}

GlobalCardColors globalCardColors(GlobalCardState state, ColorSchemeContrast contrast,
                                  const QPalette &palette)
{
    const bool increased = contrast == ColorSchemeContrast::increased;
    const QColor secondary = Style::color(StyleColor::Secondary, palette);
    const QColor orange = Style::color(StyleColor::Orange, palette);
    GlobalCardColors colors;
    colors.borderWidth = increased ? 2 : 1;
    colors.statusWeight = statusWeight(state);
    switch (state) {
    case GlobalCardState::normal:
        colors.fill = Style::color(StyleColor::ControlBackground, palette);
        colors.border = Style::withOpacity(secondary, increased ? 0.7 : 0.18);
        colors.icon = secondary;
        colors.title = secondary;
        colors.status = Style::color(StyleColor::Primary, palette);
        break;
    case GlobalCardState::attention:
        colors.fill = Style::withOpacity(orange, 0.1);
        colors.border = Style::withOpacity(orange, increased ? 0.8 : 0.35);
        colors.icon = orange;
        colors.title = secondary;
        colors.status = Style::textColor(StyleColor::Orange, palette);
        break;
    case GlobalCardState::locked:
        colors.fill = Style::withOpacity(secondary, 0.05);
        colors.border = Style::withOpacity(secondary, increased ? 0.55 : 0.12);
        colors.icon = Style::color(StyleColor::Tertiary, palette);
        colors.title = Style::textColor(StyleColor::Tertiary, palette);
        colors.status = secondary;
        break;
    }
    return colors;
}

QSize globalCardSize(const GlobalCardSpec &spec)
{
    const qreal textWidth =
        std::max(QFontMetricsF(titleFont()).horizontalAdvance(globalCardDisplayTitle(spec.title)),
                 QFontMetricsF(statusFont(statusWeight(spec.state))).horizontalAdvance(spec.status));
    return roundedUp(fixedWidth() + textWidth, 2 * padding + contentHeight(spec.state));
}

QSize globalCardMinimumSize(const GlobalCardSpec &spec)
{
    return roundedUp(fixedWidth() + minimumTextWidth, 2 * padding + contentHeight(spec.state));
}

QRectF globalCardChevronRect(const QRectF &rect)
{
    const QRectF content = rect.adjusted(padding, padding, -padding, -padding);
    return {content.right() - chevronSize, content.center().y() - chevronSize / 2, chevronSize, chevronSize};
}

void paintGlobalCard(QPainter &painter, const QRectF &rect, const GlobalCardSpec &spec,
                     const GlobalCardLook &look, const QPalette &palette)
{
    const GlobalCardColors colors = globalCardColors(spec.state, look.contrast, palette);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath background;
    background.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(background, colors.fill);
    // The border lies wholly inside the card's edge.
    const qreal inset = colors.borderWidth / 2;
    QPen border(colors.border, colors.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                            cornerRadius - inset);

    if (!look.isEnabled)
        painter.setOpacity(disabledOpacity);
    else if (look.isPressed)
        painter.setOpacity(pressedOpacity);

    const QRectF content = rect.adjusted(padding, padding, -padding, -padding);
    const qreal middle = content.center().y();
    Symbols::paint(
        painter,
        QRectF(content.left() + (iconColumnWidth - iconSize) / 2, middle - iconSize / 2, iconSize, iconSize),
        spec.icon, colors.icon);
    Symbols::paint(painter, globalCardChevronRect(rect), chevronSymbol, Style::chevronColor(palette));

    const qreal textLeft = content.left() + iconColumnWidth + iconSpacing;
    const qreal textWidth = std::max<qreal>(0, content.right() - chevronSize - minimumGap - textLeft);
    const QFont title = titleFont();
    const QFont status = statusFont(colors.statusWeight);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF statusMetrics(status);
    const qreal top = middle - textBlockHeight(spec.state) / 2;
    painter.setFont(title);
    painter.setPen(colors.title);
    painter.drawText(QPointF(textLeft, top + titleMetrics.ascent()),
                     titleMetrics.elidedText(globalCardDisplayTitle(spec.title), Qt::ElideRight, textWidth));
    painter.setFont(status);
    painter.setPen(colors.status);
    painter.drawText(QPointF(textLeft, top + titleMetrics.height() + lineSpacing + statusMetrics.ascent()),
                     statusMetrics.elidedText(spec.status, Qt::ElideRight, textWidth));
    painter.restore();
}

GlobalCard::GlobalCard(const GlobalCardSpec &spec, QWidget *parent) : QAbstractButton(parent), m_spec(spec)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setProperty(FocusRing::radiusProperty, cornerRadius);
    apply();
}

void GlobalCard::setSpec(const GlobalCardSpec &spec)
{
    if (spec == m_spec)
        return;
    const bool resized = globalCardSize(spec) != globalCardSize(m_spec);
    m_spec = spec;
    apply();
    if (resized)
        updateGeometry();
    update();
}

QString GlobalCard::accessibilityLabel(const QString &title, const QString &status)
{
    return tr("%1, %2").arg(title, status);
}

void GlobalCard::apply()
{
    setAccessibleName(accessibilityLabel(m_spec.title, m_spec.status));
    Accessibility::setHint(this, m_spec.detail);
    quickHoverHelp(this, m_spec.detail, QuickHoverHelpPlacement::Below);
}

QStringList GlobalCard::drawnTexts() const
{
    return {globalCardDisplayTitle(m_spec.title), m_spec.status};
}

QSize GlobalCard::sizeHint() const
{
    return globalCardSize(m_spec);
}

QSize GlobalCard::minimumSizeHint() const
{
    return globalCardMinimumSize(m_spec);
}

void GlobalCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GlobalCardLook look;
    look.contrast = Style::colorSchemeContrast();
    look.isEnabled = isEnabled();
    look.isPressed = isDown();
    paintGlobalCard(painter, rect(), m_spec, look, palette());
}
