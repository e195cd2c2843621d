#include "views/components/RowButton.h"

RowButton::RowButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

void RowButton::paintEvent(QPaintEvent *)
{
    // Nothing of its own: the row's content is its children, its focus the shared keyboard ring.
}
