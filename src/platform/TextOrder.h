#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// The three text orders of the program, and its search test.
///
/// Plain order compares the Unicode code points of the canonically composed (NFC) form, case
/// sensitive, without a locale. Localized order is case-insensitive in the user's current locale.
/// Lower-cased plain order lower-cases in the current locale before the plain comparison.
/// Each comparison returns a negative number, zero or a positive number.
namespace TextOrder {

/// The form that plain order compares; precompute it once per text when sorting many.
[[nodiscard]] QString plainKey(const QString &text);
/// Compares two texts already in `plainKey` form, by code point.
[[nodiscard]] int compareKeys(const QString &a, const QString &b);

[[nodiscard]] int comparePlain(const QString &a, const QString &b);
[[nodiscard]] int compareLocalizedCaseInsensitive(const QString &a, const QString &b);
[[nodiscard]] int compareLowercasedPlain(const QString &a, const QString &b);

/// The place of each of `texts` in localized order, position by position: 0 for the first, texts that
/// compare equal share a place. Sorting many items that carry few distinct texts by these numbers
/// orders them as `compareLocalizedCaseInsensitive` would, with far fewer comparisons of texts.
[[nodiscard]] QList<int> localizedCaseInsensitiveRanks(const QStringList &texts);

/// The search text trimmed of white space and line breaks at both ends.
[[nodiscard]] QString trimmedSearch(const QString &search);
/// Whether `text` contains `search`, ignoring case; an all-blank search matches everything.
[[nodiscard]] bool matchesSearch(const QString &text, const QString &search);

} // namespace TextOrder
