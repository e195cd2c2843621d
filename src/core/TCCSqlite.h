#pragma once

#include "core/TCCDatabaseReader.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <tl/expected.hpp>

#include <sqlite3.h>

#include <memory>
#include <optional>

/// The SQLite calls that the parts of the reading of a TCC database share. One connection, and every
/// statement on it, is used by one thread.
namespace TCCSqlite {

struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct ValueFree
{
    void operator()(sqlite3_value *value) const;
};
/// A value copied out of a row, which outlives the row.
using Value = std::unique_ptr<sqlite3_value, ValueFree>;

/// `sql` prepared on `connection`; the error says why it could not be.
[[nodiscard]] tl::expected<Statement, ScannerError> prepare(sqlite3 *connection, const QString &sql);

/// What the last failure on `connection` means for the reading (null: it could not be opened at all).
[[nodiscard]] ScannerError error(sqlite3 *connection);

/// The column of the row that `statement` stands on, as UTF-8 text or as bytes; empty for NULL. Valid until
/// the statement moves. Inline: every column of every row is read so.
[[nodiscard]] inline QByteArrayView text(sqlite3_stmt *statement, int column)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(statement, column) : 0);
}
[[nodiscard]] inline QByteArrayView blob(sqlite3_stmt *statement, int column)
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(statement, column) : 0);
}

/// The text of the first column of the first row that `value` (a query of one value, reset and bound) gives,
/// cut as `BoundedText` cuts texts; none where it is too large to read, NULL, or there is no row.
[[nodiscard]] std::optional<QString> readableText(sqlite3_stmt *value);

/// `name` as an SQL identifier, whatever it holds.
[[nodiscard]] QString quotedName(const QString &name);

/// Whether SQLite takes `a` and `b` for one name: it ignores the case of ASCII letters only.
[[nodiscard]] bool sameName(QStringView a, QStringView b);

} // namespace TCCSqlite
