#include "ModelFixture.h"
#include "model/AppModel.h"
#include "model/GrantGroups.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const auto camera = u"kTCCServiceCamera"_s;
const auto microphone = u"kTCCServiceMicrophone"_s;
const auto photos = u"kTCCServicePhotos"_s;
const auto appId = u"com.example.app"_s;
const auto appPath = u"/Applications/Example.app"_s;

/// Counts writes of the user defaults, to tell "written again" from "left alone".
class CountingDefaults final : public UserDefaults
{
public:
    explicit CountingDefaults(UserDefaults &inner) : m_inner(inner) {}
    QHash<QString, int> writes;
    [[nodiscard]] bool contains(const QString &key) const override { return m_inner.contains(key); }
    [[nodiscard]] QVariant value(const QString &key) const override { return m_inner.value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        ++writes[key];
        m_inner.setValue(key, value);
    }
    void remove(const QString &key) override { m_inner.remove(key); }

private:
    UserDefaults &m_inner;
};

/// A granted grant of the app named `name`.
Grant namedGrant(const QString &name, const QString &bundleId, const std::optional<QString> &path,
                 const QString &service = camera)
{
    Grant grant = makeGrant(bundleId, path, service);
    grant.app.displayName = name;
    return grant;
}

QStringList keysOf(const QList<FullyTrustCandidate> &candidates)
{
    QStringList keys;
    for (const FullyTrustCandidate &candidate : candidates)
        keys.append(candidate.key);
    return keys;
}

} // namespace

class tst_TrustLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void trustingAnAppWithoutGrantedPermissionsDoesNothing();
    void trustIsStoredAsCompactJsonAndSurvivesARestart();
    void trustHoldsWhilePermissionsShrinkAndLapsesWhenOneIsGained();
    void toggleUntrustsAnAppTrustedAtPresent();
    void appWithoutPermissionsIsNotTrustedButNotForgotten();
    void appMissingTwiceInARowIsForgotten();
    void appWithoutPathCountsAsMissing();
    void fullyTrustedAppIsNeverForgottenAndAlwaysTrusted();
    void makeFullyTrustedDropsThePlainTrust();
    void makeFullyTrustedKeepsAFullyTrustedApp();
    void removeFullyTrustedStoresTheShorterSet();
    void fullyTrustableApps_data();
    void fullyTrustableApps();
    void fullyTrustableAppsAskTheDiskOnlyWhenTheScanSaysMissing();
    void fullyTrustableAppsAreSortedByNameIgnoringCase();
    void rebuildWithNoTrustWritesAndAnnouncesNothing();
    void unreadableStoredTrustIsNoTrust_data();
    void unreadableStoredTrustIsNoTrust();
    void fullyTrustedListWithANonTextIsIgnored();

private:
    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<CountingDefaults> m_defaults;

    std::unique_ptr<AppModel> makeModel()
    {
        return std::make_unique<AppModel>(m_fixture->services(*m_defaults));
    }
};

void tst_TrustLists::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    m_defaults = std::make_unique<CountingDefaults>(m_fixture->defaults);
    m_fixture->root.makeApp(appPath, appId);
}

void tst_TrustLists::cleanup()
{
    m_defaults.reset();
    m_fixture.reset();
}

void tst_TrustLists::trustingAnAppWithoutGrantedPermissionsDoesNothing()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(appId, appPath, camera, u"denied"_s)}));
    QSignalSpy trustChanges(model.get(), &AppModel::trustedAppKeysChanged);
    model->toggleTrust(appId);
    QVERIFY(model->trustedApps().isEmpty());
    QVERIFY(!model->isTrusted(appId));
    QVERIFY(m_defaults->writes.isEmpty());
    QCOMPARE(trustChanges.size(), 0);
}

void tst_TrustLists::trustIsStoredAsCompactJsonAndSurvivesARestart()
{
    const Grant grant = makeGrant(appId, appPath, camera);
    {
        const auto model = makeModel();
        model->setResult(scanOf({grant, makeGrant(appId, appPath, microphone, u"denied"_s)}));
        model->toggleTrust(appId);
        QVERIFY(model->isTrusted(appId));
    }
    const QByteArray stored = m_fixture->defaults.data(u"trustedApps"_s);
    QVERIFY2(!stored.contains('\n') && !stored.contains(' '), stored.constData());
    QCOMPARE(QJsonDocument::fromJson(stored).object(),
             (QJsonObject{{appId, QJsonArray{grant.journalKey()}}}));

    const auto model = makeModel();
    QCOMPARE(model->trustedApps(), (AppModel::TrustedApps{{appId, {grant.journalKey()}}}));
    QVERIFY(!model->isTrusted(appId)); // computed by the first rebuild, not at construction
    model->setResult(scanOf({grant}));
    model->rebuildTrustCache();
    QVERIFY(model->isTrusted(appId));
}

void tst_TrustLists::trustHoldsWhilePermissionsShrinkAndLapsesWhenOneIsGained()
{
    const Grant a = makeGrant(appId, appPath, camera);
    const Grant b = makeGrant(appId, appPath, microphone);
    const Grant c = makeGrant(appId, appPath, photos);
    const auto model = makeModel();
    model->setResult(scanOf({a, b}));
    model->toggleTrust(appId);
    QVERIFY(model->isTrusted(appId));

    model->setResult(scanOf({a}));
    model->rebuildTrustCache();
    QVERIFY(model->isTrusted(appId));

    model->setResult(scanOf({a, c}));
    model->rebuildTrustCache();
    QVERIFY(!model->isTrusted(appId));
    QCOMPARE(model->trustedApps().value(appId), (QSet<QString>{a.journalKey(), b.journalKey()}));

    // Toggling now trusts it again, with what it holds at present.
    model->toggleTrust(appId);
    QVERIFY(model->isTrusted(appId));
    QCOMPARE(model->trustedApps().value(appId), (QSet<QString>{a.journalKey(), c.journalKey()}));
}

void tst_TrustLists::toggleUntrustsAnAppTrustedAtPresent()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(appId, appPath, camera)}));
    model->toggleTrust(appId);
    QVERIFY(model->isTrusted(appId));
    model->toggleTrust(appId);
    QVERIFY(!model->isTrusted(appId));
    QVERIFY(model->trustedApps().isEmpty());
    QCOMPARE(QJsonDocument::fromJson(m_fixture->defaults.data(u"trustedApps"_s)).object(), QJsonObject());
}

void tst_TrustLists::appWithoutPermissionsIsNotTrustedButNotForgotten()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(appId, appPath, camera)}));
    model->toggleTrust(appId);
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        model->setResult(scanOf({makeGrant(appId, appPath, camera, u"denied"_s)}));
        model->rebuildTrustCache();
        QVERIFY(!model->isTrusted(appId));
        QVERIFY(model->trustedApps().contains(appId));
    }
}

void tst_TrustLists::appMissingTwiceInARowIsForgotten()
{
    const auto gonePath = u"/Applications/Gone.app"_s;
    const auto goneId = u"com.example.gone"_s;
    m_fixture->root.makeApp(gonePath, goneId);
    const auto model = makeModel();
    const ScanResult scan = scanOf({makeGrant(goneId, gonePath, camera), makeGrant(appId, appPath, camera)});
    model->setResult(scan);
    model->toggleTrust(goneId);
    model->toggleTrust(appId);
    QVERIFY(model->isTrusted(goneId));

    QVERIFY(QDir(m_fixture->root.local(gonePath)).removeRecursively());
    m_defaults->writes.clear();
    model->rebuildTrustCache();
    QVERIFY(model->trustedApps().contains(goneId));
    QCOMPARE(model->missingTrustedLastScan(), QSet<QString>{goneId});
    QCOMPARE(m_fixture->defaults.stringList(u"missingTrustedLastScan"_s), QStringList{goneId});
    QCOMPARE(m_defaults->writes.value(u"trustedApps"_s), 0);

    // Still missing: forgotten, and the stored trust is rewritten. The missing list is unchanged and
    // not written again; the key leaves it at the next rebuild.
    m_defaults->writes.clear();
    model->rebuildTrustCache();
    QVERIFY(!model->trustedApps().contains(goneId));
    QVERIFY(model->trustedApps().contains(appId));
    QVERIFY(!model->isTrusted(goneId));
    QCOMPARE(m_defaults->writes.value(u"trustedApps"_s), 1);
    QCOMPARE(m_defaults->writes.value(u"missingTrustedLastScan"_s), 0);
    QCOMPARE(model->missingTrustedLastScan(), QSet<QString>{goneId});

    model->rebuildTrustCache();
    QVERIFY(model->missingTrustedLastScan().isEmpty());
    QCOMPARE(m_fixture->defaults.stringList(u"missingTrustedLastScan"_s), QStringList());

    // A restart keeps the forgetting.
    const auto restarted = makeModel();
    QVERIFY(!restarted->trustedApps().contains(goneId));
}

void tst_TrustLists::appWithoutPathCountsAsMissing()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(u"com.example.nopath"_s, std::nullopt, camera)}));
    model->toggleTrust(u"com.example.nopath"_s);
    QVERIFY(model->isTrusted(u"com.example.nopath"_s));
    QCOMPARE(model->missingTrustedLastScan(), QSet<QString>{u"com.example.nopath"_s});
    model->rebuildTrustCache();
    QVERIFY(model->trustedApps().isEmpty());
    QVERIFY(!model->isTrusted(u"com.example.nopath"_s));
}

void tst_TrustLists::fullyTrustedAppIsNeverForgottenAndAlwaysTrusted()
{
    const auto gonePath = u"/Applications/Gone.app"_s;
    const auto goneId = u"com.example.gone"_s;
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(goneId, gonePath, camera)}));
    model->toggleTrust(goneId);
    model->setFullyTrustedAppKeys({goneId});
    model->saveFullyTrusted();
    for (int rebuild = 0; rebuild < 3; ++rebuild)
        model->rebuildTrustCache();
    QVERIFY(model->trustedApps().contains(goneId));
    QVERIFY(model->missingTrustedLastScan().isEmpty());

    model->setResult(scanOf({makeGrant(goneId, gonePath, camera), makeGrant(goneId, gonePath, photos)}));
    model->rebuildTrustCache();
    QVERIFY(!model->trustedAppKeys().contains(goneId));
    QVERIFY(model->isTrusted(goneId));

    const auto restarted = makeModel();
    QCOMPARE(restarted->fullyTrustedAppKeys(), QSet<QString>{goneId});
    QVERIFY(restarted->isTrusted(goneId));
}

void tst_TrustLists::makeFullyTrustedDropsThePlainTrust()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(appId, appPath, camera)}));
    model->toggleTrust(appId);
    model->makeFullyTrusted(appId);
    QVERIFY(model->trustedApps().isEmpty());
    QVERIFY(model->trustedAppKeys().isEmpty());
    QVERIFY(model->isTrusted(appId));
    QCOMPARE(m_fixture->defaults.stringList(u"fullyTrustedApps"_s), QStringList{appId});
}

void tst_TrustLists::makeFullyTrustedKeepsAFullyTrustedApp()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(appId, appPath, camera)}));
    model->makeFullyTrusted(appId);
    // A second add (a list drawn before the first one) leaves it fully trusted and stored.
    model->makeFullyTrusted(appId);
    QCOMPARE(model->fullyTrustedAppKeys(), QSet<QString>{appId});
    QVERIFY(model->isTrusted(appId));
    QCOMPARE(m_fixture->defaults.stringList(u"fullyTrustedApps"_s), QStringList{appId});
    QCOMPARE(makeModel()->fullyTrustedAppKeys(), QSet<QString>{appId});
}

void tst_TrustLists::removeFullyTrustedStoresTheShorterSet()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(appId, appPath, camera), makeGrant(u"com.b"_s, std::nullopt, camera)}));
    model->toggleTrust(u"com.b"_s);
    model->makeFullyTrusted(appId);
    model->makeFullyTrusted(u"com.c"_s);
    QSignalSpy changes(model.get(), &AppModel::fullyTrustedAppKeysChanged);
    QSignalSpy trustChanges(model.get(), &AppModel::trustedAppKeysChanged);

    model->removeFullyTrusted(appId);
    QCOMPARE(model->fullyTrustedAppKeys(), QSet<QString>{u"com.c"_s});
    QCOMPARE(m_fixture->defaults.stringList(u"fullyTrustedApps"_s), QStringList{u"com.c"_s});
    QCOMPARE(changes.size(), 1);
    // The plain trust dropped when it became fully trusted does not come back, and the cache is not rebuilt.
    QVERIFY(!model->isTrusted(appId));
    QCOMPARE(trustChanges.size(), 0);

    // Removed meanwhile: nothing changes and nothing is written.
    m_defaults->writes.clear();
    model->removeFullyTrusted(appId);
    QCOMPARE(changes.size(), 1);
    QVERIFY(m_defaults->writes.isEmpty());
}

void tst_TrustLists::fullyTrustableApps_data()
{
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<bool>("fullyTrusted");
    QTest::addColumn<bool>("offered");
    QTest::addRow("downloaded app") << std::optional(appPath) << true << false << true;
    QTest::addRow("in the user's Applications")
        << std::optional(u"/Users/tester/Applications/Example.app"_s) << true << false << true;
    QTest::addRow("fully trusted already") << std::optional(appPath) << true << true << false;
    QTest::addRow("no path") << std::optional<QString>() << false << false << false;
    QTest::addRow("command-line tool") << std::optional(u"/usr/local/bin/example"_s) << true << false << false;
    QTest::addRow("suffix in other case") << std::optional(u"/Applications/Example.APP"_s) << true << false << false;
    QTest::addRow("system app") << std::optional(u"/System/Applications/Example.app"_s) << true << false << false;
    QTest::addRow("deleted bundle") << std::optional(u"/Applications/Deleted.app"_s) << false << false << false;
}

void tst_TrustLists::fullyTrustableApps()
{
    QFETCH(std::optional<QString>, path);
    QFETCH(bool, onDisk);
    QFETCH(bool, fullyTrusted);
    QFETCH(bool, offered);
    const auto id = u"com.example.candidate"_s;
    if (onDisk)
        m_fixture->root.makeApp(*path, id);
    const auto model = makeModel();
    if (fullyTrusted)
        model->makeFullyTrusted(id);
    model->applyScan(scanOf({namedGrant(u"Candidate"_s, id, path)}));

    const QList<FullyTrustCandidate> candidates = model->fullyTrustableApps();
    if (offered)
        QCOMPARE(candidates, (QList<FullyTrustCandidate>{{id, u"Candidate"_s, path}}));
    else
        QVERIFY(candidates.isEmpty());
}

void tst_TrustLists::fullyTrustableAppsAskTheDiskOnlyWhenTheScanSaysMissing()
{
    const auto backPath = u"/Applications/Back.app"_s;
    const auto model = makeModel();
    model->applyScan(scanOf({namedGrant(u"Back"_s, u"com.back"_s, backPath),
                             namedGrant(u"Example"_s, appId, appPath)}));
    QCOMPARE(keysOf(model->fullyTrustableApps()), QStringList{appId});

    // Found missing by the scan, but there again: the disk's answer wins.
    m_fixture->root.makeApp(backPath, u"com.back"_s);
    // Found present by the scan: not looked up again until the next scan.
    QVERIFY(QDir(m_fixture->root.local(appPath)).removeRecursively());
    QCOMPARE(keysOf(model->fullyTrustableApps()), (QStringList{u"com.back"_s, appId}));
}

void tst_TrustLists::fullyTrustableAppsAreSortedByNameIgnoringCase()
{
    const QList<std::pair<QString, QString>> apps{
        {u"zeta"_s, u"com.zeta"_s}, {u"Beta"_s, u"com.beta.upper"_s}, {u"alpha"_s, u"com.alpha"_s},
        {u"beta"_s, u"com.beta.lower"_s}};
    QList<Grant> grants;
    for (const auto &[name, id] : apps) {
        const QString path = u"/Applications/"_s + id + u".app"_s;
        m_fixture->root.makeApp(path, id);
        grants.append(namedGrant(name, id, path));
    }
    const auto model = makeModel();
    model->applyScan(scanOf(grants));
    // Names equal but for case keep the apps list's order.
    QStringList expectedTies;
    for (const AppGroup &group : model->appGroups()) {
        if (group.name.compare(u"beta"_s, Qt::CaseInsensitive) == 0)
            expectedTies.append(group.id);
    }
    QCOMPARE(keysOf(model->fullyTrustableApps()),
             QStringList{u"com.alpha"_s} + expectedTies + QStringList{u"com.zeta"_s});
}

void tst_TrustLists::rebuildWithNoTrustWritesAndAnnouncesNothing()
{
    const auto model = makeModel();
    model->setResult(scanOf({makeGrant(appId, appPath, camera), makeGrant(u"x"_s, std::nullopt, camera)}));
    QSignalSpy trustChanges(model.get(), &AppModel::trustedAppKeysChanged);
    m_defaults->writes.clear();
    model->rebuildTrustCache();
    QCOMPARE(trustChanges.size(), 0);
    QVERIFY(m_defaults->writes.isEmpty());
}

void tst_TrustLists::unreadableStoredTrustIsNoTrust_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addRow("not JSON") << QVariant(QByteArray("{not json"));
    QTest::addRow("an array") << QVariant(QByteArray(R"(["com.example.app"])"));
    QTest::addRow("a list of numbers") << QVariant(QByteArray(R"({"com.example.app":[1]})"));
    QTest::addRow("a text, not data") << QVariant(u"{\"com.example.app\":[\"k\"]}"_s);
}

void tst_TrustLists::unreadableStoredTrustIsNoTrust()
{
    QFETCH(QVariant, stored);
    m_fixture->defaults.setValue(u"trustedApps"_s, stored);
    const auto model = makeModel();
    QVERIFY(model->trustedApps().isEmpty());
    // The next save overwrites it.
    model->setResult(scanOf({makeGrant(appId, appPath, camera)}));
    model->toggleTrust(appId);
    QCOMPARE(QJsonDocument::fromJson(m_fixture->defaults.data(u"trustedApps"_s)).object().keys(),
             QStringList{appId});
}

void tst_TrustLists::fullyTrustedListWithANonTextIsIgnored()
{
    m_fixture->defaults.setValue(u"fullyTrustedApps"_s, QVariantList{u"com.a"_s, 3});
    m_fixture->defaults.setValue(u"missingTrustedLastScan"_s, QStringList{u"com.b"_s});
    const auto model = makeModel();
    QVERIFY(model->fullyTrustedAppKeys().isEmpty());
    QCOMPARE(model->missingTrustedLastScan(), QSet<QString>{u"com.b"_s});
}

QTEST_GUILESS_MAIN(tst_TrustLists)
#include "tst_TrustLists.moc"
