#include "views/components/Style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace {

struct NamedColorValues
{
    QRgb light;
    QRgb dark;
};

// The system colours of macOS in light and dark appearance.
constexpr NamedColorValues redValues{0xFF3B30, 0xFF453A};
constexpr NamedColorValues orangeValues{0xFF9500, 0xFF9F0A};
constexpr NamedColorValues greenValues{0x28CD41, 0x32D74B};
constexpr NamedColorValues blueValues{0x007AFF, 0x0A84FF};
constexpr NamedColorValues purpleValues{0xAF52DE, 0xBF5AF2};
constexpr NamedColorValues grayValues{0x8E8E93, 0x98989D};

// Written and read on the main thread only, like the palette.
ColorSchemeContrast currentContrast = ColorSchemeContrast::standard;

QColor named(const NamedColorValues &values, const QPalette &palette)
{
    return QColor::fromRgb(Style::isDark(palette) ? values.dark : values.light);
}

QColor foreground(const QPalette &palette, qreal opacity)
{
    return Style::withOpacity(palette.color(QPalette::Active, QPalette::WindowText), opacity);
}

} // namespace

namespace Style {

int pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::Caption2:
    case TextStyle::Caption:
        return 10;
    case TextStyle::Subheadline:
        return 11;
    case TextStyle::Callout:
        return 12;
    case TextStyle::Body:
    case TextStyle::Headline:
        return 13;
    case TextStyle::Title3:
        return 15;
    case TextStyle::Title2:
        return 17;
    case TextStyle::LargeTitle:
        return 26;
    }
    return 13;
}

QFont::Weight defaultWeight(TextStyle style)
{
    return style == TextStyle::Headline ? QFont::DemiBold : QFont::Normal;
}

QFont font(TextStyle style)
{
    return font(style, defaultWeight(style));
}

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result = QGuiApplication::font();
    result.setPixelSize(pixelSize(style));
    result.setWeight(weight);
    return result;
}

QFont monospacedFont(TextStyle style)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setPixelSize(pixelSize(style));
    result.setWeight(defaultWeight(style));
    return result;
}

QColor color(StyleColor which, const QPalette &palette)
{
    switch (which) {
    case StyleColor::Red:
        return named(redValues, palette);
    case StyleColor::Orange:
        return named(orangeValues, palette);
    case StyleColor::Green:
        return named(greenValues, palette);
    case StyleColor::Blue:
        return named(blueValues, palette);
    case StyleColor::Purple:
        return named(purpleValues, palette);
    case StyleColor::Gray:
        return named(grayValues, palette);
    case StyleColor::White:
        return QColor(Qt::white);
    case StyleColor::Accent:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case StyleColor::Primary:
        return foreground(palette, 0.85);
    case StyleColor::Secondary:
        return foreground(palette, 0.5);
    case StyleColor::Tertiary:
        return foreground(palette, 0.26);
    case StyleColor::Separator:
        return foreground(palette, 0.1);
    case StyleColor::WindowBackground:
        return palette.color(QPalette::Active, QPalette::Window);
    case StyleColor::ControlBackground:
    case StyleColor::TextBackground:
        return palette.color(QPalette::Active, QPalette::Base);
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor color(StyleColor which)
{
    return color(which, QGuiApplication::palette());
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

ColorSchemeContrast colorSchemeContrast()
{
    return currentContrast;
}

void setColorSchemeContrast(ColorSchemeContrast contrast)
{
    if (contrast == currentContrast)
        return;
    currentContrast = contrast;
    for (QWidget *widget : QApplication::allWidgets())
        widget->update();
}

} // namespace Style
