#include "ShortDate.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {

/// The first `count` grapheme clusters of `text`, or absent when it has fewer.
std::optional<QString> firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        if (finder.toNextBoundary() < 0)
            return std::nullopt;
        ++seen;
    }
    return text.left(finder.position());
}

std::optional<qint64> wholeNumber(const QString &piece)
{
    QStringView digits = piece;
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

/// The locale's long date format without the weekday, the month abbreviated when asked: the three
/// fields of a medium (or long) date in the locale's own order and punctuation.
QString monthDayYearFormat(const QLocale &locale, bool abbreviatedMonth)
{
    struct Token
    {
        QString text;
        bool field;
    };
    const QString format = locale.dateFormat(QLocale::LongFormat);
    QList<Token> tokens;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            tokens.append({format.mid(i, stop - i), false});
            i = stop;
        } else if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype j = i;
            while (j < format.size() && format.at(j) == c)
                ++j;
            tokens.append({format.mid(i, j - i), true});
            i = j;
        } else {
            if (!tokens.isEmpty() && !tokens.last().field && !tokens.last().text.startsWith(u'\''))
                tokens.last().text += c;
            else
                tokens.append({QString(c), false});
            ++i;
        }
    }
    // Drop the weekday and the spaces and commas that tie it to its neighbour; other literals stay.
    const auto isTie = [](QChar c) { return c.isSpace() || c == u',' || c == u'\uFF0C' || c == u'\u3001'; };
    for (qsizetype i = 0; i < tokens.size();) {
        if (!(tokens[i].field && tokens[i].text.startsWith(u'd') && tokens[i].text.size() >= 3)) {
            ++i;
            continue;
        }
        tokens.removeAt(i);
        if (i < tokens.size() && !tokens[i].field && !tokens[i].text.startsWith(u'\'')) {
            QString &after = tokens[i].text;
            while (!after.isEmpty() && isTie(after.front()))
                after.remove(0, 1);
        } else if (i > 0 && !tokens[i - 1].field && !tokens[i - 1].text.startsWith(u'\'')) {
            QString &before = tokens[i - 1].text;
            while (!before.isEmpty() && isTie(before.back()))
                before.chop(1);
        }
    }
    QString result;
    for (const Token &token : std::as_const(tokens))
        result += abbreviatedMonth && token.field && token.text == u"MMMM"_s ? u"MMM"_s : token.text;
    return result.trimmed();
}

} // namespace

QString shortDate(const std::optional<QString> &text)
{
    return shortDate(text, QLocale());
}

QString shortDate(const std::optional<QString> &text, const QLocale &locale)
{
    if (!text)
        return QString();
    const std::optional<QString> prefix = firstCharacters(*text, 10);
    if (!prefix)
        return QString();
    const QStringList pieces = prefix->split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return *prefix;
    const auto year = wholeNumber(pieces[0]);
    const auto month = wholeNumber(pieces[1]);
    const auto day = wholeNumber(pieces[2]);
    // The Gregorian calendar has no year 0 in QDate; such a text is left as it is.
    if (!year || !month || !day || *year == 0)
        return *prefix;
    const QDate date = QDate(int(*year), 1, 1).addMonths(int(*month - 1)).addDays(*day - 1);
    if (!date.isValid())
        return *prefix;
    return abbreviatedDate(date, locale);
}

QString abbreviatedDate(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, monthDayYearFormat(locale, true));
}

QString longDate(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, monthDayYearFormat(locale, false));
}
