#include "TCCKeyWalk.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Column = TCCDatabaseReader::Column;
using TCCSqlite::Statement;
using TCCSqlite::Value;

namespace {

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
    // Prepared now, so that a table that it cannot be made for fails to open.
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
      m_servicesCompareExactly(comparesBytes(m_key.collations.at(0))),
      m_clientsCompareExactly(comparesBytes(m_key.collations.at(1))),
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
            // Reading without stray values costs each row about 16 instructions more, and a new query its
            // seek, which compares keys on its way and copies those too large to read (two, say: about
            // `valueBytes` / 128 instructions). Once the rows read so have paid for that, the rows after
            // one that starts the rows of its client, from which a query is placed at once, are read as
            // they are again.
            if (m_reading == WithoutStrayValues) {
                ++m_readWithoutStrayValues;
                m_asTheyAreNext = m_readWithoutStrayValues * 16 >= m_context.valueBytes / 128 &&
                                  m_client.start == FromClient && m_client.position == m_position;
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
        } else {
            leaveOut();
            ++m_position;
        }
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
    // What the query costs until it stands before the row, in SQLite's instructions: about two for each row
    // it passes, and within the rows of one service a comparison more, which copies a key that spills over
    // to other pages (as each one too large to read does, with more than `valueBytes`), at about 256 bytes
    // an instruction.
    const Place *from = nullptr; // the table's first row
    qint64 cost = 2 * position;
    if (m_service.start == FromService && 2 * (position - m_service.position) < cost) {
        from = &m_service;
        cost = 2 * (position - m_service.position);
    }
    if (m_client.start == FromClient) {
        const qint64 copied = (m_context.unread.count - m_client.unreadBefore) * (m_context.valueBytes / 256);
        if (3 * (position - m_client.position) + copied < cost)
            from = &m_client;
    }
    const Start start = from ? from->start : FromFirstRow;
    Statement &statement = queries[start];
    if (!statement) {
        tl::expected<Statement, ScannerError> prepared =
            TCCSqlite::prepare(m_context.connection, query(selected, start, oneRow));
        if (!prepared)
            return tl::unexpected(prepared.error());
        statement = std::move(*prepared);
    }
    sqlite3_reset(statement.get());
    int parameter = 1;
    if (from) {
        sqlite3_bind_value(statement.get(), parameter++, from->service.get());
        if (start == FromClient)
            sqlite3_bind_value(statement.get(), parameter++, from->client.get());
    }
    sqlite3_bind_int64(statement.get(), parameter, position - (from ? from->position : 0));
    return statement.get();
}

std::optional<QByteArrayView> TCCKeyWalk::comparable(int column, bool exactly, bool numeric, int &type) const
{
    type = sqlite3_column_type(m_current, column);
    // Only a text or a blob that the comparison takes as it is tells where its rows start; a longer one than
    // any real one leaves the row out.
    if (!exactly || !(type == SQLITE_BLOB || (type == SQLITE_TEXT && !numeric)))
        return std::nullopt;
    const QByteArrayView bytes =
        type == SQLITE_TEXT ? TCCSqlite::text(m_current, column) : TCCSqlite::blob(m_current, column);
    if (bytes.size() > TCCDatabaseReader::maxIdentifierBytes)
        return std::nullopt;
    return bytes;
}

void TCCKeyWalk::noteRow()
{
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
        const auto copied = [this](Column column) {
            return Value(sqlite3_value_dup(sqlite3_column_value(m_current, column)));
        };
        Value serviceValue = copied(TCCDatabaseReader::ServiceColumn);
        Value clientValue = newClient ? copied(TCCDatabaseReader::ClientColumn) : Value();
        // Without the memory for the copies the places known so far stay.
        if (serviceValue && (!newClient || clientValue)) {
            const qint64 unread = m_context.unread.count;
            if (newService)
                m_service = Place{FromService, m_position, Value(sqlite3_value_dup(serviceValue.get())),
                                  Value(), unread};
            if (newClient)
                m_client =
                    Place{FromClient, m_position, std::move(serviceValue), std::move(clientValue), unread};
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
