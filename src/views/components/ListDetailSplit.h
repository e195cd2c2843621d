#pragma once

#include "views/components/Refreshable.h"

#include <QSplitter>

/// The list-and-detail page of the Apps, Permissions and Extensions pages, and the grant list of the
/// Review and High risk pages: a list column on the leading side and a detail column beside it, with a
/// divider the user can drag.
///
/// By default the list column is at least 300 wide, the detail column at least 360; neither can be
/// dragged shut. The detail column starts at its ideal 440 (less when the area is too narrow for that and
/// the list's minimum) and keeps the width the user gave it when the window is resized: the list takes up
/// the difference. Other `Columns` may give the list the ideal width instead; the list then keeps its
/// width and the detail takes up the difference. A refresh refreshes both columns (each when it is
/// `Refreshable`); the divider stays where it is. The split owns both columns.
class ListDetailSplit final : public QSplitter, public Refreshable
{
    Q_OBJECT
public:
    static constexpr int listMinimumWidth = 300;
    static constexpr int detailMinimumWidth = 360;
    static constexpr int detailIdealWidth = 440;

    /// The columns' widths. Exactly one column has an ideal width (0: none); that column keeps its width
    /// when the split is resized.
    struct Columns
    {
        int listMinimum = listMinimumWidth;
        int listIdeal = 0;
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

private:
    Columns m_columns;
    bool m_placed = false;
};
