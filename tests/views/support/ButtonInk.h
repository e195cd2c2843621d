#pragma once

class QPushButton;

/// How a push button draws its symbol and title.
namespace ButtonInk {

/// The blank columns between the last column the button's symbol inks and the first column its title
/// inks, as drawn now (left to right). -1 when the button draws no symbol or no title.
[[nodiscard]] int symbolTitleGap(QPushButton *button);

} // namespace ButtonInk
