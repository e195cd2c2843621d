#include "platform/Plist.h"

#include <QDateTime>
#include <QTest>
#include <QtEndian>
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
    void nulCharactersInBinaryLists_data();
    void nulCharactersInBinaryLists();
};

namespace {
// A binary property list of the given objects (object 0 the top one), with one-byte references and
// offsets of two bytes.
QByteArray binaryPlist(const QList<QByteArray> &objects)
{
    QByteArray data("bplist00");
    QList<int> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(int(data.size()));
        data += object;
    }
    const qint64 tableOffset = data.size();
    for (const int offset : offsets) {
        data += char(offset >> 8);
        data += char(offset & 0xff);
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 1; // reference size
    qToBigEndian<quint64>(quint64(objects.size()), trailer.data() + 8);
    qToBigEndian<quint64>(quint64(tableOffset), trailer.data() + 24);
    return data + trailer;
}
} // namespace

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

void tst_Plist::nulCharactersInBinaryLists_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVariant>("expected"); // invalid: refused
    const QByteArray dictionary("\xd1\x01\x02", 3); // one pair: key object 1, value object 2
    const QByteArray plainKey("\x51k", 2);
    const QByteArray plainValue("\x51v", 2);
    QTest::addRow("key with a NUL")
        << binaryPlist({dictionary, QByteArray("\x53" "a\0b", 4), plainValue}) << QVariant();
    QTest::addRow("UTF-16 key with a NUL")
        << binaryPlist({dictionary, QByteArray("\x62\0a\0\0", 5), plainValue}) << QVariant();
    QTest::addRow("UTF-16 value with a NUL")
        << binaryPlist({dictionary, plainKey, QByteArray("\x63\0a\0\0\0b", 7)})
        << QVariant(QVariantMap{{u"k"_s, QString::fromUtf8("a\0b", 3)}});
    QTest::addRow("plain") << binaryPlist({dictionary, plainKey, plainValue})
                           << QVariant(QVariantMap{{u"k"_s, u"v"_s}});

    // Dictionaries that overlap, each claiming the rest of the file as its keys: reading them all
    // would cost the square of the file's size.
    QList<QByteArray> overlapping;
    for (int i = 0; i < 200; ++i)
        overlapping.append(QByteArray("\xdf\x11\xff\xff", 4));
    QTest::addRow("overlapping dictionaries") << binaryPlist(overlapping) << QVariant();
}

void tst_Plist::nulCharactersInBinaryLists()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariant, expected);
    const Result<QVariant> decoded = Plist::parse(data);
    if (!expected.isValid()) {
        QVERIFY(!decoded);
        QVERIFY(!decoded.error().isEmpty());
        return;
    }
    QVERIFY2(decoded, qPrintable(decoded.error()));
    QCOMPARE(*decoded, expected);
}

QTEST_GUILESS_MAIN(tst_Plist)
#include "tst_Plist.moc"
