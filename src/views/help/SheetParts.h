#pragma once

#include <QList>
#include <QSize>
#include <QString>

struct HelpPoint;
class OnboardingPoint;
class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

/// The pieces the help sheets share.
namespace SheetParts {

/// Makes `sheet` window-modal over its parent, of the fixed `size` (bounded by the usable area of its
/// screen), titled `title`.
void prepare(QDialog *sheet, const QString &title, QSize size);
/// The sheet's title: title2, semibold, read as a heading.
[[nodiscard]] QLabel *title(const QString &text, QWidget *parent);
/// The explanation under a title: callout, secondary, wrapping.
[[nodiscard]] QLabel *intro(const QString &text, QWidget *parent);
/// The column of a help sheet that starts with a header: padding 24, spacing 16, the title and the
/// intro above a divider. The caller adds the rest below.
[[nodiscard]] QVBoxLayout *headedColumn(QDialog *sheet, const QString &title, const QString &intro);
/// Adds a row for each point to `layout`, in order, parented to `parent`; the rows.
QList<OnboardingPoint *> addPoints(QBoxLayout *layout, const QList<HelpPoint> &points, QWidget *parent);
/// The button that closes the sheet: prominent, and pressed by Return wherever the focus is.
[[nodiscard]] QPushButton *closingButton(const QString &text, QWidget *parent);
/// Any other button of a sheet: never pressed by Return, which stays with the closing button.
[[nodiscard]] QPushButton *button(const QString &text, QWidget *parent);

} // namespace SheetParts
