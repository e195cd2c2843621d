#include "views/components/Buttons.h"

#include "views/components/FocusRing.h"
#include "views/components/Symbols.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

/// Room added beside a button's symbol, on top of the few points the style leaves before the title.
constexpr int symbolGap = 3;
constexpr int prominentRadius = 5;
/// How much farther out the keyboard's ring goes round a filled button than round others.
constexpr int prominentRingClearance = 1;

} // namespace

QString literalButtonText(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

void makeProminent(QPushButton *button, StyleColor tint)
{
    // From the application palette: this style sheet makes the button's own text colour white, so a
    // secondary tint read from it would turn the next look near-white.
    const QColor accent = Style::color(tint, QGuiApplication::palette());
    button->setStyleSheet(u"QPushButton { background-color: %1; color: white; border: 1px solid %1;"
                          " border-radius: %4px; padding: 4px 14px; }"
                          "QPushButton:pressed { background-color: %2; border-color: %2; }"
                          "QPushButton:disabled { background-color: %3; border-color: %3; }"_s.arg(
                              accent.name(QColor::HexArgb), accent.darker(125).name(QColor::HexArgb),
                              Style::withOpacity(accent, 0.4).name(QColor::HexArgb),
                              QString::number(prominentRadius)));
    // The ring, in the accent as well, would read as the fill's own edge across the one pixel of ground it
    // keeps from other controls: round a filled button it keeps two.
    const int clearance = prominentRingClearance;
    button->setProperty(FocusRing::marginsProperty,
                        QVariant::fromValue(QMargins(-clearance, -clearance, -clearance, -clearance)));
    button->setProperty(FocusRing::radiusProperty, prominentRadius + clearance);
}

QPushButton *makeSmallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setFont(Style::font(TextStyle::Subheadline));
    return button;
}

QPushButton *borderedButton(const QString &text, const QString &symbol, StyleColor tint, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setButtonTextColor(button, tint);
    setButtonSymbol(button, symbol, Style::color(tint, button->palette()));
    return button;
}

QPushButton *linkButton(const QString &text, const QString &symbol, TextStyle style, QWidget *parent)
{
    QPushButton *button = plainButton(text, symbol, style, StyleColor::Accent, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *plainButton(const QString &text, const QString &symbol, TextStyle style, StyleColor color,
                         QWidget *parent)
{
    auto *button = new QPushButton(literalButtonText(text), parent);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFont(Style::font(style));
    setButtonTextColor(button, color);
    if (!symbol.isEmpty())
        setButtonSymbol(button, symbol, Style::color(color, button->palette()));
    return button;
}

void setButtonSymbol(QAbstractButton *button, const QString &symbol, const QColor &color)
{
    const int size = QFontInfo(button->font()).pixelSize() + 2;
    // The symbol with blank room on its title's side, so the style's centring and size hint count it.
    const qreal ratio = button->devicePixelRatioF();
    const QSize padded(size + symbolGap, size);
    QPixmap image(padded * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(button->isRightToLeft() ? symbolGap : 0, 0,
                       Symbols::pixmap(symbol, size, color, ratio));
    painter.end();
    button->setIcon(QIcon(image));
    button->setIconSize(padded);
}

void setButtonTextColor(QAbstractButton *button, StyleColor color)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Style::textColor(color, palette));
    button->setPalette(palette);
}
