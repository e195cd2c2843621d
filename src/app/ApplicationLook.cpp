#include "app/ApplicationLook.h"

#include "views/components/Style.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

void applyApplicationLook(QApplication &application)
{
    application.setStyle(QStyleFactory::create(u"Fusion"_s));
    QPalette palette = application.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x7A, 0xFF));
    application.setPalette(palette);
    QFont font = QApplication::font();
    font.setPixelSize(Style::pixelSize(TextStyle::Body));
    application.setFont(font);
}
