#pragma once

#include "views/components/Refreshable.h"

#include <QSplitter>

#include <optional>

/// The list-and-detail page of the Apps, Permissions and Extensions pages, and the grant list of the
/// Review and High risk pages: a list column on the leading side and a detail column beside it, with a
/// divider the user can drag.
///
/// By default the list column is at least 300 wide (wider when its controls need more), the detail
/// column at least 360; neither can be dragged shut. The list takes its ideal width, less (down to its
/// minimum) where the detail would otherwise get less than its own ideal 440 (its minimum when it has no
/// ideal); the detail takes the rest, so a wider window widens the detail, where the names and rows need the
/// room. Once the user drags the divider, the list keeps the width the user gave it (as far as the detail's
/// minimum allows) and the detail takes up the difference when the window is resized. A refresh refreshes
/// both columns (each when it is `Refreshable`); the divider stays where it is. The split owns both columns.
/// When the focus in the detail has nowhere to go there (the detail emptied or moved on to another item), the
/// list in the list column takes it.
class ListDetailSplit final : public QSplitter, public Refreshable
{
    Q_OBJECT
public:
    static constexpr int listMinimumWidth = 300;
    /// Wide enough for a list row's name, caption and badge side by side.
    static constexpr int listIdealWidth = 340;
    static constexpr int detailMinimumWidth = 360;
    static constexpr int detailIdealWidth = 440;

    /// The columns' widths; a detail ideal of 0 means none.
    struct Columns
    {
        int listMinimum = listMinimumWidth;
        int listIdeal = listIdealWidth;
        int listMaximum = QWIDGETSIZE_MAX;
        int detailMinimum = detailMinimumWidth;
        int detailIdeal = detailIdealWidth;
    };

    ListDetailSplit(QWidget *list, QWidget *detail, QWidget *parent = nullptr);
    ListDetailSplit(QWidget *list, QWidget *detail, const Columns &columns, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *list() const { return widget(0); }
    [[nodiscard]] QWidget *detail() const { return widget(1); }

    void refresh() override;

protected:
    [[nodiscard]] QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place(int width);

    Columns m_columns;
    std::optional<int> m_userListWidth; ///< where the user dragged the divider to, if anywhere

};
