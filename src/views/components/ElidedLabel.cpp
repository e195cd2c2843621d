#include "views/components/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QtMath>
#include <QPainter>

namespace {

/// The text on its one line: line breaks become spaces, so what is measured is what is drawn.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

} // namespace

ElidedLabel::ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : QWidget(parent), m_text(text), m_mode(mode)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QString ElidedLabel::displayedText() const
{
    return fontMetrics().elidedText(oneLine(m_text), m_mode, width());
}

QSize ElidedLabel::sizeHint() const
{
    // The exact width rounded up: a width rounded to the nearest pixel can be a fraction short, and
    // the text would then be shortened at its own size.
    const int width = qCeil(QFontMetricsF(font()).horizontalAdvance(oneLine(m_text)));
    return {width, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
