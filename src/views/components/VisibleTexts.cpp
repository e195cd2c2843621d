#include "views/components/VisibleTexts.h"

#include "views/components/DrawnTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

/// One thing on screen to read, where it lies: some texts, or a child widget to read in turn.
struct Node
{
    QRect rect;
    QStringList texts;
    QWidget *child = nullptr;
};

/// Sorts into reading order: rows from top to bottom; a node joins the row of the first node above it
/// when it starts before that node's middle; within a row, from the leading edge.
template <typename Item, typename RectOf>
void sortForReading(QList<Item> &items, RectOf rectOf, bool rightToLeft)
{
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        const QRect ra = rectOf(a);
        const QRect rb = rectOf(b);
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    QList<Item> ordered;
    ordered.reserve(items.size());
    qsizetype start = 0;
    while (start < items.size()) {
        const QRect first = rectOf(items.at(start));
        qsizetype end = start + 1;
        while (end < items.size() && rectOf(items.at(end)).top() < first.center().y())
            ++end;
        QList<Item> line = items.mid(start, end - start);
        std::stable_sort(line.begin(), line.end(), [&](const Item &a, const Item &b) {
            return rightToLeft ? rectOf(a).right() > rectOf(b).right() : rectOf(a).left() < rectOf(b).left();
        });
        ordered.append(line);
        start = end;
    }
    items = ordered;
}

QStringList lines(const QString &text)
{
    QStringList result;
    for (const QString &line : text.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            result.append(line);
    }
    return result;
}

QString withoutMnemonics(QString text)
{
    // "&&" stands for "&"; a single "&" marks the shortcut letter.
    text.replace(u"&&"_s, QChar(0xE000));
    text.remove(u'&');
    text.replace(QChar(0xE000), u'&');
    return text;
}

QString labelText(const QLabel *label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

/// The texts a widget shows itself, apart from its child widgets.
QStringList ownTexts(const QWidget *widget)
{
    if (const auto *drawn = dynamic_cast<const DrawnTexts *>(widget))
        return drawn->drawnTexts();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return lines(labelText(label));
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return lines(withoutMnemonics(button->text()));
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        if (edit->echoMode() != QLineEdit::Normal)
            return {};
        return lines(edit->text().isEmpty() ? edit->placeholderText() : edit->text());
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable() ? QStringList() : lines(combo->currentText());
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return lines(withoutMnemonics(group->title()));
    if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
        QStringList result;
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->isTabVisible(index))
                result.append(lines(withoutMnemonics(tabs->tabText(index))));
        }
        return result;
    }
    if (const auto *menuBar = qobject_cast<const QMenuBar *>(widget)) {
        QStringList result;
        for (const QAction *action : menuBar->actions()) {
            if (action->isVisible())
                result.append(lines(withoutMnemonics(action->text())));
        }
        return result;
    }
    if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
        QStringList result;
        for (const QAction *action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator())
                result.append(lines(withoutMnemonics(action->text())));
        }
        return result;
    }
    return {};
}

bool isHidden(const QAbstractItemView *view, const QModelIndex &index)
{
    if (const auto *list = qobject_cast<const QListView *>(view))
        return list->isRowHidden(index.row());
    if (const auto *table = qobject_cast<const QTableView *>(view))
        return table->isRowHidden(index.row()) || table->isColumnHidden(index.column());
    if (const auto *tree = qobject_cast<const QTreeView *>(view))
        return tree->isRowHidden(index.row(), index.parent()) || tree->isColumnHidden(index.column());
    return false;
}

/// The rows of an item view that lie in its viewport, as nodes in the viewport's coordinates; rows
/// shown through a widget of their own are read from that widget.
void addItemNodes(const QAbstractItemView *view, QList<Node> &nodes)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const QRect viewport = view->viewport()->rect();
    const auto *tree = qobject_cast<const QTreeView *>(view);
    const auto *list = qobject_cast<const QListView *>(view);
    std::function<void(const QModelIndex &)> addRows = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if (list && column != list->modelColumn())
                    continue;
                const QModelIndex index = model->index(row, column, parent);
                if (isHidden(view, index) || view->indexWidget(index))
                    continue;
                const QRect rect = view->visualRect(index);
                if (!rect.isValid() || !rect.intersects(viewport))
                    continue;
                const QStringList texts = lines(index.data(Qt::DisplayRole).toString());
                if (!texts.isEmpty())
                    nodes.append({rect, texts, nullptr});
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (tree && tree->isExpanded(first))
                addRows(first);
        }
    };
    addRows(view->rootIndex());
}

void addHeaderNodes(const QHeaderView *header, QList<Node> &nodes)
{
    const QAbstractItemModel *model = header->model();
    if (!model)
        return;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const int position = header->sectionViewportPosition(logical);
        const int size = header->sectionSize(logical);
        const QRect rect = header->orientation() == Qt::Horizontal
                               ? QRect(position, 0, size, header->height())
                               : QRect(0, position, header->width(), size);
        if (!rect.intersects(header->viewport()->rect()))
            continue;
        const QStringList texts =
            lines(model->headerData(logical, header->orientation(), Qt::DisplayRole).toString());
        if (!texts.isEmpty())
            nodes.append({rect, texts, nullptr});
    }
}

/// Whether some of `widget` lies inside every one of its ancestors (not scrolled or cut out of view).
bool isInView(const QWidget *widget)
{
    QRect area = widget->rect();
    for (const QWidget *step = widget; !step->isWindow() && step->parentWidget();
         step = step->parentWidget()) {
        area.translate(step->pos());
        area &= step->parentWidget()->rect();
        if (area.isEmpty())
            return false;
    }
    return !area.isEmpty();
}

void collect(QWidget *widget, QStringList &out)
{
    out.append(ownTexts(widget));
    QList<Node> nodes;
    if (const auto *header = qobject_cast<const QHeaderView *>(widget->parentWidget());
        header && header->viewport() == widget)
        addHeaderNodes(header, nodes);
    else if (const auto *view = qobject_cast<const QAbstractItemView *>(widget->parentWidget());
             view && view->viewport() == widget)
        addItemNodes(view, nodes);
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow() || !child->isVisible() || !isInView(child))
            continue;
        nodes.append({child->geometry(), {}, child});
    }
    sortForReading(
        nodes, [](const Node &node) { return node.rect; }, widget->isRightToLeft());
    for (const Node &node : std::as_const(nodes)) {
        if (node.child)
            collect(node.child, out);
        else
            out.append(node.texts);
    }
}

QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').trimmed();
}

void collectAccessible(QAccessibleInterface *element, QStringList &out)
{
    const QAccessible::State state = element->state();
    if (state.invisible || state.offscreen)
        return;
    // A scroll bar holds no words, only a position; a widget scrolled or cut out of view is not read.
    if (element->role() == QAccessible::ScrollBar)
        return;
    if (const auto *widget = qobject_cast<const QWidget *>(element->object()); widget && !isInView(widget))
        return;
    const QString label = oneLine(element->text(QAccessible::Name));
    const QString value = oneLine(element->text(QAccessible::Value));
    if (!label.isEmpty() || !value.isEmpty())
        out.append(QString(label + u" | "_s + value).trimmed());

    QList<QAccessibleInterface *> children;
    for (int index = 0; index < element->childCount(); ++index) {
        if (QAccessibleInterface *child = element->child(index))
            children.append(child);
    }
    sortForReading(
        children, [](QAccessibleInterface *child) { return child->rect(); },
        QGuiApplication::layoutDirection() == Qt::RightToLeft);
    for (QAccessibleInterface *child : std::as_const(children))
        collectAccessible(child, out);
}

} // namespace

namespace VisibleTexts {

QList<QWidget *> openWindowsOver(const QWidget *window)
{
    QList<QWidget *> windows;
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
        if (candidate == window || !candidate->isVisible())
            continue;
        const Qt::WindowType type = candidate->windowType();
        if (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Popup)
            windows.append(candidate);
    }
    const QWidget *activeModal = QApplication::activeModalWidget();
    const auto layer = [activeModal](const QWidget *open) {
        return open->windowType() == Qt::Popup ? 2 : open == activeModal ? 1 : 0;
    };
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const QWidget *a, const QWidget *b) { return layer(a) < layer(b); });
    return windows;
}

QStringList texts(QWidget *root)
{
    QStringList out;
    if (root && root->isVisible())
        collect(root, out);
    return out;
}

QStringList accessibilityLines(QWidget *root)
{
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    if (QAccessibleInterface *element = QAccessible::queryAccessibleInterface(root))
        collectAccessible(element, out);
    return out;
}

QStringList report(QWidget *window)
{
    const QList<QWidget *> over = openWindowsOver(window);
    QStringList out = texts(window);
    for (QWidget *open : over)
        out.append(texts(open));
    out.append(accessibilityLines(window));
    for (QWidget *open : over)
        out.append(accessibilityLines(open));
    return out;
}

} // namespace VisibleTexts
