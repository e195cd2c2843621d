#include "platform/desktop/PortalAccessibilityDisplay.h"

#include "SessionBusStandIns.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString appearance = u"org.freedesktop.appearance"_s;
const QString contrast = u"contrast"_s;
const QString reducedMotion = u"reduced-motion"_s;

// Any key but contrast reads reduced motion, and the two keys in use cover every call.
bool setting(const AccessibilityDisplay &display, const QString &key)
{
    return key == contrast ? display.shouldIncreaseContrast() : display.shouldReduceMotion();
}

} // namespace

class tst_PortalAccessibilityDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readsTheSettingsAtStart_data();
    void readsTheSettingsAtStart();
    void followsThePortalsChanges();
    void withoutAPortalContrastIsStandardAndMotionOn();

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    // The bus address that every named connection in the tests is opened on.
    QString m_address;
};

void tst_PortalAccessibilityDisplay::initTestCase()
{
    m_bus = std::make_unique<PrivateSessionBus>();
    // Without a dbus-daemon the bus has no address, and every test is skipped.
    if (m_bus->address().isEmpty())
        QSKIP("dbus-daemon is not available");
    m_address = m_bus->address();
}

void tst_PortalAccessibilityDisplay::cleanupTestCase()
{
    m_bus.reset();
}

void tst_PortalAccessibilityDisplay::readsTheSettingsAtStart_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value"); // invalid: the portal has no such key
    QTest::addColumn<bool>("on");
    for (const QString &key : {contrast, reducedMotion}) {
        const QByteArray name = key.toUtf8();
        // Only the unsigned 1 counts as on. The unsigned 2 is unknown, the signed 1 has another
        // type, and a missing key reads as off.
        QTest::addRow("%s 1", name.data()) << key << QVariant(1u) << true;
        QTest::addRow("%s 0", name.data()) << key << QVariant(0u) << false;
        QTest::addRow("%s unknown value", name.data()) << key << QVariant(2u) << false;
        QTest::addRow("%s not a u", name.data()) << key << QVariant(1) << false;
        QTest::addRow("%s missing", name.data()) << key << QVariant() << false;
    }
}

void tst_PortalAccessibilityDisplay::readsTheSettingsAtStart()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, on);
    // The other setting is on in every case: when it is, the read has arrived.
    const QString other = key == contrast ? reducedMotion : contrast;
    SettingsPortalStandIn portal;
    portal.settings[appearance][other] = 1u;
    if (value.isValid())
        portal.settings[appearance][key] = value;
    // The same key set to 1 in another namespace must not be taken for the appearance setting.
    portal.settings[u"org.freedesktop.other"_s][key] = 1u;
    QDBusConnection server = portal.serveOn(m_address, u"portal"_s);
    {
        PortalAccessibilityDisplay display(QDBusConnection::connectToBus(m_address, u"client"_s));
        int changes = 0;
        display.setChangeHandler([&changes] { ++changes; });
        // Polls until the other setting turns on, which shows the initial read has arrived.
        QTRY_VERIFY(setting(display, other));
        QCOMPARE(setting(display, key), on);
        // The handler runs once for each setting that turned on: once for the other setting, and a
        // second time when the key under test reads as on.
        QCOMPARE(changes, on ? 2 : 1);
    }
    // The display is gone by now, so its connection can be dropped before the portal's name and
    // connection.
    QDBusConnection::disconnectFromBus(u"client"_s);
    QVERIFY(server.unregisterService(SettingsPortalStandIn::serviceName));
    QDBusConnection::disconnectFromBus(u"portal"_s);
}

void tst_PortalAccessibilityDisplay::followsThePortalsChanges()
{
    SettingsPortalStandIn portal;
    portal.settings[appearance][contrast] = 1u;
    QDBusConnection server = portal.serveOn(m_address, u"portal"_s);
    // A second connection, used to send a SettingChanged signal that does not come from the
    // portal's name.
    QDBusConnection impostor = QDBusConnection::connectToBus(m_address, u"impostor"_s);
    {
        PortalAccessibilityDisplay display(QDBusConnection::connectToBus(m_address, u"client"_s));
        int changes = 0;
        display.setChangeHandler([&changes] { ++changes; });
        QTRY_VERIFY(display.shouldIncreaseContrast());
        // The initial read that turned contrast on counts as one change.
        QCOMPARE(changes, 1);

        portal.change(appearance, reducedMotion, 1u);
        QTRY_VERIFY(display.shouldReduceMotion());
        QCOMPARE(changes, 2);
        QVERIFY(display.shouldIncreaseContrast());

        // Ignored: another namespace, another key, a value that is already so, a sender that is not the
        // portal. Each signal reaches the client before the ones sent after it.
        portal.change(u"org.gnome.desktop.a11y.interface"_s, contrast, 0u);
        portal.change(appearance, u"color-scheme"_s, 0u);
        portal.change(appearance, reducedMotion, 1u);
        QDBusMessage forged = QDBusMessage::createSignal(SettingsPortalStandIn::servicePath,
                                                         u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s);
        forged.setArguments({appearance, contrast, QVariant::fromValue(QDBusVariant(0u))});
        // The call on the same connection is answered only after the bus has taken the forged
        // signal, and it shows the portal's name is still registered, so the signal came from
        // another sender.
        QVERIFY(impostor.send(forged));
        QVERIFY(impostor.interface()->isServiceRegistered(SettingsPortalStandIn::serviceName).value());
        portal.change(appearance, reducedMotion, 7u); // unknown: as 0
        QTRY_VERIFY(!display.shouldReduceMotion());
        QVERIFY(display.shouldIncreaseContrast());
        // Only the change to 7 counted: the ignored signals left the count at 2, and this change
        // raised it to 3.
        QCOMPARE(changes, 3);

        portal.change(appearance, contrast, 0u);
        QTRY_VERIFY(!display.shouldIncreaseContrast());
        QCOMPARE(changes, 4);
    }
    QDBusConnection::disconnectFromBus(u"client"_s);
    QDBusConnection::disconnectFromBus(u"impostor"_s);
    QVERIFY(server.unregisterService(SettingsPortalStandIn::serviceName));
    QDBusConnection::disconnectFromBus(u"portal"_s);
}

void tst_PortalAccessibilityDisplay::withoutAPortalContrastIsStandardAndMotionOn()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_address, u"alone"_s);
    {
        PortalAccessibilityDisplay display(client);
        int changes = 0;
        display.setChangeHandler([&changes] { ++changes; });
        // The bus answers in order: once a later call has its answer, the read has had its own (an error).
        QVERIFY(client.interface()->isServiceRegistered(u"org.freedesktop.DBus"_s).value());
        // Runs the queued events, so the error reply is handled before the checks.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!display.shouldIncreaseContrast());
        QVERIFY(!display.shouldReduceMotion());
        // A failed read is no change, and both settings keep their defaults.
        QCOMPARE(changes, 0);
    }
    QDBusConnection::disconnectFromBus(u"alone"_s);

    // A connection to a bus path that does not exist never connects. The display built on it still
    // reports both settings off.
    const QDBusConnection none = QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"none"_s);
    PortalAccessibilityDisplay display(none);
    QVERIFY(!display.shouldIncreaseContrast());
    QVERIFY(!display.shouldReduceMotion());
    QDBusConnection::disconnectFromBus(u"none"_s);
}

QTEST_GUILESS_MAIN(tst_PortalAccessibilityDisplay)
#include "tst_PortalAccessibilityDisplay.moc"
