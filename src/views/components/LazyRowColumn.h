#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;

/// A column of equally tall rows inside a scroll area that builds only the rows in view (and a few
/// beyond), so a list of hundreds costs what a screenful costs. The column is as tall as all its rows
/// would be, so the scroll bar tells the whole length; a row that leaves the view is hidden and given,
/// updated, to the next key that comes into view, and rows are made only while there are not enough.
///
/// The host names the rows by key, in order (`setKeys`); a built row whose key stays is kept and brought
/// up to date, so its focus and hover survive. The row height is the tallest size hint among the rows
/// built so far. Main thread only; the scroll area must outlive the column.
class LazyRowColumn final : public QWidget
{
    Q_OBJECT
public:
    /// Makes the row of the key at `index` (unparented).
    using Make = std::function<QWidget *(int index)>;
    /// Brings a row up to date with the key now at `index`: a kept row, or one taken over from another key.
    using Update = std::function<void(QWidget *row, int index)>;

    /// `area` is the scroll area the column lies in; `spacing` is the gap between rows.
    LazyRowColumn(QScrollArea *area, int spacing, Make make, Update update, QWidget *parent = nullptr);

    /// Shows rows for `keys`, in order: keeps and updates the built rows whose key stays, builds the
    /// ones in view that are missing, deletes the others.
    void setKeys(const QStringList &keys);
    [[nodiscard]] const QStringList &keys() const { return m_keys; }
    /// The rows showing a key now, top to bottom.
    [[nodiscard]] QList<QWidget *> builtRows() const;
    /// The row showing `key`; null when none does.
    [[nodiscard]] QWidget *row(const QString &key) const { return m_rows.value(key); }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Builds, places and deletes rows for what is in view now.
    void placeRows();
    /// The built row of the key at `index`, built now if it was not.
    QWidget *buildRow(int index);
    /// Hides a row that no longer shows its key and keeps it for another.
    void retire(QWidget *row);
    [[nodiscard]] int pitch() const { return m_rowHeight + m_spacing; }

    QScrollArea *m_area;
    int m_spacing;
    Make m_make;
    Update m_update;
    QStringList m_keys;
    QHash<QString, QWidget *> m_rows;
    QList<QWidget *> m_spare; ///< hidden rows that show no key
    int m_rowHeight = 0;
    bool m_placing = false;
};
