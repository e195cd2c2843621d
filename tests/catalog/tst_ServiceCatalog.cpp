#include "catalog/ServiceCatalog.h"

#include <QJsonDocument>
#include <QTest>

#include <array>
#include <limits>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QString genericExplanation(const QString &service)
{
    return u"Tessivo doesn't have details for this access type yet. Review what the app uses it for. "
           u"Its identifier is "_s +
           service + u"."_s;
}

} // namespace

class tst_ServiceCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first so that it really is the first use of the constants.
    void concurrentFirstUse();

    void catalogueShape();
    void catalogueOrder();
    void indexReachesEveryEntry();
    void ranksPerBand();
    void paneBackedServicesAreCatalogued();
    void paneBacked_data();
    void paneBacked();

    void lookup_data();
    void lookup();
    void unknownServiceExplanation();

    void humanize_data();
    void humanize();

    void bandFromRank_data();
    void bandFromRank();
    void bandRawValueAndName_data();
    void bandRawValueAndName();
    void bandFromInvalidRawValue_data();
    void bandFromInvalidRawValue();
    void bandsAsKeys();

    void equality_data();
    void equality();
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void jsonKeys();
    void jsonRejects_data();
    void jsonRejects();
};

void tst_ServiceCatalog::concurrentFirstUse()
{
    constexpr int threadCount = 8;
    std::array<const QHash<QString, ServiceInfo> *, threadCount> indexes{};
    std::array<qint64, threadCount> cameraRanks{};
    std::array<bool, threadCount> paneBacked{};
    {
        std::array<std::thread, threadCount> threads;
        for (int i = 0; i < threadCount; ++i) {
            threads[i] = std::thread([&, i] {
                cameraRanks[i] = tessivoServiceInfo(u"kTCCServiceCamera"_s).riskRank;
                paneBacked[i] = tessivoPaneBackedServices().contains(u"kTCCServiceMicrophone"_s);
                indexes[i] = &tessivoServiceIndex();
            });
        }
        for (std::thread &thread : threads)
            thread.join();
    }
    for (int i = 0; i < threadCount; ++i) {
        QCOMPARE(cameraRanks[i], 70);
        QVERIFY(paneBacked[i]);
        QCOMPARE(indexes[i], indexes[0]);
    }
    QCOMPARE(indexes[0]->size(), 47);
}

void tst_ServiceCatalog::catalogueShape()
{
    const QList<ServiceInfo> &services = tessivoKnownServices();
    QCOMPARE(services.size(), 47);
    QCOMPARE(tessivoPaneBackedServices().size(), 28);

    QSet<QString> names;
    for (const ServiceInfo &info : services) {
        QVERIFY2(!names.contains(info.tccName), qPrintable(info.tccName));
        names.insert(info.tccName);
        QVERIFY2(info.riskRank >= 0 && info.riskRank <= 100, qPrintable(info.tccName));
        QVERIFY2(!info.displayName.isEmpty(), qPrintable(info.tccName));
        QVERIFY2(info.explanation.endsWith(u'.'), qPrintable(info.tccName));
        QCOMPARE(info.id(), info.tccName);
    }
}

void tst_ServiceCatalog::catalogueOrder()
{
    const QList<ServiceInfo> &services = tessivoKnownServices();
    QCOMPARE(services.constFirst().tccName, u"kTCCServiceAccessibility"_s);
    QCOMPARE(services.at(16).tccName, u"kTCCServiceLocation"_s);
    QCOMPARE(services.at(17).tccName, u"kTCCServicePostEvent"_s);
    QCOMPARE(services.at(45).tccName, u"kTCCServiceUbiquity"_s);
    QCOMPARE(services.constLast().tccName, u"Notifications"_s);
}

void tst_ServiceCatalog::indexReachesEveryEntry()
{
    const QHash<QString, ServiceInfo> &index = tessivoServiceIndex();
    QCOMPARE(index.size(), tessivoKnownServices().size());
    for (const ServiceInfo &info : tessivoKnownServices()) {
        QCOMPARE(index.value(info.tccName), info);
        QCOMPARE(tessivoServiceInfo(info.tccName), info);
    }
}

void tst_ServiceCatalog::ranksPerBand()
{
    QHash<RiskBand, int> counts;
    for (const ServiceInfo &info : tessivoKnownServices())
        ++counts[riskBandFromRank(info.riskRank)];
    QCOMPARE(counts.value(RiskBand::High), 8);
    QCOMPARE(counts.value(RiskBand::Medium), 23);
    QCOMPARE(counts.value(RiskBand::Low), 16);
    QCOMPARE(counts.value(RiskBand::Unknown), 0);
}

void tst_ServiceCatalog::paneBackedServicesAreCatalogued()
{
    for (const QString &name : tessivoPaneBackedServices())
        QVERIFY2(tessivoServiceIndex().contains(name), qPrintable(name));
}

void tst_ServiceCatalog::paneBacked_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("paneBacked");
    QTest::addRow("first row") << u"kTCCServiceAccessibility"_s << true;
    QTest::addRow("camera") << u"kTCCServiceCamera"_s << true;
    QTest::addRow("location") << u"kTCCServiceLocation"_s << true;
    QTest::addRow("system audio") << u"kTCCServiceAudioCapture"_s << true;
    QTest::addRow("add to photos") << u"kTCCServicePhotosAdd"_s << true;
    QTest::addRow("notifications") << u"Notifications"_s << true;
    QTest::addRow("synthesize input") << u"kTCCServicePostEvent"_s << false;
    QTest::addRow("app data") << u"kTCCServiceSystemPolicyAppData"_s << false;
    QTest::addRow("remote desktop") << u"kTCCServiceRemoteDesktop"_s << false;
    QTest::addRow("icloud") << u"kTCCServiceUbiquity"_s << false;
    QTest::addRow("uncatalogued notifications") << u"kTCCServiceNotifications"_s << false;
    QTest::addRow("wrong case") << u"kTCCServicecamera"_s << false;
    QTest::addRow("empty") << QString() << false;
}

void tst_ServiceCatalog::paneBacked()
{
    QFETCH(QString, service);
    QFETCH(bool, paneBacked);
    QCOMPARE(tessivoPaneBackedServices().contains(service), paneBacked);
}

void tst_ServiceCatalog::lookup_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<qint64>("riskRank");
    QTest::addColumn<QString>("explanation");

    QTest::addRow("camera") << u"kTCCServiceCamera"_s << u"Camera"_s << qint64(70)
                            << u"Can access your camera."_s;
    QTest::addRow("accessibility") << u"kTCCServiceAccessibility"_s << u"Accessibility"_s << qint64(100)
                                   << u"Can observe and control parts of your Mac UI."_s;
    QTest::addRow("catalogued name beats humanizing")
        << u"kTCCServiceSystemPolicyAllFiles"_s << u"Full Disk Access"_s << qint64(90)
        << u"Can access protected files across your disk."_s;
    QTest::addRow("parentheses in name")
        << u"kTCCServiceSystemPolicyAppData"_s << u"App Data (other apps)"_s << qint64(60)
        << u"Can access the private data of other installed apps."_s;
    QTest::addRow("apostrophe") << u"kTCCServicePasteboard"_s << u"Pasteboard"_s << qint64(45)
                                << u"Can read what you copy from other apps' clipboards."_s;
    QTest::addRow("ampersand") << u"kTCCServiceMediaLibrary"_s << u"Apple Music & Media"_s << qint64(35)
                               << u"Can access your Apple Music, music activity, and media library."_s;
    QTest::addRow("slash") << u"kTCCServiceWebBrowserPublicKeyCredential"_s << u"Passkeys (browser)"_s
                           << qint64(45) << u"Can use passkeys / WebAuthn credentials as a browser."_s;
    QTest::addRow("lowest rank") << u"kTCCServicePhotosAdd"_s << u"Add to Photos"_s << qint64(20)
                                 << u"Can add photos to your library (but not read it)."_s;
    QTest::addRow("notification pseudo-service")
        << u"Notifications"_s << u"Notifications"_s << qint64(20)
        << u"Can show you notifications: alerts, banners, badges, and sounds."_s;

    QTest::addRow("prefixed notifications are not catalogued")
        << u"kTCCServiceNotifications"_s << u"Notifications"_s << qint64(-1)
        << genericExplanation(u"kTCCServiceNotifications"_s);
    QTest::addRow("uncatalogued") << u"kTCCServiceLiverpool"_s << u"Liverpool"_s << qint64(-1)
                                  << genericExplanation(u"kTCCServiceLiverpool"_s);
    QTest::addRow("case-sensitive") << u"kTCCServicecamera"_s << u"camera"_s << qint64(-1)
                                    << genericExplanation(u"kTCCServicecamera"_s);
    QTest::addRow("trailing blank") << u"kTCCServiceCamera "_s << u"Camera "_s << qint64(-1)
                                    << genericExplanation(u"kTCCServiceCamera "_s);
    QTest::addRow("empty") << QString() << QString() << qint64(-1) << genericExplanation(QString());
    QTest::addRow("prefix only") << u"kTCCService"_s << u"kTCCService"_s << qint64(-1)
                                 << genericExplanation(u"kTCCService"_s);
    QTest::addRow("both prefixes only") << u"kTCCServiceSystemPolicy"_s << u"kTCCServiceSystemPolicy"_s
                                        << qint64(-1) << genericExplanation(u"kTCCServiceSystemPolicy"_s);
}

void tst_ServiceCatalog::lookup()
{
    QFETCH(QString, service);
    QFETCH(QString, displayName);
    QFETCH(qint64, riskRank);
    QFETCH(QString, explanation);

    const ServiceInfo info = tessivoServiceInfo(service);
    QCOMPARE(info.tccName, service);
    QCOMPARE(info.id(), service);
    QCOMPARE(info.displayName, displayName);
    QCOMPARE(info.riskRank, riskRank);
    QCOMPARE(info.explanation, explanation);
    QCOMPARE(tessivoServiceIndex().contains(service), riskRank != ServiceInfo::unknownRiskRank);
}

void tst_ServiceCatalog::unknownServiceExplanation()
{
    const ServiceInfo info = tessivoServiceInfo(u"kTCCServiceLiverpool"_s);
    QCOMPARE(info.explanation, u"Tessivo doesn't have details for this access type yet. Review what the "
                               u"app uses it for. Its identifier is kTCCServiceLiverpool."_s);
    QCOMPARE(riskBandFromRank(info.riskRank), RiskBand::Unknown);
    QCOMPARE(ServiceInfo::unknownRiskRank, -1);
}

void tst_ServiceCatalog::humanize_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("expected");

    QTest::addRow("both prefixes") << u"kTCCServiceSystemPolicyAllFiles"_s << u"All Files"_s;
    QTest::addRow("words") << u"kTCCServiceBluetoothWhileInUse"_s << u"Bluetooth While In Use"_s;
    QTest::addRow("capital run stays together") << u"kTCCServiceABCDef"_s << u"ABCDef"_s;
    QTest::addRow("digit then capital") << u"Foo2Bar"_s << u"Foo2 Bar"_s;
    QTest::addRow("existing blank stays single") << u"kTCCServiceFoo Bar"_s << u"Foo Bar"_s;
    QTest::addRow("system policy prefix alone") << u"SystemPolicyDesktopFolder"_s << u"Desktop Folder"_s;
    QTest::addRow("system policy prefix removed once")
        << u"kTCCServiceSystemPolicySystemPolicyX"_s << u"System Policy X"_s;
    QTest::addRow("service prefix removed once")
        << u"kTCCServicekTCCServiceCamera"_s << u"k TCCService Camera"_s;
    QTest::addRow("prefix not at start") << u"xkTCCServiceCamera"_s << u"xk TCCService Camera"_s;
    QTest::addRow("prefix is case-sensitive") << u"ktccserviceCamera"_s << u"ktccservice Camera"_s;
    QTest::addRow("lowercase start") << u"kTCCServicecamera"_s << u"camera"_s;
    QTest::addRow("no capitals") << u"kTCCServicefoo_bar-2"_s << u"foo_bar-2"_s;
    QTest::addRow("underscore before capital") << u"Foo_Bar"_s << u"Foo_Bar"_s;
    QTest::addRow("prefix only") << u"kTCCService"_s << u"kTCCService"_s;
    QTest::addRow("both prefixes only") << u"kTCCServiceSystemPolicy"_s << u"kTCCServiceSystemPolicy"_s;
    QTest::addRow("system policy only") << u"SystemPolicy"_s << u"SystemPolicy"_s;
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("single capital") << u"kTCCServiceX"_s << u"X"_s;

    QTest::addRow("accented letters") << u"kTCCService\u00C9cole\u00DCber"_s << u"\u00C9cole \u00DCber"_s;
    QTest::addRow("non-ASCII digit") << u"Foo\u0662Bar"_s << u"Foo\u0662 Bar"_s;
    // A base letter and its combining mark are one character, so the mark does not hide the lowercase
    // letter before the capital.
    QTest::addRow("combining mark") << u"Cafe\u0301Bar"_s << u"Cafe\u0301 Bar"_s;
    // The prefix's last letter carries a combining mark, so the identifier does not begin with the prefix.
    QTest::addRow("mark on prefix") << u"kTCCService\u0301Camera"_s << u"k TCCService\u0301 Camera"_s;
    QTest::addRow("capital outside the BMP") << u"a\U0001D400"_s << u"a \U0001D400"_s;
    QTest::addRow("lowercase outside the BMP") << u"\U0001D41AB"_s << u"\U0001D41A B"_s;
    QTest::addRow("roman numeral is uppercase") << u"Foo\u2163"_s << u"Foo \u2163"_s;
    QTest::addRow("title case is not uppercase") << u"a\u01C5"_s << u"a\u01C5"_s;
}

void tst_ServiceCatalog::humanize()
{
    QFETCH(QString, service);
    QFETCH(QString, expected);
    QCOMPARE(humanizedServiceName(service), expected);
}

void tst_ServiceCatalog::bandFromRank_data()
{
    QTest::addColumn<qint64>("rank");
    QTest::addColumn<RiskBand>("band");
    QTest::addRow("lowest") << std::numeric_limits<qint64>::min() << RiskBand::Unknown;
    QTest::addRow("-1") << qint64(-1) << RiskBand::Unknown;
    QTest::addRow("0") << qint64(0) << RiskBand::Low;
    QTest::addRow("44") << qint64(44) << RiskBand::Low;
    QTest::addRow("45") << qint64(45) << RiskBand::Medium;
    QTest::addRow("79") << qint64(79) << RiskBand::Medium;
    QTest::addRow("80") << qint64(80) << RiskBand::High;
    QTest::addRow("100") << qint64(100) << RiskBand::High;
    QTest::addRow("highest") << std::numeric_limits<qint64>::max() << RiskBand::High;
}

void tst_ServiceCatalog::bandFromRank()
{
    QFETCH(qint64, rank);
    QFETCH(RiskBand, band);
    QCOMPARE(riskBandFromRank(rank), band);
}

void tst_ServiceCatalog::bandRawValueAndName_data()
{
    QTest::addColumn<RiskBand>("band");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("name");
    QTest::addRow("high") << RiskBand::High << u"high"_s << u"High"_s;
    QTest::addRow("medium") << RiskBand::Medium << u"medium"_s << u"Medium"_s;
    QTest::addRow("low") << RiskBand::Low << u"low"_s << u"Low"_s;
    QTest::addRow("unknown") << RiskBand::Unknown << u"unknown"_s << u"Unknown"_s;
}

void tst_ServiceCatalog::bandRawValueAndName()
{
    QFETCH(RiskBand, band);
    QFETCH(QString, raw);
    QFETCH(QString, name);
    QCOMPARE(rawValue(band), raw);
    QCOMPARE(riskBandFromRawValue(raw), std::optional<RiskBand>(band));
    QCOMPARE(displayName(band), name);
}

void tst_ServiceCatalog::bandFromInvalidRawValue_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addRow("display name") << u"High"_s;
    QTest::addRow("upper case") << u"UNKNOWN"_s;
    QTest::addRow("padded") << u" low"_s;
    QTest::addRow("other word") << u"critical"_s;
    QTest::addRow("empty") << QString();
}

void tst_ServiceCatalog::bandFromInvalidRawValue()
{
    QFETCH(QString, raw);
    QCOMPARE(riskBandFromRawValue(raw), std::nullopt);
}

void tst_ServiceCatalog::bandsAsKeys()
{
    QSet<RiskBand> bands;
    for (qint64 rank = -1; rank <= 100; ++rank)
        bands.insert(riskBandFromRank(rank));
    QCOMPARE(bands.size(), 4);
}

void tst_ServiceCatalog::equality_data()
{
    const ServiceInfo base{u"kTCCServiceCamera"_s, u"Camera"_s, 70, u"Can access your camera."_s};
    QTest::addColumn<ServiceInfo>("other");
    QTest::addColumn<bool>("equal");
    QTest::addRow("same fields") << base << true;
    ServiceInfo changed = base;
    changed.tccName = u"kTCCServiceMicrophone"_s;
    QTest::addRow("other name") << changed << false;
    changed = base;
    changed.displayName = u"camera"_s;
    QTest::addRow("other display name") << changed << false;
    changed = base;
    changed.riskRank = 71;
    QTest::addRow("other rank") << changed << false;
    changed = base;
    changed.explanation = QString();
    QTest::addRow("other explanation") << changed << false;
}

void tst_ServiceCatalog::equality()
{
    QFETCH(ServiceInfo, other);
    QFETCH(bool, equal);
    const ServiceInfo base = tessivoServiceInfo(u"kTCCServiceCamera"_s);
    QCOMPARE(base == other, equal);
    if (equal)
        QCOMPARE(qHash(base, 7), qHash(other, 7));
}

void tst_ServiceCatalog::jsonRoundTrip_data()
{
    QTest::addColumn<ServiceInfo>("info");
    QTest::addRow("catalogued") << tessivoServiceInfo(u"kTCCServiceAppleEvents"_s);
    QTest::addRow("uncatalogued") << tessivoServiceInfo(u"kTCCServiceLiverpool"_s);
    QTest::addRow("empty") << tessivoServiceInfo(QString());
    QTest::addRow("largest exact double") << ServiceInfo{u"a"_s, u"b"_s, qint64(1) << 53, u"c"_s};
}

void tst_ServiceCatalog::jsonRoundTrip()
{
    QFETCH(ServiceInfo, info);
    const QByteArray text = QJsonDocument(info.toJson()).toJson();
    QCOMPARE(ServiceInfo::fromJson(QJsonDocument::fromJson(text).object()), std::optional<ServiceInfo>(info));
}

void tst_ServiceCatalog::jsonKeys()
{
    const QJsonObject object = tessivoServiceInfo(u"kTCCServiceCamera"_s).toJson();
    QCOMPARE(object.keys(), (QStringList{u"displayName"_s, u"explanation"_s, u"riskRank"_s, u"tccName"_s}));
    QCOMPARE(object.value(u"tccName").toString(), u"kTCCServiceCamera"_s);
    QCOMPARE(object.value(u"displayName").toString(), u"Camera"_s);
    QCOMPARE(object.value(u"riskRank").toInteger(), 70);
    QCOMPARE(object.value(u"explanation").toString(), u"Can access your camera."_s);
}

void tst_ServiceCatalog::jsonRejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addRow("missing name") << R"({"displayName":"b","riskRank":1,"explanation":"c"})"_ba;
    QTest::addRow("missing display name") << R"({"tccName":"a","riskRank":1,"explanation":"c"})"_ba;
    QTest::addRow("missing rank") << R"({"tccName":"a","displayName":"b","explanation":"c"})"_ba;
    QTest::addRow("missing explanation") << R"({"tccName":"a","displayName":"b","riskRank":1})"_ba;
    QTest::addRow("null name") << R"({"tccName":null,"displayName":"b","riskRank":1,"explanation":"c"})"_ba;
    QTest::addRow("rank as text")
        << R"({"tccName":"a","displayName":"b","riskRank":"1","explanation":"c"})"_ba;
    QTest::addRow("fractional rank")
        << R"({"tccName":"a","displayName":"b","riskRank":70.5,"explanation":"c"})"_ba;
    QTest::addRow("rank too large")
        << R"({"tccName":"a","displayName":"b","riskRank":1e30,"explanation":"c"})"_ba;
    QTest::addRow("explanation as number")
        << R"({"tccName":"a","displayName":"b","riskRank":1,"explanation":3})"_ba;
    QTest::addRow("empty object") << "{}"_ba;
}

void tst_ServiceCatalog::jsonRejects()
{
    QFETCH(QByteArray, json);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(ServiceInfo::fromJson(document.object()), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_ServiceCatalog)
#include "tst_ServiceCatalog.moc"
