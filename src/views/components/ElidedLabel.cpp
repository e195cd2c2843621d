#include "views/components/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

/// The text on its one line: line breaks become spaces, so what is measured is what is drawn.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

/// `text` wrapped at word boundaries (anywhere inside a word longer than a line) to lines of `width`
/// pixels; its line feeds break lines too.
QStringList wrapped(QString text, const QFont &font, int width)
{
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines.append(part);
    }
    layout.endLayout();
    return lines;
}

/// `text` cut to `kept` of its characters and an ellipsis, where `mode` puts the cut.
QString shortened(const QString &text, qsizetype kept, Qt::TextElideMode mode)
{
    const QString ellipsis = u"…"_s;
    switch (mode) {
    case Qt::ElideLeft:
        return ellipsis + text.right(kept);
    case Qt::ElideMiddle:
        return text.left(kept - kept / 2) + ellipsis + text.right(kept / 2);
    case Qt::ElideRight:
    case Qt::ElideNone:
        break;
    }
    return text.left(kept) + ellipsis;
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

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    update();
}

void ElidedLabel::setMaximumLineCount(int count)
{
    count = std::max(count, 1);
    if (count == m_maximumLineCount)
        return;
    m_maximumLineCount = count;
    QSizePolicy policy(QSizePolicy::Preferred, count > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(count > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QStringList ElidedLabel::linesAt(int width) const
{
    if (m_maximumLineCount == 1)
        return {fontMetrics().elidedText(oneLine(m_text), m_mode, width)};
    if (width <= 0 || m_text.isEmpty())
        return {};
    // Text that fits on one line by its width stays there, as `sizeHint` promises: the text layout would
    // also want room for the last letter's overhang (the "r" of "Folder") and break before its last word.
    if (!m_text.contains(u'\n') && QFontMetricsF(font()).horizontalAdvance(m_text) <= width)
        return {m_text};
    QStringList lines = wrapped(m_text, font(), width);
    if (lines.size() <= m_maximumLineCount)
        return lines;
    // The most characters whose shortened form still fits the lines.
    qsizetype fits = 0;
    qsizetype tooMany = m_text.size();
    while (tooMany - fits > 1) {
        const qsizetype kept = (fits + tooMany) / 2;
        if (wrapped(shortened(m_text, kept, m_mode), font(), width).size() <= m_maximumLineCount)
            fits = kept;
        else
            tooMany = kept;
    }
    lines = wrapped(shortened(m_text, fits, m_mode), font(), width);
    return lines.mid(0, m_maximumLineCount);
}

QStringList ElidedLabel::displayedLines() const
{
    return linesAt(width());
}

QString ElidedLabel::displayedText() const
{
    return displayedLines().join(u'\n');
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

bool ElidedLabel::hasHeightForWidth() const
{
    return m_maximumLineCount > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (m_maximumLineCount == 1)
        return metrics.height();
    const auto lines = int(std::max<qsizetype>(linesAt(width).size(), 1));
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    if (m_maximumLineCount == 1) {
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    int top = 0;
    for (const QString &line : displayedLines()) {
        painter.drawText(QRect(0, top, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter |
                         Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
