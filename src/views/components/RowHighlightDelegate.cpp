#include "views/components/RowHighlightDelegate.h"

#include <QPainter>
#include <QPainterPath>

RowHighlightDelegate::RowHighlightDelegate(QObject *parent, int horizontalInset)
    : QStyledItemDelegate(parent), m_horizontalInset(horizontalInset)
{
}

void RowHighlightDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &) const
{
    if (option.state & QStyle::State_Selected)
        paintRowHighlight(*painter, option.rect, option.palette, m_horizontalInset);
}

void paintRowHighlight(QPainter &painter, const QRectF &rowRect, const QPalette &palette, int horizontalInset)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rowRect.adjusted(horizontalInset, 0, -horizontalInset, 0),
                         RowHighlightDelegate::cornerRadius, RowHighlightDelegate::cornerRadius);
    painter.fillPath(shape, palette.color(QPalette::Active, QPalette::Highlight));
    painter.restore();
}
