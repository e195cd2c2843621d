#include "FixtureRoot.h"
#include "PlistBuilders.h"

#include "core/AppResolver.h"
#include "core/LocationClientsReader.h"
#include "core/NotificationPrefsReader.h"
#include "platform/BoundedText.h"
#include "platform/RegisteredApplications.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString clientsPath = u"/var/db/locationd/clients.plist"_s;
const QString prefsPath = u"/Users/tester/Library/Preferences/com.apple.ncprefs.plist"_s;

constexpr qint64 allowed = qint64(1) << 25;

QVariantMap app(const QString &bundleId, const QVariant &flags)
{
    QVariantMap entry{{u"bundle-id"_s, bundleId}};
    if (flags.isValid())
        entry.insert(u"flags"_s, flags);
    return entry;
}

QStringList clients(const QList<Grant> &grants)
{
    QStringList list;
    for (const Grant &grant : grants)
        list.append(grant.client);
    return list;
}

} // namespace

class tst_PermissionSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locationState_data();
    void locationState();
    void locationIdentity_data();
    void locationIdentity();
    void locationRawFields();
    void locationShapes();
    void notifications_data();
    void notifications();
    void notificationDuplicates_data();
    void notificationDuplicates();
    void notificationShapes_data();
    void notificationShapes();
    void failures_data();
    void failures();
    void listsFarBeyondRealOnes_data();
    void listsFarBeyondRealOnes();
    void numbers_data();
    void numbers();
    void longTextsAreBounded();
};

void tst_PermissionSources::locationState_data()
{
    QTest::addColumn<QVariantMap>("client");
    QTest::addColumn<QString>("state");
    const QString authorized = u"Authorized"_s;
    const QString authorization = u"Authorization"_s;
    QTest::addRow("authorized true") << QVariantMap{{authorized, true}} << u"allowed"_s;
    QTest::addRow("authorized false") << QVariantMap{{authorized, false}} << u"denied"_s;
    QTest::addRow("authorized wins over authorization 0")
        << QVariantMap{{authorized, true}, {authorization, 0}} << u"allowed"_s;
    QTest::addRow("authorized integer 1") << QVariantMap{{authorized, 1}} << u"allowed"_s;
    QTest::addRow("authorized integer 0") << QVariantMap{{authorized, 0}, {authorization, 4}} << u"denied"_s;
    QTest::addRow("authorized integer 5") << QVariantMap{{authorized, 5}} << u"allowed"_s;
    QTest::addRow("authorized text falls through")
        << QVariantMap{{authorized, u"yes"_s}, {authorization, 2}} << u"denied"_s;
    QTest::addRow("authorization 3") << QVariantMap{{authorization, 3}} << u"allowed"_s;
    QTest::addRow("authorization 4") << QVariantMap{{authorization, 4}} << u"allowed"_s;
    QTest::addRow("authorization 0") << QVariantMap{{authorization, 0}} << u"unknown"_s;
    QTest::addRow("authorization 1") << QVariantMap{{authorization, 1}} << u"denied"_s;
    QTest::addRow("authorization 2") << QVariantMap{{authorization, 2}} << u"denied"_s;
    QTest::addRow("authorization 5") << QVariantMap{{authorization, 5}} << u"denied"_s;
    QTest::addRow("authorization negative") << QVariantMap{{authorization, -1}} << u"denied"_s;
    QTest::addRow("authorization text") << QVariantMap{{authorization, u"4"_s}} << u"unknown"_s;
    QTest::addRow("empty") << QVariantMap{} << u"unknown"_s;
}

void tst_PermissionSources::locationState()
{
    QFETCH(QVariantMap, client);
    QFETCH(QString, state);
    QCOMPARE(::locationState(client), state);
}

void tst_PermissionSources::locationIdentity_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("entry");
    QTest::addColumn<QString>("client");
    QTest::addColumn<qint64>("clientType");
    QTest::addColumn<QString>("identityKind");
    QTest::addColumn<AppIdentity>("app");
    const AppIdentity maps{u"Maps"_s, u"com.apple.Maps"_s, u"/Applications/Maps.app"_s};
    QTest::addRow("bundle id") << u"ignored:key"_s
                               << QVariantMap{{u"BundleId"_s, u"com.apple.Maps"_s},
                                              {u"Executable"_s, u"/usr/libexec/tool"_s}}
                               << u"com.apple.Maps"_s << qint64(0) << u"bundleIdentifier"_s << maps;
    QTest::addRow("empty bundle id, executable")
        << u"ignored:key"_s
        << QVariantMap{{u"BundleId"_s, u""_s}, {u"Executable"_s, u"/Applications/Maps.app/Contents/MacOS/Maps"_s}}
        << u"/Applications/Maps.app/Contents/MacOS/Maps"_s << qint64(1) << u"path"_s << maps;
    QTest::addRow("bundle id of another type")
        << u"ignored:key"_s << QVariantMap{{u"BundleId"_s, 7}, {u"Executable"_s, u"/usr/libexec/tool"_s}}
        << u"/usr/libexec/tool"_s << qint64(1) << u"path"_s
        << AppIdentity{{}, {}, u"/usr/libexec/tool"_s};
    QTest::addRow("key as path") << u"/usr/libexec/locationd-helper"_s << QVariantMap{}
                                 << u"/usr/libexec/locationd-helper"_s << qint64(1) << u"path"_s
                                 << AppIdentity{{}, {}, u"/usr/libexec/locationd-helper"_s};
    QTest::addRow("key as bundle identifier") << u"com.apple.Maps"_s << QVariantMap{{u"Executable"_s, u""_s}}
                                              << u"com.apple.Maps"_s << qint64(0) << u"bundleIdentifier"_s << maps;
}

void tst_PermissionSources::locationIdentity()
{
    QFETCH(QString, key);
    QFETCH(QVariantMap, entry);
    QFETCH(QString, client);
    QFETCH(qint64, clientType);
    QFETCH(QString, identityKind);
    QFETCH(AppIdentity, app);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Maps.app"_s, u"com.apple.Maps"_s);
    fixture.writePlist(clientsPath, QVariantMap{{key, entry}});
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    const SourceResult<QList<Grant>> grants = scanLocationClients(fixture.root(), clientsPath, resolver);
    QVERIFY(grants.has_value());
    QCOMPARE(grants->size(), 1);
    const Grant &grant = grants->first();
    QCOMPARE(grant.client, client);
    QCOMPARE(grant.clientType, clientType);
    QCOMPARE(grant.identityKind, identityKind);
    QCOMPARE(grant.app, app);
    QCOMPARE(grant.sourceDatabase, clientsPath);
    QCOMPARE(grant.service, u"kTCCServiceLocation"_s);
    QCOMPARE(grant.permission, u"Location"_s);
    QCOMPARE(grant.riskRank, 55);
    QCOMPARE(grant.automationTarget, std::nullopt);
    QCOMPARE(grant.lastModified, std::nullopt);
    QCOMPARE(grant.authReason, std::nullopt);
}

void tst_PermissionSources::locationRawFields()
{
    FixtureRoot fixture;
    fixture.writePlist(
        clientsPath,
        QVariantMap{
            {u"a"_s, QVariantMap{{u"BundleId"_s, u"com.example.a"_s}, {u"Authorization"_s, 2}}},
            {u"b"_s, QVariantMap{{u"Executable"_s, u"/usr/bin/b"_s}, {u"Authorized"_s, true},
                                 {u"Registered"_s, u"2024"_s}}},
            {u"c"_s, QVariantMap{{u"BundleId"_s, u"com.example.c"_s}, {u"Authorized"_s, u"maybe"_s},
                                 {u"Registered"_s, 5}}},
        },
        FixtureRoot::PlistFormat::Binary);
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    const SourceResult<QList<Grant>> grants = scanLocationClients(fixture.root(), clientsPath, resolver);
    QVERIFY(grants.has_value());
    QCOMPARE(grants->size(), 3);
    const QMap<QString, QString> common{{u"service"_s, u"kTCCServiceLocation"_s}, {u"source"_s, u"locationd"_s}};

    QMap<QString, QString> a = common;
    a.insert({{u"client"_s, u"com.example.a"_s}, {u"client_type"_s, u"0"_s}, {u"Authorization"_s, u"2"_s},
              {u"BundleId"_s, u"com.example.a"_s}});
    QCOMPARE(grants->at(0).raw, a);
    QMap<QString, QString> b = common;
    b.insert({{u"client"_s, u"/usr/bin/b"_s}, {u"client_type"_s, u"1"_s}, {u"Authorized"_s, u"1"_s},
              {u"Executable"_s, u"/usr/bin/b"_s}, {u"Registered"_s, u"2024"_s}});
    QCOMPARE(grants->at(1).raw, b);
    // A value of another type is still written, but counts as absent for the state.
    QMap<QString, QString> c = common;
    c.insert({{u"client"_s, u"com.example.c"_s}, {u"client_type"_s, u"0"_s}, {u"Authorized"_s, u"maybe"_s},
              {u"BundleId"_s, u"com.example.c"_s}});
    QCOMPARE(grants->at(2).raw, c);
    QCOMPARE(grants->at(2).state, u"unknown"_s);
}

void tst_PermissionSources::locationShapes()
{
    FixtureRoot fixture;
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);

    fixture.writePlist(clientsPath, QVariantList{QVariantMap{{u"BundleId"_s, u"com.example.a"_s}}});
    SourceResult<QList<Grant>> grants = scanLocationClients(fixture.root(), clientsPath, resolver);
    QVERIFY(grants.has_value());
    QVERIFY(grants->isEmpty());

    fixture.writePlist(clientsPath, QVariantMap{{u"skipped"_s, u"text"_s},
                                                {u"also skipped"_s, QVariantList{}},
                                                {u"com.example.kept"_s, QVariantMap{{u"Authorized"_s, false}}}});
    grants = scanLocationClients(fixture.root(), clientsPath, resolver);
    QVERIFY(grants.has_value());
    QCOMPARE(clients(*grants), QStringList{u"com.example.kept"_s});
    QCOMPARE(grants->first().state, u"denied"_s);
}

void tst_PermissionSources::notifications_data()
{
    QTest::addColumn<QVariant>("flags");
    QTest::addColumn<QString>("alertStyle");
    QTest::addColumn<QString>("lockScreen");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("sound");
    QTest::addRow("allowed alone") << QVariant(allowed) << u"None"_s << u"shown"_s << u"off"_s << u"off"_s;
    QTest::addRow("alerts over banners")
        << QVariant(allowed | 1 << 4 | 1 << 3) << u"Alerts"_s << u"shown"_s << u"off"_s << u"off"_s;
    QTest::addRow("banners") << QVariant(allowed | 1 << 3) << u"Banners"_s << u"shown"_s << u"off"_s << u"off"_s;
    QTest::addRow("badge, sound, hidden")
        << QVariant(allowed | 1 << 1 | 1 << 2 | 1 << 12) << u"None"_s << u"hidden"_s << u"on"_s << u"on"_s;
    QTest::addRow("real number") << QVariant(double(allowed | 1 << 1) + 0.75) << u"None"_s << u"shown"_s << u"on"_s
                                 << u"off"_s;
}

void tst_PermissionSources::notifications()
{
    QFETCH(QVariant, flags);
    QFETCH(QString, alertStyle);
    QFETCH(QString, lockScreen);
    QFETCH(QString, badge);
    QFETCH(QString, sound);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Chat.app"_s, u"com.example.chat"_s);
    fixture.writePlist(prefsPath, QVariantMap{{u"apps"_s, QVariantList{app(u"com.example.chat"_s, flags)}}},
                       FixtureRoot::PlistFormat::Binary);
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    const SourceResult<QList<Grant>> grants = scanNotifications(fixture.root(), prefsPath, resolver);
    QVERIFY(grants.has_value());
    QCOMPARE(grants->size(), 1);
    const Grant &grant = grants->first();
    QCOMPARE(grant.sourceDatabase, prefsPath);
    QCOMPARE(grant.service, u"Notifications"_s);
    QCOMPARE(grant.permission, u"Notifications"_s);
    QCOMPARE(grant.riskRank, 20);
    QCOMPARE(grant.state, u"allowed"_s);
    QCOMPARE(grant.client, u"com.example.chat"_s);
    QCOMPARE(grant.clientType, 0);
    QCOMPARE(grant.identityKind, u"bundleIdentifier"_s);
    QCOMPARE(grant.app, (AppIdentity{u"Chat"_s, u"com.example.chat"_s, u"/Applications/Chat.app"_s}));
    const QMap<QString, QString> raw{
        {u"service"_s, u"Notifications"_s},
        {u"client"_s, u"com.example.chat"_s},
        {u"client_type"_s, u"0"_s},
        {u"source"_s, u"ncprefs"_s},
        {u"flags"_s, QString::number(qint64(flags.toDouble()))},
        {u"alert_style"_s, alertStyle},
        {u"lock_screen"_s, lockScreen},
        {u"badge"_s, badge},
        {u"sound"_s, sound},
    };
    QCOMPARE(grant.raw, raw);
}

void tst_PermissionSources::notificationDuplicates_data()
{
    QTest::addColumn<QVariantList>("apps");
    QTest::addColumn<QString>("flags");
    QTest::addRow("both allowed: the first")
        << QVariantList{app(u"com.example.a"_s, allowed | 1 << 1), app(u"com.example.a"_s, allowed | 1 << 2)}
        << QString::number(allowed | 1 << 1);
    QTest::addRow("only the second allowed")
        << QVariantList{app(u"com.example.a"_s, 1 << 1), app(u"com.example.a"_s, allowed | 1 << 2)}
        << QString::number(allowed | 1 << 2);
}

void tst_PermissionSources::notificationDuplicates()
{
    QFETCH(QVariantList, apps);
    QFETCH(QString, flags);
    FixtureRoot fixture;
    fixture.writePlist(prefsPath, QVariantMap{{u"apps"_s, apps}});
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    const SourceResult<QList<Grant>> grants = scanNotifications(fixture.root(), prefsPath, resolver);
    QVERIFY(grants.has_value());
    QCOMPARE(grants->size(), 1);
    QCOMPARE(grants->first().raw.value(u"flags"_s), flags);
}

void tst_PermissionSources::notificationShapes_data()
{
    QTest::addColumn<QVariant>("content");
    QTest::addColumn<QStringList>("clients");
    const QVariantMap good = app(u"com.example.good"_s, allowed);
    QTest::addRow("root is a list") << QVariant(QVariantList{good}) << QStringList{};
    QTest::addRow("no apps") << QVariant(QVariantMap{{u"other"_s, QVariantList{good}}}) << QStringList{};
    QTest::addRow("apps is a dictionary") << QVariant(QVariantMap{{u"apps"_s, good}}) << QStringList{};
    QTest::addRow("one element not a dictionary")
        << QVariant(QVariantMap{{u"apps"_s, QVariantList{good, u"text"_s}}}) << QStringList{};
    QTest::addRow("entries that do not qualify")
        << QVariant(QVariantMap{{u"apps"_s, QVariantList{
                                                QVariantMap{},
                                                app(u""_s, allowed),
                                                QVariantMap{{u"bundle-id"_s, 5}, {u"flags"_s, allowed}},
                                                app(u"_SYSTEM_CENTER_:com.apple.x"_s, allowed),
                                                app(u"com.example.noflags"_s, QVariant()),
                                                app(u"com.example.textflags"_s, QString::number(allowed)),
                                                app(u"com.example.off"_s, allowed - 1),
                                                good,
                                            }}})
        << QStringList{u"com.example.good"_s};
    QTest::addRow("list order kept")
        << QVariant(QVariantMap{{u"apps"_s, QVariantList{app(u"com.z"_s, allowed), app(u"com.a"_s, allowed)}}})
        << QStringList{u"com.z"_s, u"com.a"_s};
}

void tst_PermissionSources::notificationShapes()
{
    QFETCH(QVariant, content);
    QFETCH(QStringList, clients);
    FixtureRoot fixture;
    fixture.writePlist(prefsPath, content);
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    const SourceResult<QList<Grant>> grants = scanNotifications(fixture.root(), prefsPath, resolver);
    QVERIFY(grants.has_value());
    QCOMPARE(::clients(*grants), clients);
}

void tst_PermissionSources::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<SourceReadError::Kind>("expected");
    QTest::addRow("missing") << u"missing"_s << SourceReadError::Kind::FileNotFound;
    QTest::addRow("folder") << u"folder"_s << SourceReadError::Kind::FileUnreadable;
    QTest::addRow("garbage") << u"garbage"_s << SourceReadError::Kind::NotPropertyList;
    QTest::addRow("empty file") << u"empty"_s << SourceReadError::Kind::NotPropertyList;
}

void tst_PermissionSources::failures()
{
    QFETCH(QString, kind);
    QFETCH(SourceReadError::Kind, expected);
    FixtureRoot fixture;
    for (const QString &path : {clientsPath, prefsPath}) {
        if (kind == u"folder"_s)
            fixture.makeFolder(path);
        else if (kind == u"garbage"_s)
            fixture.writeFile(path, "bplist00\xff\xfe truncated");
        else if (kind == u"empty"_s)
            fixture.writeFile(path, {});
    }
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    const SourceResult<QList<Grant>> location = scanLocationClients(fixture.root(), clientsPath, resolver);
    QVERIFY(!location.has_value());
    QCOMPARE(location.error().kind, expected);
    QVERIFY(!location.error().message.isEmpty());
    const SourceResult<QList<Grant>> notifications = scanNotifications(fixture.root(), prefsPath, resolver);
    QVERIFY(!notifications.has_value());
    QCOMPARE(notifications.error().kind, expected);
}

void tst_PermissionSources::listsFarBeyondRealOnes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<SourceReadError::Kind>("expected");
    QTest::addRow("larger than 32 MB") << PlistBuilders::paddedXml({}, (qsizetype(32) << 20) + 1)
                                       << SourceReadError::Kind::FileUnreadable;
    // Dictionaries that each map two keys to the next one: 2^40 values once copied out.
    QTest::addRow("shared references") << PlistBuilders::doubledDictionaries(40)
                                       << SourceReadError::Kind::NotPropertyList;
}

void tst_PermissionSources::listsFarBeyondRealOnes()
{
    QFETCH(QByteArray, content);
    QFETCH(SourceReadError::Kind, expected);
    FixtureRoot fixture;
    fixture.writeFile(clientsPath, content);
    fixture.writeFile(prefsPath, content);
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    const SourceResult<QList<Grant>> location = scanLocationClients(fixture.root(), clientsPath, resolver);
    QVERIFY(!location.has_value());
    QCOMPARE(location.error().kind, expected);
    const SourceResult<QList<Grant>> notifications = scanNotifications(fixture.root(), prefsPath, resolver);
    QVERIFY(!notifications.has_value());
    QCOMPARE(notifications.error().kind, expected);
}

void tst_PermissionSources::numbers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<qint64>>("integer");
    QTest::addColumn<std::optional<qint64>>("number");
    QTest::addColumn<QString>("text");
    using Int = std::optional<qint64>;
    QTest::addRow("integer") << QVariant(qint64(-3)) << Int(-3) << Int(-3) << u"-3"_s;
    QTest::addRow("boolean") << QVariant(true) << Int() << Int(1) << u"1"_s;
    QTest::addRow("real") << QVariant(-2.5) << Int() << Int(-2) << u"-2.5"_s;
    QTest::addRow("not a number") << QVariant(std::nan("")) << Int() << Int() << u"nan"_s;
    QTest::addRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << Int() << Int() << u"inf"_s;
    QTest::addRow("too large") << QVariant(1e19) << Int() << Int() << u"1e+19"_s;
    QTest::addRow("largest unsigned") << QVariant(std::numeric_limits<quint64>::max()) << Int() << Int()
                                      << QString();
    QTest::addRow("text") << QVariant(u"12"_s) << Int() << Int() << u"12"_s;
}

void tst_PermissionSources::numbers()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<qint64>, integer);
    QFETCH(std::optional<qint64>, number);
    QFETCH(QString, text);
    QCOMPARE(plistInteger(value), integer);
    QCOMPARE(plistNumber(value), number);
    if (!text.isNull())
        QCOMPARE(plistText(value), text);
}

void tst_PermissionSources::longTextsAreBounded()
{
    // An app whose Info.plist declares an identifier of a megabyte, and both sources naming it.
    const QString identifier = u"com.long."_s + QString(1'000'000, u'x');
    const QString bounded = BoundedText::bounded(identifier);
    FixtureRoot fixture;
    const QString appPath = fixture.makeApp(u"/Applications/Long.app"_s, identifier);
    fixture.writePlist(clientsPath, QVariantMap{{u"long"_s, QVariantMap{{u"BundleId"_s, identifier},
                                                                        {u"Registered"_s, identifier},
                                                                        {u"Authorized"_s, true}}}});
    fixture.writePlist(prefsPath, QVariantMap{{u"apps"_s, QVariantList{app(identifier, allowed)}}});
    RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);

    const SourceResult<QList<Grant>> location = scanLocationClients(fixture.root(), clientsPath, resolver);
    QVERIFY(location.has_value());
    QCOMPARE(bounded.size(), BoundedText::maximumLength);
    QCOMPARE(clients(*location), QStringList{bounded});
    for (const QString &field : {u"client"_s, u"BundleId"_s, u"Registered"_s})
        QCOMPARE(location->first().raw.value(field), bounded);
    // The same bound on both sides: the grant still finds its app.
    QCOMPARE(location->first().app, (AppIdentity{u"Long"_s, bounded, appPath}));

    const SourceResult<QList<Grant>> notifications = scanNotifications(fixture.root(), prefsPath, resolver);
    QVERIFY(notifications.has_value());
    QCOMPARE(clients(*notifications), QStringList{bounded});
    QCOMPARE(notifications->first().raw.value(u"client"_s), bounded);
    QCOMPARE(notifications->first().app.path, std::optional(appPath));
}

QTEST_GUILESS_MAIN(tst_PermissionSources)
#include "tst_PermissionSources.moc"
