#pragma once

#include "catalog/ServiceCatalog.h"
#include "core/Records.h"
#include "platform/SystemRoot.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <tl/expected.hpp>

#include <optional>

/// Why a property-list source (locationd's client list, the notification preferences) gave nothing.
/// The two file kinds stand in for the platform's "no such file" and "no permission to read" errors,
/// which the scanner tells apart in its Location issue.
struct SourceReadError
{
    enum class Kind {
        FileNotFound,    ///< nothing exists at the path
        FileNotReadable, ///< the file, or a folder on the way to it, may not be read or entered
        FileUnreadable,  ///< any other failure to read it: a folder at the path, or a link there that
                         ///< leads nowhere, included
        NotPropertyList, ///< the content is no property list
    };
    Kind kind = Kind::FileUnreadable;
    QString message;

    friend bool operator==(const SourceReadError &, const SourceReadError &) = default;
};

template<typename T>
using SourceResult = tl::expected<T, SourceReadError>;

/// Reads the whole file at a logical path below `root` and parses it as a binary or XML property list; a
/// file of more than 32 MB is unreadable. Only reads; never writes or locks the file.
[[nodiscard]] SourceResult<QVariant> readPropertyListSource(const SystemRoot &root, const QString &logicalPath);
/// The root dictionary of the property list at `logicalPath`; an empty one when the root is of another
/// type, which is not a failure.
[[nodiscard]] SourceResult<QVariantMap> readRootDictionary(const SystemRoot &root, const QString &logicalPath);

/// A grant of `info`'s service read from `sourceDatabase`, with the catalogue's name, explanation and rank;
/// the reader fills in the rest.
[[nodiscard]] Grant catalogGrant(const QString &sourceDatabase, const ServiceInfo &info);

/// A property-list integer; any other type (a boolean, a real, a text) gives none.
[[nodiscard]] std::optional<qint64> plistInteger(const QVariant &value);
/// A property-list number as an integer: an integer, a boolean as 0 or 1, or a real cut to its whole part
/// (none when it is not finite or does not fit in 64 bits).
[[nodiscard]] std::optional<qint64> plistNumber(const QVariant &value);
/// A property-list value written as text: numbers in decimal, booleans as 1 or 0, texts as they are,
/// dates as internet date-times, data as Base64, arrays and dictionaries as compact JSON; cut to the
/// length of `BoundedText`.
[[nodiscard]] QString plistText(const QVariant &value);

/// `reason` (a sentence of ours or the system's error text) as the clause after a colon in an issue: its
/// first word in lower case unless it is an abbreviation in capitals (none of the reasons begins with a
/// name), and ending in a full stop.
[[nodiscard]] QString asClause(QString reason);
