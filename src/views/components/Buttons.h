#pragma once

#include <QString>

class QPushButton;
class QWidget;

/// A push button in the prominent bordered style: filled with the accent colour, its title white.
/// Never the dialog's default button by itself.
[[nodiscard]] QPushButton *makeProminentButton(const QString &text, QWidget *parent = nullptr);
/// A bordered push button of the small control size.
[[nodiscard]] QPushButton *makeSmallButton(const QString &text, QWidget *parent = nullptr);
