#include "views/components/Divider.h"

#include "views/components/Style.h"

#include <QFrame>

QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Style::color(StyleColor::Separator, palette));
    line->setPalette(palette);
    return line;
}
