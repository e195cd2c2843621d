/*
 * Converts between QDateTime and one fixed text form. `format` writes UTC whole seconds by hand
 * for years 1 to 9999 and leaves other dates to Qt's pattern formatter. `parse` accepts only the
 * exact form with "Z" or a ±HH:MM offset, and returns the moment in UTC.
 */
#include "Iso8601.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace Iso8601 {

QString format(const QDateTime &dateTime)
{
    const QDateTime utc = dateTime.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // An invalid date or a year outside 1..9999 cannot be written as four digits, so it goes
    // through the pattern formatter, with the milliseconds taken off first.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
        const QDateTime whole = utc.addMSecs(-time.msec());
        return whole.toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_s);
    }
    // Written by hand: scanners format a date per record, and the pattern formatter costs thousands of
    // instructions a call.
    QString text(20, Qt::Uninitialized);
    // Exactly twenty characters: a four-digit year, five two-digit fields, the separators "-",
    // "-", "T", ":", ":" and the final "Z".
    QChar *out = text.data();
    // Writes the last `digits` decimal digits right to left, so put(7, 2) gives "07"; higher
    // digits would be lost, which is why the year range is checked above.
    const auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
        out += digits;
    };
    put(date.year(), 4);
    *out++ = u'-';
    put(date.month(), 2);
    *out++ = u'-';
    put(date.day(), 2);
    *out++ = u'T';
    put(time.hour(), 2);
    *out++ = u':';
    put(time.minute(), 2);
    *out++ = u':';
    put(time.second(), 2);
    *out = u'Z';
    return text;
}

std::optional<QDateTime> parse(const QString &text)
{
    // Qt's own ISO reader also takes fractions and a blank separator, so the form is checked first.
    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:\\d{2})$"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Out-of-range fields such as "2023-02-30" or hour 24 make an invalid QDate or QTime, which is
    // rejected below.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(7);
    int offsetSeconds = 0;
    if (zone != u"Z"_s) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // For example, "+05:30" gives (5 * 60 + 30) * 60 = 19800 seconds and "-05:30" gives
        // -19800; "Z" keeps 0.
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone.startsWith(u'-') ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
}

} // namespace Iso8601
