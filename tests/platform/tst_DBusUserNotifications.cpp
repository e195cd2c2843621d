#include "platform/desktop/DBusUserNotifications.h"

#include "SessionBusStandIns.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString &serviceName = NotificationServiceStandIn::serviceName;
const QString &servicePath = NotificationServiceStandIn::servicePath;
class RecordingDelegate final : public UserNotificationsDelegate
{
public:
    QList<QVariantMap> clicks;
    void willPresent(const QVariantMap &, std::function<void(PresentationOptions)> completion) override
    {
        completion({});
    }
    void didReceive(const QVariantMap &userInfo, std::function<void()> completion) override
    {
        clicks.append(userInfo);
        completion();
    }
};

void sendSignal(QDBusConnection &connection, const QString &name, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(servicePath, serviceName, name);
    message.setArguments(arguments);
    QVERIFY(connection.send(message));
    // A round trip to the bus: the signal has reached it before anything sent afterwards.
    QVERIFY(connection.interface()->isServiceRegistered(serviceName).isValid());
}

} // namespace

class tst_DBusUserNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void postsAndReportsAClick();
    void ignoresClicksNotIssuedOrNotFromTheService();
    void withoutABusItIsUnavailable();
    void withoutAServiceTheSenderIsToldWhy();

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    QString m_address;
};

void tst_DBusUserNotifications::initTestCase()
{
    m_bus = std::make_unique<PrivateSessionBus>();
    if (m_bus->address().isEmpty())
        QSKIP("dbus-daemon is not available");
    m_address = m_bus->address();
}

void tst_DBusUserNotifications::cleanupTestCase()
{
    m_bus.reset();
}

void tst_DBusUserNotifications::postsAndReportsAClick()
{
    NotificationServiceStandIn service;
    QDBusConnection server = service.serveOn(m_address, u"server1"_s);
    QDBusConnection client = QDBusConnection::connectToBus(m_address, u"client1"_s);

    DBusUserNotifications center(client, u"Tessivo"_s);
    RecordingDelegate delegate;
    center.setDelegate(&delegate);
    std::optional<UserNotifications::AuthorizationStatus> status;
    center.getAuthorizationStatus([&](UserNotifications::AuthorizationStatus s) { status = s; });
    QTRY_COMPARE(status, UserNotifications::AuthorizationStatus::authorized);

    std::optional<std::optional<QString>> answer;
    center.add(
        {u"ID-1"_s, u"New permission"_s, u"Zoom was granted Camera."_s, true, {{u"grantKey"_s, u"k1"_s}}},
        [&answer](const std::optional<QString> &error) { answer = error; });
    QTRY_COMPARE(service.calls.size(), 1);
    QTRY_VERIFY(answer);
    QCOMPARE(*answer, std::nullopt);
    QCOMPARE(service.calls[0].summary, u"New permission"_s);
    QCOMPARE(service.calls[0].body, u"Zoom was granted Camera."_s);
    QCOMPARE(service.calls[0].actions.value(0), u"default"_s);
    QVERIFY(service.calls[0].hints.contains(u"sound-name"_s));

    // The bus hands the client the reply (with the id) before any signal the service sends later.
    sendSignal(server, u"ActionInvoked"_s, {101u, u"default"_s});
    QTRY_COMPARE(delegate.clicks.size(), 1);
    QCOMPARE(delegate.clicks[0], (QVariantMap{{u"grantKey"_s, u"k1"_s}}));
    center.setDelegate(nullptr);
    QVERIFY(server.unregisterService(serviceName));
    QDBusConnection::disconnectFromBus(u"client1"_s);
    QDBusConnection::disconnectFromBus(u"server1"_s);
}

void tst_DBusUserNotifications::ignoresClicksNotIssuedOrNotFromTheService()
{
    NotificationServiceStandIn service;
    QDBusConnection server = service.serveOn(m_address, u"server2"_s);
    QDBusConnection impostor = QDBusConnection::connectToBus(m_address, u"impostor"_s);
    QDBusConnection client = QDBusConnection::connectToBus(m_address, u"client2"_s);

    DBusUserNotifications center(client, u"Tessivo"_s);
    RecordingDelegate delegate;
    center.setDelegate(&delegate);
    center.add({u"ID-1"_s, u"T"_s, u"first"_s, false, {{u"grantKey"_s, u"first"_s}}}, {});
    center.add({u"ID-2"_s, u"T"_s, u"second"_s, false, {{u"grantKey"_s, u"second"_s}}}, {});
    center.add({u"ID-3"_s, u"T"_s, u"third"_s, false, {{u"grantKey"_s, u"third"_s}}}, {});
    QTRY_COMPARE(service.calls.size(), 3);

    sendSignal(impostor, u"ActionInvoked"_s, {101u, u"default"_s}); // not the service
    sendSignal(server, u"ActionInvoked"_s, {999u, u"default"_s});   // an id never issued
    sendSignal(server, u"ActionInvoked"_s, {101u, u"other"_s});     // not the click action
    sendSignal(server, u"NotificationClosed"_s, {102u, 2u});
    sendSignal(server, u"ActionInvoked"_s, {102u, u"default"_s});   // closed before
    sendSignal(server, u"ActionInvoked"_s, {103u, u"default"_s});   // the one that counts
    QTRY_COMPARE(delegate.clicks.size(), 1);
    QCOMPARE(delegate.clicks[0].value(u"grantKey"_s), QVariant(u"third"_s));
    center.setDelegate(nullptr);
    QDBusConnection::disconnectFromBus(u"client2"_s);
    QDBusConnection::disconnectFromBus(u"impostor"_s);
    QDBusConnection::disconnectFromBus(u"server2"_s);
}

void tst_DBusUserNotifications::withoutABusItIsUnavailable()
{
    QDBusConnection none = QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"none"_s);
    QVERIFY(!none.isConnected());
    DBusUserNotifications center(none, u"Tessivo"_s);
    std::optional<UserNotifications::AuthorizationStatus> status;
    center.getAuthorizationStatus([&](UserNotifications::AuthorizationStatus s) { status = s; });
    QTRY_COMPARE(status, UserNotifications::AuthorizationStatus::denied);
    center.add({u"ID"_s, u"T"_s, u"B"_s, true, {}}, {}); // dropped without complaint
    std::optional<std::optional<QString>> answer;
    center.add({u"ID"_s, u"T"_s, u"B"_s, true, {}},
               [&answer](const std::optional<QString> &error) { answer = error; });
    QTRY_VERIFY(answer);
    QCOMPARE(*answer, std::optional<QString>(u"there is no session bus"_s));
    QDBusConnection::disconnectFromBus(u"none"_s);
}

void tst_DBusUserNotifications::withoutAServiceTheSenderIsToldWhy()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_address, u"client3"_s);
    QVERIFY(!client.interface()->isServiceRegistered(serviceName).value());
    DBusUserNotifications center(client, u"Tessivo"_s);
    std::optional<std::optional<QString>> answer;
    center.add({u"ID"_s, u"T"_s, u"B"_s, true, {}},
               [&answer](const std::optional<QString> &error) { answer = error; });
    QTRY_VERIFY(answer);
    QCOMPARE(*answer, std::optional<QString>(u"no notification service is running"_s));
    QDBusConnection::disconnectFromBus(u"client3"_s);
}

QTEST_GUILESS_MAIN(tst_DBusUserNotifications)
#include "tst_DBusUserNotifications.moc"
