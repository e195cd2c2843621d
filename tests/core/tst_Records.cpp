/*
 * Checks the record types a scan yields: how an app identity picks its display name and
 * identifier, how a grant's journal key and id are built from encoded fields, how the raw column
 * map orders and finds entries, which derived flags a grant reports, and how grants and whole
 * results go to JSON and back. Most tests start from one fully filled camera grant and change only
 * what they examine, so every other member keeps a known value.
 */
#include "core/Records.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every optional member is set, so a test that resets one sees exactly that member vanish;
// derivedMembers relies on riskRank 70 landing in the medium band and on authReason 2 not counting
// as an automatic grant.
Grant cameraGrant()
{
    Grant grant;
    grant.sourceDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    grant.service = u"kTCCServiceCamera"_s;
    grant.permission = u"Camera"_s;
    grant.explanation = u"Can access your camera."_s;
    grant.riskRank = 70;
    grant.state = u"allowed"_s;
    grant.client = u"us.zoom.xos"_s;
    grant.clientType = 0;
    grant.identityKind = u"bundleIdentifier"_s;
    grant.app = AppIdentity{u"zoom.us"_s, u"us.zoom.xos"_s, u"/Applications/zoom.us.app"_s};
    grant.lastModified = u"2023-11-14T22:13:20Z"_s;
    grant.authReason = 2;
    grant.raw = {{u"auth_value"_s, u"2"_s}, {u"client"_s, u"us.zoom.xos"_s}};
    return grant;
}

} // namespace

using Inserts = QList<std::pair<QString, QString>>;

class tst_Records : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityFallbacks_data();
    void identityFallbacks();
    void journalKeyAndId();
    void automationTargetInKey_data();
    void automationTargetInKey();
    void keyEncodesUtf8_data();
    void keyEncodesUtf8();
    void rawFieldsActAsAMap_data();
    void rawFieldsActAsAMap();
    void derivedMembers();
    void jsonLeavesAbsentFieldsOut();
    void jsonRoundTrip();
    void defaultPaths();
};

// bestIdentifier prefers the bundle identifier to the path, and with neither both methods return
// fixed placeholders. A display name that is present but empty is returned as it is, so presence,
// not emptiness, decides the fallback.
void tst_Records::identityFallbacks_data()
{
    QTest::addColumn<AppIdentity>("identity");
    QTest::addColumn<QString>("bestDisplayName");
    QTest::addColumn<QString>("bestIdentifier");
    QTest::addRow("empty") << AppIdentity{} << u"(unresolved)"_s << u"(unknown)"_s;
    QTest::addRow("path only") << AppIdentity{std::nullopt, std::nullopt, u"/usr/bin/tool"_s} << u"/usr/bin/tool"_s
                               << u"/usr/bin/tool"_s;
    QTest::addRow("identifier only") << AppIdentity{std::nullopt, u"com.example.a"_s, std::nullopt}
                                     << u"com.example.a"_s << u"com.example.a"_s;
    QTest::addRow("empty name is kept") << AppIdentity{u""_s, u"com.example.a"_s, u"/A.app"_s} << u""_s
                                        << u"com.example.a"_s;
}

void tst_Records::identityFallbacks()
{
    QFETCH(AppIdentity, identity);
    QFETCH(QString, bestDisplayName);
    QFETCH(QString, bestIdentifier);
    QCOMPARE(identity.bestDisplayName(), bestDisplayName);
    QCOMPARE(identity.bestIdentifier(), bestIdentifier);
}

void tst_Records::journalKeyAndId()
{
    Grant system = cameraGrant();
    // The key is a run of encoded parts, each ended by a dot; with no automation target the last
    // part is empty, so the key ends in a dot.
    QCOMPARE(system.journalKey(), u"a1RDQ1NlcnZpY2VDYW1lcmE=.YnVuZGxlSWRlbnRpZmllcg==.dXMuem9vbS54b3M=."_s);
    // The id is the encoded source database, a dot, and then the whole journal key unchanged.
    QCOMPARE(system.id(), u"L0xpYnJhcnkvQXBwbGljYXRpb24gU3VwcG9ydC9jb20uYXBwbGUuVENDL1RDQy5kYg==."
                          "a1RDQ1NlcnZpY2VDYW1lcmE=.YnVuZGxlSWRlbnRpZmllcg==.dXMuem9vbS54b3M=."_s);

    // The same permission read from the user's database: one key, another id.
    Grant user = system;
    user.sourceDatabase = u"/Users/tester/Library/Application Support/com.apple.TCC/TCC.db"_s;
    QCOMPARE(user.journalKey(), system.journalKey());
    QVERIFY(user.id() != system.id());
}

// The target fills the key's last part: from the bundle identifier when there is one, else from
// the path; a target holding only a display name still gets a non-empty part.
void tst_Records::automationTargetInKey_data()
{
    QTest::addColumn<AppIdentity>("target");
    QTest::addColumn<QString>("lastPart");
    QTest::addRow("bundle identifier") << AppIdentity{u"Finder"_s, u"com.apple.finder"_s, u"/System/Finder.app"_s}
                                       << u"Y29tLmFwcGxlLmZpbmRlcg=="_s;
    QTest::addRow("path") << AppIdentity{std::nullopt, std::nullopt, u"/usr/local/bin/tool"_s}
                          << u"L3Vzci9sb2NhbC9iaW4vdG9vbA=="_s;
    QTest::addRow("neither") << AppIdentity{u"Name only"_s, std::nullopt, std::nullopt} << u"KHVua25vd24p"_s;
}

void tst_Records::automationTargetInKey()
{
    QFETCH(AppIdentity, target);
    QFETCH(QString, lastPart);
    Grant grant = cameraGrant();
    grant.service = u"kTCCServiceAppleEvents"_s;
    grant.client = u"com.apple.Terminal"_s;
    grant.automationTarget = target;
    // Service and client are set here and the identity kind comes from cameraGrant, so only the
    // part after the third dot differs between rows.
    QCOMPARE(grant.journalKey(), u"a1RDQ1NlcnZpY2VBcHBsZUV2ZW50cw==.YnVuZGxlSWRlbnRpZmllcg==."
                                 "Y29tLmFwcGxlLlRlcm1pbmFs."_s + lastPart);
}

// The ASCII rows walk one Base64 group: one and two bytes end in two and one padding signs, three
// fill it, a fourth opens a new padded group. Later rows show text becomes UTF-8 first: é takes
// two bytes, each CJK character three, and the emoji one four-byte sequence rather than two
// surrogates. An empty client gives an empty part.
void tst_Records::keyEncodesUtf8_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("encoded");
    QTest::addRow("empty") << u""_s << u""_s;
    QTest::addRow("one byte") << u"a"_s << u"YQ=="_s;
    QTest::addRow("two bytes") << u"ab"_s << u"YWI="_s;
    QTest::addRow("three bytes") << u"abc"_s << u"YWJj"_s;
    QTest::addRow("four bytes") << u"abcd"_s << u"YWJjZA=="_s;
    QTest::addRow("all six bits") << u"\xfb\xff"_s << u"w7vDvw=="_s;
    QTest::addRow("two-byte UTF-8") << u"Caf\u00e9"_s << u"Q2Fmw6k="_s;
    QTest::addRow("three-byte UTF-8") << u"\u65e5\u672c"_s << u"5pel5pys"_s;
    QTest::addRow("surrogate pair") << u"a\U0001F600"_s << u"YfCfmIA="_s;
}

void tst_Records::keyEncodesUtf8()
{
    QFETCH(QString, client);
    QFETCH(QString, encoded);
    Grant grant = cameraGrant();
    grant.client = client;
    // Giving the database the same text lets one row check both the key's client part and the id's
    // database part.
    grant.sourceDatabase = client;
    // Index 2 is the client because service and identity kind come first; in the id the database
    // part leads.
    QCOMPARE(grant.journalKey().split(u'.').at(2), encoded);
    QCOMPARE(grant.id().split(u'.').at(0), encoded);
    // Kept for every grant of a scan: no room beyond the text.
    QCOMPARE(grant.journalKey().capacity(), grant.journalKey().size());
}

// Each row's inserts go both into RawFields and into a QMap, which serves as the reference for
// order, duplicates and lookups.
void tst_Records::rawFieldsActAsAMap_data()
{
    QTest::addColumn<Inserts>("inserts");
    QTest::addRow("none") << Inserts{};
    QTest::addRow("column names out of order")
        << Inserts{{u"service"_s, u"kTCCServiceCamera"_s}, {u"auth_value"_s, u"2"_s}, {u"client"_s, u"a"_s},
                   {u"flags"_s, u"0"_s}, {u"allowed"_s, u"1"_s}};
    // QString compares UTF-16 code units, so capitals sort before small letters in the reference
    // map, and RawFields must match.
    QTest::addRow("capitals before small letters")
        << Inserts{{u"source"_s, u"locationd"_s}, {u"BundleId"_s, u"b"_s}, {u"Authorized"_s, u"1"_s}};
    // A repeated key takes its latest value, even a null QString, and that key is still reported
    // as contained.
    QTest::addRow("a later value replaces")
        << Inserts{{u"flags"_s, u"1"_s}, {u"client"_s, u"a"_s}, {u"flags"_s, u"2"_s}, {u"client"_s, QString()}};
    // In code-unit order the emoji's leading surrogate is below U+FFFD, so it sorts ahead of the
    // replacement character, with z first of all.
    QTest::addRow("beyond the basic plane")
        << Inserts{{u"\U0001F600"_s, u"face"_s}, {u"\uFFFD"_s, u"replacement"_s}, {u"z"_s, u"last"_s}};
}

void tst_Records::rawFieldsActAsAMap()
{
    QFETCH(Inserts, inserts);
    QMap<QString, QString> map;
    RawFields fields;
    for (const auto &[key, value] : inserts) {
        map.insert(key, value);
        fields.insert(key, value);
    }
    // What a reader sees is what a map of the same inserts shows: its keys in its order, values, lookups.
    QCOMPARE(fields.keys(), map.keys());
    QCOMPARE(fields.size(), map.size());
    QStringList values;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // values.size() doubles as the position counter, so each iterated key is checked against
        // the map key at the same index before its value is kept.
        QCOMPARE(it.key(), map.keys().at(values.size()));
        values.append(it.value());
    }
    QCOMPARE(values, map.values());
    for (const auto &[key, value] : inserts) {
        QVERIFY(fields.contains(key));
        QCOMPARE(fields.value(key), map.value(key));
    }
    QVERIFY(!fields.contains(u"absent"_s));
    QCOMPARE(fields.value(u"absent"_s, u"default"_s), u"default"_s);
    QVERIFY(fields == map);
    QCOMPARE(RawFields(map), fields);
}

// isGranted holds for allowed and limited and fails for denied and any unknown state, with or
// without a bracketed code; authReason 11 makes the grant automatic, an absent one does not; the
// camera service is everyday, the post-event service is not.
void tst_Records::derivedMembers()
{
    Grant grant = cameraGrant();
    QVERIFY(grant.isGranted());
    QVERIFY(grant.isEverydayPermission());
    QVERIFY(!grant.isAutomaticGrant());
    QCOMPARE(grant.riskBand(), RiskBand::Medium);
    grant.authReason = 11;
    QVERIFY(grant.isAutomaticGrant());
    grant.authReason.reset();
    QVERIFY(!grant.isAutomaticGrant());
    grant.state = u"limited"_s;
    QVERIFY(grant.isGranted());
    for (const QString &state : {u"denied"_s, u"unknown"_s, u"unknown(5)"_s}) {
        grant.state = state;
        QVERIFY2(!grant.isGranted(), qPrintable(state));
    }
    grant.service = u"kTCCServicePostEvent"_s;
    QVERIFY(!grant.isEverydayPermission());
}

// Reset optionals and an absent automation target must drop their keys rather than be written as
// null; the nested app object keeps only the identity members present.
void tst_Records::jsonLeavesAbsentFieldsOut()
{
    Grant grant = cameraGrant();
    grant.clientType.reset();
    grant.lastModified.reset();
    grant.authReason.reset();
    grant.app = AppIdentity{std::nullopt, u"us.zoom.xos"_s, std::nullopt};
    const QJsonObject object = grant.toJson();
    for (const char *key : {"clientType", "lastModified", "authReason", "automationTarget"})
        QVERIFY2(!object.contains(QLatin1String(key)), key);
    QCOMPARE(object.value(u"app"_s).toObject().keys(), QStringList{u"bundleIdentifier"_s});
}

void tst_Records::jsonRoundTrip()
{
    Grant automation = cameraGrant();
    automation.automationTarget = AppIdentity{u"Finder"_s, u"com.apple.finder"_s, std::nullopt};
    // The result holds grants with and without an automation target, issues with and without their
    // optional third member, and an identifier mapped to two paths, so optionals are tested both
    // present and absent.
    const ScanResult result{u"2024-03-01T12:00:00Z"_s,
                            {u"/a/TCC.db"_s, u"/var/db/locationd/clients.plist"_s},
                            {cameraGrant(), automation},
                            {ScanIssue{u"/a/TCC.db"_s, u"Cannot open"_s, u"Grant access"_s},
                             ScanIssue{u"/b"_s, u"Gone"_s, std::nullopt}},
                            {{u"io.framecast.recorder"_s,
                              {u"/Applications/AAA Screen Helper.app"_s, u"/Applications/Framecast.app"_s}}}};
    const QByteArray json = QJsonDocument(result.toJson()).toJson();
    const std::optional<ScanResult> decoded = ScanResult::fromJson(QJsonDocument::fromJson(json).object());
    QVERIFY(decoded);
    QCOMPARE(*decoded, result);
    QCOMPARE(qHash(*decoded), qHash(result));

    QJsonObject wrongType = cameraGrant().toJson();
    // A string where clientType needs a number makes Grant::fromJson return an empty optional.
    wrongType.insert(u"clientType"_s, u"zero"_s);
    QVERIFY(!Grant::fromJson(wrongType));
}

// The user's database comes before the system one; only the notification preferences depend on the
// home folder given.
void tst_Records::defaultPaths()
{
    QCOMPARE(TCCDatabasePaths::defaults(u"/Users/ann"_s),
             (QStringList{u"/Users/ann/Library/Application Support/com.apple.TCC/TCC.db"_s,
                          u"/Library/Application Support/com.apple.TCC/TCC.db"_s}));
    QCOMPARE(TCCDatabasePaths::locationDefaults(), QStringList{u"/var/db/locationd/clients.plist"_s});
    QCOMPARE(TCCDatabasePaths::notificationDefaults(u"/Users/ann"_s),
             QStringList{u"/Users/ann/Library/Preferences/com.apple.ncprefs.plist"_s});
}

QTEST_GUILESS_MAIN(tst_Records)
#include "tst_Records.moc"
