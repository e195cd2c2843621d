#include "views/support/ViewsTestMain.h"

#include "views/components/ApplicationStyle.h"

#include <QFont>
#include <QLocale>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace ViewsTest {

void prepareEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("TZ", "UTC");
}

void prepareApplication(QApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    application.setStyle(makeApplicationStyle());
    application.setPalette(application.style()->standardPalette());
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferNoHinting);
    application.setFont(font);
}

} // namespace ViewsTest
