#include "views/components/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr char elementProperty[] = "tessivoAccessibleElement";
constexpr char valueProperty[] = "tessivoAccessibleValue";
constexpr char roleProperty[] = "tessivoAccessibleRole";
constexpr char hiddenProperty[] = "tessivoAccessibleHidden";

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

QAccessibleInterface *elementFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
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
    const bool wasMarked =
        widget->property(elementProperty).toBool() || widget->property(hiddenProperty).toBool();
    widget->setProperty(property, true);
    if (wasMarked)
        return;
    if (QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
        existing && !dynamic_cast<ElementAccessible *>(existing))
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

bool isHidden(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return !interface || interface->state().invisible;
}

} // namespace Accessibility
