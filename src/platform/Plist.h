#pragma once

#include "Result.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

/// Property lists, binary and XML, as Qt values.
///
/// Dictionaries are `QVariantMap`, arrays `QVariantList`, strings `QString`, booleans `bool`, integers
/// `qint64` (negative values read back negative), reals `double`, data `QByteArray`, dates `QDateTime`
/// in UTC. Reading never crashes on bad input: anything that is no property list is a failure, and so are
/// lists nested more than 512 arrays and dictionaries deep and lists of more than 500,000 values, each
/// object counted at every reference to it.
namespace Plist {

[[nodiscard]] Result<QVariant> parse(const QByteArray &data);
/// The string that `parse` would give as the entry `key` of the top dictionary, without converting the rest;
/// absent where `parse` fails, the top is no dictionary, or the entry is missing or no string.
[[nodiscard]] std::optional<QString> topLevelString(const QByteArray &data, const char *key);
/// Writes a value made of the types above; other types are written as their string form.
[[nodiscard]] QByteArray toXml(const QVariant &value);
[[nodiscard]] QByteArray toBinary(const QVariant &value);

} // namespace Plist
