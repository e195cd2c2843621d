#include "views/components/Buttons.h"

#include "views/components/Style.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

QPushButton *makeProminentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    // A flat accent fill: the style's own bevelled button would wash the accent out.
    const QColor accent = Style::color(StyleColor::Accent);
    button->setStyleSheet(
        u"QPushButton { background-color: %1; color: white; border: none; border-radius: 5px;"
        " padding: 4px 12px; }"
        " QPushButton:pressed { background-color: %2; }"
        " QPushButton:disabled { background-color: %3; }"
        " QPushButton:focus { border: 2px solid %4; padding: 2px 10px; }"_s.arg(
            accent.name(), accent.darker(120).name(), Style::withOpacity(accent, 0.4).name(QColor::HexArgb),
            accent.lighter(150).name()));
    return button;
}

QPushButton *makeSmallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setFont(Style::font(TextStyle::Subheadline));
    return button;
}
