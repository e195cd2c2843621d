#include "views/support/ViewsTestMain.h"

#include "views/components/ApplicationStyle.h"

#include <QFont>
#include <QLocale>
#include <QStyle>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace ViewsTest {

void prepareEnvironment(QSize screen)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        // The platform reads its screen from this file when the application starts; it stays until the
        // process ends.
        static QTemporaryFile config;
        if (config.open()) {
            config.write(QStringLiteral(R"({"screens": [{"name": "Test", "x": 0, "y": 0, "width": %1, )"
                                        R"("height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, )"
                                        R"("dpr": 1}]})")
                             .arg(screen.width())
                             .arg(screen.height())
                             .toUtf8());
            config.flush();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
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
