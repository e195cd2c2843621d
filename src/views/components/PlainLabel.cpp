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
    setTextColor(widget, Style::textColor(color, QGuiApplication::palette()));
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // A label draws in the role of what it sits on: the text role on a list's background, the button-text
    // role inside a button (a row that is clickable as a whole), elsewhere the window-text role.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}
