#pragma once

#include <Qt>

class QFrame;
class QWidget;

/// A one-pixel line in the separator colour, across (horizontal) or down (vertical) its layout cell.
[[nodiscard]] QFrame *divider(Qt::Orientation orientation, QWidget *parent = nullptr);
