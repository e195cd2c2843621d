#include "app/ApplicationLook.h"

#include "views/components/ApplicationStyle.h"
#include "views/components/Style.h"

#include <QApplication>
#include <QStyle>

void applyApplicationLook(QApplication &application)
{
    application.setStyle(makeApplicationStyle());
    application.setPalette(applicationPalette(*application.style()));
    QFont font = QApplication::font();
    font.setPixelSize(Style::pixelSize(TextStyle::Body));
    application.setFont(font);
}
