/*
 * Checks that Plist writes and reads property lists in both XML and binary form, round-tripping
 * through Plist::toXml, Plist::toBinary and Plist::parse. Data that is no property list, or that
 * nests, repeats or references too much, is refused with a set message, while unusual but legal
 * encodings still read. Most rows are built byte by byte with the PlistBuilders helpers and the
 * local ones below. Each test slot fetches its row, calls Plist::parse, and compares either the
 * value or the error text. Plist::topLevelString is held to whatever a full parse yields for the
 * same data.
 */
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
    void hostileLists_data();
    void hostileLists();
    void encodingsTheLibraryReads_data();
    void encodingsTheLibraryReads();
};

namespace {
using PlistBuilders::binaryArray;
using PlistBuilders::binaryPlist;
using PlistBuilders::doubledArrays;
using PlistBuilders::doubledDictionaries;
using PlistBuilders::wideCountChain;
using PlistBuilders::xmlArrays;

// Object 0 is the top. The second argument of binaryPlist is the reference width, which the
// "three-byte references" and "nine-byte references" rows set to 3 and 9, so lists built here use
// four-byte references.
QByteArray binaryOf(const QList<QByteArray> &objects)
{
    return binaryPlist(objects, 4);
}

// A chain of `depth` arrays (the top one first) that every array of the chain names directly too: the top
// array reaches each at depth 2, and each is yet as deep as the chain makes it.
QByteArray chainWithShortcuts(int depth)
{
    // For depth 4 the objects are [1, 2, 3], [2], [3] and []. The top names object 3 directly, yet
    // along 0, 1, 2, 3 that object is still the fourth array down.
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
    // For depth 5, chain is 3 and shared is 4, so the objects are [4, 1], [2], [3], [4], [5] and
    // the string. The top reaches object 4 at depth 2, and again through objects 1, 2 and 3 at
    // depth 5.
    const int chain = depth - 2; // the top array and the shared one make up the rest
    const int shared = chain + 1;
    QList<QByteArray> objects{binaryArray({shared, 1})};
    for (int i = 1; i <= chain; ++i)
        objects.append(binaryArray({i < chain ? i + 1 : shared}));
    objects.append(binaryArray({shared + 1}));
    // The string is no array, so arrayDepth stops at the shared array above it.
    objects.append("\x51s");
    return binaryOf(objects);
}

// The value that `doubledArrays(levels)` reads as.
QVariant doubledArraysValue(int levels)
{
    // For levels 2 this builds [[x, x], [x, x]]. Each level doubles the leaves, giving 2 to the
    // power of levels in all.
    QVariant value(u"x"_s);
    for (int i = 0; i < levels; ++i)
        value = QVariantList{value, value};
    return value;
}

// How deeply arrays nest in a parsed value, along its deepest branch.
int arrayDepth(const QVariant &value)
{
    // Anything but a list, maps included, counts 0, so an empty list counts 1 and [[x]] counts 2.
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
    // One value of each kind the writers handle: a non-ASCII string, both booleans, 2^40, which
    // needs more than 32 bits, a negative integer, a real, bytes including 0 and 0xff, a date, an
    // array holding a dictionary, and an empty dictionary.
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
    // The prefix shows which writer ran: binary output opens with its bplist00 magic, XML output
    // with its declaration.
    QVERIFY(binary ? encoded.startsWith("bplist00") : encoded.startsWith("<?xml"));
    const Result<QVariant> decoded = Plist::parse(encoded);
    QVERIFY2(decoded, qPrintable(decoded.error()));
    // The whole map must come back equal, the nested dictionary and the empty one included.
    QCOMPARE(decoded->toMap(), value);
}

void tst_Plist::rejectsWhatIsNoPropertyList_data()
{
    QTest::addColumn<QByteArray>("data");
    // The rows are: no bytes at all, plain text, arbitrary bytes, a real binary list cut to its
    // first 20 bytes, the binary magic followed by bytes that make no list, and XML that ends
    // inside an open dictionary.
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
    // A refusal must carry a message, not only a failed result.
    QVERIFY(!decoded);
    QVERIFY(!decoded.error().isEmpty());
}

void tst_Plist::readsNegativeIntegersFromXml()
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict><key>n</key><integer>-7</integer></dict></plist>";
    // The minus sign is kept, and the value reads back as the qint64 -7.
    QCOMPARE(Plist::parse(xml)->toMap().value(u"n"_s), QVariant(qint64(-7)));
}

void tst_Plist::nulCharactersInBinaryLists_data()
{
    QTest::addColumn<QByteArray>("data");
    // A valid expected value is what the list must read to, exactly.
    QTest::addColumn<QVariant>("expected"); // invalid: refused
    const QByteArray dictionary("\xd1\x01\x02", 3); // one pair: key object 1, value object 2
    const QByteArray plainKey("\x51k", 2);
    const QByteArray plainValue("\x51v", 2);
    // A key holding a NUL is refused in both the one-byte and the UTF-16 form, while a UTF-16
    // value holding a NUL is kept whole, as the three-character string the third row expects.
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
    // These are 200 identical objects, each claiming what follows it, and the whole file must be
    // refused rather than read.
    for (int i = 0; i < 200; ++i)
        overlapping.append(QByteArray("\xdf\x11\xff\xff", 4));
    QTest::addRow("overlapping dictionaries") << binaryPlist(overlapping) << QVariant();
}

void tst_Plist::nulCharactersInBinaryLists()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariant, expected);
    const Result<QVariant> decoded = Plist::parse(data);
    // An invalid expected value marks a row that must fail with a message. Every other row must
    // parse and equal its expected value.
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
    // The limit is inclusive in either encoding: 512 nested arrays read with depth 512, and one
    // more is refused.
    constexpr int limit = 512;
    QTest::addRow("xml at the limit") << PlistBuilders::nestedArraysXml(limit) << limit;
    QTest::addRow("xml past the limit") << PlistBuilders::nestedArraysXml(limit + 1) << 0;
    QTest::addRow("binary at the limit") << PlistBuilders::nestedArraysBinary(limit) << limit;
    QTest::addRow("binary past the limit") << PlistBuilders::nestedArraysBinary(limit + 1) << 0;
    // Far deeper than the library's recursion survives, as a planted file would be.
    QTest::addRow("xml, 200000 deep") << PlistBuilders::nestedArraysXml(200000) << 0;
    QTest::addRow("binary, 100000 deep") << PlistBuilders::nestedArraysBinary(100000) << 0;
    // Every array of this chain is also named by the top, two levels down, yet the row is refused.
    // Depth therefore counts along the deepest path to an array, not the shortest.
    QTest::addRow("binary chain also reached from the top") << chainWithShortcuts(100000) << 0;
    // The shared array sits both at depth 2 and at the full depth. With the full depth at 512 the
    // list reads with depth 512; one deeper, it is refused.
    QTest::addRow("shared array at the limit") << sharedAtTheBottom(limit) << limit;
    QTest::addRow("shared array past the limit") << sharedAtTheBottom(limit + 1) << 0;
    // Object 0 names itself, so its nesting never ends, and the list must be refused rather than
    // followed.
    QTest::addRow("array holding itself") << binaryOf({binaryArray({0})}) << 0;

    // Counts written wider than eight bytes: the library reads them, and recurses into what they count.
    QTest::addRow("wide counts at the limit") << wideCountChain(limit) << limit;
    QTest::addRow("wide counts, 100000 deep") << wideCountChain(100000) << 0;
    // Closing tags that the library does not take as closing, so that each array stays open.
    const QList<std::pair<const char *, QByteArray>> hiding{
        {"in comments", "<!-- </array> -->"},
        {"in processing instructions", "<?hide </array> ?>"},
        {"in a DOCTYPE's internal subset", "<!DOCTYPE plist [ </array> ]>"},
    };
    // Each filler goes to xmlArrays with the opening tag. The rows at the limit still read with
    // depth 512, so the "</array>" hidden in the filler neither closes an array nor opens one.
    for (const auto &[where, filler] : hiding) {
        QTest::addRow("xml, closing tags %s, at the limit", where)
            << xmlArrays(limit, "<array>", filler) << limit;
        QTest::addRow("xml, closing tags %s, 200000 deep", where)
            << xmlArrays(200000, "<array>", filler) << 0;
    }
    // Here the hiding place is the opening tag itself: its quoted attribute value holds
    // "</array>", and the tag must still count as one array opened.
    QTest::addRow("xml, closing tags in quoted attributes, at the limit")
        << xmlArrays(limit, "<array a=\"></array>\">", {}) << limit;
    QTest::addRow("xml, closing tags in quoted attributes, 200000 deep")
        << xmlArrays(200000, "<array a=\"></array>\">", {}) << 0;
}

void tst_Plist::nesting()
{
    QFETCH(QByteArray, data);
    QFETCH(int, depth);
    const Result<QVariant> decoded = Plist::parse(data);
    // A depth of 0 marks a refused row. Other rows compare the depth that arrayDepth finds in the
    // parsed value.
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
    // Wraps the given entries in a minimal top-level dictionary, so each row spells out its keys
    // literally.
    const auto xmlDict = [](const QByteArray &entries) -> QByteArray {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
               "</dict></plist>";
    };
    // The nested dictionary holds the same key with the value "no". The rows expect the top one's
    // value, so a nested key never answers.
    const QVariantMap info{{u"CFBundleIdentifier"_s, u"com.example.grüße"_s}, {u"CFBundleName"_s, u"Example"_s},
                           {u"Nested"_s, QVariantList{qint64(1), QVariantMap{{u"CFBundleIdentifier"_s, u"no"_s}}}}};
    QTest::addRow("xml") << Plist::toXml(info) << std::optional<QString>(u"com.example.grüße"_s);
    QTest::addRow("binary") << Plist::toBinary(info) << std::optional<QString>(u"com.example.grüße"_s);
    // An empty string is still a string, and it is returned rather than taken as absent.
    QTest::addRow("empty string") << xmlDict("<key>CFBundleIdentifier</key><string></string>")
                                  << std::optional<QString>(u""_s);
    // When the key appears twice, both readers give the value that comes last.
    QTest::addRow("key twice: the last value")
        << xmlDict("<key>CFBundleIdentifier</key><string>first</string>"
                   "<key>CFBundleIdentifier</key><string>last</string>")
        << std::optional<QString>(u"last"_s);
    // A value of another type gives nullopt, not its text.
    QTest::addRow("no string") << xmlDict("<key>CFBundleIdentifier</key><integer>7</integer>")
                               << std::optional<QString>();
    QTest::addRow("only nested") << Plist::toXml(QVariantMap{{u"Nested"_s, info}}) << std::optional<QString>();
    // A string inside a top-level array is not a top-level key, even when it spells the key's
    // name.
    QTest::addRow("top is an array") << Plist::toXml(QVariantList{u"CFBundleIdentifier"_s, u"com.example"_s})
                                     << std::optional<QString>();
    QTest::addRow("no property list") << QByteArray("CFBundleIdentifier=com.example") << std::optional<QString>();
    // 600 nested arrays under another key pass the 512 limit, so parse fails. topLevelString must
    // then give nullopt as well, although CFBundleIdentifier is present and holds a string.
    QTest::addRow("too deep elsewhere")
        << xmlDict("<key>CFBundleIdentifier</key><string>com.example</string><key>deep</key>" +
                   QByteArray("<array>").repeated(600) + QByteArray("</array>").repeated(600))
        << std::optional<QString>();
}

void tst_Plist::topLevelStringReadsAsParseDoes()
{
    QFETCH(QByteArray, data);
    QFETCH(std::optional<QString>, expected);
    // Both readers must give the expected value: topLevelString directly, and parse followed by a
    // lookup that accepts only a QString.
    QCOMPARE(Plist::topLevelString(data, "CFBundleIdentifier"), expected);
    const Result<QVariant> parsed = Plist::parse(data);
    // A failed parse, or a top that is no dictionary, leaves an invalid QVariant, which counts as
    // no string.
    const QVariant value = parsed ? parsed->toMap().value(u"CFBundleIdentifier"_s) : QVariant();
    QCOMPARE(value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt,
             expected);
}

void tst_Plist::hostileLists_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    // These are the messages the rows expect, word for word.
    const QString tooLarge = u"The property list holds more values than any real one."_s;
    const QString notAPropertyList = u"The data is not a property list."_s;
    // Each level refers to the next twice, so 22 levels expand to 2^22 = 4194304 leaves from a
    // file of only a few dozen objects.
    QTest::addRow("arrays referencing the next twice, 22 levels") << doubledArrays(22) << tooLarge;
    QTest::addRow("arrays referencing the next twice, 50 levels") << doubledArrays(50) << tooLarge;
    QTest::addRow("dictionaries referencing the next twice, 22 levels")
        << doubledDictionaries(22) << tooLarge;
    QTest::addRow("dictionaries referencing the next twice, 40 levels")
        << doubledDictionaries(40) << tooLarge;
    // 2000 copies of 40000 bytes: few values, but 80 MB of text.
    const QByteArray text =
        QByteArray("\x5f\x12") + PlistBuilders::bigEndian(40000, 4) + QByteArray(40000, 'x');
    // The array holds 2000 references to object 1, the single text of 40000 bytes.
    QTest::addRow("one text referenced 2000 times")
        << binaryOf({binaryArray(QList<int>(2000, 1)), text}) << tooLarge;
    // A key holding a NUL keeps its own message even when the dictionary's count is written wide.
    QTest::addRow("wide count, UTF-16 key with a NUL")
        << PlistBuilders::wideCountDictionary(QByteArray("\x62\0a\0\0", 5))
        << u"The property list has a dictionary key with a NUL character in it."_s;
    // The library copies out a key before it looks at its type.
    QList<QByteArray> arrayKey{QByteArray("\xd1") + PlistBuilders::bigEndian(1, 4) +
                               PlistBuilders::bigEndian(31, 4)};
    // Objects 1 to 30 are arrays, each naming the next object twice, and object 31, the string
    // appended after them, ends the chain. The expected message is the generic one rather than the
    // size one, so the key is refused before its 2^30 leaves are copied.
    for (int level = 1; level <= 30; ++level)
        arrayKey.append(binaryArray({level + 1, level + 1}));
    arrayKey.append("\x51x");
    QTest::addRow("key that is an array referencing the next twice, 30 levels") << binaryOf(arrayKey)
                                                                                  << notAPropertyList;
    QTest::addRow("dictionary whose references reach into the table")
        << binaryPlist({"\xd4\x01\x02", "\x51k", "\x51v"}) << notAPropertyList;
    // References nine bytes wide are refused, while three-byte references read in
    // encodingsTheLibraryReads.
    QTest::addRow("nine-byte references")
        << binaryPlist({QByteArray("\xa1") + QByteArray(8, '\0') + "\x01", "\x51v"}, 9) << notAPropertyList;
    // 500001 values in XML are refused, while a binary array of 499999 items reads in
    // encodingsTheLibraryReads.
    QTest::addRow("xml with 500001 values")
        << "<plist><array>" + QByteArray("<true/>").repeated(500001) + "</array></plist>" << tooLarge;
    // The library decodes each character reference by moving the rest of its text: a few megabytes of them
    // would cost it minutes.
    const QString tooManyReferences =
        u"The property list holds text with more character references than any real one."_s;
    // 400000 references in one string are refused; one string of 20000 reads below.
    QTest::addRow("xml string of 400000 character references")
        << "<plist><string>" + QByteArray("&amp;").repeated(400000) + "</string></plist>"
        << tooManyReferences;
    // 60 keys of 40000 references each, 2400000 in all, are refused with the same message.
    QTest::addRow("xml keys of 40000 character references each")
        << "<plist><dict>" +
               QByteArray("<key>" + QByteArray("&lt;").repeated(40000) + "</key><true/>").repeated(60) +
               "</dict></plist>"
        << tooManyReferences;
}

void tst_Plist::hostileLists()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    const Result<QVariant> decoded = Plist::parse(data);
    // The message must match exactly, so each cause keeps a wording of its own.
    QVERIFY(!decoded);
    QCOMPARE(decoded.error(), error);
}

void tst_Plist::encodingsTheLibraryReads_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVariant>("expected");
    // The one-item list ["x"] is shared by the rows that read to it.
    const QVariant oneString(QVariantList{u"x"_s});
    // Ten doubled levels expand to 1024 leaves, within every cap, so shared references as such are
    // read.
    QTest::addRow("shared references, 10 levels") << doubledArrays(10) << doubledArraysValue(10);
    // Counts written as 16-byte and 32-byte integers must still read as the one item the row
    // expects.
    QTest::addRow("count as a 16-byte integer")
        << binaryPlist({QByteArray("\xaf\x14") + QByteArray(15, '\0') + "\x01\x01", "\x51x"}) << oneString;
    QTest::addRow("count as a 32-byte integer")
        << binaryPlist({QByteArray("\xaf\x15") + QByteArray(31, '\0') + "\x01\x01", "\x51x"}) << oneString;
    QTest::addRow("three-byte references")
        << binaryPlist({QByteArray("\xa1\0\0\x01", 4), "\x51x"}, 3) << oneString;
    // A set reads as a list.
    QTest::addRow("set") << binaryPlist({"\xc1\x01", "\x51x"}) << oneString;
    // 499999 references to one string read whole, each item being "x".
    QTest::addRow("array of 499999 items")
        << binaryOf({binaryArray(QList<int>(499999, 1)), "\x51x"}) << QVariant(QVariantList(499999, u"x"_s));

    // Wraps a body in a declaration, a DOCTYPE and a plist element, as a written file has them.
    const auto xml = [](const QByteArray &body) -> QByteArray {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
               body + "</plist>\n";
    };
    // Both of the next rows must read to this map. Its string mixes angle brackets, an ampersand
    // and quotes.
    const QVariantMap map{{u"a"_s, QVariantList{u"<b> & \"c\""_s, true, qint64(3)}}, {u"e"_s, QVariantMap()}};
    // Comments sit between elements, inside a key's neighbourhood and inside an integer. The
    // string is joined from entity text and a CDATA section into one value.
    QTest::addRow("xml with comments, CDATA and entities")
        << xml("<!-- top --><dict><key>a</key><!-- \"quoted --><array><string>&lt;b&gt; <![CDATA[& \"c\"]]>"
               "</string><true/><integer><!-- three -->3</integer></array><key>e</key><dict/></dict>")
        << QVariant(map);
    // A "?>" quoted inside the processing instruction and a ">" inside a quoted attribute must not
    // end them. Spaces before ">" and "/>" are accepted.
    QTest::addRow("xml with attributes and a processing instruction")
        << xml("<?hint \"?>\"?><dict id=\"a>b\"><key>a</key><array  >"
               "<string>&lt;b&gt; &amp; &quot;c&quot;</string><true /><integer>3</integer></array >"
               "<key>e</key><dict /></dict>")
        << QVariant(map);
    // 20000 references read as 20000 ampersands, fewer than the 400000 refused above.
    QTest::addRow("xml string of 20000 character references")
        << xml("<string>" + QByteArray("&amp;").repeated(20000) + "</string>")
        << QVariant(QString(20000, u'&'));
    // The entity's value is "]", which must not end the internal subset. There is no plist element
    // here, and the top array is read as it stands.
    QTest::addRow("xml with an internal subset")
        << QByteArray("<!DOCTYPE plist [ <!ENTITY x \"]\"> ]><array><string>x</string></array>") << oneString;
}

void tst_Plist::encodingsTheLibraryReads()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariant, expected);
    const Result<QVariant> decoded = Plist::parse(data);
    QVERIFY2(decoded, qPrintable(decoded.error()));
    QCOMPARE(*decoded, expected);
}

QTEST_GUILESS_MAIN(tst_Plist)
#include "tst_Plist.moc"
