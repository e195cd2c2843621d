#pragma once

class QPushButton;
class QWidget;

/// The Back button both bars share: "Back" in semibold with the symbol "chevron.left", bordered, and the
/// shortcut Ctrl+[ (only one of the two bars is on screen at a time, so the shortcut is never ambiguous).
/// The host connects `clicked` and attaches its own hover help and hint.
[[nodiscard]] QPushButton *makeBackButton(QWidget *parent);
