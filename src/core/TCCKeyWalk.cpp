#include "TCCKeyWalk.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Column = TCCDatabaseReader::Column;
using TCCSqlite::Statement;
using TCCSqlite::Value;

namespace {

// What the walk estimates SQLite's work at, in its virtual-machine instructions, to choose the cheapest way
// on: a query passes a row of the index for about `passRow`, and for `passRowComparing` where it also
// compares the row's key with the place it started from (within the rows of one service); that comparison
// copies each key that spills over to other pages (as one too large to read does, with more than
// `valueBytes`) at about `copiedBytesPerInstruction`; reading a row without its stray values costs it about
// `strayValuesCheck` more; and a new query's seek, which compares keys on its way and copies those too
// large to read (two, say), about `valueBytes` / `seekBytesPerInstruction`.
constexpr qint64 passRow = 2;
constexpr qint64 passRowComparing = 3;
constexpr qint64 copiedBytesPerInstruction = 256;
constexpr qint64 strayValuesCheck = 16;
constexpr qint64 seekBytesPerInstruction = 128;

// The longest service or client whose rows the walk tells apart: a row with a longer one than any real one
// (UTF-16 takes at most twice the bytes of UTF-8) is left out, and is no place to start from.
constexpr qsizetype longestComparable = 2 * TCCDatabaseReader::maxIdentifierBytes;

// Whether a column of the `declared` type converts a text that looks like a number into a number where it
// is compared: its affinity is INTEGER, REAL or NUMERIC, by SQLite's rules for declared types.
bool convertsTextsToNumbers(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.contains(u"INT"_s))
        return true;
    if (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s))
        return false;
    return !type.contains(u"BLOB"_s) && !type.trimmed().isEmpty();
}

bool comparesBytes(const QString &collation)
{
    return TCCSqlite::sameName(collation, TCCSqlite::quotedName(u"BINARY"_s));
}

// Whether the row that `statement` stands on, read without its stray values, held any: each stands as an
// empty text in a column that holds no texts.
bool heldStrayValues(sqlite3_stmt *statement)
{
    for (int column = 0; column < TCCDatabaseReader::ColumnCount; ++column) {
        if (!TCCRowWalk::isTextColumn(column) && sqlite3_column_type(statement, column) == SQLITE_TEXT)
            return true;
    }
    return false;
}

} // namespace

tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError> TCCKeyWalk::create(TCCWalkContext &context,
                                                                           TCCUniqueKey key)
{
    std::unique_ptr<TCCKeyWalk> walk(new TCCKeyWalk(context, std::move(key)));
    // The query over the whole index is prepared now, so that a table whose index it cannot be prepared for
    // fails to open; those that start elsewhere, and those without the stray values, are prepared where a
    // value too large to read first needs them, and may fail there.
    const tl::expected<sqlite3_stmt *, ScannerError> all =
        walk->placed(walk->m_rows[AsTheyAre], walk->m_selected[AsTheyAre], false, 0);
    if (!all)
        return tl::unexpected(all.error());
    walk->m_current = *all;
    return walk;
}

TCCKeyWalk::TCCKeyWalk(TCCWalkContext &context, TCCUniqueKey key)
    : m_context(context), m_key(std::move(key)), m_selected{selectedColumns(context.columns, false),
                                                            selectedColumns(context.columns, true)},
      m_servicesCompareExactly(m_key.startsWithServiceAndClient && comparesBytes(m_key.collations.at(0))),
      m_clientsCompareExactly(m_key.startsWithServiceAndClient && comparesBytes(m_key.collations.at(1))),
      m_numericService(convertsTextsToNumbers(m_key.serviceType)),
      m_numericClient(convertsTextsToNumbers(m_key.clientType))
{
}

tl::expected<std::optional<TCCRowAt>, ScannerError> TCCKeyWalk::next()
{
    if (m_asTheyAreNext) {
        m_asTheyAreNext = false;
        m_reading = AsTheyAre;
        m_current = nullptr;
    }
    for (;;) {
        if (!m_current) {
            const tl::expected<sqlite3_stmt *, ScannerError> placed =
                this->placed(m_rows[m_reading], m_selected[m_reading], false, m_position);
            if (!placed)
                return tl::unexpected(placed.error());
            m_current = *placed;
        }
        const int step = sqlite3_step(m_current);
        if (step == SQLITE_ROW) {
            if (m_reading == WithoutStrayValues && m_triedAsItIs != m_position &&
                heldStrayValues(m_current)) {
                // Read once more as it is, where that can be: its stray values are the table's.
                m_reading = AsTheyAre;
                m_current = nullptr;
                continue;
            }
            noteRow();
            // Once the rows read without their stray values have cost more than a new query's seek, the rows
            // after one that starts the rows of its client, from which a query is placed at once, are read as
            // they are again.
            if (m_reading == WithoutStrayValues) {
                ++m_readWithoutStrayValues;
                m_asTheyAreNext = m_readWithoutStrayValues * strayValuesCheck >=
                                      m_context.valueBytes / seekBytesPerInstruction &&
                                  m_client && m_client->position == m_position;
            }
            ++m_position;
            return TCCRowAt{m_current, m_reading == WithoutStrayValues};
        }
        if (step == SQLITE_DONE)
            return std::nullopt;
        const ScannerError error = m_context.failure();
        if (error.kind() != ScannerError::Kind::ValueTooLarge)
            return tl::unexpected(error);
        // The row at `m_position` holds a value too large to read: a query starts there once more.
        m_current = nullptr;
        m_previousService.known = false;
        m_previousClient.known = false;
        if (m_reading == AsTheyAre) {
            m_triedAsItIs = m_position;
            m_reading = WithoutStrayValues;
            m_readWithoutStrayValues = 0;
            continue;
        }
        // A query that fails where the table has no row failed on a row that it passed: counting on would
        // leave out a row for each place up to the bound of the work.
        const tl::expected<bool, ScannerError> hasRow = hasRowAtPosition();
        if (!hasRow)
            return tl::unexpected(hasRow.error());
        if (!*hasRow)
            return tl::unexpected(error);
        leaveOut();
        ++m_position;
    }
}

QString TCCKeyWalk::query(const QString &selected, Start start, bool oneRow) const
{
    // The columns are named with their table's name: an order by a bare name means the result column of
    // that name, which is not the column where the select list puts a text in place of stray values. The
    // names enter the text quoted, and are joined rather than put in place by `arg`, which would read them
    // once more.
    QStringList order;
    for (qsizetype i = 0; i < m_key.columns.size(); ++i) {
        order.append(u"access."_s + m_key.columns.at(i) + u" COLLATE "_s + m_key.collations.at(i) +
                     (m_key.descending.at(i) ? u" DESC"_s : QString()));
    }
    // `column` compared with `parameter`: "after" where `following` is "<" or ">", in the index's direction.
    const auto compared = [this](int column, const QString &following, const QString &parameter) -> QString {
        QString comparison = following;
        if (m_key.descending.at(column))
            comparison.replace(u'>', u'<');
        return u"access."_s + m_key.columns.at(column) + u' ' + comparison + u' ' + parameter +
               u" COLLATE "_s + m_key.collations.at(column);
    };
    const QString rows = selected + u"\nFROM access INDEXED BY "_s + m_key.index;
    const QString ordered = u"\nORDER BY "_s + order.join(u", "_s);
    const QString limit = oneRow ? u"\nLIMIT 1 OFFSET ?"_s : u"\nLIMIT -1 OFFSET ?"_s;
    switch (start) {
    case FromService:
        return rows + u"\nWHERE "_s + compared(0, u">="_s, u"?1"_s) + ordered + limit + u'2';
    case FromClient:
        // The rest of the service's rows from the client on, then the rows of the services after it: SQLite
        // gives the rows of the one, then those of the other, one offset counting through both.
        return u"SELECT * FROM ("_s + rows + u"\nWHERE "_s + compared(0, u"="_s, u"?1"_s) + u" AND "_s +
               compared(1, u">="_s, u"?2"_s) + ordered + u")\nUNION ALL\nSELECT * FROM ("_s + rows +
               u"\nWHERE "_s + compared(0, u">"_s, u"?1"_s) + ordered + u')' + limit + u'3';
    case FromFirstRow:
    case StartCount:
        break;
    }
    return rows + ordered + limit + u'1';
}

tl::expected<sqlite3_stmt *, ScannerError> TCCKeyWalk::placed(Queries &queries, const QString &selected,
                                                              bool oneRow, qint64 position)
{
    // Every query of the walk reads the snapshot that the first one did, which the transaction holds: were it
    // let go, a row that another program added or removed since would shift the places counted.
    if (std::optional<ScannerError> lost = m_context.snapshotLost())
        return tl::unexpected(*lost);
    // What the query costs until it stands before the row.
    const Place *from = nullptr; // the table's first row
    Start start = FromFirstRow;
    qint64 cost = passRow * position;
    if (m_service && passRow * (position - m_service->position) < cost) {
        from = &*m_service;
        start = FromService;
        cost = passRow * (position - m_service->position);
    }
    if (m_client) {
        const qint64 copied = (m_context.unread.count - m_client->unreadBefore) *
                              (m_context.valueBytes / copiedBytesPerInstruction);
        if (passRowComparing * (position - m_client->position) + copied < cost) {
            from = &*m_client;
            start = FromClient;
        }
    }
    Statement &statement = queries[start];
    if (!statement) {
        tl::expected<Statement, ScannerError> prepared =
            TCCSqlite::prepare(m_context.connection, query(selected, start, oneRow));
        if (!prepared)
            return tl::unexpected(prepared.error());
        statement = std::move(*prepared);
    }
    sqlite3_reset(statement.get());
    // A value that SQLite has no memory to bind for would leave its parameter NULL, and the query without
    // rows.
    int parameter = 1;
    int bound = SQLITE_OK;
    if (from) {
        bound = sqlite3_bind_value(statement.get(), parameter++, from->service.get());
        if (bound == SQLITE_OK && start == FromClient)
            bound = sqlite3_bind_value(statement.get(), parameter++, from->client.get());
    }
    if (bound == SQLITE_OK)
        bound = sqlite3_bind_int64(statement.get(), parameter, position - (from ? from->position : 0));
    if (bound != SQLITE_OK)
        return tl::unexpected(TCCSqlite::error(m_context.connection));
    return statement.get();
}

std::optional<QByteArrayView> TCCKeyWalk::comparable(int column, bool exactly, bool numeric, int &type) const
{
    type = sqlite3_column_type(m_current, column);
    // Only a text or a blob that the comparison takes as it is tells where its rows start.
    if (!exactly || !(type == SQLITE_BLOB || (type == SQLITE_TEXT && !numeric)))
        return std::nullopt;
    // As a blob, a text keeps its stored bytes: read as text, a UTF-16 one would be converted in the row, in
    // place, and the copy of it that a query starts from would then be another text (where it is not valid
    // UTF-16, say).
    const QByteArrayView bytes = TCCSqlite::blob(m_current, column);
    if (bytes.size() > longestComparable)
        return std::nullopt;
    return bytes;
}

void TCCKeyWalk::noteRow()
{
    if (!m_key.startsWithServiceAndClient)
        return;
    int serviceType = 0;
    int clientType = 0;
    const std::optional<QByteArrayView> service =
        comparable(TCCDatabaseReader::ServiceColumn, m_servicesCompareExactly, m_numericService, serviceType);
    const std::optional<QByteArrayView> client =
        service ? comparable(TCCDatabaseReader::ClientColumn, m_clientsCompareExactly, m_numericClient,
                             clientType)
                : std::nullopt;
    // Where the row before had another service (or client), this row is the first of its own.
    const bool newService =
        service && m_previousService.known && !m_previousService.is(serviceType, *service);
    const bool newClient =
        client && (newService || (m_previousClient.known && !m_previousClient.is(clientType, *client)));
    if (newService || newClient) {
        // Copies of the values as the row holds them: nothing has read them as text yet.
        const auto copied = [this](Column column) {
            return Value(sqlite3_value_dup(sqlite3_column_value(m_current, column)));
        };
        Value serviceOfService = newService ? copied(TCCDatabaseReader::ServiceColumn) : Value();
        Value serviceOfClient = newClient ? copied(TCCDatabaseReader::ServiceColumn) : Value();
        Value clientValue = newClient ? copied(TCCDatabaseReader::ClientColumn) : Value();
        // Without the memory for the copies the places known so far stay.
        if ((!newService || serviceOfService) && (!newClient || (serviceOfClient && clientValue))) {
            const qint64 unread = m_context.unread.count;
            if (newService)
                m_service = Place{m_position, std::move(serviceOfService), Value(), unread};
            if (newClient)
                m_client = Place{m_position, std::move(serviceOfClient), std::move(clientValue), unread};
        }
    }
    m_previousService.remember(service, serviceType);
    m_previousClient.remember(client, clientType);
}

void TCCKeyWalk::leaveOut()
{
    m_context.unread.add(std::nullopt, [this](Column column) -> std::optional<QString> {
        const tl::expected<sqlite3_stmt *, ScannerError> value =
            placed(m_naming[column == TCCDatabaseReader::ServiceColumn ? 0 : 1],
                   u"SELECT "_s + TCCDatabaseReader::columnName(column), true, m_position);
        return value ? TCCSqlite::readableText(*value) : std::nullopt;
    });
}

tl::expected<bool, ScannerError> TCCKeyWalk::hasRowAtPosition()
{
    if (!m_rowCount) {
        tl::expected<Statement, ScannerError> count =
            TCCSqlite::prepare(m_context.connection, u"SELECT count(*) FROM access"_s);
        if (!count)
            return tl::unexpected(count.error());
        if (sqlite3_step(count->get()) != SQLITE_ROW)
            return tl::unexpected(m_context.failure());
        m_rowCount = sqlite3_column_int64(count->get(), 0);
    }
    return m_position < *m_rowCount;
}
