#include "TCCRowWalk.h"

#include "core/SqliteFiles.h"
#include "core/TCCKeyWalk.h"
#include "core/TCCRowidWalk.h"
#include "core/TCCSqlite.h"

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using TCCSqlite::Statement;
using enum TCCDatabaseReader::Column;

const QString TCCRowWalk::rowOrder = u"\nORDER BY service, client"_s;

namespace {

/// The walk of a table whose rows neither a rowid nor a unique key tells apart (never a real one): the rows
/// as one query gives them, which a value too large to read ends.
class PlainWalk final : public TCCRowWalk
{
public:
    PlainWalk(TCCWalkContext &context, Statement all) : m_context(context), m_all(std::move(all)) {}

    tl::expected<std::optional<TCCRowAt>, ScannerError> next() override
    {
        const int step = sqlite3_step(m_all.get());
        if (step == SQLITE_ROW)
            return TCCRowAt{m_all.get(), false};
        if (step == SQLITE_DONE)
            return std::nullopt;
        return tl::unexpected(m_context.failure());
    }

private:
    TCCWalkContext &m_context;
    Statement m_all;
};

// The statement's rows, each as the texts of its first `count` columns; the error where one fails.
tl::expected<QList<QStringList>, ScannerError> textRows(sqlite3 *connection, const QString &sql, int count)
{
    tl::expected<Statement, ScannerError> statement = TCCSqlite::prepare(connection, sql);
    if (!statement)
        return tl::unexpected(statement.error());
    QList<QStringList> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement->get())) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < count; ++column)
            row.append(QString::fromUtf8(TCCSqlite::text(statement->get(), column)));
        rows.append(row);
    }
    if (step != SQLITE_DONE)
        return tl::unexpected(TCCSqlite::error(connection));
    return rows;
}

// Whether `access` is a table without a rowid.
tl::expected<bool, ScannerError> isWithoutRowid(sqlite3 *connection)
{
    const tl::expected<QList<QStringList>, ScannerError> tables =
        textRows(connection, u"SELECT wr FROM pragma_table_list('access') WHERE schema = 'main'"_s, 1);
    if (!tables)
        return tl::unexpected(tables.error());
    return !tables->isEmpty() && tables->first().first() == u"1"_s;
}

// The name by which queries reach the table's rowid: the first of SQLite's names for it that no column
// takes (a column of that name hides the rowid); empty where each is taken.
QString rowidName(const TCCTableColumns &columns)
{
    for (const QString &name : {u"rowid"_s, u"_rowid_"_s, u"oid"_s}) {
        const auto named = [&name](const QString &column) { return TCCSqlite::sameName(column, name); };
        if (std::none_of(columns.stored.cbegin(), columns.stored.cend(), named) &&
            std::none_of(columns.generated.cbegin(), columns.generated.cend(), named))
            return name;
    }
    return QString();
}

// cid, name, coll, desc of the key columns of the index `name`, in their order.
tl::expected<QList<QStringList>, ScannerError> keyColumnsOf(sqlite3 *connection, const QString &name)
{
    return textRows(connection,
                    u"SELECT cid, name, coll, desc FROM pragma_index_xinfo("_s + u'\'' +
                        QString(name).replace(u'\'', u"''"_s) + u'\'' + u") WHERE key ORDER BY seqno"_s,
                    4);
}

// The key of the index `name` of `keyColumns` (as `keyColumnsOf` gives them); none where a column has no
// name to select it by (an expression, the rowid).
std::optional<TCCUniqueKey> keyOf(const QString &name, const QList<QStringList> &keyColumns,
                                  const TCCTableColumns &columns)
{
    TCCUniqueKey key;
    key.index = TCCSqlite::quotedName(name);
    for (const QStringList &column : keyColumns) {
        if (column.at(0).toLongLong() < 0)
            return std::nullopt;
        key.columns.append(TCCSqlite::quotedName(column.at(1)));
        key.collations.append(TCCSqlite::quotedName(column.at(2)));
        key.descending.append(column.at(3) == u"1"_s);
    }
    key.startsWithServiceAndClient =
        keyColumns.size() >= 2 &&
        TCCSqlite::sameName(keyColumns.at(0).at(1), TCCDatabaseReader::columnName(ServiceColumn)) &&
        TCCSqlite::sameName(keyColumns.at(1).at(1), TCCDatabaseReader::columnName(ClientColumn));
    if (key.startsWithServiceAndClient) {
        key.serviceType = columns.declaredTypes.value(keyColumns.at(0).at(1));
        key.clientType = columns.declaredTypes.value(keyColumns.at(1).at(1));
    }
    return key;
}

// The key that the rows are walked in the order of (see `TCCUniqueKey`). A unique index (the primary key
// first) that tells every row apart and orders the rows as the reading does: its columns are named ones that
// the schema declares to hold no NULL, and its first two are the service and the client. Where it is not
// the primary key of a table without rowid, that primary key. None where the table has no such index.
tl::expected<std::optional<TCCUniqueKey>, ScannerError>
walkableKey(sqlite3 *connection, const TCCTableColumns &columns, bool withoutRowid)
{
    // name, unique, origin, partial
    const tl::expected<QList<QStringList>, ScannerError> indexes =
        textRows(connection,
                 u"SELECT name, \"unique\", origin, partial FROM pragma_index_list('access') "
                 "ORDER BY origin = 'pk' DESC"_s,
                 4);
    if (!indexes)
        return tl::unexpected(indexes.error());
    for (const QStringList &index : *indexes) {
        if (index.at(1) != u"1"_s || index.at(3) != u"0"_s)
            continue;
        const tl::expected<QList<QStringList>, ScannerError> keyColumns =
            keyColumnsOf(connection, index.at(0));
        if (!keyColumns)
            return tl::unexpected(keyColumns.error());
        const auto declaredNotNull = [&columns](const QStringList &column) {
            return column.at(0).toLongLong() >= 0 && columns.notNull.contains(column.at(1));
        };
        const std::optional<TCCUniqueKey> key = keyOf(index.at(0), *keyColumns, columns);
        if (!key || !key->startsWithServiceAndClient ||
            !std::all_of(keyColumns->cbegin(), keyColumns->cend(), declaredNotNull))
            continue;
        if (!withoutRowid || index.at(2) == u"pk"_s)
            return key;
        // A table without rowid finds the row of another index's entry by the primary key that the entry
        // holds, which a query reads even to pass the entry: one too large to read would fail every query
        // that passes its row. The rows are counted along the primary key, in its order.
        const auto primary = std::find_if(indexes->cbegin(), indexes->cend(),
                                          [](const QStringList &other) { return other.at(2) == u"pk"_s; });
        if (primary == indexes->cend())
            return std::nullopt;
        const tl::expected<QList<QStringList>, ScannerError> primaryColumns =
            keyColumnsOf(connection, primary->at(0));
        if (!primaryColumns)
            return tl::unexpected(primaryColumns.error());
        return keyOf(primary->at(0), *primaryColumns, columns);
    }
    return std::nullopt;
}

} // namespace

ScannerError TCCWalkContext::failure() const
{
    return writes && writes->wasMet() ? ScannerError::tooMuchWork() : TCCSqlite::error(connection);
}

std::optional<ScannerError> TCCWalkContext::snapshotLost() const
{
    if (sqlite3_get_autocommit(connection) || sqlite3_txn_state(connection, "main") != SQLITE_TXN_READ)
        return ScannerError::sqlite(u"The snapshot of the database that was being read was lost."_s);
    return std::nullopt;
}

tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError>
TCCRowWalk::forAccessTable(TCCWalkContext &context, const TCCTableColumns &columns)
{
    const tl::expected<bool, ScannerError> withoutRowid = isWithoutRowid(context.connection);
    if (!withoutRowid)
        return tl::unexpected(withoutRowid.error());
    if (const QString rowid = *withoutRowid ? QString() : rowidName(columns); !rowid.isEmpty())
        return TCCRowidWalk::create(context, rowid);
    const tl::expected<std::optional<TCCUniqueKey>, ScannerError> key =
        walkableKey(context.connection, columns, *withoutRowid);
    if (!key)
        return tl::unexpected(key.error());
    if (*key)
        return TCCKeyWalk::create(context, std::move(**key));
    tl::expected<Statement, ScannerError> all =
        TCCSqlite::prepare(context.connection, TCCDatabaseReader::accessQuery(context.columns));
    if (!all)
        return tl::unexpected(all.error());
    return std::make_unique<PlainWalk>(context, std::move(*all));
}

QString TCCRowWalk::selectedColumns(const QSet<QString> &columns, bool withoutStrayValues)
{
    // Where a column holds a stray value, the select list without them has this in its place, a text that no
    // column left to hold texts then holds.
    const QString strayValue = u"''"_s;
    QStringList items;
    items.reserve(TCCDatabaseReader::ColumnCount);
    for (int column = 0; column < TCCDatabaseReader::ColumnCount; ++column) {
        const QString &name = TCCDatabaseReader::columnName(TCCDatabaseReader::Column(column));
        // typeof() and, of a blob, length() are answered without loading the value.
        if (!columns.contains(name) || column == IndirectObjectCodeIdentityColumn) {
            items.append(u"NULL AS "_s + name);
        } else if (column == CsreqColumn) {
            const QString stray =
                withoutStrayValues ? u"WHEN typeof(%1) = 'text' THEN %2 "_s.arg(name, strayValue) : QString();
            items.append(u"CASE %1WHEN length(%2) <= %3 THEN %2 END AS %2"_s.arg(stray, name)
                             .arg(TCCDatabaseReader::maxRequirementBytes));
        } else if (withoutStrayValues && !isTextColumn(column)) {
            items.append(u"CASE WHEN typeof(%1) IN ('text', 'blob') THEN %2 ELSE %1 END AS %1"_s.arg(
                name, strayValue));
        } else {
            items.append(name + u" AS "_s + name);
        }
    }
    return u"SELECT "_s + items.join(u", "_s);
}
