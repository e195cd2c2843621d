#pragma once

class QStyle;

/// The style every window of the program is drawn in: Fusion, with bordered push buttons that show only
/// a title given the side room of a Mac button (Fusion leaves a title about 4 pixels from the border).
[[nodiscard]] QStyle *makeApplicationStyle();
