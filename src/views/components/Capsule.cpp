#include "views/components/Capsule.h"

#include "views/components/Accessibility.h"
#include "views/components/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal symbolSpacing = 3;
// Light enough that white text on it still reads at 5:1 on the selection.
constexpr qreal selectedFillOpacity = 0.08;

QFont capsuleFont(const CapsuleSpec &spec)
{
    return Style::font(spec.textStyle, spec.weight);
}

/// The symbol is as tall as the text's capitals and lower-case letters together, like a label's icon.
qreal symbolSide(const QFontMetricsF &metrics)
{
    return std::round(metrics.ascent());
}

qreal contentWidth(const CapsuleSpec &spec, const QFontMetricsF &metrics)
{
    qreal width = metrics.horizontalAdvance(spec.text);
    if (!spec.symbol.isEmpty())
        width += symbolSide(metrics) + symbolSpacing;
    return width;
}

} // namespace

CapsuleSpec badgeCapsule(const QString &text, const QColor &tint, bool isSelected)
{
    CapsuleSpec spec;
    spec.text = text;
    spec.tint = tint;
    spec.isSelected = isSelected;
    return spec;
}

CapsuleSpec tagCapsule(const QString &text, const QString &symbol, const QColor &tint)
{
    CapsuleSpec spec;
    spec.text = text;
    spec.tint = tint;
    spec.symbol = symbol;
    spec.textStyle = TextStyle::Caption2;
    spec.weight = QFont::Medium;
    spec.padding = QMargins(6, 1, 6, 1);
    spec.fillOpacity = 0.16;
    return spec;
}

QColor capsuleTextColor(const CapsuleSpec &spec)
{
    if (spec.isSelected)
        return QColor(Qt::white);
    return Style::readableOn(spec.tint, Style::composited(capsuleFillColor(spec), capsuleBaseColor(spec)),
                             Style::namedTextRatio);
}

QColor capsuleBaseColor(const CapsuleSpec &spec)
{
    return spec.isSelected ? QColor(Qt::transparent) : Style::color(StyleColor::WindowBackground);
}

QColor capsuleFillColor(const CapsuleSpec &spec)
{
    return spec.isSelected ? Style::withOpacity(Qt::white, selectedFillOpacity)
                           : Style::withOpacity(spec.tint, spec.fillOpacity);
}

QSize capsuleSize(const CapsuleSpec &spec)
{
    const QFontMetricsF metrics(capsuleFont(spec));
    const qreal width = contentWidth(spec, metrics) + spec.padding.left() + spec.padding.right();
    const qreal height = metrics.height() + spec.padding.top() + spec.padding.bottom();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QRectF capsuleTextRect(const QRectF &rect, const CapsuleSpec &spec)
{
    const QFontMetricsF metrics(capsuleFont(spec));
    qreal x = rect.center().x() - contentWidth(spec, metrics) / 2;
    if (!spec.symbol.isEmpty())
        x += symbolSide(metrics) + symbolSpacing;
    return {x, rect.center().y() - metrics.height() / 2, metrics.horizontalAdvance(spec.text),
            metrics.height()};
}

void paintCapsule(QPainter &painter, const QRectF &rect, const CapsuleSpec &spec)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(rect, radius, radius);
    painter.fillPath(capsule, capsuleBaseColor(spec));
    painter.fillPath(capsule, capsuleFillColor(spec));

    const QFont font = capsuleFont(spec);
    const QFontMetricsF metrics(font);
    const QColor textColor = capsuleTextColor(spec);
    const QRectF text = capsuleTextRect(rect, spec);
    if (!spec.symbol.isEmpty()) {
        const qreal side = symbolSide(metrics);
        const QRectF symbol(text.left() - symbolSpacing - side, rect.center().y() - side / 2, side, side);
        Symbols::paint(painter, symbol, spec.symbol, textColor);
    }
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(QPointF(text.left(), text.top() + metrics.ascent()), spec.text);
    painter.restore();
}

CapsuleLabel::CapsuleLabel(const CapsuleSpec &spec, QWidget *parent) : QWidget(parent), m_spec(spec)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setElement(this, m_spec.text);
}

void CapsuleLabel::setSpec(const CapsuleSpec &spec)
{
    if (spec == m_spec)
        return;
    const bool resized = capsuleSize(spec) != capsuleSize(m_spec);
    m_spec = spec;
    setAccessibleName(m_spec.text);
    if (resized)
        updateGeometry();
    update();
}

QSize CapsuleLabel::sizeHint() const
{
    return capsuleSize(m_spec);
}

QSize CapsuleLabel::minimumSizeHint() const
{
    return sizeHint();
}

void CapsuleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSize natural = capsuleSize(m_spec);
    // At its natural size, centred vertically when the layout gives it more height.
    const QRectF body((width() - natural.width()) / 2.0, (height() - natural.height()) / 2.0, natural.width(),
                      natural.height());
    paintCapsule(painter, body, m_spec);
}
