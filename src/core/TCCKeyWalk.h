#pragma once

#include "core/TCCRowWalk.h"
#include "core/TCCSqlite.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

/// The index of the table `access` whose order the key walk gives its rows in, and counts them along. Either
/// a unique index whose columns the schema declares to hold no NULL and whose first two are the service and
/// the client; or, in a table without rowid that has such an index beside its primary key, that primary key
/// (whatever its columns), since such a table reaches a row from another index's entry by the primary key
/// that the entry holds.
struct TCCUniqueKey
{
    QString index;          ///< its name, quoted
    QStringList columns;    ///< its columns, quoted, in its order
    QStringList collations; ///< each column's collation, quoted
    QList<bool> descending; ///< each column's direction
    /// Its first two columns are the service and the client, so that the rows of one service (and client)
    /// follow each other in its order, and a query can start at the first of them.
    bool startsWithServiceAndClient = false;
    QString serviceType; ///< the type that the table declares for the service
    QString clientType;  ///< and for the client
};

/// The walk of a table whose rowid no query reaches, in the order of a unique key (see `TCCUniqueKey`): of
/// service and client, or, in a table without rowid, of its primary key, which may start with the client or
/// another column. One query steps through the index's entries, one after the other; a value too large to
/// read ends it, and a new one starts at the same place. It finds that place by counting the entries before
/// it, which it passes without reading or comparing them: from the first row of the table or, where the key
/// starts with the service and the client, of the row's service, or of its service and client, whichever
/// costs least. So nothing that the rows hold (NULLs that the schema forbids, values that compare as equal
/// or as another type than they are) can make it pass a row or find one again. In a table without rowid the
/// entries of the primary key are the rows, passed without a value read, whereas another index's entry is
/// passed only after its row is found by the primary key that the entry holds, whose values are read for
/// that (one too large to read would fail every query that passes its row): such a table is walked along
/// its primary key.
///
/// From the first value too large to read on, the query leaves out the stray values (see
/// `TCCDatabaseReader::next`), each row that held one being read once more as it is; a row whose service,
/// client or Automation target is too large to read is left out. Each such row costs one new query. A
/// failure at a place past the table's last row, which no row of its own can have caused, ends the walk.
class TCCKeyWalk final : public TCCRowWalk
{
public:
    /// The walk, standing before the first row; its query over the whole index is prepared, the rest at their
    /// first use.
    [[nodiscard]] static tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError>
    create(TCCWalkContext &context, TCCUniqueKey key);

    [[nodiscard]] tl::expected<std::optional<TCCRowAt>, ScannerError> next() override;

private:
    enum Reading { AsTheyAre, WithoutStrayValues };
    /// Where a query starts: at the table's first row, or at the first row of the service bound to ?1 (and
    /// of the client bound to ?2); it passes as many rows as its last parameter says.
    enum Start { FromFirstRow, FromService, FromClient, StartCount };
    using Queries = TCCSqlite::Statement[StartCount];

    /// The first row of the rows of one service (and client), where a query can start.
    struct Place
    {
        qint64 position = 0;
        TCCSqlite::Value service;
        TCCSqlite::Value client; ///< only where it starts the rows of a client
        qint64 unreadBefore = 0; ///< the rows left out before it
    };
    /// A value of a row that the walk gave, where it tells rows apart: its type and its bytes.
    struct Seen
    {
        bool known = false;
        int type = 0;
        std::string bytes;
        [[nodiscard]] bool is(int otherType, QByteArrayView otherBytes) const
        {
            return known && type == otherType && QByteArrayView(bytes) == otherBytes;
        }
        void remember(std::optional<QByteArrayView> value, int valueType)
        {
            known = value.has_value();
            if (value) {
                type = valueType;
                bytes.assign(value->data(), size_t(value->size()));
            }
        }
    };

    TCCKeyWalk(TCCWalkContext &context, TCCUniqueKey key);

    /// The query of `selected` (a select list) over the entries in order from `start`; with `oneRow`, its
    /// first row only.
    [[nodiscard]] QString query(const QString &selected, Start start, bool oneRow) const;
    /// One of `queries` (prepared at its first use, from `selected`), standing before the row at `position`
    /// (from 0, in the index's order), from the place that costs the least.
    [[nodiscard]] tl::expected<sqlite3_stmt *, ScannerError> placed(Queries &queries, const QString &selected,
                                                                    bool oneRow, qint64 position);
    /// The value of `column` in the row that `m_current` stands on, where it tells rows apart (see
    /// `m_servicesCompareExactly`), and its type: its bytes as the table stores them (in UTF-16, say),
    /// unconverted.
    [[nodiscard]] std::optional<QByteArrayView> comparable(int column, bool exactly, bool numeric,
                                                           int &type) const;
    /// Notes where the row at `m_position`, which the walk gives, starts the rows of its service or client.
    void noteRow();
    /// Counts the row at `m_position` as left out, naming it by what of it can be read.
    void leaveOut();
    /// Whether the table has a row at `m_position`: the error where it cannot be counted.
    [[nodiscard]] tl::expected<bool, ScannerError> hasRowAtPosition();

    TCCWalkContext &m_context;
    const TCCUniqueKey m_key;
    const QString m_selected[2]; ///< by `Reading`: the select lists of the rows
    /// Whether a query finds the rows from a service (and client) on exactly: the index compares them byte
    /// by byte, and their type converts no text.
    bool m_servicesCompareExactly = false;
    bool m_clientsCompareExactly = false;
    bool m_numericService = false; ///< the service's type converts texts that look like numbers
    bool m_numericClient = false;

    Queries m_rows[2];                 ///< by `Reading`
    Queries m_naming[2];               ///< the service and the client of one row
    sqlite3_stmt *m_current = nullptr; ///< one of `m_rows`, standing before the row at `m_position`
    Reading m_reading = AsTheyAre;
    qint64 m_position = 0;               ///< of the next row, from 0
    std::optional<qint64> m_triedAsItIs; ///< the row whose reading as it is failed
    qint64 m_readWithoutStrayValues = 0; ///< rows given so since the reading turned to it
    bool m_asTheyAreNext = false;        ///< the next rows are read as they are, by a new query
    std::optional<Place> m_service;      ///< where the rows of the last service that started one begin
    std::optional<Place> m_client;       ///< and of its last client
    std::optional<qint64> m_rowCount;    ///< of the table, once counted
    Seen m_previousService;              ///< of the row before `m_position`, where the walk gave it
    Seen m_previousClient;
};
