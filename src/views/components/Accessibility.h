#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QAbstractItemView;
class QComboBox;
class QWidget;

/// What assistive technology reads of a widget. A widget given a label through `setElement` is one
/// element: its label, value and role are read, its children are not (rows combine their parts this way).
/// Main thread only.
namespace Accessibility {

/// Makes `widget` one element with `label` (its name) and `value` (empty: none), in `role`; a widget
/// hidden before is read again.
void setElement(QWidget *widget, const QString &label, const QString &value = {},
                QAccessible::Role role = QAccessible::StaticText);
/// Makes `widget` one element that contains its children: read as a group (named `label`, empty: none)
/// whose children are read as the elements they are.
void setContainer(QWidget *widget, const QString &label = {});
/// Names a combo box `label`, its current text read as its value. Without this a combo box is read by
/// its current text alone: on Unix Qt gives it as the name, so `setAccessibleName` has no effect.
void setComboBoxLabel(QComboBox *combo, const QString &label);
/// Changes the value of an element made by `setElement`.
void setValue(QWidget *widget, const QString &value);
/// Marks an element made by `setElement` as a selectable row, selected or not.
void setSelected(QWidget *widget, bool selected);
/// Marks an element made by `setElement` as one that can be ticked (a row with a check box), ticked or not.
void setChecked(QWidget *widget, bool checked);
/// Makes an item view whose rows are each shown through a widget of their own (`setIndexWidget`) a list
/// whose children are those widgets, in row order: each row is read as the element its widget makes.
void readRowsFromIndexWidgets(QAbstractItemView *view);
/// Makes the widget of a model row that has none yet, and returns it; the view's own when it has one.
using RowWidgetBuilder = std::function<QWidget *(int row)>;
/// The same for a view that builds its rows' widgets as they come into view: every row of its model is
/// a child, and reading one that has no widget yet has `build` make it. `build` lives as long as the view.
void readRowsFromIndexWidgets(QAbstractItemView *view, RowWidgetBuilder build);
/// The role under which the model of a view given to `readRowsFromModel` holds each row's value.
inline constexpr int valueRole = Qt::UserRole + 0x0A11;
/// Makes an item view that paints its rows (a list: one column) a list whose rows are each one element:
/// its label is the row's `Qt::AccessibleTextRole` (else its display text), its value the row's
/// `valueRole`; it is selected while the view's selection holds it, and its toggle action selects it as a
/// click does. The view itself reads its own label and hint, and no value.
void readRowsFromModel(QAbstractItemView *view);
/// The hint (what the element does or means) that is read after the label.
void setHint(QWidget *widget, const QString &hint);
/// Hides a decorative widget, and everything in it, from assistive technology.
void hide(QWidget *widget);

/// The texts as assistive technology gets them (what the tests check).
[[nodiscard]] QString label(QWidget *widget);
[[nodiscard]] QString value(QWidget *widget);
[[nodiscard]] QString hint(QWidget *widget);
[[nodiscard]] bool isSelected(QWidget *widget);
[[nodiscard]] bool isChecked(QWidget *widget);
[[nodiscard]] bool isHidden(QWidget *widget);

/// The system's Reduce Motion setting, which views read when they are about to animate: off until the
/// application sets it.
[[nodiscard]] bool reduceMotion();
void setReduceMotion(bool reduce);

} // namespace Accessibility
