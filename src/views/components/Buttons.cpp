#include "views/components/Buttons.h"

#include "views/components/Symbols.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

QString literalButtonText(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

void makeProminent(QPushButton *button, StyleColor tint)
{
    const QColor accent = Style::color(tint, button->palette());
    button->setStyleSheet(
        u"QPushButton { background-color: %1; color: white; border: 1px solid %1;"
        " border-radius: 5px; padding: 4px 14px; }"
        "QPushButton:focus { border-color: %2; }"
        "QPushButton:pressed { background-color: %2; border-color: %2; }"
        "QPushButton:disabled { background-color: %3; border-color: %3; }"_s.arg(
            accent.name(QColor::HexArgb), accent.darker(125).name(QColor::HexArgb),
            Style::withOpacity(accent, 0.4).name(QColor::HexArgb)));
}

QPushButton *makeSmallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setFont(Style::font(TextStyle::Subheadline));
    return button;
}

QPushButton *linkButton(const QString &text, const QString &symbol, TextStyle style, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Style::font(style));
    const QColor accent = Style::color(StyleColor::Accent, button->palette());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, accent);
    button->setPalette(palette);
    if (!symbol.isEmpty()) {
        const int size = Style::pixelSize(style) + 2;
        button->setIcon(QIcon(Symbols::pixmap(symbol, size, accent, button->devicePixelRatioF())));
        button->setIconSize(QSize(size, size));
    }
    return button;
}
