#pragma once

#include "core/TCCRowWalk.h"
#include "core/TCCSqlite.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

/// A unique index of the table `access` whose columns the schema declares to hold no NULL and whose first
/// two are the service and the client: the order of its entries is that of the rows.
struct TCCUniqueKey
{
    QString index;          ///< its name, quoted
    QStringList columns;    ///< its columns, quoted, in its order
    QStringList collations; ///< each column's collation, quoted
    QList<bool> descending; ///< each column's direction
    QString serviceType;    ///< the type that the table declares for the service
    QString clientType;     ///< and for the client
};

/// The walk of a table whose rowid no query reaches, in the order of a unique index of service and client.
/// One query steps through the index's entries, one after the other; a value too large to read ends it, and
/// a new one starts at the same place. It finds that place by counting the rows before it, which it passes
/// without reading or comparing them, from the first row of the table, of the row's service, or of its
/// service and client, whichever costs least: so nothing that the rows hold (NULLs that the schema forbids,
/// values that compare as equal or as another type than they are) can make it pass a row or find one again.
///
/// From the first value too large to read on, the query leaves out the stray values (see
/// `TCCDatabaseReader::next`), each row that held one being read once more as it is; a row whose service,
/// client or Automation target is too large to read is left out. Each such row costs one new query.
class TCCKeyWalk final : public TCCRowWalk
{
public:
    /// Prepares the query over the whole index.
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
        Start start = FromFirstRow;
        qint64 position = 0;
        TCCSqlite::Value service;
        TCCSqlite::Value client;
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
    /// `m_servicesCompareExactly`), and its type.
    [[nodiscard]] std::optional<QByteArrayView> comparable(int column, bool exactly, bool numeric,
                                                           int &type) const;
    /// Notes where the row at `m_position`, which the walk gives, starts the rows of its service or client.
    void noteRow();
    /// Counts the row at `m_position` as left out, naming it by what of it can be read.
    void leaveOut();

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
    Place m_service;                     ///< where the rows of the last service that started one begin
    Place m_client;                      ///< and of its last client
    Seen m_previousService;              ///< of the row before `m_position`, where the walk gave it
    Seen m_previousClient;
};
