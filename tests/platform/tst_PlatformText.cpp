#include "platform/Iso8601.h"
#include "platform/TextOrder.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

class tst_PlatformText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesWholeSecondsInUtc();
    void parse_data();
    void parse();
    void plainOrder_data();
    void plainOrder();
    void otherOrders();
    void localizedRanksAgreeWithTheComparison_data();
    void localizedRanksAgreeWithTheComparison();
    void search_data();
    void search();
};

void tst_PlatformText::writesWholeSecondsInUtc()
{
    const QDateTime local(QDate(2024, 3, 1), QTime(14, 0, 5, 999), QTimeZone(2 * 3600));
    QCOMPARE(Iso8601::format(local), u"2024-03-01T12:00:05Z"_s);
    // The first and last instants of four-digit years, padded.
    QCOMPARE(Iso8601::format(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc())), u"0001-01-01T00:00:00Z"_s);
    QCOMPARE(Iso8601::format(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 500), QTimeZone::utc())),
             u"9999-12-31T23:59:59Z"_s);
    QCOMPARE(Iso8601::format(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), u"1970-01-01T00:00:00Z"_s);
}

void tst_PlatformText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");
    QTest::addRow("zulu") << u"2024-03-01T12:00:05Z"_s << u"2024-03-01T12:00:05Z"_s;
    QTest::addRow("offset") << u"2024-03-01T14:00:05+02:00"_s << u"2024-03-01T12:00:05Z"_s;
    QTest::addRow("fractional seconds") << u"2024-03-01T12:00:05.5Z"_s << QString();
    QTest::addRow("blank separator") << u"2024-03-01 12:00:05Z"_s << QString();
    QTest::addRow("no zone") << u"2024-03-01T12:00:05"_s << QString();
    QTest::addRow("impossible day") << u"2024-02-30T12:00:05Z"_s << QString();
    QTest::addRow("empty") << QString() << QString();
}

void tst_PlatformText::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const std::optional<QDateTime> parsed = Iso8601::parse(text);
    if (utc.isEmpty()) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(Iso8601::format(*parsed), utc);
}

void tst_PlatformText::plainOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::addRow("case sensitive") << u"Zoom"_s << u"apple"_s << -1;
    QTest::addRow("equal") << u"Camera"_s << u"Camera"_s << 0;
    QTest::addRow("prefix first") << u"Cam"_s << u"Camera"_s << -1;
    // The composed and decomposed forms of "é" are one text.
    QTest::addRow("canonical forms") << u"Caf\u00e9"_s << u"Cafe\u0301"_s << 0;
    // U+1F600 is above U+FFFD as a code point, though its first UTF-16 unit is smaller.
    QTest::addRow("astral after BMP") << u"\U0001F600"_s << u"\uFFFD"_s << 1;
}

void tst_PlatformText::plainOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int result = TextOrder::comparePlain(a, b);
    QCOMPARE((result > 0) - (result < 0), sign);
    const int reverse = TextOrder::comparePlain(b, a);
    QCOMPARE((reverse > 0) - (reverse < 0), -sign);
}

void tst_PlatformText::otherOrders()
{
    QVERIFY(TextOrder::compareLocalizedCaseInsensitive(u"apple"_s, u"Zoom"_s) < 0);
    QCOMPARE(TextOrder::compareLocalizedCaseInsensitive(u"Safari"_s, u"safari"_s), 0);
    QVERIFY(TextOrder::compareLowercasedPlain(u"apple"_s, u"Zoom"_s) < 0);
    QCOMPARE(TextOrder::compareLowercasedPlain(u"ABC"_s, u"abc"_s), 0);
}

void tst_PlatformText::localizedRanksAgreeWithTheComparison_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("ranks");
    QTest::addRow("none") << QStringList() << QList<int>();
    QTest::addRow("case shares a place")
        << QStringList{u"beta"_s, u"Alpha"_s, u"alpha"_s, u"Zoom"_s} << QList<int>{1, 0, 0, 2};
    QTest::addRow("accents and digits")
        << QStringList{u"\u00c9clair"_s, u"Eagle"_s, u"1Password"_s, u"eclair"_s} << QList<int>{3, 1, 0, 2};
}

void tst_PlatformText::localizedRanksAgreeWithTheComparison()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, ranks);
    const QList<int> got = TextOrder::localizedCaseInsensitiveRanks(texts);
    QCOMPARE(got, ranks);
    for (qsizetype a = 0; a < texts.size(); ++a) {
        for (qsizetype b = 0; b < texts.size(); ++b) {
            const int compared = TextOrder::compareLocalizedCaseInsensitive(texts.at(a), texts.at(b));
            QCOMPARE(compared < 0, got.at(a) < got.at(b));
            QCOMPARE(compared == 0, got.at(a) == got.at(b));
        }
    }
}

void tst_PlatformText::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("matches");
    QTest::addRow("blank matches all") << u"Camera"_s << u" \n\t"_s << true;
    QTest::addRow("case-insensitive") << u"Full Disk Access"_s << u"disk"_s << true;
    QTest::addRow("trimmed") << u"Zoom"_s << u"  zoo\n"_s << true;
    QTest::addRow("inner blank kept") << u"Zoom"_s << u"z oom"_s << false;
}

void tst_PlatformText::search()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(bool, matches);
    QCOMPARE(TextOrder::matchesSearch(text, search), matches);
}

QTEST_GUILESS_MAIN(tst_PlatformText)
#include "tst_PlatformText.moc"
