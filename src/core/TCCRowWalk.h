#pragma once

#include "core/TCCDatabaseReader.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <tl/expected.hpp>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace SqliteFiles {
class WriteBound;
}

/// The columns of the table `access`, as its schema names them.
struct TCCTableColumns
{
    QSet<QString> stored; ///< empty when there is no table `access`
    QSet<QString> generated;
    QSet<QString> notNull;                 ///< the columns declared to hold no NULL
    QHash<QString, QString> declaredTypes; ///< of each column
};

/// The rows that a value too large to read left out: how many, and the first ones by what of them can be
/// read.
struct TCCUnreadRows
{
    qint64 count = 0;
    QList<TCCDatabaseReader::UnreadRow> named; ///< the first `TCCDatabaseReader::namedUnreadRows`

    /// Counts one; while fewer are named than are kept, names it by what `text` gives of its service and
    /// client (a column → an optional text).
    template <typename Text> void add(std::optional<qint64> rowid, Text text)
    {
        ++count;
        if (named.size() < TCCDatabaseReader::namedUnreadRows)
            named.append(
                {rowid, text(TCCDatabaseReader::ServiceColumn), text(TCCDatabaseReader::ClientColumn)});
    }
};

/// What the walk of one reading reads through and tells of. The connection holds one read transaction, the
/// snapshot that every statement of the walk reads.
struct TCCWalkContext
{
    sqlite3 *connection = nullptr;
    QSet<QString> columns; ///< stored in the table
    int valueBytes = 0;    ///< the longest text or blob that the connection makes
    const SqliteFiles::WriteBound *writes = nullptr;
    TCCUnreadRows unread;

    /// Why the last statement failed part-way.
    [[nodiscard]] ScannerError failure() const;
    /// The error where the read transaction, and with it the snapshot, is no longer held: the rows that a new
    /// statement would read could then differ from those read so far.
    [[nodiscard]] std::optional<ScannerError> snapshotLost() const;
};

/// Where the reading of a row stands: the statement on the row, and whether it selected an empty text in
/// place of each of the row's stray values (see `TCCDatabaseReader::next`).
struct TCCRowAt
{
    sqlite3_stmt *statement = nullptr;
    bool withoutStrayValues = false;
};

/// Gives the rows of the table `access` in order, each once, one statement standing on each in turn, the
/// thirteen columns that the reader knows selected as `selectedColumns` selects them. What a value too
/// large to read costs depends on how the table lets its rows be reached: `forAccessTable` picks the walk
/// that its schema allows.
class TCCRowWalk
{
public:
    virtual ~TCCRowWalk() = default;

    /// The next row; none at the end of the table. Rows that a value too large to read leaves out are
    /// passed, each counted in the context's `unread`. An error ends the walk.
    [[nodiscard]] virtual tl::expected<std::optional<TCCRowAt>, ScannerError> next() = 0;

    /// The walk of the table: by rowid where queries reach it; else by a unique index that tells every row
    /// apart and orders them by service and client, in its order (in a table without rowid where that index
    /// is not its primary key, in the order of the primary key, whatever its columns); else the rows as one
    /// query gives them, which a value too large to read ends (never a real table). `context` must outlive
    /// the walk.
    [[nodiscard]] static tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError>
    forAccessTable(TCCWalkContext &context, const TCCTableColumns &columns);

    /// The select list of the thirteen columns (see `TCCDatabaseReader::accessQuery`); with
    /// `withoutStrayValues`, an empty text in place of each stray value.
    [[nodiscard]] static QString selectedColumns(const QSet<QString> &columns, bool withoutStrayValues);

    /// Whether the column is read as text: the service, the client and the Automation target.
    [[nodiscard]] static constexpr bool isTextColumn(int column)
    {
        return column == TCCDatabaseReader::ServiceColumn || column == TCCDatabaseReader::ClientColumn ||
               column == TCCDatabaseReader::IndirectObjectIdentifierColumn;
    }

    /// The order of the query over the whole table, where no unique key gives its own: by service and
    /// client.
    static const QString rowOrder;
};
