#include "app/ApplicationLook.h"

#include "platform/AccessibilityDisplay.h"
#include "views/components/Accessibility.h"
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

void followAccessibilityDisplay(AccessibilityDisplay &display)
{
    const auto apply = [&display] {
        Style::setColorSchemeContrast(display.shouldIncreaseContrast() ? ColorSchemeContrast::increased
                                                                       : ColorSchemeContrast::standard);
        Accessibility::setReduceMotion(display.shouldReduceMotion());
    };
    apply();
    display.setChangeHandler(apply);
}
