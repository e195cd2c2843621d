#pragma once

#include <QPalette>

class QStyle;

/// The style every window of the program is drawn in: Fusion, with bordered push buttons that show a
/// title given the side room of a Mac button (Fusion leaves a title about 4 pixels from the border), and
/// the keyboard's focus ring and reading order (FocusRing, ReadingOrder) in place of Fusion's focus look.
/// Alt pressed alone leaves the keys where they are: F10 and the menus' Alt letters open the menus.
[[nodiscard]] QStyle *makeApplicationStyle();
/// The program's palette: the style's standard light palette with the window colour of a Mac's light
/// appearance, its accent blue in the shade that white text reads on, and placeholders in the secondary
/// text colour.
[[nodiscard]] QPalette applicationPalette(const QStyle &style);
