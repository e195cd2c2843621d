#pragma once

#include "views/components/Style.h"

#include <QString>

class QAbstractButton;
class QColor;
class QPushButton;
class QWidget;

/// `text` as a button or menu item shows it as it is: every ampersand doubled, so none marks a mnemonic.
[[nodiscard]] QString literalButtonText(QString text);

/// Draws `button` in the bordered prominent style: filled with the accent colour (or `tint`), white text. The
/// keyboard's ring goes one pixel farther out round it, so two pixels of ground set it apart from the fill.
void makeProminent(QPushButton *button, StyleColor tint = StyleColor::Accent);

/// A bordered push button of the small control size.
[[nodiscard]] QPushButton *makeSmallButton(const QString &text, QWidget *parent = nullptr);

/// Shows `symbol` before the button's title, a little larger than its font and tinted `color`, as far
/// from the title as a label keeps its symbol: the style's own gap leaves a symbol that fills its box
/// flush against the text.
void setButtonSymbol(QAbstractButton *button, const QString &symbol, const QColor &color);

/// Draws the button's title in `color` (a tinted button: "Disable" in red), in its readable text shade.
void setButtonTextColor(QAbstractButton *button, StyleColor color);

/// A bordered push button of the regular size, kept at its ideal size, with `symbol` before `text`, both
/// in `tint` (a destructive action's red).
[[nodiscard]] QPushButton *borderedButton(const QString &text, const QString &symbol,
                                          StyleColor tint = StyleColor::Primary, QWidget *parent = nullptr);

/// A button drawn as a link: `text`, shown as it is, (and the symbol `symbol`, when given) in the
/// accent colour and `style`, without a border, with the pointing-hand cursor.
[[nodiscard]] QPushButton *linkButton(const QString &text, const QString &symbol, TextStyle style,
                                      QWidget *parent = nullptr);

/// A button in the plain style: `text`, shown as it is, (and the symbol `symbol`, when given) in `color`
/// and `style`, without a border.
[[nodiscard]] QPushButton *plainButton(const QString &text, const QString &symbol, TextStyle style,
                                       StyleColor color, QWidget *parent = nullptr);
