/*
 * Tests NotificationManager against FakeUserNotifications, which records authorization requests
 * and posted notifications and holds status answers until deliverPending runs. Authorization is
 * asked only when the delivered status is notDetermined, and only after that delivery. Other tests
 * check a posted notification's title, body, sound, grant key and identifier, the options for
 * showing while frontmost, and clicks through didReceive, which hand a usable grant key to onOpen,
 * complete at once and emit activationRequested on a later event-loop turn. A destroyed manager
 * must leave the centre's delegate role.
 */
#include "FakeServices.h"
#include "model/NotificationManager.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using Status = UserNotifications::AuthorizationStatus;

class tst_NotificationManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestAuthorizationAsksOnlyWhileUndecided_data();
    void requestAuthorizationAsksOnlyWhileUndecided();
    void newGrantNotificationContent();
    void everyRequestHasItsOwnIdentifier();
    void presentsBannerWithSoundWhileFrontmost();
    void clickHandsTheGrantKeyToOnOpen();
    void clickWithoutUsableGrantKeyStillActivatesAndCompletes_data();
    void clickWithoutUsableGrantKeyStillActivatesAndCompletes();
    void destroyedManagerLeavesTheDelegateRole();
};

void tst_NotificationManager::requestAuthorizationAsksOnlyWhileUndecided_data()
{
    // Of the five statuses, only notDetermined leads to a request.
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("asks");
    QTest::addRow("not determined") << Status::notDetermined << true;
    QTest::addRow("denied") << Status::denied << false;
    QTest::addRow("authorized") << Status::authorized << false;
    QTest::addRow("provisional") << Status::provisional << false;
    QTest::addRow("ephemeral") << Status::ephemeral << false;
}

void tst_NotificationManager::requestAuthorizationAsksOnlyWhileUndecided()
{
    QFETCH(Status, status);
    QFETCH(bool, asks);
    FakeUserNotifications center;
    center.status = status;
    NotificationManager manager(center);
    manager.requestAuthorizationIfNeeded();
    QVERIFY(center.authorizationRequests.isEmpty()); // the status arrives later
    // Runs the held status answer; only now can the manager decide whether to ask.
    center.deliverPending();
    if (asks) {
        QCOMPARE(center.authorizationRequests.size(), 1);
        // The request asks for alerts and sounds together.
        QCOMPARE(center.authorizationRequests.first(),
                 UserNotifications::AuthorizationOption::alert | UserNotifications::AuthorizationOption::sound);
    } else {
        QVERIFY(center.authorizationRequests.isEmpty());
    }
}

void tst_NotificationManager::newGrantNotificationContent()
{
    FakeUserNotifications center;
    center.status = Status::denied; // posting checks no status
    NotificationManager manager(center);
    // A placeholder-like sequence in the app name must reach the body unchanged.
    manager.notifyNewGrant(u"Zoom %2"_s, u"Camera"_s, u"a2V5"_s);
    QCOMPARE(center.posted.size(), 1);
    const UserNotifications::Request &request = center.posted.first();
    QCOMPARE(request.title, u"New permission"_s);
    QCOMPARE(request.body, u"Zoom %2 was granted Camera."_s);
    QVERIFY(request.defaultSound);
    // The grant key travels in userInfo under grantKey so a later click can hand it back.
    QCOMPARE(request.userInfo, (QVariantMap{{u"grantKey"_s, u"a2V5"_s}}));
    // The identifier must be an uppercase UUID.
    static const QRegularExpression uuid(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
    QVERIFY2(uuid.match(request.identifier).hasMatch(), qPrintable(request.identifier));
}

void tst_NotificationManager::everyRequestHasItsOwnIdentifier()
{
    FakeUserNotifications center;
    NotificationManager manager(center);
    manager.notifyNewGrant(u"A"_s, u"Camera"_s, u"k1"_s);
    // The same arguments twice still give two identifiers, so the second notification does not
    // replace the first.
    manager.notifyNewGrant(u"A"_s, u"Camera"_s, u"k1"_s);
    QCOMPARE(center.posted.size(), 2);
    QCOMPARE_NE(center.posted[0].identifier, center.posted[1].identifier);
}

void tst_NotificationManager::presentsBannerWithSoundWhileFrontmost()
{
    FakeUserNotifications center;
    NotificationManager manager(center);
    std::optional<UserNotificationsDelegate::PresentationOptions> shown;
    // The completion runs before willPresent returns, so shown is set right away.
    manager.willPresent({}, [&](UserNotificationsDelegate::PresentationOptions options) { shown = options; });
    QVERIFY(shown);
    QCOMPARE(*shown, UserNotificationsDelegate::PresentationOption::banner
                         | UserNotificationsDelegate::PresentationOption::sound);
}

void tst_NotificationManager::clickHandsTheGrantKeyToOnOpen()
{
    FakeUserNotifications center;
    NotificationManager manager(center);
    // Registered as delegate, so the click goes through the centre as a real one would.
    center.setDelegate(&manager);
    QStringList opened;
    manager.onOpen = [&](const QString &key) { opened.append(key); };
    QSignalSpy activation(&manager, &NotificationManager::activationRequested);
    bool completed = false;
    // The key reaches onOpen and the completion runs before didReceive returns.
    center.delegate()->didReceive({{u"grantKey"_s, u"a2V5"_s}}, [&] { completed = true; });
    QCOMPARE(opened, QStringList{u"a2V5"_s});
    QVERIFY(completed);
    QCOMPARE(activation.size(), 0); // activation comes in a later turn of the main thread
    // wait runs the event loop until the queued activation arrives.
    QVERIFY(activation.wait());
}

void tst_NotificationManager::clickWithoutUsableGrantKeyStillActivatesAndCompletes_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<bool>("handlerSet");
    // A missing key, a key that is not text and a missing handler each leave onOpen uncalled.
    QTest::addRow("no grantKey") << QVariantMap{{u"other"_s, u"x"_s}} << true;
    QTest::addRow("grantKey not a text") << QVariantMap{{u"grantKey"_s, 42}} << true;
    QTest::addRow("no handler") << QVariantMap{{u"grantKey"_s, u"k"_s}} << false;
}

void tst_NotificationManager::clickWithoutUsableGrantKeyStillActivatesAndCompletes()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(bool, handlerSet);
    FakeUserNotifications center;
    NotificationManager manager(center);
    int calls = 0;
    if (handlerSet)
        manager.onOpen = [&](const QString &) { ++calls; };
    QSignalSpy activation(&manager, &NotificationManager::activationRequested);
    bool completed = false;
    // The completion and the activation happen even when onOpen is not called.
    manager.didReceive(userInfo, [&] { completed = true; });
    QCOMPARE(calls, 0);
    QVERIFY(completed);
    QVERIFY(activation.wait());
}

void tst_NotificationManager::destroyedManagerLeavesTheDelegateRole()
{
    FakeUserNotifications center;
    {
        auto manager = std::make_unique<NotificationManager>(center);
        center.setDelegate(manager.get());
        // Leaves a status answer pending when the manager is destroyed.
        manager->requestAuthorizationIfNeeded();
    }
    // The destructor clears the centre's delegate.
    QCOMPARE(center.delegate(), nullptr);
    // A status that arrives after the manager is gone still only reaches the centre.
    center.deliverPending();
    QCOMPARE(center.authorizationRequests.size(), 1);
}

QTEST_GUILESS_MAIN(tst_NotificationManager)
#include "tst_NotificationManager.moc"
