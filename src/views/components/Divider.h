#pragma once

#include <Qt>

class QFrame;
class QWidget;

/// A one-pixel line in the separator colour: horizontal between stacked rows, vertical between columns.
[[nodiscard]] QFrame *makeDivider(Qt::Orientation orientation, QWidget *parent = nullptr);
