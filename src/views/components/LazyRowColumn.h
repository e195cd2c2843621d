#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;

/// A column of rows inside a scroll area that builds only the rows in view, a screenful below them and a
/// few beyond, so a list of thousands costs what a few screenfuls cost. The column is as tall as all its
/// rows would be (its size hint), so the scroll bar tells the whole length and the layouts around it place
/// what follows; a row that leaves the view is hidden and given, updated, to the next key that comes into
/// view, and rows are made only while there are not enough.
///
/// Rows of one shape are equally tall at one width (`setShape`; by default every row has the same shape):
/// each shape is measured once per width, on a row of that shape, at the column's width. The rows that Tab
/// stops in (`setTabStop`) nearest to the built ones on either side are built too, wherever they are, so
/// Tab and Shift-Tab reach them (and bring them into view); so is the row holding the keyboard focus.
///
/// The host names the rows by key, in order (`setKeys`); a built row whose key stays is kept and brought
/// up to date, so its focus and hover survive. The column may lie deep in the scroll area's content: it
/// follows its own moves and those of its parents. Without a scroll area every row is built. Main thread
/// only; the scroll area must outlive the column.
class LazyRowColumn final : public QWidget
{
    Q_OBJECT
public:
    /// Makes the row of the key at `index` (unparented).
    using Make = std::function<QWidget *(int index)>;
    /// Brings a row up to date with the key now at `index`: a kept row, or one taken over from another key.
    using Update = std::function<void(QWidget *row, int index)>;
    /// The shape of the row of the key at `index`: rows of one shape are equally tall at one width.
    using Shape = std::function<int(int index)>;
    /// Whether the row of the key at `index` holds a control that Tab stops at.
    using TabStop = std::function<bool(int index)>;

    /// `area` is the scroll area the column lies in (or none); `spacing` is the gap between rows.
    LazyRowColumn(QScrollArea *area, int spacing, Make make, Update update, QWidget *parent = nullptr);

    /// Both are read at each `setKeys`.
    void setShape(Shape shape) { m_shape = std::move(shape); }
    void setTabStop(TabStop tabStop) { m_tabStop = std::move(tabStop); }

    /// Shows rows for `keys`, in order: keeps and updates the built rows whose key stays, builds the
    /// ones in view that are missing, retires the others.
    void setKeys(const QStringList &keys);
    [[nodiscard]] const QStringList &keys() const { return m_keys; }
    /// The rows showing a key now, top to bottom.
    [[nodiscard]] QList<QWidget *> builtRows() const;
    /// The row showing `key`; null when none does.
    [[nodiscard]] QWidget *row(const QString &key) const { return m_rows.value(key); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    /// Builds, places and retires rows for what is in view now.
    void placeRows();
    /// Measures the shapes at the current width and sets every row's top.
    void measure();
    /// The indices of the rows to build now, ascending.
    [[nodiscard]] QList<int> wantedRows() const;
    /// The index of the row at `y` (the last whose top is at or above it); -1 above the first.
    [[nodiscard]] int rowAt(int y) const;
    /// The built row of the key at `index`, built now if it was not.
    QWidget *buildRow(int index);
    /// Hides a row that no longer shows its key and keeps it for another.
    void retire(QWidget *row);
    [[nodiscard]] int heightOf(QWidget *row) const;
    /// Has the layouts from the column up to the scroll area's content take its new height.
    void tellParentsTheHeight();
    /// Follows the moves of the parents between the column and the scroll area's content.
    void watchParents();

    QScrollArea *m_area;
    int m_spacing;
    Make m_make;
    Update m_update;
    Shape m_shape;
    TabStop m_tabStop;
    QStringList m_keys;
    QHash<QString, int> m_indexOf; ///< the position of each key in `m_keys`
    QList<int> m_shapes;           ///< each key's row shape
    QList<int> m_stops;            ///< the positions of the rows Tab stops in, ascending
    QList<int> m_tops;             ///< each row's top, then the column's height plus one spacing
    QHash<int, int> m_shapeHeights; ///< measured at `m_measuredWidth`
    int m_measuredWidth = -1;
    bool m_measured = false;
    QHash<QString, QWidget *> m_rows;
    QList<QWidget *> m_spare; ///< hidden rows that show no key
    QList<QPointer<QWidget>> m_watched;
    int m_height = 0;
    bool m_placing = false;
};
