#pragma once

#include <QSize>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

/// The pieces the help sheets share.
namespace SheetParts {

/// Makes `sheet` window-modal over its parent, of the fixed `size`, titled `title`.
void prepare(QDialog *sheet, const QString &title, QSize size);
/// The sheet's title: title2, semibold, read as a heading.
[[nodiscard]] QLabel *title(const QString &text, QWidget *parent);
/// The explanation under a title: callout, secondary, wrapping.
[[nodiscard]] QLabel *intro(const QString &text, QWidget *parent);
/// The button that closes the sheet: prominent, and pressed by Return wherever the focus is.
[[nodiscard]] QPushButton *closingButton(const QString &text, QWidget *parent);
/// Any other button of a sheet: never pressed by Return, which stays with the closing button.
[[nodiscard]] QPushButton *button(const QString &text, QWidget *parent);

} // namespace SheetParts
