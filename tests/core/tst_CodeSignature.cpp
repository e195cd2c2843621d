#include "core/CodeSignature.h"
#include "core/InstalledApp.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(CodeSignature::Trust)

namespace {

using Trust = CodeSignature::Trust;

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class tst_CodeSignature : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawTexts_data();
    void rawTexts();
    void derivedProperties_data();
    void derivedProperties();
    void storedFormLeavesAbsentFieldsOut();
    void storedFormRoundTrip();
    void decoding_data();
    void decoding();
    void securityKey_data();
    void securityKey();
    void installedAppStoredForm();
};

void tst_CodeSignature::rawTexts_data()
{
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<QString>("text");
    QTest::addRow("apple") << Trust::apple << u"apple"_s;
    QTest::addRow("developerID") << Trust::developerID << u"developerID"_s;
    QTest::addRow("appStore") << Trust::appStore << u"appStore"_s;
    QTest::addRow("testFlight") << Trust::testFlight << u"testFlight"_s;
    QTest::addRow("otherSigned") << Trust::otherSigned << u"otherSigned"_s;
    QTest::addRow("unsigned") << Trust::unsigned_ << u"unsigned"_s;
    QTest::addRow("invalid") << Trust::invalid << u"invalid"_s;
    QTest::addRow("unreadable") << Trust::unreadable << u"unreadable"_s;
}

void tst_CodeSignature::rawTexts()
{
    QFETCH(Trust, trust);
    QFETCH(QString, text);
    QCOMPARE(CodeSignature::toString(trust), text);
    QCOMPARE(CodeSignature::trustFromString(text), std::optional(trust));
}

void tst_CodeSignature::derivedProperties_data()
{
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<bool>("withFingerprint");
    QTest::addColumn<bool>("trustworthy");
    QTest::addColumn<bool>("recognizable");
    QTest::addRow("apple") << Trust::apple << true << true << false;
    QTest::addRow("developerID") << Trust::developerID << true << true << false;
    QTest::addRow("appStore") << Trust::appStore << true << true << false;
    QTest::addRow("testFlight") << Trust::testFlight << true << true << false;
    QTest::addRow("otherSigned") << Trust::otherSigned << true << false << true;
    QTest::addRow("unsigned") << Trust::unsigned_ << true << false << true;
    QTest::addRow("unsigned without fingerprint") << Trust::unsigned_ << false << false << false;
    QTest::addRow("invalid") << Trust::invalid << true << false << true;
    QTest::addRow("invalid without fingerprint") << Trust::invalid << false << false << false;
    QTest::addRow("unreadable") << Trust::unreadable << false << false << false;
}

void tst_CodeSignature::derivedProperties()
{
    QFETCH(Trust, trust);
    QFETCH(bool, withFingerprint);
    QFETCH(bool, trustworthy);
    QFETCH(bool, recognizable);
    CodeSignature signature;
    signature.trust = trust;
    if (withFingerprint)
        signature.identityFingerprint = u"executable:00"_s;
    QCOMPARE(signature.isTrustworthy(), trustworthy);
    QCOMPARE(signature.canBeRecognized(), recognizable);
}

void tst_CodeSignature::storedFormLeavesAbsentFieldsOut()
{
    const CodeSignature unsignedApp{Trust::unsigned_, std::nullopt, u"executable:ab"_s, std::nullopt, std::nullopt};
    QCOMPARE(unsignedApp.toJson(), parse(R"({"trust": "unsigned", "identityFingerprint": "executable:ab"})"));
    const CodeSignature developer{Trust::developerID, u""_s, u"team:T"_s, std::nullopt, std::nullopt};
    QCOMPARE(developer.toJson(), parse(R"({"trust": "developerID", "signer": "", "identityFingerprint": "team:T"})"));
}

void tst_CodeSignature::storedFormRoundTrip()
{
    const QList<CodeSignature> signatures{
        {Trust::apple, u"Apple"_s, u"team:APPLE|identifier:com.apple.Safari"_s, std::nullopt, std::nullopt},
        {Trust::otherSigned, std::nullopt, u"certificate:0a1b"_s, std::nullopt, std::nullopt},
        {Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::couldNotOpen, u"No code."_s},
        {Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::notFound, std::nullopt},
    };
    for (const CodeSignature &signature : signatures) {
        QCOMPARE(CodeSignature::fromJson(signature.toJson()), std::optional(signature));
        QCOMPARE(qHash(*CodeSignature::fromJson(signature.toJson())), qHash(signature));
    }
}

void tst_CodeSignature::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addRow("trust only") << QByteArray(R"({"trust": "invalid"})") << true;
    QTest::addRow("unknown keys ignored") << QByteArray(R"({"trust": "apple", "colour": 3})") << true;
    QTest::addRow("null optional") << QByteArray(R"({"trust": "otherSigned", "signer": null})") << true;
    QTest::addRow("no trust") << QByteArray(R"({"signer": "Apple"})") << false;
    QTest::addRow("unknown trust") << QByteArray(R"({"trust": "trusted"})") << false;
    QTest::addRow("trust in other case") << QByteArray(R"({"trust": "Apple"})") << false;
    QTest::addRow("trust not text") << QByteArray(R"({"trust": 1})") << false;
    QTest::addRow("unknown check failure") << QByteArray(R"({"trust": "unreadable", "checkFailure": "gone"})")
                                           << false;
    QTest::addRow("signer not text") << QByteArray(R"({"trust": "apple", "signer": 7})") << false;
}

void tst_CodeSignature::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    const std::optional<CodeSignature> decoded = CodeSignature::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(decoded.has_value(), decodes);
    if (json.contains("signer\": null"))
        QCOMPARE(decoded->signer, std::nullopt);
}

void tst_CodeSignature::securityKey_data()
{
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<std::optional<QString>>("bundleID");
    QTest::addColumn<std::optional<QString>>("fingerprint");
    QTest::addColumn<std::optional<QString>>("key");

    const std::optional<QString> id = u"com.example.a"_s;
    const std::optional<QString> team = u"team:T|identifier:com.example.a"_s;
    const std::optional<QString> executable = u"executable:ff"_s;
    const std::optional<QString> none;
    QTest::addRow("apple") << Trust::apple << id << team << none;
    QTest::addRow("developerID") << Trust::developerID << id << team << none;
    QTest::addRow("appStore") << Trust::appStore << id << team << none;
    QTest::addRow("testFlight") << Trust::testFlight << id << team << none;
    QTest::addRow("unreadable") << Trust::unreadable << id << none << none;
    QTest::addRow("unsigned without fingerprint") << Trust::unsigned_ << id << none << none;
    QTest::addRow("invalid without fingerprint") << Trust::invalid << id << none << none;
    QTest::addRow("unsigned") << Trust::unsigned_ << id << executable
                              << std::optional(u"com.example.a|executable:ff"_s);
    QTest::addRow("unsigned without bundle id") << Trust::unsigned_ << none << executable
                                                << std::optional(u"/Applications/A.app|executable:ff"_s);
    QTest::addRow("invalid with empty bundle id") << Trust::invalid << std::optional(u""_s) << executable
                                                  << std::optional(u"|executable:ff"_s);
    QTest::addRow("otherSigned") << Trust::otherSigned << id << team
                                 << std::optional(u"com.example.a|team:T|identifier:com.example.a"_s);
}

void tst_CodeSignature::securityKey()
{
    QFETCH(Trust, trust);
    QFETCH(std::optional<QString>, bundleID);
    QFETCH(std::optional<QString>, fingerprint);
    QFETCH(std::optional<QString>, key);
    const InstalledApp app{u"A"_s, bundleID, u"/Applications/A.app"_s,
                           CodeSignature{trust, std::nullopt, fingerprint, std::nullopt, std::nullopt}};
    QCOMPARE(app.securityKey(), key);
    QCOMPARE(app.id(), u"/Applications/A.app"_s);
}

void tst_CodeSignature::installedAppStoredForm()
{
    const InstalledApp app{u"A"_s, std::nullopt, u"/Applications/A.app"_s,
                           CodeSignature{Trust::unsigned_, std::nullopt, u"executable:ff"_s, std::nullopt, std::nullopt}};
    QCOMPARE(app.toJson(), parse(R"({"name": "A", "path": "/Applications/A.app",
                                     "signature": {"trust": "unsigned", "identityFingerprint": "executable:ff"}})"));
    QCOMPARE(InstalledApp::fromJson(app.toJson()), std::optional(app));
    InstalledApp withID = app;
    withID.bundleID = u"com.example.a"_s;
    QCOMPARE(InstalledApp::fromJson(withID.toJson()), std::optional(withID));
    QVERIFY(!InstalledApp::fromJson(parse(R"({"name": "A", "signature": {"trust": "apple"}})")));
    QVERIFY(!InstalledApp::fromJson(parse(R"({"name": "A", "path": "/A.app", "signature": {"trust": "x"}})")));
    QVERIFY(!InstalledApp::fromJson(parse(R"({"name": "A", "path": "/A.app", "bundleID": 3,
                                              "signature": {"trust": "apple"}})")));
}

QTEST_GUILESS_MAIN(tst_CodeSignature)
#include "tst_CodeSignature.moc"
