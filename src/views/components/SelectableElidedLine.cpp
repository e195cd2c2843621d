#include "views/components/SelectableElidedLine.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionFrame>

namespace {
// The edit field's own inset of its text inside the contents rectangle.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;
} // namespace

SelectableElidedLine::SelectableElidedLine(const QString &text, QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(QLineEdit::sizeHint().height());
    setWholeText(text);
}

void SelectableElidedLine::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // One line of the font: known before the first layout, so neighbours can line up with `textTop()`.
    if (event->type() == QEvent::FontChange)
        setFixedHeight(QLineEdit::sizeHint().height());
}

void SelectableElidedLine::setWholeText(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    // From the start, so a click shows the beginning rather than the end.
    setCursorPosition(0);
    updateGeometry();
}

void SelectableElidedLine::setTextColor(StyleColor color)
{
    const QColor value = Style::color(color, QGuiApplication::palette());
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, value);
    setPalette(palette);
}

bool SelectableElidedLine::showsWholeText() const
{
    return hasFocus() || hasSelectedText();
}

QString SelectableElidedLine::displayedText() const
{
    if (showsWholeText())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

QRect SelectableElidedLine::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    rect = rect.marginsRemoved(textMargins());
    return rect.adjusted(horizontalMargin, verticalMargin, -horizontalMargin, -verticalMargin);
}

int SelectableElidedLine::textTop() const
{
    const QRect rect = textRect();
    return rect.y() + (rect.height() - fontMetrics().height() + 1) / 2;
}

QSize SelectableElidedLine::sizeHint() const
{
    const QMargins contents = contentsMargins() + textMargins();
    const int chrome = contents.left() + contents.right() + 2 * horizontalMargin;
    return {fontMetrics().horizontalAdvance(text()) + chrome, QLineEdit::sizeHint().height()};
}

QSize SelectableElidedLine::minimumSizeHint() const
{
    return {0, QLineEdit::sizeHint().height()};
}

void SelectableElidedLine::paintEvent(QPaintEvent *event)
{
    if (showsWholeText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    const QRect rect = textRect();
    painter.drawText(QPoint(rect.x(), textTop() + fontMetrics().ascent()), displayedText());
}
