#pragma once

#include "views/components/Style.h"

#include <QString>

class QPushButton;
class QWidget;

/// `text` as a button or menu item shows it as it is: every ampersand doubled, so none marks a mnemonic.
[[nodiscard]] QString literalButtonText(QString text);

/// Draws `button` in the bordered prominent style: filled with the accent colour (or `tint`), white text.
void makeProminent(QPushButton *button, StyleColor tint = StyleColor::Accent);

/// A bordered push button of the small control size.
[[nodiscard]] QPushButton *makeSmallButton(const QString &text, QWidget *parent = nullptr);

/// A button drawn as a link: `text` (and the symbol `symbol`, when given) in the accent colour and
/// `style`, without a border, with the pointing-hand cursor.
[[nodiscard]] QPushButton *linkButton(const QString &text, const QString &symbol, TextStyle style,
                                      QWidget *parent = nullptr);
