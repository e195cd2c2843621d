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
    if (!(option.state & QStyle::State_Selected))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option.rect).adjusted(m_horizontalInset, 0, -m_horizontalInset, 0),
                         cornerRadius, cornerRadius);
    painter->fillPath(shape, option.palette.color(QPalette::Active, QPalette::Highlight));
    painter->restore();
}
