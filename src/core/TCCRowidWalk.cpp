/*
 * Walks the table `access` by rowid. One ordered query gives every row, and the rowid of each row
 * given is kept. When that query fails on a value too large to read, it is dropped, and a second
 * query gives the rowids in the same order, passing those already given. Each of those rows is
 * read by its rowid, first as it is and then without its stray values. A row that neither read
 * gives is counted as left out, under whatever of its service and client can be read. Every
 * statement runs on the context's connection, inside its one read transaction.
 */
#include "TCCRowidWalk.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using TCCSqlite::Statement;

// Only the query over the whole table is prepared here. The statements for reading row by row are
// prepared only once a value too large to read stops that query.
tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError> TCCRowidWalk::create(TCCWalkContext &context,
                                                                             const QString &rowid)
{
    tl::expected<Statement, ScannerError> all =
        TCCSqlite::prepare(context.connection, TCCDatabaseReader::accessQuery(context.columns, rowid));
    if (!all)
        return tl::unexpected(all.error());
    return std::unique_ptr<TCCRowWalk>(new TCCRowidWalk(context, rowid, std::move(*all)));
}

TCCRowidWalk::TCCRowidWalk(TCCWalkContext &context, QString rowid, Statement all)
    : m_context(context), m_rowid(std::move(rowid)), m_all(std::move(all))
{
}

tl::expected<std::optional<TCCRowAt>, ScannerError> TCCRowidWalk::next()
{
    // Each pass either steps the query over the whole table or, once that query is gone, reads the
    // row of the next rowid. A row that is gone or left out sends the loop on to the next rowid.
    for (;;) {
        if (m_all) {
            const int step = sqlite3_step(m_all.get());
            if (step == SQLITE_ROW) {
                // The value at index `ColumnCount`, just past the thirteen selected columns, is
                // read as the rowid. Keeping it lets the row-by-row reading pass the rows already
                // given.
                m_given.push_back(sqlite3_column_int64(m_all.get(), TCCDatabaseReader::ColumnCount));
                return TCCRowAt{m_all.get(), false};
            }
            if (step == SQLITE_DONE)
                return std::nullopt;
            const ScannerError error = m_context.failure();
            // Only a value too large to read switches to reading row by row; any other failure
            // ends the walk. Afterwards `m_all` is empty, so the next pass takes the rowid branch.
            if (error.kind() != ScannerError::Kind::ValueTooLarge)
                return tl::unexpected(error);
            if (std::optional<ScannerError> failed = readRowByRow())
                return tl::unexpected(*failed);
            continue;
        }
        const tl::expected<std::optional<qint64>, ScannerError> id = nextRowid();
        if (!id)
            return tl::unexpected(id.error());
        if (!*id)
            return std::nullopt;
        tl::expected<std::optional<TCCRowAt>, ScannerError> row = readRow(**id);
        // An error or a row is returned. None means the row was gone or left out, so the loop
        // moves on.
        if (!row || *row)
            return row;
    }
}

std::optional<ScannerError> TCCRowidWalk::readRowByRow()
{
    // The query that failed goes first, and its sort and temporary files with it. The rows left come from
    // the snapshot that it read, which the transaction holds: were it let go, a row that another program
    // rewrote since would come again under a new rowid or in a new place.
    m_all.reset();
    // This is checked before any new statement is prepared. Without the held snapshot, new
    // statements could read rows that differ from those given so far.
    if (std::optional<ScannerError> lost = m_context.snapshotLost())
        return lost;
    sqlite3 *connection = m_context.connection;
    // The rowids are sorted so that `nextRowid` can find them by binary search.
    std::sort(m_given.begin(), m_given.end());
    // Both statements are prepared here, so `readRow` can fall back to the one without stray
    // values without preparing anything.
    for (const bool withoutStrayValues : {false, true}) {
        tl::expected<Statement, ScannerError> prepared = TCCSqlite::prepare(
            connection, TCCDatabaseReader::rowQuery(m_context.columns, m_rowid, withoutStrayValues));
        if (!prepared)
            return prepared.error();
        (withoutStrayValues ? m_rowWithoutStrayValues : m_row) = std::move(*prepared);
    }
    return orderRowids({});
}

std::optional<ScannerError> TCCRowidWalk::orderRowids(const std::vector<qint64> &leftOut)
{
    QStringList numbers;
    for (const qint64 id : leftOut)
        numbers.append(QString::number(id));
    // For example, `leftOut` {5, 9} with `m_rowid` "rowid" gives "WHERE rowid NOT IN (5, 9)", and
    // then `rowOrder`. An empty `leftOut` gives no WHERE.
    const QString where =
        leftOut.empty() ? QString() : u"\nWHERE %1 NOT IN (%2)"_s.arg(m_rowid, numbers.join(u", "_s));
    tl::expected<Statement, ScannerError> prepared =
        TCCSqlite::prepare(m_context.connection, u"SELECT %1 FROM access"_s.arg(m_rowid) + where + rowOrder);
    if (!prepared)
        return prepared.error();
    m_rowids = std::move(*prepared);
    return std::nullopt;
}

tl::expected<std::optional<qint64>, ScannerError> TCCRowidWalk::nextRowid()
{
    for (;;) {
        const int step = sqlite3_step(m_rowids.get());
        if (step == SQLITE_DONE)
            return std::nullopt;
        if (step == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(m_rowids.get(), 0);
            if (std::binary_search(m_given.cbegin(), m_given.cend(), id))
                continue;
            // `m_walked` keeps the rowids that this query handed out, so a new ordering after a
            // failed sort can pass them too.
            m_walked.push_back(id);
            return id;
        }
        const ScannerError error = m_context.failure();
        // Where no index orders them, the rows are sorted by their service and client (the whole table, or
        // each run of rows that an index orders in part), which fails where these are too large to read;
        // they are ordered once more without such rows, passing those met so far.
        if (error.kind() != ScannerError::Kind::ValueTooLarge || m_sortedWithoutLargeKeys)
            return tl::unexpected(error);
        m_sortedWithoutLargeKeys = true;
        // The new `m_rowids` starts from the beginning, so the rowids walked so far join those
        // given, and the list is sorted again for the lookups.
        m_given.insert(m_given.end(), m_walked.cbegin(), m_walked.cend());
        m_walked.clear();
        std::sort(m_given.begin(), m_given.end());
        tl::expected<std::vector<qint64>, ScannerError> unsortable = rowsWithLargeSortKeys();
        if (!unsortable)
            return tl::unexpected(unsortable.error());
        // Each unsortable row is counted as left out only if it was not already given or walked,
        // so no row is counted twice.
        for (const qint64 id : *unsortable) {
            if (!std::binary_search(m_given.cbegin(), m_given.cend(), id))
                leaveOut(id);
        }
        if (std::optional<ScannerError> failed = orderRowids(*unsortable))
            return tl::unexpected(*failed);
    }
}

// The table is read in rowid order, resuming past the last rowid read. A row is flagged where its
// service and client bytes plus the overhead exceed `valueBytes`. For example, with `valueBytes`
// 1000, a 500-byte service and a 480-byte client make 1044, so the row is flagged.
tl::expected<std::vector<qint64>, ScannerError> TCCRowidWalk::rowsWithLargeSortKeys()
{
    // A sort's record holds its header and the rowid beside the two values.
    constexpr qint64 sortRecordOverhead = 64;
    tl::expected<Statement, ScannerError> keys = TCCSqlite::prepare(
        m_context.connection,
        u"SELECT %1, service, client FROM access WHERE %1 >= ?1 ORDER BY %1"_s.arg(m_rowid));
    if (!keys)
        return tl::unexpected(keys.error());
    tl::expected<Statement, ScannerError> following =
        TCCSqlite::prepare(m_context.connection, u"SELECT min(%1) FROM access WHERE %1 >= ?1"_s.arg(m_rowid));
    if (!following)
        return tl::unexpected(following.error());
    std::vector<qint64> found;
    // Starting at the smallest `qint64` makes the first pass cover every rowid.
    qint64 from = std::numeric_limits<qint64>::min();
    for (;;) {
        sqlite3_reset(keys->get());
        sqlite3_bind_int64(keys->get(), 1, from);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(keys->get())) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(keys->get(), 0);
            const qint64 bytes = qint64(sqlite3_column_bytes(keys->get(), 1)) +
                                 qint64(sqlite3_column_bytes(keys->get(), 2)) + sortRecordOverhead;
            if (bytes > m_context.valueBytes)
                found.push_back(id);
            // At the largest rowid, `id + 1` would overflow, so the scan ends there.
            if (id == std::numeric_limits<qint64>::max())
                return found;
            from = id + 1;
        }
        if (step == SQLITE_DONE)
            return found;
        const ScannerError error = m_context.failure();
        if (error.kind() != ScannerError::Kind::ValueTooLarge)
            return tl::unexpected(error);
        // The row after the last one read is the one whose value is too large.
        sqlite3_reset(following->get());
        sqlite3_bind_int64(following->get(), 1, from);
        if (sqlite3_step(following->get()) != SQLITE_ROW)
            return tl::unexpected(m_context.failure());
        // A NULL minimum means no row is left at or after `from`. The original error is returned.
        if (sqlite3_column_type(following->get(), 0) == SQLITE_NULL)
            return tl::unexpected(error);
        const qint64 id = sqlite3_column_int64(following->get(), 0);
        found.push_back(id);
        if (id == std::numeric_limits<qint64>::max())
            return found;
        from = id + 1;
    }
}

tl::expected<std::optional<TCCRowAt>, ScannerError> TCCRowidWalk::readRow(qint64 id)
{
    // Both statements are reset before rebinding, so a step from the last row does not carry over.
    sqlite3_reset(m_row.get());
    sqlite3_reset(m_rowWithoutStrayValues.get());
    for (const TCCRowAt read :
         {TCCRowAt{m_row.get(), false}, TCCRowAt{m_rowWithoutStrayValues.get(), true}}) {
        sqlite3_bind_int64(read.statement, 1, id);
        const int step = sqlite3_step(read.statement);
        if (step == SQLITE_ROW)
            return read;
        if (step == SQLITE_DONE) // gone since it was ordered: neither read nor left out
            return std::nullopt;
        // Only a value too large to read moves on to the statement without stray values. Once both
        // fail that way, the row is left out.
        if (const ScannerError error = m_context.failure(); error.kind() != ScannerError::Kind::ValueTooLarge)
            return tl::unexpected(error);
    }
    leaveOut(id);
    return std::nullopt;
}

void TCCRowidWalk::leaveOut(qint64 id)
{
    // `add` calls this only while fewer rows are named than are kept. Each naming statement is
    // prepared on first use: index 0 for the service, 1 for the client. Where preparing fails,
    // that part of the row goes unnamed, and the walk goes on.
    m_context.unread.add(id, [this, id](TCCDatabaseReader::Column column) -> std::optional<QString> {
        Statement &naming = m_naming[column == TCCDatabaseReader::ServiceColumn ? 0 : 1];
        if (!naming) {
            tl::expected<Statement, ScannerError> prepared = TCCSqlite::prepare(
                m_context.connection,
                u"SELECT %1 FROM access WHERE %2 = ?1"_s.arg(TCCDatabaseReader::columnName(column), m_rowid));
            if (!prepared)
                return std::nullopt;
            naming = std::move(*prepared);
        }
        sqlite3_reset(naming.get());
        sqlite3_bind_int64(naming.get(), 1, id);
        return TCCSqlite::readableText(naming.get());
    });
}
