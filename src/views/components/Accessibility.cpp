#include "views/components/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr char elementProperty[] = "tessivoAccessibleElement";
constexpr char valueProperty[] = "tessivoAccessibleValue";
constexpr char roleProperty[] = "tessivoAccessibleRole";
constexpr char hiddenProperty[] = "tessivoAccessibleHidden";
constexpr char selectedProperty[] = "tessivoAccessibleSelected";
constexpr char rowWidgetsProperty[] = "tessivoAccessibleRowWidgets";

bool reducedMotion = false;

/// The interface of a widget this helper describes: a single element with a value, or a hidden one.
class ElementAccessible final : public QAccessibleWidget
{
public:
    explicit ElementAccessible(QWidget *widget)
        : QAccessibleWidget(widget, static_cast<QAccessible::Role>(widget->property(roleProperty).toInt()))
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State result = QAccessibleWidget::state();
        if (widget()->property(hiddenProperty).toBool())
            result.invisible = true;
        if (const QVariant selected = widget()->property(selectedProperty); selected.isValid()) {
            result.selectable = true;
            result.selected = selected.toBool();
        }
        return result;
    }

    // A button made one element can still be pressed.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton *>(widget()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (auto *button = qobject_cast<QAbstractButton *>(widget()); button && name == pressAction()) {
            button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // One element: assistive technology reads the label, not the parts.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

/// An item view read as a list of the widgets that show its rows, top to bottom.
class RowWidgetsAccessible final : public QAccessibleWidget
{
public:
    explicit RowWidgetsAccessible(QAbstractItemView *view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return static_cast<int>(rows().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = rows();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index))
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? static_cast<int>(rows().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    [[nodiscard]] QList<QWidget *> rows() const
    {
        const auto *view = static_cast<const QAbstractItemView *>(widget());
        QList<QWidget *> shown;
        const QAbstractItemModel *model = view->model();
        if (!model)
            return shown;
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            if (QWidget *rowWidget = view->indexWidget(model->index(row, 0, view->rootIndex())))
                shown.append(rowWidget);
        }
        return shown;
    }
};

QAccessibleInterface *elementFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object->property(rowWidgetsProperty).toBool()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(object))
            return new RowWidgetsAccessible(view);
    }
    if (!object->property(elementProperty).toBool() && !object->property(hiddenProperty).toBool())
        return nullptr;
    return new ElementAccessible(static_cast<QWidget *>(object));
}

// Interfaces are cached per widget: one made before the widget was marked is dropped, so the next query
// goes through the factory.
void mark(QWidget *widget, const char *property)
{
    static const bool installed = [] {
        QAccessible::installFactory(elementFactory);
        return true;
    }();
    Q_UNUSED(installed);
    const bool wasMarked = widget->property(elementProperty).toBool() ||
                           widget->property(hiddenProperty).toBool() ||
                           widget->property(rowWidgetsProperty).toBool();
    widget->setProperty(property, true);
    if (wasMarked)
        return;
    if (QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
        existing && !dynamic_cast<ElementAccessible *>(existing) &&
        !dynamic_cast<RowWidgetsAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace

namespace Accessibility {

void setElement(QWidget *widget, const QString &label, const QString &value, QAccessible::Role role)
{
    widget->setProperty(roleProperty, static_cast<int>(role));
    widget->setProperty(valueProperty, value);
    widget->setAccessibleName(label);
    mark(widget, elementProperty);
}

void setValue(QWidget *widget, const QString &value)
{
    if (widget->property(valueProperty).toString() == value)
        return;
    widget->setProperty(valueProperty, value);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

void setSelected(QWidget *widget, bool selected)
{
    const QVariant before = widget->property(selectedProperty);
    if (before.isValid() && before.toBool() == selected)
        return;
    widget->setProperty(selectedProperty, selected);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void readRowsFromIndexWidgets(QAbstractItemView *view)
{
    mark(view, rowWidgetsProperty);
}

void setHint(QWidget *widget, const QString &hint)
{
    widget->setAccessibleDescription(hint);
}

void hide(QWidget *widget)
{
    if (!widget->property(roleProperty).isValid())
        widget->setProperty(roleProperty, static_cast<int>(QAccessible::Graphic));
    mark(widget, hiddenProperty);
}

QString label(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(QAccessible::Name) : QString();
}

QString value(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(QAccessible::Value) : QString();
}

QString hint(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(QAccessible::Description) : QString();
}

bool isSelected(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface && interface->state().selected;
}

bool isHidden(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return !interface || interface->state().invisible;
}

bool reduceMotion()
{
    return reducedMotion;
}

void setReduceMotion(bool reduce)
{
    reducedMotion = reduce;
}

} // namespace Accessibility
