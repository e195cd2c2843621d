#include "views/components/Style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

// The strongest tint a named colour fills a surface with behind its own text: a badge's.
constexpr qreal strongestTintOpacity = 0.18;

// The foreground styles' share of the text colour. Secondary text, often 10 or 11 pixels high where
// antialiasing lightens its strokes, reads at 5.5:1 or more on white, on the window and on any colour's
// strongest tint over it; tertiary marks at 3:1, as a control's parts must.
constexpr qreal primaryOpacity = 0.85;
constexpr qreal secondaryOpacity = 0.65;
constexpr qreal tertiaryOpacity = 0.45;
constexpr qreal separatorOpacity = 0.1;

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

bool isNamedHue(StyleColor which)
{
    switch (which) {
    case StyleColor::Red:
    case StyleColor::Orange:
    case StyleColor::Green:
    case StyleColor::Blue:
    case StyleColor::Purple:
    case StyleColor::Gray:
        return true;
    default:
        return false;
    }
}

qreal linearChannel(float channel)
{
    return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

qreal relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
           0.0722 * linearChannel(rgb.blueF());
}

QColor withLightness(const QColor &color, float lightness)
{
    const QColor hsl = color.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).toRgb();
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
        return foreground(palette, primaryOpacity);
    case StyleColor::Secondary:
        return foreground(palette, secondaryOpacity);
    case StyleColor::Tertiary:
        return foreground(palette, tertiaryOpacity);
    case StyleColor::Separator:
        return foreground(palette, separatorOpacity);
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

QColor chevronColor(const QPalette &palette)
{
    return color(StyleColor::Primary, palette);
}

QColor chevronColor()
{
    return chevronColor(QGuiApplication::palette());
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor textColor(StyleColor which, const QPalette &palette)
{
    // Fainter than secondary, text would not read.
    if (which == StyleColor::Tertiary)
        return color(StyleColor::Secondary, palette);
    const QColor plain = color(which, palette);
    if (!isNamedHue(which))
        return plain;
    const QColor window = color(StyleColor::WindowBackground, palette);
    return readableOn(plain, composited(withOpacity(plain, strongestTintOpacity), window), namedTextRatio);
}

QColor textColor(StyleColor which)
{
    return textColor(which, QGuiApplication::palette());
}

QColor markColor(StyleColor which, const QColor &ground, const QPalette &palette)
{
    return readableOn(color(which, palette), ground, markRatio);
}

QColor markColor(StyleColor which, const QColor &ground)
{
    return markColor(which, ground, QGuiApplication::palette());
}

QColor readableOn(const QColor &color, const QColor &background, qreal minimumRatio)
{
    const QColor opaque = composited(color, background);
    if (contrastRatio(opaque, background) >= minimumRatio)
        return opaque;
    // Lightness moves luminance one way at a fixed hue and saturation: search it between the colour's
    // own and black (white on a dark background) for the step nearest the colour that still reads, with
    // a little to spare for the rounding to the 8 bits a channel is drawn with.
    const qreal target = minimumRatio + 0.05;
    const bool darken = relativeLuminance(background) > 0.18;
    float reads = darken ? 0.0f : 1.0f;
    float fails = opaque.toHsl().lightnessF();
    for (int step = 0; step < 16; ++step) {
        const float middle = (reads + fails) / 2;
        if (contrastRatio(withLightness(opaque, middle), background) >= target)
            reads = middle;
        else
            fails = middle;
    }
    return withLightness(opaque, reads);
}

qreal contrastRatio(const QColor &first, const QColor &second)
{
    const qreal a = relativeLuminance(first);
    const qreal b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor composited(const QColor &top, const QColor &bottom)
{
    const QColor over = top.toRgb();
    const QColor under = bottom.toRgb();
    const float alpha = over.alphaF();
    const auto mix = [alpha](float a, float b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(mix(over.redF(), under.redF()), mix(over.greenF(), under.greenF()),
                            mix(over.blueF(), under.blueF()));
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
