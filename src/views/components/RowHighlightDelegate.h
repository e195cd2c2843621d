#pragma once

#include <QStyledItemDelegate>

/// The one selection look of the lists: a rounded rectangle in the highlight colour behind the row at
/// `rowRect`, inset from its sides by `horizontalInset`. The row's texts take the highlighted-text colour.
void paintRowHighlight(QPainter &painter, const QRectF &rowRect, const QPalette &palette,
                       int horizontalInset);

/// The item delegate of a list whose rows are widgets (`QListWidget::setItemWidget`): it draws only the
/// selection behind the selected row, a rounded rectangle in the highlight colour, inset from the row's
/// sides by `horizontalInset`; the row widget on top draws everything else.
class RowHighlightDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 5;

    explicit RowHighlightDelegate(QObject *parent = nullptr, int horizontalInset = 0);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int m_horizontalInset;
};
