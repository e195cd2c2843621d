#pragma once

class QHBoxLayout;
class QLabel;

/// A row that centres a message: `label` wraps its words, centres its lines and takes the row's width up
/// to `maximumWidth`, keeping at least `sideMargin` from each side; as tall as the wrapped text needs.
[[nodiscard]] QHBoxLayout *centredTextRow(QLabel *label, int maximumWidth, int sideMargin);
