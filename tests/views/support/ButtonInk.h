#pragma once

#include <utility>

class QPushButton;

/// How a push button draws its symbol and title.
namespace ButtonInk {

/// The blank columns between the last column the button's symbol inks and the first column its title
/// inks, as drawn now (left to right). -1 when the button draws no symbol or no title.
[[nodiscard]] int symbolTitleGap(QPushButton *button);
/// The blank columns between the button's left border and its content (symbol, title or child
/// widgets), and between its content and the right border, measured against a bare button face of the
/// same size. {-1, -1} when nothing is drawn on the face.
[[nodiscard]] std::pair<int, int> sideRoom(QPushButton *button);

} // namespace ButtonInk
