#pragma once

#include "views/components/Capsule.h"

/// A small tinted capsule with a symbol and a short text, such as "Needs review". Text shown as given.
class RowTag final : public CapsuleLabel
{
    Q_OBJECT
public:
    RowTag(const QString &text, const QString &icon, const QColor &tint, QWidget *parent = nullptr);
};
