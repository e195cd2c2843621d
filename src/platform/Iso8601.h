#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

/// Internet date-time texts as the program's files and records hold them.
namespace Iso8601 {

/// "2024-03-01T12:00:00Z": UTC, whole seconds (fractions are dropped), designator Z.
[[nodiscard]] QString format(const QDateTime &dateTime);
/// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM"/"-HH:MM". Fractional seconds, a blank in
/// place of "T", or any other form fail. The result is in UTC.
[[nodiscard]] std::optional<QDateTime> parse(const QString &text);

} // namespace Iso8601
