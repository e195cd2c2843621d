/*
 * Qt Test suite that checks the platform text helpers. It covers ISO 8601 output in whole UTC
 * seconds and strict parsing, plain, localized and lowercased orderings and the ranks built from
 * them, trimmed case-insensitive search, escaping of invisible and direction characters, and
 * bounding and eliding of long texts. Each `_data` slot declares columns and adds named rows, and
 * QTest runs the slot of the same name once per row, reading the row through QFETCH. The slots
 * share no state. The moc include at the end is needed because the Q_OBJECT class lives in this
 * .cpp.
 */
#include "platform/BoundedText.h"
#include "platform/InvisibleCharacters.h"
#include "platform/Iso8601.h"
#include "platform/TextOrder.h"

#include <QCryptographicHash>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

// QTest finds each private slot through moc and runs it as one test function.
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
    void invisibleCharactersEscaped_data();
    void invisibleCharactersEscaped();
    void boundedText_data();
    void boundedText();
    void longTextsStayApart();
    void elidedText_data();
    void elidedText();
};

void tst_PlatformText::writesWholeSecondsInUtc()
{
    // At +02:00, 14:00:05.999 is 12:00:05.999 UTC. The expected text ends at :05, so milliseconds
    // are dropped, not rounded up to :06.
    const QDateTime local(QDate(2024, 3, 1), QTime(14, 0, 5, 999), QTimeZone(2 * 3600));
    QCOMPARE(Iso8601::format(local), u"2024-03-01T12:00:05Z"_s);
    // The first and last instants of four-digit years, padded.
    QCOMPARE(Iso8601::format(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc())), u"0001-01-01T00:00:00Z"_s);
    // The 500 ms are dropped here too, so the last second of year 9999 does not roll over into a
    // fifth year digit.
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
    // An empty expected string marks text that parse must refuse: fractional seconds, a blank
    // instead of T, no zone, a day February lacks, and empty input.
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
    // The empty `utc` column is the sign that a row must fail to parse.
    if (utc.isEmpty()) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    // Checking through format rather than comparing QDateTime values means the "+02:00" row must
    // land on the same UTC instant, 12:00:05Z.
    QCOMPARE(Iso8601::format(*parsed), utc);
}

void tst_PlatformText::plainOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // In code point order 'Z' (0x5A) comes before 'a' (0x61), so "Zoom" sorts first.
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
    // `(result > 0) - (result < 0)` folds any int to -1, 0 or 1, so comparePlain need only get the
    // sign right. For example, 42 gives 1 - 0 = 1.
    QCOMPARE((result > 0) - (result < 0), sign);
    // Swapping the arguments must flip the sign, and 0 must stay 0.
    const int reverse = TextOrder::comparePlain(b, a);
    QCOMPARE((reverse > 0) - (reverse < 0), -sign);
}

void tst_PlatformText::otherOrders()
{
    // Unlike comparePlain, both of these orders put "apple" before "Zoom" and treat case-only
    // differences as equal.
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
    // Ranks are dense and equal for texts that compare equal. "Alpha" and "alpha" share 0, then
    // "beta" is 1 and "Zoom" is 2.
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
    // Every ordered pair, each text with itself included, must give a comparison whose sign
    // matches the order of the two ranks.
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
    // A search that trims to nothing matches any text.
    QTest::addRow("blank matches all") << u"Camera"_s << u" \n\t"_s << true;
    QTest::addRow("case-insensitive") << u"Full Disk Access"_s << u"disk"_s << true;
    QTest::addRow("trimmed") << u"Zoom"_s << u"  zoo\n"_s << true;
    // Only the ends of the search are trimmed, so the inner blank stays and "z oom" is not found
    // in "Zoom".
    QTest::addRow("inner blank kept") << u"Zoom"_s << u"z oom"_s << false;
}

void tst_PlatformText::search()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(bool, matches);
    QCOMPARE(TextOrder::matchesSearch(text, search), matches);
}

void tst_PlatformText::invisibleCharactersEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // Every direction control, between two letters.
    for (const char16_t control : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066',
                                   u'\u2067', u'\u2068', u'\u2069', u'\u200E', u'\u200F', u'\u061C'}) {
        // Formats the unit as upper-case hex padded to at least four digits. For example, 0x61C
        // becomes "061C" and 0x202E stays "202E".
        const QString hex = QString::number(control, 16).toUpper().rightJustified(4, u'0');
        // The row name carries the hex, so each control gets its own row.
        QTest::addRow("U+%s", qPrintable(hex))
            << u"a"_s + QChar(control) + u"b"_s << u"a\\u{"_s + hex + u"}b"_s;
    }
    // A right-to-left override inside a name is escaped where it stands, and the letters around it
    // are left in stored order.
    QTest::addRow("reversed extension") << u"com.bidi.\u202Egnp.exe"_s << u"com.bidi.\\u{202E}gnp.exe"_s;
    QTest::addRow("isolate pair") << u"\u2067Safari\u2069.app"_s << u"\\u{2067}Safari\\u{2069}.app"_s;

    // Other format characters that draw nothing, and controls that would break the line.
    QTest::addRow("zero width space") << u"pay\u200Bpal"_s << u"pay\\u{200B}pal"_s;
    QTest::addRow("word joiner") << u"pay\u2060pal"_s << u"pay\\u{2060}pal"_s;
    QTest::addRow("byte order mark") << u"\uFEFFZoom"_s << u"\\u{FEFF}Zoom"_s;
    QTest::addRow("soft hyphen") << u"Zo\u00ADom"_s << u"Zo\\u{00AD}om"_s;
    QTest::addRow("line feed and escape") << u"Zoom\n\x1b[2J"_s << u"Zoom\\u{000A}\\u{001B}[2J"_s;
    QTest::addRow("line separator") << u"Zoom\u2028Helper"_s << u"Zoom\\u{2028}Helper"_s;
    // rightJustified only pads up to four digits, so a code point above U+FFFF shows all five.
    QTest::addRow("stray tag, five digits") << u"Zoom\U000E0041"_s << u"Zoom\\u{E0041}"_s;

    // Characters that draw nothing or pass for a plain space, alone and inside a name.
    for (const char32_t blank : {U'\u115F', U'\u1160', U'\u3164', U'\uFFA0', U'\u2800', U'\u034F', U'\u17B4',
                                 U'\u180E', U'\u00A0', U'\u1680', U'\u2000', U'\u2003', U'\u200A', U'\u202F',
                                 U'\u205F', U'\U000E0200'}) {
        // The cast to uint passes the char32_t to QString::number as a plain number for base 16.
        const QString hex = QString::number(uint(blank), 16).toUpper().rightJustified(4, u'0');
        // fromUcs4 turns a code point above U+FFFF, such as U+E0200, into a two-unit surrogate
        // pair.
        const QString character = QString::fromUcs4(&blank, 1);
        // Each blank is checked alone and between two letters, and both cases must be escaped.
        QTest::addRow("U+%s alone", qPrintable(hex)) << character << u"\\u{"_s + hex + u'}';
        QTest::addRow("U+%s in a name", qPrintable(hex))
            << u"Frame"_s + character + u"cast"_s << u"Frame\\u{"_s + hex + u"}cast"_s;
    }
    // A variation selector with nothing to vary.
    QTest::addRow("selector alone") << u"\uFE0F"_s << u"\\u{FE0F}"_s;
    // A variation selector after a space has nothing to vary, so it is escaped.
    QTest::addRow("selector after a space") << u"Zoom \uFE0F"_s << u"Zoom \\u{FE0F}"_s;
    QTest::addRow("supplementary selector alone") << u"\U000E0100"_s << u"\\u{E0100}"_s;
    QTest::addRow("fillers around a name") << u"\u3164Zoom\u3164"_s << u"\\u{3164}Zoom\\u{3164}"_s;
    // Spaces show as themselves unless nothing else would be seen.
    QTest::addRow("plain spaces only") << u"  "_s << u"\\u{0020}\\u{0020}"_s;
    QTest::addRow("ideographic space only") << u"\u3000"_s << u"\\u{3000}"_s;
    QTest::addRow("filler and space") << u"\u3164 "_s << u"\\u{3164}\\u{0020}"_s;
    // An ideographic space between visible words stays, unlike the ideographic space standing
    // alone.
    QTest::addRow("ideographic space between words")
        << u"\u30D5\u30A1\u30A4\u30EB\u3000\u30C4\u30FC\u30EB"_s
        << u"\u30D5\u30A1\u30A4\u30EB\u3000\u30C4\u30FC\u30EB"_s;
    // The first selector varies the heart and is kept. The second has nothing left to vary and is
    // escaped.
    QTest::addRow("variation selector after a selector") << u"\u2764\uFE0F\uFE0F"_s << u"\u2764\uFE0F\\u{FE0F}"_s;
    QTest::addRow("heart with emoji presentation") << u"I \u2764\uFE0F Zoom"_s << u"I \u2764\uFE0F Zoom"_s;
    // A selector and a combining keycap after a digit form a keycap, so both stay.
    QTest::addRow("keycap") << u"Room 1\uFE0F\u20E3"_s << u"Room 1\uFE0F\u20E3"_s;
    // After an ideograph, the supplementary selector that is escaped alone above is kept.
    QTest::addRow("ideographic variant") << u"\u845B\U000E0100"_s << u"\u845B\U000E0100"_s;

    // A joiner between Latin letters only hides; next to one emoji it joins nothing.
    QTest::addRow("joiner in Latin") << u"pay\u200Dpal"_s << u"pay\\u{200D}pal"_s;
    QTest::addRow("non-joiner in Latin") << u"Auf\u200Clage"_s << u"Auf\\u{200C}lage"_s;
    // A joiner with only one emoji beside it joins nothing and is escaped, whether it sits at the
    // end or before a letter.
    QTest::addRow("joiner after emoji at end") << u"Chat \U0001F44D\u200D"_s << u"Chat \U0001F44D\\u{200D}"_s;
    QTest::addRow("joiner between emoji and letter")
        << u"\U0001F44D\u200DZoom"_s << u"\U0001F44D\\u{200D}Zoom"_s;

    // Ordinary text stays as it is: other scripts, right-to-left letters, and joiners that shape.
    QTest::addRow("ascii") << u"/Applications/Zoom.app"_s << u"/Applications/Zoom.app"_s;
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("accents and CJK") << u"Caf\u00E9 \u65E5\u672C\u8A9E"_s
                                     << u"Caf\u00E9 \u65E5\u672C\u8A9E"_s;
    QTest::addRow("Hebrew letters") << u"\u05E2\u05D1\u05E8\u05D9\u05EA"_s
                                    << u"\u05E2\u05D1\u05E8\u05D9\u05EA"_s;
    // Joiners and non-joiners that shape letters in Persian and Devanagari, or join emoji, are
    // kept as they are.
    QTest::addRow("Persian non-joiner") << u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"_s
                                        << u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"_s;
    QTest::addRow("Devanagari joiner") << u"\u0915\u094D\u200D\u0937"_s << u"\u0915\u094D\u200D\u0937"_s;
    QTest::addRow("emoji family") << u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s
                                  << u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    QTest::addRow("emoji with skin tone")
        << u"\U0001F469\U0001F3FD\u200D\U0001F4BB"_s << u"\U0001F469\U0001F3FD\u200D\U0001F4BB"_s;
    QTest::addRow("rainbow flag") << u"\U0001F3F3\uFE0F\u200D\U0001F308"_s
                                  << u"\U0001F3F3\uFE0F\u200D\U0001F308"_s;
    // A flag tag sequence that ends in the cancel tag U+E007F is kept whole.
    const QString england = u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"_s;
    QTest::addRow("subdivision flag") << england << england;
    // Without the cancel tag, the same tag character is escaped.
    QTest::addRow("black flag without cancel tag") << u"\U0001F3F4\U000E0067"_s << u"\U0001F3F4\\u{E0067}"_s;
}

void tst_PlatformText::invisibleCharactersEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(InvisibleCharacters::escaped(text), shown);
}

void tst_PlatformText::boundedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    // The rows are built relative to the bound, so they hold whatever its value is.
    constexpr qsizetype bound = BoundedText::maximumLength;
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("bundle identifier") << u"com.example.app"_s << false;
    // Exactly maximumLength units is not cut, and one more unit is.
    QTest::addRow("at the bound") << QString(bound, u'a') << false;
    QTest::addRow("one past the bound") << QString(bound + 1, u'a') << true;
    // The 10 * 1024 * 1024 = 10,485,760 extra units check that very large input is cut as well.
    QTest::addRow("ten megabytes") << (u"com.hostile."_s + QString(10 * 1024 * 1024, u'x')) << true;
    // A pair split by the cut would leave half a character before the mark.
    QTest::addRow("surrogate pair at the cut")
        << (QString(bound - 66, u'a') + QString::fromUcs4(U"\U0001F600") + QString(100, u'b')) << true;
    // More UTF-8 bytes than the bound, fewer UTF-16 units: nothing is cut.
    QTest::addRow("CJK under the bound") << QString(bound, QChar(0x4E2D)) << false;
}

void tst_PlatformText::boundedText()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    const QString bounded = BoundedText::bounded(text);
    // What a reader of UTF-8 gets is the same text.
    QCOMPARE(QString::fromUtf8(BoundedText::boundedUtf8(text.toUtf8())), bounded);
    // The optional overload must agree with the plain one when a value is present.
    QCOMPARE(BoundedText::bounded(std::optional(text)), std::optional(bounded));
    if (!cut) {
        QCOMPARE(bounded, text);
        return;
    }
    // The start kept, a mark, then the digest of the whole text.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    QVERIFY(bounded.endsWith(u"\u2026"_s + digest));
    // Chopping the U+2026 mark and the 64 digest characters leaves the kept prefix.
    const QString kept = bounded.chopped(1 + digest.size());
    QVERIFY(text.startsWith(kept));
    // In the pair row, the pair sits at indexes bound-66 and bound-65. A full-length prefix of
    // bound-65 units would end on its high surrogate, so the pair goes whole and the result is
    // bound-1 units.
    QVERIFY(!kept.back().isHighSurrogate());
    // One unit short of the bound only where a whole pair had to go.
    QCOMPARE(bounded.size(), BoundedText::maximumLength - (text.at(kept.size()).isHighSurrogate() ? 1 : 0));
}

void tst_PlatformText::longTextsStayApart()
{
    // Two clients that differ only at their end must not become one grant, one key, one app.
    const QString start = u"com.hostile."_s + QString(100'000, u'x');
    // The explicit QString turns the concatenation into a QString before the call.
    const QString a = BoundedText::bounded(QString(start + u'a'));
    const QString b = BoundedText::bounded(QString(start + u'b'));
    // The two inputs differ only in their last unit, so only the digest of the whole text keeps
    // the results apart.
    QVERIFY(a != b);
    // The kept starts are identical, at least up to 4000 units.
    QCOMPARE(a.left(4000), b.left(4000));
    // Bounding is deterministic, so the same input gives the same result.
    QCOMPARE(BoundedText::bounded(QString(start + u'a')), a);
    // An absent optional stays absent.
    QCOMPARE(BoundedText::bounded(std::optional<QString>()), std::nullopt);
}

void tst_PlatformText::elidedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The emoji is two UTF-16 units, a surrogate pair.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("at the length") << QString(100, u'a') << QString(100, u'a');
    // 1003 units elide to 100: the first 50 (14 + 36), the mark, then the last 49 (40 + 9). In the
    // pair row, a 50-unit head would end on a high surrogate, so it shrinks to 49, and a 49-unit
    // tail would start on a low surrogate, so it shrinks to 48.
    QTest::addRow("a path of a thousand units")
        << (u"/Applications/"_s + QString(980, u'x') + u"/Tool.app"_s)
        << (u"/Applications/"_s + QString(36, u'x') + u"\u2026"_s + QString(40, u'x') + u"/Tool.app"_s);
    // A pair that the cut would split goes whole on the side of the cut.
    QTest::addRow("surrogate pairs at the cuts")
        << (QString(49, u'a') + smile + QString(100, u'b') + smile + QString(48, u'c'))
        << (QString(49, u'a') + u"\u2026"_s + QString(48, u'c'));
}

void tst_PlatformText::elidedText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(BoundedText::elided(text), shown);
    // Every expected result must also fit within quotedLength.
    QVERIFY(shown.size() <= BoundedText::quotedLength);
}

QTEST_GUILESS_MAIN(tst_PlatformText)
#include "tst_PlatformText.moc"
