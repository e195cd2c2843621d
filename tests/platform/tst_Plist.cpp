#include "PlistBuilders.h"

#include "platform/Plist.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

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
    void nesting_data();
    void nesting();
    void topLevelStringReadsAsParseDoes_data();
    void topLevelStringReadsAsParseDoes();
};

namespace {
using PlistBuilders::binaryArray;
using PlistBuilders::binaryPlist;

QByteArray binaryOf(const QList<QByteArray> &objects)
{
    return binaryPlist(objects, 4);
}

// A chain of `depth` arrays (the top one first) that every array of the chain names directly too: the top
// array reaches each at depth 2, and each is yet as deep as the chain makes it.
QByteArray chainWithShortcuts(int depth)
{
    QList<QByteArray> objects;
    QList<int> all;
    for (int i = 1; i < depth; ++i)
        all.append(i);
    objects.append(binaryArray(all));
    for (int i = 1; i < depth; ++i)
        objects.append(binaryArray(i + 1 < depth ? QList<int>{i + 1} : QList<int>{}));
    return binaryOf(objects);
}

// An array (holding a string) shared by the top array and by the innermost of a chain below it, so that
// the deepest nesting, `depth`, runs through the object already seen.
QByteArray sharedAtTheBottom(int depth)
{
    const int chain = depth - 2; // the top array and the shared one make up the rest
    const int shared = chain + 1;
    QList<QByteArray> objects{binaryArray({shared, 1})};
    for (int i = 1; i <= chain; ++i)
        objects.append(binaryArray({i < chain ? i + 1 : shared}));
    objects.append(binaryArray({shared + 1}));
    objects.append("\x51s");
    return binaryOf(objects);
}

// How deeply arrays nest in a parsed value, along its deepest branch.
int arrayDepth(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return 0;
    int deepest = 0;
    for (const QVariant &item : value.toList())
        deepest = std::max(deepest, arrayDepth(item));
    return deepest + 1;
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

void tst_Plist::nesting_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("depth"); // of the arrays read; 0: refused
    constexpr int limit = 512;
    QTest::addRow("xml at the limit") << PlistBuilders::nestedArraysXml(limit) << limit;
    QTest::addRow("xml past the limit") << PlistBuilders::nestedArraysXml(limit + 1) << 0;
    QTest::addRow("binary at the limit") << PlistBuilders::nestedArraysBinary(limit) << limit;
    QTest::addRow("binary past the limit") << PlistBuilders::nestedArraysBinary(limit + 1) << 0;
    // Far deeper than the library's recursion survives, as a planted file would be.
    QTest::addRow("xml, 200000 deep") << PlistBuilders::nestedArraysXml(200000) << 0;
    QTest::addRow("binary, 100000 deep") << PlistBuilders::nestedArraysBinary(100000) << 0;
    QTest::addRow("binary chain also reached from the top") << chainWithShortcuts(100000) << 0;
    QTest::addRow("shared array at the limit") << sharedAtTheBottom(limit) << limit;
    QTest::addRow("shared array past the limit") << sharedAtTheBottom(limit + 1) << 0;
    QTest::addRow("array holding itself") << binaryOf({binaryArray({0})}) << 0;
}

void tst_Plist::nesting()
{
    QFETCH(QByteArray, data);
    QFETCH(int, depth);
    const Result<QVariant> decoded = Plist::parse(data);
    if (depth == 0) {
        QVERIFY(!decoded);
        QVERIFY(!decoded.error().isEmpty());
        return;
    }
    QVERIFY2(decoded, qPrintable(decoded.error()));
    QCOMPARE(arrayDepth(*decoded), depth);
}

void tst_Plist::topLevelStringReadsAsParseDoes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto xmlDict = [](const QByteArray &entries) -> QByteArray {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
               "</dict></plist>";
    };
    const QVariantMap info{{u"CFBundleIdentifier"_s, u"com.example.grüße"_s}, {u"CFBundleName"_s, u"Example"_s},
                           {u"Nested"_s, QVariantList{qint64(1), QVariantMap{{u"CFBundleIdentifier"_s, u"no"_s}}}}};
    QTest::addRow("xml") << Plist::toXml(info) << std::optional<QString>(u"com.example.grüße"_s);
    QTest::addRow("binary") << Plist::toBinary(info) << std::optional<QString>(u"com.example.grüße"_s);
    QTest::addRow("empty string") << xmlDict("<key>CFBundleIdentifier</key><string></string>")
                                  << std::optional<QString>(u""_s);
    QTest::addRow("key twice: the last value")
        << xmlDict("<key>CFBundleIdentifier</key><string>first</string>"
                   "<key>CFBundleIdentifier</key><string>last</string>")
        << std::optional<QString>(u"last"_s);
    QTest::addRow("no string") << xmlDict("<key>CFBundleIdentifier</key><integer>7</integer>")
                               << std::optional<QString>();
    QTest::addRow("only nested") << Plist::toXml(QVariantMap{{u"Nested"_s, info}}) << std::optional<QString>();
    QTest::addRow("top is an array") << Plist::toXml(QVariantList{u"CFBundleIdentifier"_s, u"com.example"_s})
                                     << std::optional<QString>();
    QTest::addRow("no property list") << QByteArray("CFBundleIdentifier=com.example") << std::optional<QString>();
    QTest::addRow("too deep elsewhere")
        << xmlDict("<key>CFBundleIdentifier</key><string>com.example</string><key>deep</key>" +
                   QByteArray("<array>").repeated(600) + QByteArray("</array>").repeated(600))
        << std::optional<QString>();
}

void tst_Plist::topLevelStringReadsAsParseDoes()
{
    QFETCH(QByteArray, data);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(Plist::topLevelString(data, "CFBundleIdentifier"), expected);
    const Result<QVariant> parsed = Plist::parse(data);
    const QVariant value = parsed ? parsed->toMap().value(u"CFBundleIdentifier"_s) : QVariant();
    QCOMPARE(value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt,
             expected);
}

QTEST_GUILESS_MAIN(tst_Plist)
#include "tst_Plist.moc"
