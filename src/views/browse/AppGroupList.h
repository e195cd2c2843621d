#pragma once

#include "views/browse/AppGroupRow.h"

#include <QListView>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QuickHoverHelp;

/// A list of `AppGroupRow`s with single selection: what the Apps page lists, and any page that lists
/// apps the same way. Rows are kept by app key: `setRows` inserts, removes, moves and redraws only the
/// rows that differ, so selection, keyboard focus and scroll position survive, and only the rows in view
/// are drawn. An app's icon is fetched (its file checked) when its row is first drawn, or asked about by
/// `showsIcon`, and again the first time after its path changes or `refreshIcons`.
///
/// The selection shown follows `showSelection` (which emits nothing); the user's choices (clicks, arrow
/// keys, Ctrl-click to clear) come out of `selectedByUser`. A click on the row shown as selected is a
/// choice too. Hovering the trusted seal or the risk badge of a row explains it (`QuickHoverHelp`).
/// Assistive technology reads each row as one element: the app's name and the row's value.
class AppGroupList final : public QListView
{
    Q_OBJECT
public:
    /// Fills the menu of the row of an app key (a right click or the menu key on it); an empty menu
    /// does not open.
    using MenuFill = std::function<void(QMenu &menu, const QString &appKey)>;

    explicit AppGroupList(QWidget *parent = nullptr);
    ~AppGroupList() override;

    /// Shows `rows`, in order; keys must be unique.
    void setRows(const QList<AppGroupRow> &rows);
    [[nodiscard]] QList<AppGroupRow> rows() const;
    [[nodiscard]] QStringList keys() const;
    /// The row of a listed key; none when not listed.
    [[nodiscard]] std::optional<AppGroupRow> row(const QString &key) const;
    /// Where a listed row is, in the viewport's coordinates; empty when not listed.
    [[nodiscard]] QRect rowRect(const QString &key) const;
    /// Whether the listed row draws an app's icon rather than the placeholder.
    [[nodiscard]] bool showsIcon(const QString &key) const;

    /// Marks the row of `key` as selected (none, or a key not listed: no row); emits nothing.
    void showSelection(const std::optional<QString> &key);
    [[nodiscard]] std::optional<QString> selectedKey() const;

    /// Checks the listed apps' files again and fetches their icons, each as its row is next drawn.
    void refreshIcons();

    void setMenuFill(MenuFill fill) { m_menuFill = std::move(fill); }
    /// The menu the row of `key` would open now (unparented, not shown).
    [[nodiscard]] std::unique_ptr<QMenu> buildMenu(const QString &key) const;

    /// The hover help of the seal or badge under the pointer, while there is one.
    [[nodiscard]] QuickHoverHelp *hoverHelp() const;

Q_SIGNALS:
    /// The user chose a row (or cleared the selection: none).
    void selectedByUser(const std::optional<QString> &appKey);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    class Model;
    class Delegate;
    class HoverSpot;

    void placeHoverSpot(const QPoint &position);

    Model *m_model = nullptr;
    HoverSpot *m_spot = nullptr;
    MenuFill m_menuFill;
    bool m_showingSelection = false;
};
