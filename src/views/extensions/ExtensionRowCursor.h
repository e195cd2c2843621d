#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class ExtensionRow;
class QScrollArea;

/// The keyboard's way through the rows of the Extensions detail, which read as one list: together they
/// make one Tab stop, the row the focus was on last (the first row until then); Up and Down move the focus,
/// and its ring, to the row above or below, Home and End to the first and the last, each brought into view
/// in the scroll area. A click on a row makes it the stop too. The menu keys on a row are the row's own
/// (`KeyboardContextMenu::forRow`). Main thread only.
class ExtensionRowCursor final : public QObject
{
public:
    /// `area` scrolls the rows; it must outlive the cursor.
    explicit ExtensionRowCursor(QScrollArea &area, QObject *parent = nullptr);

    /// The rows shown now, top to bottom; called after every change of them. The stop stays on its row
    /// while the row is shown, else it goes to the first row.
    void setRows(const QList<ExtensionRow *> &rows);
    /// The row Tab stops at; null while there is no row.
    [[nodiscard]] ExtensionRow *tabStop() const { return m_stop; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTabStop(ExtensionRow *row);

    QScrollArea &m_area;
    QList<QPointer<ExtensionRow>> m_rows;
    QPointer<ExtensionRow> m_stop;
};
