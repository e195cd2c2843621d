#pragma once

#include "views/components/Style.h"

#include <QString>

class QLabel;
class QWidget;

/// A label that shows `text` exactly as it is: never rich text, never a link, whatever the text holds.
/// Every label that shows data (names, paths, identifiers, messages, notes) is made here.
[[nodiscard]] QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);
/// The same in a text style, weight and colour.
[[nodiscard]] QLabel *plainLabel(const QString &text, TextStyle style, StyleColor color,
                                 QWidget *parent = nullptr);
[[nodiscard]] QLabel *plainLabel(const QString &text, TextStyle style, QFont::Weight weight, StyleColor color,
                                 QWidget *parent = nullptr);
/// Sets the colour a label draws its text in, on any background.
void setTextColor(QWidget *widget, StyleColor color);
void setTextColor(QWidget *widget, const QColor &color);
