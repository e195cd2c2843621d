#include "views/components/RowTag.h"

RowTag::RowTag(const QString &text, const QString &icon, const QColor &tint, QWidget *parent)
    : CapsuleLabel(tagCapsule(text, icon, tint), parent)
{
}
