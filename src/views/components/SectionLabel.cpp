#include "views/components/SectionLabel.h"

#include "views/components/Accessibility.h"
#include "views/components/Style.h"

#include <QFontMetrics>
#include <QPainter>

SectionLabel::SectionLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setFont(Style::font(TextStyle::Caption, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Accessibility::setElement(this, m_text);
}

void SectionLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QString SectionLabel::displayText() const
{
    return m_text.toUpper();
}

QSize SectionLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(displayText()), metrics.height()};
}

QSize SectionLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void SectionLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Style::color(StyleColor::Secondary, palette()));
    const QFontMetrics metrics(font());
    // Elided when the pane is narrower than the caption.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(displayText(), Qt::ElideRight, width()));
}
