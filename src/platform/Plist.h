#pragma once

#include "Result.h"

#include <QByteArray>
#include <QVariant>

/// Property lists, binary and XML, as Qt values.
///
/// Dictionaries are `QVariantMap`, arrays `QVariantList`, strings `QString`, booleans `bool`, integers
/// `qint64` (negative values read back negative), reals `double`, data `QByteArray`, dates `QDateTime`
/// in UTC. Reading never crashes on bad input: anything that is no property list is a failure.
namespace Plist {

[[nodiscard]] Result<QVariant> parse(const QByteArray &data);
/// Writes a value made of the types above; other types are written as their string form.
[[nodiscard]] QByteArray toXml(const QVariant &value);
[[nodiscard]] QByteArray toBinary(const QVariant &value);

} // namespace Plist
