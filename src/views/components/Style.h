#pragma once

#include <QColor>
#include <QFont>

class QPalette;

/// The system's colour-scheme contrast setting.
enum class ColorSchemeContrast {
    standard,
    increased,
};

/// The platform's text styles. Sizes are the macOS ones, in device-independent pixels.
enum class TextStyle {
    Caption2,
    Caption,
    Subheadline,
    Callout,
    Body,
    Headline,
    Title3,
    Title2,
    LargeTitle,
};

/// Every colour a view names: the fixed named colours, the accent, the foreground styles and the
/// window's surfaces. Foregrounds and surfaces follow the palette, so they work on dark palettes too.
enum class StyleColor {
    Red,
    Orange,
    Green,
    Blue,
    Purple,
    Gray,
    White,
    Accent,
    Primary,   ///< the text colour at 0.85
    Secondary, ///< the text colour at 0.65: text at 5.5:1 or more on the window and its tints
    Tertiary,  ///< the text colour at 0.45: a control's marks at 3:1; text in it takes the secondary
    Separator, ///< the text colour at 0.1
    WindowBackground,
    ControlBackground,
    TextBackground,
};

namespace Style {

/// Pixel size of a text style.
[[nodiscard]] int pixelSize(TextStyle style);
/// The style's default weight: semibold for Headline, regular otherwise.
[[nodiscard]] QFont::Weight defaultWeight(TextStyle style);
/// The application font at the style's pixel size and weight (the style's default weight when none is given).
[[nodiscard]] QFont font(TextStyle style);
[[nodiscard]] QFont font(TextStyle style, QFont::Weight weight);
/// The system's fixed-pitch font at the style's pixel size and default weight (the monospaced design).
[[nodiscard]] QFont monospacedFont(TextStyle style);

/// The colour for `palette`; the fixed named colours take their dark-mode values on a dark window.
[[nodiscard]] QColor color(StyleColor color, const QPalette &palette);
/// The same with the application palette.
[[nodiscard]] QColor color(StyleColor color);
/// `color` with its alpha multiplied by `opacity` (0 to 1).
[[nodiscard]] QColor withOpacity(QColor color, qreal opacity);
/// The colour of every chevron: a card's or a row's trailing one and a disclosure's. The glyph's strokes are
/// under a pixel wide at the sizes it is drawn (9 to 12 pixels), so they show far lighter than their colour:
/// the tertiary colour reads at about 2:1, the secondary at 2.5:1 on the smallest; the primary one keeps
/// every chevron at 3:1 or more on the window, on white and on the tinted cards, as a control's marks must
/// be.
[[nodiscard]] QColor chevronColor(const QPalette &palette);
[[nodiscard]] QColor chevronColor();
/// The contrast that text in a named colour is drawn for: 4.5:1 with room for the antialiasing that draws
/// the thin strokes of small text (a badge's word, a tag's) lighter than their colour.
constexpr qreal namedTextRatio = 5.5;
/// The shade of a named colour (red, orange, green, blue, purple, gray) that text in it takes: the
/// lightest one that reads at `namedTextRatio` on the colour's strongest tint (a badge's 0.18) over the
/// window background, and so on every lighter surface of the window. Text in the tertiary style takes the
/// secondary one, the faintest that reads. Any other colour is `color(which)`.
[[nodiscard]] QColor textColor(StyleColor which, const QPalette &palette);
[[nodiscard]] QColor textColor(StyleColor which);
/// The contrast a mark that alone carries a state or an action (a symbol or an outline with no word beside it
/// that says the same) reads at on its ground, as a control's parts do.
constexpr qreal markRatio = 3.0;
/// The shade of `which` that such a mark takes on the opaque `ground`: the colour itself where it reads at
/// `markRatio` there, else the same hue darkened (lightened on a dark ground) just enough.
[[nodiscard]] QColor markColor(StyleColor which, const QColor &ground, const QPalette &palette);
[[nodiscard]] QColor markColor(StyleColor which, const QColor &ground);
/// `color` when text in it reads at `minimumRatio` on the opaque `background`; otherwise the same hue
/// darkened (lightened on a dark background) just enough. A translucent colour counts as drawn on
/// `background`; the result is opaque.
[[nodiscard]] QColor readableOn(const QColor &color, const QColor &background, qreal minimumRatio = 4.5);
/// The contrast ratio of two opaque colours, from 1 to 21, as the accessibility guidelines define it.
[[nodiscard]] qreal contrastRatio(const QColor &first, const QColor &second);
/// `top` drawn over the opaque `bottom` (source-over); opaque.
[[nodiscard]] QColor composited(const QColor &top, const QColor &bottom);
/// Whether the palette's window is dark.
[[nodiscard]] bool isDark(const QPalette &palette);

/// The contrast the views draw with: standard until the application sets another.
[[nodiscard]] ColorSchemeContrast colorSchemeContrast();
/// Changes the contrast and repaints every widget, as a change of the system setting does.
void setColorSchemeContrast(ColorSchemeContrast contrast);

} // namespace Style
