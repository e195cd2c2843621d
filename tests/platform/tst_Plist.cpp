#include "platform/Plist.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

class tst_Plist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void rejectsWhatIsNoPropertyList_data();
    void rejectsWhatIsNoPropertyList();
    void readsNegativeIntegersFromXml();
};

void tst_Plist::roundTrip_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addRow("xml") << false;
    QTest::addRow("binary") << true;
}

void tst_Plist::roundTrip()
{
    QFETCH(bool, binary);
    const QDateTime date(QDate(2024, 3, 1), QTime(12, 30, 5), QTimeZone::utc());
    const QVariantMap value{
        {u"string"_s, u"Grüße"_s},
        {u"true"_s, true},
        {u"false"_s, false},
        {u"integer"_s, qint64(1) << 40},
        {u"negative"_s, qint64(-42)},
        {u"real"_s, 2.5},
        {u"data"_s, QByteArray("\x00\x01\xff", 3)},
        {u"date"_s, date},
        {u"array"_s, QVariantList{u"a"_s, qint64(1), QVariantMap{{u"nested"_s, true}}}},
        {u"empty"_s, QVariantMap()},
    };
    const QByteArray encoded = binary ? Plist::toBinary(value) : Plist::toXml(value);
    QVERIFY(binary ? encoded.startsWith("bplist00") : encoded.startsWith("<?xml"));
    const Result<QVariant> decoded = Plist::parse(encoded);
    QVERIFY2(decoded, qPrintable(decoded.error()));
    QCOMPARE(decoded->toMap(), value);
}

void tst_Plist::rejectsWhatIsNoPropertyList_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("text") << QByteArray("hello, world");
    QTest::addRow("random bytes") << QByteArray("\x13\x37\x00\xfe\xed\xfa\xce", 7);
    QTest::addRow("truncated binary") << Plist::toBinary(QVariantMap{{u"k"_s, u"value"_s}}).left(20);
    QTest::addRow("bad binary header") << QByteArray("bplist00\xff\xff\xff\xff", 12);
    QTest::addRow("broken xml") << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>");
}

void tst_Plist::rejectsWhatIsNoPropertyList()
{
    QFETCH(QByteArray, data);
    const Result<QVariant> decoded = Plist::parse(data);
    QVERIFY(!decoded);
    QVERIFY(!decoded.error().isEmpty());
}

void tst_Plist::readsNegativeIntegersFromXml()
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict><key>n</key><integer>-7</integer></dict></plist>";
    QCOMPARE(Plist::parse(xml)->toMap().value(u"n"_s), QVariant(qint64(-7)));
}

QTEST_GUILESS_MAIN(tst_Plist)
#include "tst_Plist.moc"
