#include "views/components/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr char elementProperty[] = "tessivoAccessibleElement";
constexpr char valueProperty[] = "tessivoAccessibleValue";
constexpr char roleProperty[] = "tessivoAccessibleRole";
constexpr char hiddenProperty[] = "tessivoAccessibleHidden";
constexpr char selectedProperty[] = "tessivoAccessibleSelected";
constexpr char checkedProperty[] = "tessivoAccessibleChecked";
constexpr char rowWidgetsProperty[] = "tessivoAccessibleRowWidgets";
constexpr char modelRowsProperty[] = "tessivoAccessibleModelRows";
constexpr char containerProperty[] = "tessivoAccessibleContainer";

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
        if (kind == QAccessible::Value) {
            if (const auto *combo = qobject_cast<const QComboBox *>(widget()))
                return combo->currentText();
            return widget()->property(valueProperty).toString();
        }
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
        if (const QVariant checked = widget()->property(checkedProperty); checked.isValid()) {
            result.checkable = true;
            result.checked = checked.toBool();
        }
        return result;
    }

    // A button made one element can still be pressed, and a combo box opened.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton *>(widget()))
            names.prepend(pressAction());
        if (qobject_cast<QComboBox *>(widget()))
            names.prepend(showMenuAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (auto *button = qobject_cast<QAbstractButton *>(widget()); button && name == pressAction()) {
            button->click();
            return;
        }
        if (auto *combo = qobject_cast<QComboBox *>(widget()); combo && name == showMenuAction()) {
            combo->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // One element: assistive technology reads the label, not the parts; a container reads both.
    int childCount() const override { return isContainer() ? QAccessibleWidget::childCount() : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return isContainer() ? QAccessibleWidget::child(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return isContainer() ? QAccessibleWidget::indexOfChild(child) : -1;
    }

private:
    [[nodiscard]] bool isContainer() const { return widget()->property(containerProperty).toBool(); }
};

/// The builders of the views that make their rows' widgets as they come into view.
QHash<const QObject *, Accessibility::RowWidgetBuilder> &rowWidgetBuilders()
{
    static QHash<const QObject *, Accessibility::RowWidgetBuilder> builders;
    return builders;
}

/// An item view read as a list of the widgets that show its rows, top to bottom.
class RowWidgetsAccessible final : public QAccessibleWidget
{
public:
    explicit RowWidgetsAccessible(QAbstractItemView *view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override
    {
        if (builder())
            return modelRowCount();
        return static_cast<int>(rows().size());
    }
    QAccessibleInterface *child(int index) const override
    {
        if (const Accessibility::RowWidgetBuilder *build = builder()) {
            if (index < 0 || index >= modelRowCount())
                return nullptr;
            QWidget *row = (*build)(index);
            return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
        }
        const QList<QWidget *> shown = rows();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index))
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (builder()) {
            const auto *view = static_cast<const QAbstractItemView *>(widget());
            const auto *row = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
            for (int index = 0; row && index < modelRowCount(); ++index) {
                if (view->indexWidget(view->model()->index(index, 0, view->rootIndex())) == row)
                    return index;
            }
            return -1;
        }
        return child ? static_cast<int>(rows().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    [[nodiscard]] const Accessibility::RowWidgetBuilder *builder() const
    {
        const auto found = rowWidgetBuilders().constFind(widget());
        return found != rowWidgetBuilders().cend() ? &*found : nullptr;
    }
    [[nodiscard]] int modelRowCount() const
    {
        const auto *view = static_cast<const QAbstractItemView *>(widget());
        return view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
    }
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

/// One row of an item view that paints its rows, read as one element from the view's model.
class ModelRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ModelRowAccessible(QAbstractItemView *view, int row) : m_view(view), m_row(row) {}

    bool isValid() const override { return index().isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const QModelIndex row = index();
        if (!row.isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString label = row.data(Qt::AccessibleTextRole).toString();
            return label.isEmpty() ? row.data(Qt::DisplayRole).toString() : label;
        }
        case QAccessible::Value:
            return row.data(Accessibility::valueRole).toString();
        case QAccessible::Description:
            return row.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const QModelIndex row = index();
        if (!row.isValid())
            return {};
        const QRect inViewport = m_view->visualRect(row);
        return inViewport.translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State result;
        const QModelIndex row = index();
        if (!row.isValid()) {
            result.invalid = true;
            return result;
        }
        result.selectable = true;
        result.focusable = true;
        result.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(row);
        result.focused = m_view->hasFocus() && m_view->currentIndex() == row;
        // A row scrolled out of the viewport is there but not on screen.
        if (!m_view->visualRect(row).intersects(m_view->viewport()->rect()))
            result.offscreen = true;
        return result;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        const QModelIndex row = index();
        if (name != toggleAction() || !row.isValid() || !m_view->selectionModel())
            return;
        // As a click does: selects the row; on the selected row of a single selection, clears it.
        QItemSelectionModel *selection = m_view->selectionModel();
        if (selection->isSelected(row))
            selection->select(row, QItemSelectionModel::Deselect);
        else
            selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    [[nodiscard]] const QAbstractItemView *view() const { return m_view.data(); }
    [[nodiscard]] int row() const { return m_row; }

private:
    [[nodiscard]] QModelIndex index() const
    {
        if (!m_view || !m_view->model())
            return {};
        const QAbstractItemModel *model = m_view->model();
        const QModelIndex root = m_view->rootIndex();
        return m_row < model->rowCount(root) ? model->index(m_row, 0, root) : QModelIndex();
    }

    QPointer<QAbstractItemView> m_view;
    int m_row;
};

/// An item view that paints its rows, read as a list of one element per row of its model. The rows'
/// interfaces are made when first asked for, kept by row number and dropped with the view.
class ModelRowsAccessible final : public QAccessibleWidget
{
public:
    explicit ModelRowsAccessible(QAbstractItemView *view) : QAccessibleWidget(view, QAccessible::List) {}

    ~ModelRowsAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const QAbstractItemModel *model = view()->model();
        return model ? model->rowCount(view()->rootIndex()) : 0;
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto known = m_rows.constFind(index); known != m_rows.cend())
            return QAccessible::accessibleInterface(*known);
        auto *row = new ModelRowAccessible(view(), index);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const ModelRowAccessible *>(child);
        return row && row->view() == view() && row->isValid() ? row->row() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    [[nodiscard]] QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *elementFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object->property(rowWidgetsProperty).toBool()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(object))
            return new RowWidgetsAccessible(view);
    }
    if (object->property(modelRowsProperty).toBool()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(object))
            return new ModelRowsAccessible(view);
    }
    if (!object->property(elementProperty).toBool() && !object->property(hiddenProperty).toBool() &&
        !object->property(containerProperty).toBool())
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
        widget->property(elementProperty).toBool() || widget->property(hiddenProperty).toBool() ||
        widget->property(containerProperty).toBool() || widget->property(rowWidgetsProperty).toBool() ||
        widget->property(modelRowsProperty).toBool();
    widget->setProperty(property, true);
    if (wasMarked)
        return;
    if (QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
        existing && !dynamic_cast<ElementAccessible *>(existing) &&
        !dynamic_cast<RowWidgetsAccessible *>(existing) && !dynamic_cast<ModelRowsAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

/// Sets one of the states kept in `property`, telling assistive technology when it changes (`changed`).
void setState(QWidget *widget, const char *property, bool on, const QAccessible::State &changed)
{
    const QVariant before = widget->property(property);
    if (before.isValid() && before.toBool() == on)
        return;
    widget->setProperty(property, on);
    if (QAccessible::isActive()) {
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

namespace Accessibility {

void setElement(QWidget *widget, const QString &label, const QString &value, QAccessible::Role role)
{
    widget->setProperty(roleProperty, static_cast<int>(role));
    widget->setProperty(valueProperty, value);
    widget->setAccessibleName(label);
    if (widget->property(hiddenProperty).toBool())
        widget->setProperty(hiddenProperty, false);
    mark(widget, elementProperty);
}

void setContainer(QWidget *widget, const QString &label)
{
    widget->setProperty(roleProperty, static_cast<int>(QAccessible::Grouping));
    widget->setAccessibleName(label);
    mark(widget, containerProperty);
}

void setComboBoxLabel(QComboBox *combo, const QString &label)
{
    setElement(combo, label, {}, QAccessible::ComboBox);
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
    QAccessible::State changed;
    changed.selected = true;
    setState(widget, selectedProperty, selected, changed);
}

void setChecked(QWidget *widget, bool checked)
{
    QAccessible::State changed;
    changed.checked = true;
    setState(widget, checkedProperty, checked, changed);
}

void readRowsFromIndexWidgets(QAbstractItemView *view)
{
    mark(view, rowWidgetsProperty);
}

void readRowsFromIndexWidgets(QAbstractItemView *view, RowWidgetBuilder build)
{
    if (!rowWidgetBuilders().contains(view)) {
        QObject::connect(view, &QObject::destroyed, view,
                         [key = static_cast<const QObject *>(view)] { rowWidgetBuilders().remove(key); });
    }
    rowWidgetBuilders().insert(view, std::move(build));
    mark(view, rowWidgetsProperty);
}

void readRowsFromModel(QAbstractItemView *view)
{
    mark(view, modelRowsProperty);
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

bool isChecked(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface && interface->state().checkable && interface->state().checked;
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
