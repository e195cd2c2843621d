#include "app/ApplicationServices.h"
#include "platform/UserDefaults.h"
#include "views/components/Accessibility.h"
#include "views/components/Style.h"
#include "views/support/ViewsTestMain.h"

#include "FixtureRoot.h"
#include "SessionBusStandIns.h"

#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

// The program's views draw and animate by the desktop's contrast and motion settings, as the settings
// portal on the session bus reports them.
class tst_DesktopSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewsFollowTheDesktopsSettings();
    void cleanup();
};

void tst_DesktopSettings::viewsFollowTheDesktopsSettings()
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        QSKIP("dbus-daemon is not available");
    SettingsPortalStandIn portal;
    portal.settings[u"org.freedesktop.appearance"_s][u"contrast"_s] = 1u;
    const QDBusConnection server = portal.serveOn(bus.address(), u"portal"_s);

    FixtureRoot fixture;
    QTemporaryDir dataFolder;
    const Result<StartOptions> options = StartOptions::fromArguments(
        {u"tessivo"_s, u"--system-root"_s, fixture.root().rootDirectory(), u"--home"_s, fixture.home()});
    QVERIFY(options);
    {
        ApplicationSession session{std::make_unique<MemoryUserDefaults>(), dataFolder.path(),
                                   QDBusConnection::connectToBus(bus.address(), u"program"_s), QUrl()};
        const ApplicationServices services(*options, std::move(session));
        QTRY_COMPARE(Style::colorSchemeContrast(), ColorSchemeContrast::increased);
        QVERIFY(!Accessibility::reduceMotion());

        portal.change(u"org.freedesktop.appearance"_s, u"reduced-motion"_s, 1u);
        QTRY_VERIFY(Accessibility::reduceMotion());
        portal.change(u"org.freedesktop.appearance"_s, u"contrast"_s, 0u);
        QTRY_COMPARE(Style::colorSchemeContrast(), ColorSchemeContrast::standard);
        QVERIFY(Accessibility::reduceMotion());
    }
    QDBusConnection::disconnectFromBus(u"program"_s);
    QDBusConnection::disconnectFromBus(u"portal"_s);
}

void tst_DesktopSettings::cleanup()
{
    Style::setColorSchemeContrast(ColorSchemeContrast::standard);
    Accessibility::setReduceMotion(false);
}

TESSIVO_VIEWS_TEST_MAIN(tst_DesktopSettings)
#include "tst_DesktopSettings.moc"
