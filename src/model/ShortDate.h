#pragma once

#include <QString>

#include <optional>

class QDate;
class QLocale;

/// A stored date text ("2025-03-07 10:11:12") as a short date of the current locale ("Mar 7, 2025"
/// in U.S. English): abbreviated month, day and year.
///
/// Only the first 10 user-perceived characters are read, split at hyphens with empty pieces dropped.
/// Three whole numbers (an optional "+", then digits) are a year, month and day that roll over as the
/// Gregorian calendar does (month 13 is January of the next year, day 0 the previous month's last
/// day). Anything else comes back as those 10 characters; an absent or shorter text as "".
[[nodiscard]] QString shortDate(const std::optional<QString> &text);
/// The same in a given locale.
[[nodiscard]] QString shortDate(const std::optional<QString> &text, const QLocale &locale);

/// A date as `locale` writes it with the abbreviated month, the day and the year, without the
/// weekday ("Mar 7, 2025" in U.S. English); the form `shortDate` gives.
[[nodiscard]] QString abbreviatedDate(const QDate &date, const QLocale &locale);
/// The locale's long date without the weekday ("March 7, 2025" in U.S. English).
[[nodiscard]] QString longDate(const QDate &date, const QLocale &locale);
