#include "views/components/PlainLabel.h"

#include <QGuiApplication>
#include <QLabel>

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setText(text);
    return label;
}

QLabel *plainLabel(const QString &text, TextStyle style, StyleColor color, QWidget *parent)
{
    return plainLabel(text, style, Style::defaultWeight(style), color, parent);
}

QLabel *plainLabel(const QString &text, TextStyle style, QFont::Weight weight, StyleColor color,
                   QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setFont(Style::font(style, weight));
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget *widget, StyleColor color)
{
    // From the application palette: the widget's own may already hold a tinted text colour.
    const QColor value = Style::color(color, QGuiApplication::palette());
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, value);
    widget->setPalette(palette);
}
