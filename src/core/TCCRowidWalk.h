#pragma once

#include "core/TCCRowWalk.h"
#include "core/TCCSqlite.h"

#include <vector>

/// The walk of a table whose rowid queries reach (every real one). One query gives the rows in the order of
/// service and client, each with its rowid. From the row that holds the first value too large to read on,
/// the rowids of the rows it did not give are read in that order and each row by its rowid, as it is and,
/// where that fails, once more without its stray values; a row that still fails is left out.
class TCCRowidWalk final : public TCCRowWalk
{
public:
    /// Prepares the query over the whole table, reaching the rowid by `rowid`.
    [[nodiscard]] static tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError>
    create(TCCWalkContext &context, const QString &rowid);

    [[nodiscard]] tl::expected<std::optional<TCCRowAt>, ScannerError> next() override;

private:
    TCCRowidWalk(TCCWalkContext &context, QString rowid, TCCSqlite::Statement all);

    /// Starts reading row by row where a value too large to read ended the query over the whole table; the
    /// error where that cannot start.
    [[nodiscard]] std::optional<ScannerError> readRowByRow();
    /// Prepares `m_rowids`: the rowids in the reading's order, but those of `leftOut`.
    [[nodiscard]] std::optional<ScannerError> orderRowids(const std::vector<qint64> &leftOut);
    /// The rowid of the next row that the query over the whole table did not give; none at the end.
    [[nodiscard]] tl::expected<std::optional<qint64>, ScannerError> nextRowid();
    /// The rowids of the rows whose service or client is too large to read, or to sort.
    [[nodiscard]] tl::expected<std::vector<qint64>, ScannerError> rowsWithLargeSortKeys();
    /// The row of `id`, as it is or without its stray values; none where it is gone, or left out.
    [[nodiscard]] tl::expected<std::optional<TCCRowAt>, ScannerError> readRow(qint64 id);
    /// Counts the row of `id` as left out, naming it by what of it can be read.
    void leaveOut(qint64 id);

    TCCWalkContext &m_context;
    const QString m_rowid;       ///< the name by which queries reach it
    TCCSqlite::Statement m_all;  ///< the rows in order, each with its rowid; none once reading row by row
    std::vector<qint64> m_given; ///< the rowids of the rows that `m_all` gave
    // Reading row by row, from the first value too large to read on.
    TCCSqlite::Statement m_rowids;         ///< of the rows in order
    std::vector<qint64> m_walked;          ///< that `m_rowids` gave
    bool m_sortedWithoutLargeKeys = false; ///< `m_rowids` leaves out the rows that cannot be sorted
    TCCSqlite::Statement m_row;            ///< the row of the rowid bound
    TCCSqlite::Statement m_rowWithoutStrayValues;
    TCCSqlite::Statement m_naming[2]; ///< the service and the client of the rowid bound
};
