#include "FixtureRoot.h"
#include "TccLayouts.h"

#include "core/SqliteFiles.h"
#include "core/TCCDatabaseReader.h"
#include "core/TCCKeyWalk.h"

#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Writes a user database of Camera rows, `values` the SQL values of its service, client, client type,
// decision, reason, version and requirement, and runs `then` over it.
void writeCameraRows(const FixtureRoot &fixture, const QString &values, const QString &then = {})
{
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14 +
                              u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                              "auth_version, csreq) VALUES "_s +
                              values + u';' + then);
}

} // namespace

class tst_TCCDatabaseReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requirementsFarLongerThanRealOnesAreNotRead_data();
    void requirementsFarLongerThanRealOnesAreNotRead();
    void valuesTooLargeToRead_data();
    void valuesTooLargeToRead();
    void valueTooLargeCostsOnlyItsRow_data();
    void valueTooLargeCostsOnlyItsRow();
    void valueTooLargeCostsOnlyItsRowInEveryTableShape_data();
    void valueTooLargeCostsOnlyItsRowInEveryTableShape();
    void rowsChangedWhileReadAreReadAsTheyWere_data();
    void rowsChangedWhileReadAreReadAsTheyWere();
    void keysHoldingWhatTheSchemaForbids_data();
    void keysHoldingWhatTheSchemaForbids();
    void rowBoundCountsOnlyRowsRead_data();
    void rowBoundCountsOnlyRowsRead();
    void valuesTooLargeInKeysCostTheirOwnRows_data();
    void valuesTooLargeInKeysCostTheirOwnRows();
    void runsOfValuesTooLargeInKeys_data();
    void runsOfValuesTooLargeInKeys();
    void keyWalkEndsWhereItCannotGoOnRight_data();
    void keyWalkEndsWhereItCannotGoOnRight();
    void memoryRunningOutWhileReadingByKey();
};

void tst_TCCDatabaseReader::initTestCase()
{
    SqliteFiles::openRegularFilesOnly();
}

void tst_TCCDatabaseReader::requirementsFarLongerThanRealOnesAreNotRead_data()
{
    QTest::addColumn<QString>("requirement"); // SQL for the value of the middle row's csreq
    QTest::addColumn<qsizetype>("bytesRead"); // -1: read as NULL
    QTest::addRow("a real one") << u"randomblob(180)"_s << qsizetype(180);
    QTest::addRow("a text") << u"'anchor apple'"_s << qsizetype(12);
    QTest::addRow("at the bound") << u"zeroblob(65536)"_s << TCCDatabaseReader::maxRequirementBytes;
    QTest::addRow("a byte past the bound") << u"zeroblob(65537)"_s << qsizetype(-1);
    QTest::addRow("longer than SQLite reads") << u"zeroblob(20 << 20)"_s << qsizetype(-1);
    // 40,000 characters within the bound, 80,000 bytes past it.
    QTest::addRow("a text whose bytes pass the bound")
        << u"replace(hex(zeroblob(20000)), '0', 'é')"_s << qsizetype(-1);
}

void tst_TCCDatabaseReader::requirementsFarLongerThanRealOnesAreNotRead()
{
    QFETCH(QString, requirement);
    QFETCH(qsizetype, bytesRead);
    FixtureRoot fixture;
    writeCameraRows(fixture,
                    u"('kTCCServiceCamera', 'com.example.a', 0, 2, 4, 1, x'fade'), ('kTCCServiceCamera', "
                    "'com.example.b', 0, 2, 4, 1, %1), ('kTCCServiceCamera', 'com.example.c', 0, 2, 4, 1, "
                    "x'fade')"_s.arg(requirement));

    tl::expected<TCCDatabaseReader, ScannerError> reader =
        TCCDatabaseReader::open(fixture.local(fixture.userDatabase()), {});
    if (!reader)
        QFAIL(qPrintable(reader.error().description()));
    QList<qsizetype> sizes;
    for (;;) {
        const tl::expected<const TCCDatabaseReader::Row *, ScannerError> row = reader->next();
        if (!row)
            QFAIL(qPrintable(row.error().description()));
        if (!*row)
            break;
        const std::optional<QByteArrayView> &read = (*row)->texts[TCCDatabaseReader::CsreqColumn];
        sizes.append(read ? read->size() : -1);
    }
    // The rows around it are read as they are.
    QCOMPARE(sizes, (QList<qsizetype>{2, bytesRead, 2}));
}

namespace {

// What one row was read as: its client, then each column left out, or "(requirement)" for a requirement
// read as bytes.
QString rowSummary(const TCCDatabaseReader::Row &row)
{
    QStringList parts{
        QString::fromUtf8(row.texts[TCCDatabaseReader::ClientColumn].value_or(QByteArrayView()))};
    for (int column = 0; column < TCCDatabaseReader::ColumnCount; ++column) {
        if (row.leftOut.test(size_t(column)))
            parts.append(TCCDatabaseReader::columnName(TCCDatabaseReader::Column(column)));
    }
    if (row.texts[TCCDatabaseReader::CsreqColumn])
        parts.append(u"(requirement)"_s);
    return parts.join(u' ');
}

// A row left out: its rowid, service and client, "-" for each that it lacks or that could not be read.
QString unreadSummary(const TCCDatabaseReader::UnreadRow &row)
{
    return u"%1 %2 %3"_s.arg(row.rowid ? QString::number(*row.rowid) : u"-"_s, row.service.value_or(u"-"_s),
                             row.client.value_or(u"-"_s));
}

// What a reading to its end gave.
struct ReadOutcome
{
    QStringList rows;   // as `rowSummary` gives them
    QStringList unread; // as `unreadSummary` gives them, then how many more
    std::optional<QString> error;
};

// `each` sees every row given, before the next one is read.
ReadOutcome readAll(const QString &localPath, const TCCReadBounds &bounds,
                    const std::function<void(const TCCDatabaseReader::Row &)> &each = {})
{
    ReadOutcome outcome;
    tl::expected<TCCDatabaseReader, ScannerError> reader = TCCDatabaseReader::open(localPath, bounds);
    if (!reader) {
        outcome.error = reader.error().description();
        return outcome;
    }
    for (;;) {
        const tl::expected<const TCCDatabaseReader::Row *, ScannerError> row = reader->next();
        if (!row) {
            outcome.error = row.error().description();
            break;
        }
        if (!*row)
            break;
        outcome.rows.append(rowSummary(**row));
        if (each)
            each(**row);
    }
    for (const TCCDatabaseReader::UnreadRow &row : reader->unreadRows())
        outcome.unread.append(unreadSummary(row));
    if (reader->unreadRowCount() != reader->unreadRows().size())
        outcome.unread.append(u"and %1 more"_s.arg(reader->unreadRowCount() - reader->unreadRows().size()));
    return outcome;
}

// The service of the row at `place` of nine, in the order of services.
QString serviceOfRow(int place)
{
    static const QStringList services{
        u"kTCCServiceAccessibility"_s, u"kTCCServiceAddressBook"_s, u"kTCCServiceCalendar"_s,
        u"kTCCServiceCamera"_s,        u"kTCCServiceListenEvent"_s, u"kTCCServiceMicrophone"_s,
        u"kTCCServicePhotos"_s,        u"kTCCServiceReminders"_s,   u"kTCCServiceScreenCapture"_s};
    return services.at(place - 1);
}

} // namespace

void tst_TCCDatabaseReader::valuesTooLargeToRead_data()
{
    QTest::addColumn<QString>("column");     // where the row of com.example.c holds `value`
    QTest::addColumn<QString>("value");      // SQL
    QTest::addColumn<QStringList>("rows");   // as `rowSummary` gives them
    QTest::addColumn<QStringList>("unread"); // as `unreadSummary` gives them
    // The value bound is 64 KiB here: 128 KiB stand for the 20 MiB that are too large to read on a Mac.
    const QString text = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
    const QString blob = u"zeroblob(131072)"_s;
    // The rows around it, each read as it is: a real requirement, a requirement stored as a short text, a
    // decision stored as a text.
    const QStringList asTheyAre{u"com.example.a (requirement)"_s, u"com.example.b (requirement)"_s,
                                u"com.example.c"_s, u"com.example.d"_s};
    QTest::addRow("in a column no grant uses")
        << u"indirect_object_code_identity"_s << blob << asTheyAre << QStringList();
    QTest::addRow("a requirement blob") << u"csreq"_s << blob << asTheyAre << QStringList();
    // Only the row that holds it loses a value.
    const auto without = [](const QString &column) {
        return QStringList{u"com.example.a (requirement)"_s, u"com.example.b (requirement)"_s,
                           u"com.example.c "_s + column, u"com.example.d"_s};
    };
    QTest::addRow("a requirement text") << u"csreq"_s << text << without(u"csreq"_s) << QStringList();
    QTest::addRow("a text in a column of numbers")
        << u"flags"_s << text << without(u"flags"_s) << QStringList();
    QTest::addRow("a blob in a column of numbers")
        << u"auth_version"_s << blob << without(u"auth_version"_s) << QStringList();
    // Every grant needs its service, client and Automation target: the row is left out.
    QTest::addRow("an Automation target")
        << u"indirect_object_identifier"_s << text
        << QStringList{u"com.example.a (requirement)"_s, u"com.example.b (requirement)"_s, u"com.example.d"_s}
        << QStringList{u"3 kTCCServiceCamera com.example.c"_s};
}

void tst_TCCDatabaseReader::valuesTooLargeToRead()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, unread);
    FixtureRoot fixture;
    writeCameraRows(
        fixture,
        u"('kTCCServiceCamera', 'com.example.a', 0, 2, 4, 1, x'fade0c00'), ('kTCCServiceCamera', "
        "'com.example.b', 0, 2, 4, 1, 'anchor apple'), ('kTCCServiceCamera', 'com.example.c', 0, 2, 4, 1, "
        "NULL), ('kTCCServiceCamera', 'com.example.d', 0, 'allowed', 4, 1, NULL)"_s,
        u"UPDATE access SET %1 = %2 WHERE client = 'com.example.c';"_s.arg(column, value));

    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    const ReadOutcome read = readAll(fixture.local(fixture.userDatabase()), bounds);
    QCOMPARE(read.error, std::nullopt);
    QCOMPARE(read.rows, rows);
    QCOMPARE(read.unread, unread);
}

void tst_TCCDatabaseReader::valueTooLargeCostsOnlyItsRow_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("column"); // where one row holds a text too large to read
    QTest::addColumn<int>("row");        // that row: its place in the order of the rows, from 1
    QTest::addColumn<QString>("unread"); // as `unreadSummary` gives it; empty: the row is read without it
    // Without an index that orders them, the rows are sorted whole before the first is given.
    const QString withoutIndex = QString(TccLayouts::macOS14)
                                     .replace(u", PRIMARY KEY (service, client, client_type, "
                                              "indirect_object_identifier)"_s,
                                              QString());
    QVERIFY(withoutIndex != TccLayouts::macOS14);
    const QList<std::pair<QString, QString>> layouts{{u"indexed"_s, TccLayouts::macOS14},
                                                     {u"unindexed"_s, withoutIndex}};
    const QList<std::pair<QString, int>> places{{u"first"_s, 1}, {u"middle"_s, 5}, {u"last"_s, 9}};
    // Named variables rather than structured bindings, which clang 14's lambdas cannot capture.
    for (const auto &namedLayout : layouts) {
        const QString &layoutName = namedLayout.first;
        const QString &layout = namedLayout.second;
        for (const auto &place : places) {
            const QString &placeName = place.first;
            const int row = place.second;
            const QString service = serviceOfRow(row);
            const QString client = u"com.example.app%1"_s.arg(row);
            const auto add = [&](const QString &column, const QString &unread) {
                QTest::addRow("%s, %s, %s row", qPrintable(layoutName), qPrintable(column),
                              qPrintable(placeName))
                    << layout << column << row << unread;
            };
            // A row whose service or client cannot be read is named by what can be.
            add(u"service"_s, u"%1 - %2"_s.arg(row).arg(client));
            add(u"client"_s, u"%1 %2 -"_s.arg(row).arg(service));
            add(u"indirect_object_identifier"_s, u"%1 %2 %3"_s.arg(row).arg(service, client));
            add(u"csreq"_s, QString());
            add(u"auth_reason"_s, QString());
        }
    }
}

// A text too large to read, in any column and any row, costs that row at most: every other row is read as
// it is, once.
void tst_TCCDatabaseReader::valueTooLargeCostsOnlyItsRow()
{
    QFETCH(QString, layout);
    QFETCH(QString, column);
    QFETCH(int, row);
    QFETCH(QString, unread);
    FixtureRoot fixture;
    // Nine rows of nine services; the long text extends a text where the row holds one, so that the row keeps
    // its place in the order.
    QString sql = layout;
    for (int i = 1; i <= 9; ++i) {
        sql += u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
               "csreq) VALUES ('%1', 'com.example.app%2', 0, 2, 4, 1, x'fade0c00');"_s.arg(serviceOfRow(i))
                   .arg(i);
    }
    const QString longText = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
    const bool extended =
        column == u"service"_s || column == u"client"_s || column == u"indirect_object_identifier"_s;
    sql += u"UPDATE access SET %1 = %2 WHERE rowid = %3;"_s.arg(
        column, extended ? column + u" || "_s + longText : longText, QString::number(row));
    fixture.writeDatabase(fixture.userDatabase(), sql);

    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    // Room for the nine rows, but not for rows read twice.
    bounds.rows = 9;
    const ReadOutcome read = readAll(fixture.local(fixture.userDatabase()), bounds);
    QCOMPARE(read.error, std::nullopt);
    QStringList expected;
    for (int i = 1; i <= 9; ++i) {
        if (i != row)
            expected.append(u"com.example.app%1 (requirement)"_s.arg(i));
        else if (unread.isEmpty()) // without the text, and with its requirement where that is not the text
            expected.append(u"com.example.app%1 %2"_s.arg(i).arg(
                column == u"csreq"_s ? column : column + u" (requirement)"_s));
    }
    QCOMPARE(read.rows, expected);
    QCOMPARE(read.unread, unread.isEmpty() ? QStringList() : QStringList{unread});
}

namespace {

// The services of `valueTooLargeCostsOnlyItsRowInEveryTableShape`, in their order, and its rows of each.
const QStringList threeServices{u"kTCCServiceAddressBook"_s, u"kTCCServiceCamera"_s,
                                u"kTCCServiceMicrophone"_s};
constexpr int rowsPerService = 12;

// The client of the row at `place` (from 1) of the service at `service` (from 0).
QString shapeClient(int service, int place)
{
    return u"com.example.%1%2"_s.arg(QChar(u'a' + service)).arg(place, 2, 10, QChar(u'0'));
}

} // namespace

void tst_TCCDatabaseReader::valueTooLargeCostsOnlyItsRowInEveryTableShape_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("column"); // where the middle row of the second service holds a text too large
    QTest::addColumn<QString>("unread"); // as `unreadSummary` gives it; empty: the row is read without it
    const QString primaryKey = u", PRIMARY KEY (service, client, client_type, indirect_object_identifier)"_s;
    QString withoutRowid = QString(TccLayouts::macOS14);
    withoutRowid.replace(withoutRowid.lastIndexOf(u");"_s), 2, u") WITHOUT ROWID;"_s);
    // Columns that take each name of the rowid hide it from every query.
    const QString rowidHidden =
        QString(TccLayouts::macOS14)
            .replace(primaryKey, u", rowid TEXT, _rowid_ TEXT, oid TEXT"_s + primaryKey);
    // The index orders the services but not the clients of each: SQLite sorts the rows of each service,
    // and the sort of the second one fails after the first one's rows were given.
    const QString serviceIndex = QString(TccLayouts::macOS14).replace(primaryKey, QString()) +
                                 u"CREATE INDEX access_service ON access (service);"_s;
    // Without rowid, keyed by the client first, with a unique index of service and client beside it: the
    // rows come in the order of the primary key, here that of the services too (each has clients of its
    // own).
    const QString clientFirst =
        QString(withoutRowid)
            .replace(primaryKey,
                     u", PRIMARY KEY (client, service, client_type, indirect_object_identifier)"_s) +
        u"CREATE UNIQUE INDEX access_key ON access (service, client, client_type, "
        "indirect_object_identifier);"_s;
    for (const QString &layout : {withoutRowid, rowidHidden, serviceIndex, clientFirst})
        QVERIFY(layout != TccLayouts::macOS14);
    const QString middle = shapeClient(1, rowsPerService / 2);
    const int middleRowid = rowsPerService + rowsPerService / 2;
    for (const auto &row :
         {std::tuple{"without rowid", withoutRowid, u"-"_s}, std::tuple{"rowid hidden", rowidHidden, u"-"_s},
          std::tuple{"index on the service", serviceIndex, QString::number(middleRowid)},
          std::tuple{"without rowid, keyed by the client first", clientFirst, u"-"_s}}) {
        // Named members rather than a structured binding, which a lambda in clang 14 cannot capture.
        const char *shape = std::get<0>(row);
        const QString &layout = std::get<1>(row);
        const QString &rowid = std::get<2>(row);
        const auto add = [&](const char *column, const QString &unread) {
            QTest::addRow("%s, %s", shape, column) << layout << QString::fromLatin1(column) << unread;
        };
        add("auth_reason", QString());
        add("client", u"%1 kTCCServiceCamera -"_s.arg(rowid));
        add("service", u"%1 - %2"_s.arg(rowid, middle));
        add("indirect_object_identifier", u"%1 kTCCServiceCamera %2"_s.arg(rowid, middle));
    }
}

// In whatever table the system's SQLite can hold, a text too large to read costs its row at most: every other
// row is read once, in its order.
void tst_TCCDatabaseReader::valueTooLargeCostsOnlyItsRowInEveryTableShape()
{
    QFETCH(QString, layout);
    QFETCH(QString, column);
    QFETCH(QString, unread);
    FixtureRoot fixture;
    QString sql = layout;
    QStringList expected;
    for (int service = 0; service < threeServices.size(); ++service) {
        for (int place = 1; place <= rowsPerService; ++place) {
            const QString client = shapeClient(service, place);
            sql +=
                u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version) "
                "VALUES ('%1', '%2', 0, 2, 4, 1);"_s.arg(threeServices.at(service), client);
            if (service == 1 && place == rowsPerService / 2) {
                // The long text extends a text where the row holds one, so that it keeps its place.
                const QString longText = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
                sql += u"UPDATE access SET %1 = %2 WHERE client = '%3';"_s.arg(
                    column, column == u"auth_reason"_s ? longText : column + u" || "_s + longText, client);
                if (unread.isEmpty())
                    expected.append(client + u' ' + column);
            } else {
                expected.append(client);
            }
        }
    }
    fixture.writeDatabase(fixture.userDatabase(), sql);

    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    // Room for the rows, but not for rows read twice.
    bounds.rows = threeServices.size() * rowsPerService;
    const ReadOutcome read = readAll(fixture.local(fixture.userDatabase()), bounds);
    QCOMPARE(read.error, std::nullopt);
    QCOMPARE(read.rows, expected);
    QCOMPARE(read.unread, unread.isEmpty() ? QStringList() : QStringList{unread});
}

void tst_TCCDatabaseReader::rowsChangedWhileReadAreReadAsTheyWere_data()
{
    QTest::addColumn<QString>("change"); // SQL that another program runs after the first row was read
    QTest::addRow("an earlier row rewritten")
        << u"INSERT OR REPLACE INTO access (service, client, client_type, auth_value, auth_reason, "
           u"auth_version) "
           "VALUES ('kTCCServiceCamera', 'com.example.a', 0, 0, 4, 1);"_s;
    QTest::addRow("a later row rewritten") << u"INSERT OR REPLACE INTO access (service, client, client_type, "
                                              u"auth_value, auth_reason, auth_version) "
                                              "VALUES ('kTCCServiceCamera', 'com.example.e', 0, 0, 4, 1);"_s;
    QTest::addRow("a row added")
        << u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version) "
           "VALUES ('kTCCServiceCamera', 'com.example.f', 0, 0, 4, 1);"_s;
    QTest::addRow("a later row removed") << u"DELETE FROM access WHERE client = 'com.example.e';"_s;
}

// Another program changes the database while the reader reads it row by row after a value too large to
// read: every row is read as the database held it when the reading began, once.
void tst_TCCDatabaseReader::rowsChangedWhileReadAreReadAsTheyWere()
{
    QFETCH(QString, change);
    FixtureRoot fixture;
    const QString database = fixture.userDatabase();
    writeCameraRows(fixture,
                    u"('kTCCServiceCamera', 'com.example.a', 0, 2, 4, 1, NULL), ('kTCCServiceCamera', "
                    "'com.example.b', 0, 2, 4, 1, NULL), ('kTCCServiceCamera', 'com.example.c', 0, 2, 4, 1, "
                    "NULL), ('kTCCServiceCamera', 'com.example.d', 0, 2, 4, 1, NULL), ('kTCCServiceCamera', "
                    "'com.example.e', 0, 2, 4, 1, NULL)"_s,
                    u"UPDATE access SET auth_reason = replace(hex(zeroblob(65536)), '0', 'a') WHERE client = "
                    "'com.example.c'; PRAGMA journal_mode = WAL;"_s);
    DatabaseWriter writer(fixture.local(database));
    // With its log and the log's index there, the database is read as it is, not from a copy.
    QVERIFY(QFileInfo::exists(fixture.local(database) + u"-shm"_s));

    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    // Room for the rows, but not for one read twice.
    bounds.rows = 5;
    QList<qint64> decisions;
    std::optional<QString> changeFailed;
    const ReadOutcome read = readAll(fixture.local(database), bounds, [&](const TCCDatabaseReader::Row &row) {
        decisions.append(row.integers[TCCDatabaseReader::AuthValueColumn].value_or(-1));
        if (decisions.size() == 1)
            changeFailed = writer.exec(change);
    });
    QCOMPARE(changeFailed, std::nullopt);
    QCOMPARE(read.error, std::nullopt);
    QCOMPARE(read.rows, (QStringList{u"com.example.a"_s, u"com.example.b"_s, u"com.example.c auth_reason"_s,
                                     u"com.example.d"_s, u"com.example.e"_s}));
    QCOMPARE(decisions, QList<qint64>(5, 2));
}

namespace {

// A text of 5,000 bytes, past the 4 KiB that the tests below read, that extends `sql` (a text).
QString tooLarge(const QString &sql)
{
    return sql + u" || replace(hex(zeroblob(2500)), '0', 'x')"_s;
}

// SQL that gives `access` the declaration `to` in place of `from`, through the schema itself, as a program
// that edits a database's schema would: the rows keep what they hold.
QString redeclared(const QString &from, const QString &to)
{
    return u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') "
           "WHERE name = 'access'; PRAGMA writable_schema = OFF;"_s.arg(from, to);
}

// An insert of a row of `service` (SQL), `client` (SQL) and `clientType` (SQL); the rest of its values as a
// real one holds them.
QString row(const QString &service, const QString &client, const QString &clientType = u"0"_s,
            const QString &target = u"'UNUSED'"_s)
{
    return u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
           "indirect_object_identifier) VALUES (%1, %2, %3, 2, 4, 1, %4);"_s.arg(service, client, clientType,
                                                                                 target);
}

QString cameraRow(const QString &client, const QString &clientType = u"0"_s)
{
    return row(u"'kTCCServiceCamera'"_s, client, clientType);
}

// The columns of the tables below, and their key.
const QString keyedColumns = u"service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER NOT NULL, "
                             "auth_value INTEGER, auth_reason INTEGER, auth_version INTEGER, "
                             "indirect_object_identifier TEXT NOT NULL DEFAULT 'UNUSED'"_s;
const QString primaryKey = u"PRIMARY KEY (service, client, client_type, indirect_object_identifier)"_s;
// The shapes of table that no query reaches the rowid of.
const QString withoutRowid = u"CREATE TABLE access (%1, %2) WITHOUT ROWID;"_s.arg(keyedColumns, primaryKey);
const QString rowidHidden =
    u"CREATE TABLE access (%1, rowid TEXT, _rowid_ TEXT, oid TEXT, %2);"_s.arg(keyedColumns, primaryKey);

// The user database of `fixture` read to its end, values past 4 KiB too large to read, with room for `rows`
// rows but not for one read twice.
ReadOutcome readEachOnce(const FixtureRoot &fixture, qint64 rows)
{
    TCCReadBounds bounds;
    bounds.valueBytes = 4 << 10;
    bounds.rows = rows;
    return readAll(fixture.local(fixture.userDatabase()), bounds);
}

} // namespace

void tst_TCCDatabaseReader::keysHoldingWhatTheSchemaForbids_data()
{
    QTest::addColumn<QString>("sql");        // the table, its rows and what its schema then declares
    QTest::addColumn<QStringList>("rows");   // as `rowSummary` gives them
    QTest::addColumn<QStringList>("unread"); // as `unreadSummary` gives them
    // A unique index of service, client and client type, whose client types NULL makes distinct: two rows
    // may share their client and a NULL type.
    const QString nullableTypes =
        u"CREATE TABLE access (service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER, "
        "auth_value INTEGER, auth_reason INTEGER, auth_version INTEGER, indirect_object_identifier TEXT, "
        "rowid TEXT, "
        "_rowid_ TEXT, oid TEXT);"
        "CREATE UNIQUE INDEX access_key ON access (service, client, client_type);"_s;
    const QString nullRows = cameraRow(u"'com.example.a'"_s) + cameraRow(u"'com.example.b'"_s) +
                             cameraRow(u"'com.example.c'"_s) + cameraRow(u"'com.example.d'"_s, u"NULL"_s) +
                             cameraRow(u"'com.example.d'"_s, u"NULL"_s) +
                             cameraRow(u"'com.example.e'"_s, u"NULL"_s) + cameraRow(u"'com.example.f'"_s);
    const QString declaredNotNull = redeclared(u"client_type INTEGER,"_s, u"client_type INTEGER NOT NULL,"_s);
    const QStringList fromD{u"com.example.d"_s, u"com.example.d"_s, u"com.example.e"_s, u"com.example.f"_s};
    QTest::addRow("NULL client types, a decision too large before them")
        << nullableTypes + nullRows +
               u"UPDATE access SET auth_reason = %1 WHERE client = 'com.example.b';"_s.arg(
                   tooLarge(u"''"_s)) +
               declaredNotNull
        << QStringList{u"com.example.a"_s, u"com.example.b auth_reason"_s, u"com.example.c"_s} + fromD
        << QStringList();
    QTest::addRow("NULL client types, a client too large before them")
        << nullableTypes + nullRows +
               u"UPDATE access SET client = %1 WHERE client = 'com.example.b';"_s.arg(tooLarge(u"client"_s)) +
               declaredNotNull
        << QStringList{u"com.example.a"_s, u"com.example.c"_s} + fromD
        << QStringList{u"- kTCCServiceCamera -"_s};

    // Clients in descending order, NULLs after them: a query that starts from a client and takes those
    // after it in that order takes the NULLs too, as SQLite's range over an index of a column declared
    // without NULLs does.
    QString descendingClients;
    descendingClients += row(u"'kTCCServiceAddressBook'"_s, u"'com.example.a'"_s);
    for (const char *client : {"z", "y", "x", "w", "v", "u"})
        descendingClients += cameraRow(u"'com.example.%1'"_s.arg(QLatin1String(client)));
    for (const char *type : {"0", "1", "2"})
        descendingClients += cameraRow(u"'com.example.m'"_s, QLatin1String(type));
    descendingClients += cameraRow(u"NULL"_s) + cameraRow(u"NULL"_s) + cameraRow(u"'com.example.a'"_s) +
                         row(u"'kTCCServiceMicrophone'"_s, u"'com.example.a'"_s);
    QTest::addRow("NULL clients after the others in descending order")
        << u"CREATE TABLE access (service TEXT NOT NULL, client TEXT, client_type INTEGER NOT NULL, "
           "auth_value INTEGER, auth_reason INTEGER, auth_version INTEGER, indirect_object_identifier TEXT, "
           "rowid TEXT, _rowid_ TEXT, oid TEXT);"
           "CREATE UNIQUE INDEX access_key ON access (service, client DESC, client_type);"_s +
               descendingClients +
               u"UPDATE access SET auth_reason = %1 WHERE client = 'com.example.m' AND client_type = 1;"_s
                   .arg(tooLarge(u"''"_s)) +
               redeclared(u"client TEXT,"_s, u"client TEXT NOT NULL,"_s)
        << QStringList{u"com.example.a"_s, u"com.example.z"_s, u"com.example.y"_s,
                       u"com.example.x"_s, u"com.example.w"_s, u"com.example.v"_s,
                       u"com.example.u"_s, u"com.example.m"_s, u"com.example.m auth_reason"_s,
                       u"com.example.m"_s, u"com.example.a"_s, QString(),
                       QString(),          u"com.example.a"_s}
        << QStringList();

    // Client types declared without a type, so that 5 and '5' are two keys, and then as numbers, which
    // compare '5' as 5.
    const QString typeless = u"client_type NOT NULL"_s;
    const QString mixedTypes = cameraRow(u"'com.example.a'"_s) + cameraRow(tooLarge(u"'com.example.b'"_s)) +
                               cameraRow(u"'com.example.m'"_s, u"5"_s) +
                               cameraRow(u"'com.example.m'"_s, u"'5'"_s) +
                               cameraRow(u"'com.example.m'"_s, u"'6'"_s) + cameraRow(u"'com.example.n'"_s) +
                               redeclared(typeless, u"client_type INTEGER NOT NULL"_s);
    const QStringList mixedRead{u"com.example.a"_s, u"com.example.m"_s, u"com.example.m"_s,
                                u"com.example.m"_s, u"com.example.n"_s};
    QTest::addRow("client types 5 and '5', without rowid")
        << QString(withoutRowid).replace(u"client_type INTEGER NOT NULL"_s, typeless) + mixedTypes
        << mixedRead << QStringList{u"- kTCCServiceCamera -"_s};
    QTest::addRow("client types 5 and '5', rowid hidden")
        << QString(rowidHidden).replace(u"client_type INTEGER NOT NULL"_s, typeless) + mixedTypes << mixedRead
        << QStringList{u"- kTCCServiceCamera -"_s};

    // Clients and services declared without a type and then as texts, which compare 5 as '5': a row of the
    // number is no place to find the rows after it from.
    QTest::addRow("clients 5 and '5'")
        << QString(withoutRowid).replace(u"client TEXT NOT NULL"_s, u"client NOT NULL"_s) +
               cameraRow(u"'com.example.a'"_s) + cameraRow(u"5"_s) +
               row(u"'kTCCServiceCamera'"_s, u"5"_s, u"1"_s, tooLarge(u"''"_s)) + cameraRow(u"'5'"_s) +
               cameraRow(u"'com.example.b'"_s) + redeclared(u"client NOT NULL"_s, u"client TEXT NOT NULL"_s)
        << QStringList{u"5"_s, u"5"_s, u"com.example.a"_s, u"com.example.b"_s}
        << QStringList{u"- kTCCServiceCamera 5"_s};
    QTest::addRow("services 5 and '5'")
        << QString(withoutRowid).replace(u"service TEXT NOT NULL"_s, u"service NOT NULL"_s) +
               row(u"5"_s, u"'com.example.a'"_s) +
               row(u"5"_s, u"'com.example.b'"_s, u"0"_s, tooLarge(u"''"_s)) +
               row(u"'5'"_s, u"'com.example.a'"_s) + row(u"'5'"_s, u"'com.example.b'"_s) +
               cameraRow(u"'com.example.c'"_s) + redeclared(u"service NOT NULL"_s, u"service TEXT NOT NULL"_s)
        << QStringList{u"com.example.a"_s, u"com.example.a"_s, u"com.example.b"_s, u"com.example.c"_s}
        << QStringList{u"- 5 com.example.b"_s};

    // A database in UTF-16 whose services are not valid UTF-16 (a first half of a surrogate pair alone): a
    // query finds the rows from one on by the bytes that the table holds, which text read as UTF-8 from them
    // would not give back.
    const QString halfPairs[] = {u"CAST(x'3dd86100' AS TEXT)"_s, u"CAST(x'3dd86200' AS TEXT)"_s};
    QString invalidServices = u"PRAGMA encoding = 'UTF-16le';"_s + withoutRowid;
    for (const QString &service : {halfPairs[0], halfPairs[1], u"'kTCCServiceCamera'"_s}) {
        for (const char *client : {"a", "b", "c"})
            invalidServices += row(service, u"'com.example.%1'"_s.arg(QLatin1String(client)));
    }
    QTest::addRow("services not valid UTF-16, in a database in UTF-16")
        << invalidServices + u"UPDATE access SET auth_reason = %1 WHERE service = %2 AND client = "
                             "'com.example.b';"_s.arg(tooLarge(u"''"_s), halfPairs[1])
        << QStringList{u"com.example.a"_s,
                       u"com.example.b"_s,
                       u"com.example.c"_s,
                       u"com.example.a"_s,
                       u"com.example.b auth_reason"_s,
                       u"com.example.c"_s,
                       u"com.example.a"_s,
                       u"com.example.b"_s,
                       u"com.example.c"_s}
        << QStringList();
}

// A table whose schema declares its key without NULLs, or its columns of one type, while its rows hold NULLs,
// or values that compare as another type than they are: after a value too large to read, each other row is
// read once, in its order, whatever its key holds.
void tst_TCCDatabaseReader::keysHoldingWhatTheSchemaForbids()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, unread);
    FixtureRoot fixture;
    fixture.writeDatabase(fixture.userDatabase(), sql);

    const ReadOutcome read = readEachOnce(fixture, rows.size());
    QCOMPARE(read.error, std::nullopt);
    QCOMPARE(read.rows, rows);
    QCOMPARE(read.unread, unread);
}

void tst_TCCDatabaseReader::rowBoundCountsOnlyRowsRead_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("shape"); // how `unreadSummary` names a row left out: its rowid, or "-"
    QTest::addColumn<bool>("rowAfter"); // a row that can be read follows the rows left out
    const QString keyedWithoutTarget =
        QString(withoutRowid).replace(primaryKey, u"PRIMARY KEY (service, client, client_type)"_s);
    for (const bool rowAfter : {false, true}) {
        QTest::addRow("by rowid%s", rowAfter ? ", a row after them" : "")
            << QString(TccLayouts::macOS14) << u"rowid"_s << rowAfter;
        QTest::addRow("by key%s", rowAfter ? ", a row after them" : "")
            << keyedWithoutTarget << u"-"_s << rowAfter;
    }
}

// The row bound equal to the rows that can be read, and rows after them that a value too large to read
// leaves out: those rows cost the bound nothing, and the bound cuts the reading only where a row that can
// be read is left unread.
void tst_TCCDatabaseReader::rowBoundCountsOnlyRowsRead()
{
    QFETCH(QString, layout);
    QFETCH(QString, shape);
    QFETCH(bool, rowAfter);
    FixtureRoot fixture;
    QString sql = layout;
    QStringList clients;
    for (const char *client : {"a", "b", "c", "d", "e"}) {
        clients.append(u"com.example."_s + QLatin1String(client));
        sql += cameraRow(u'\'' + clients.last() + u'\'');
    }
    // Their Automation targets are too large to read, their keys not.
    for (const char *client : {"f", "g"})
        sql += row(u"'kTCCServiceCamera'"_s, u"'com.example.%1'"_s.arg(QLatin1String(client)), u"0"_s,
                   tooLarge(u"''"_s));
    if (rowAfter)
        sql += cameraRow(u"'com.example.h'"_s);
    fixture.writeDatabase(fixture.userDatabase(), sql);

    const ReadOutcome read = readEachOnce(fixture, clients.size());
    QCOMPARE(read.error,
             rowAfter ? std::optional(
                            u"TCC database holds far more than any real one: the rows after its first 5 were "
                            "not read."_s)
                      : std::nullopt);
    QCOMPARE(read.rows, clients);
    const auto named = [&shape](int rowid, const char *client) {
        return u"%1 kTCCServiceCamera com.example.%2"_s.arg(
            shape == u"rowid"_s ? QString::number(rowid) : shape, QLatin1String(client));
    };
    QCOMPARE(read.unread, (QStringList{named(6, "f"), named(7, "g")}));
}

namespace {

// The 2,000 rows of one service that `valuesTooLargeInKeysCostTheirOwnRows` reads, every hundredth one's
// client too large to read; the clients of the others, in their order.
QString spreadRows(QStringList &readable)
{
    QString sql = u"BEGIN;"_s;
    for (int i = 0; i < 2000; ++i) {
        const QString client = u"com.example.app%1"_s.arg(i, 4, 10, QChar(u'0'));
        if (i % 100 == 50) {
            sql += cameraRow(tooLarge(u'\'' + client + u'\''));
        } else {
            sql += cameraRow(u'\'' + client + u'\'');
            readable.append(client);
        }
    }
    return sql + u"COMMIT;"_s;
}

} // namespace

void tst_TCCDatabaseReader::valuesTooLargeInKeysCostTheirOwnRows_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addRow("without rowid") << withoutRowid;
    QTest::addRow("rowid hidden") << rowidHidden;
}

// Clients too large to read spread through the rows of a table read by its key: each costs its own row, and
// the rows around them cost what they cost without them. SQLite's instructions count what the reading does
// (about 20 a row here); a bound of 40 a row stops a reading that places a query at each row, or that passes
// the rows of the table once more for each value too large.
void tst_TCCDatabaseReader::valuesTooLargeInKeysCostTheirOwnRows()
{
    QFETCH(QString, layout);
    FixtureRoot fixture;
    QStringList readable;
    fixture.writeDatabase(fixture.userDatabase(), layout + spreadRows(readable));

    TCCReadBounds bounds;
    bounds.valueBytes = 4 << 10;
    bounds.instructions = 40 * 2000;
    tl::expected<TCCDatabaseReader, ScannerError> reader =
        TCCDatabaseReader::open(fixture.local(fixture.userDatabase()), bounds);
    if (!reader)
        QFAIL(qPrintable(reader.error().description()));
    QStringList clients;
    for (;;) {
        const tl::expected<const TCCDatabaseReader::Row *, ScannerError> next = reader->next();
        if (!next)
            QFAIL(qPrintable(next.error().description()));
        if (!*next)
            break;
        clients.append(QString::fromUtf8(*(*next)->texts[TCCDatabaseReader::ClientColumn]));
    }
    QCOMPARE(clients, readable);
    QCOMPARE(reader->unreadRowCount(), 20);
}

void tst_TCCDatabaseReader::runsOfValuesTooLargeInKeys_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("byClient");  // the rows come in the order of client and then service
    QTest::addColumn<QString>("column"); // that the rows of the run hold too large to read
    QTest::addColumn<QStringList>("named");
    const QStringList byService(3, u"- kTCCServiceCamera -"_s);
    const QStringList byClient{u"- kTCCServiceCamera com.example.run00"_s,
                               u"- kTCCServiceCamera com.example.run01"_s,
                               u"- kTCCServiceCamera com.example.run02"_s};
    // Without rowid, keyed by the client first, with a unique index of service and client beside it: each
    // query after a value too large to read counts from the table's first row.
    const QString clientFirst =
        QString(withoutRowid)
            .replace(primaryKey,
                     u"PRIMARY KEY (client, service, client_type, indirect_object_identifier)"_s) +
        u"CREATE UNIQUE INDEX access_key ON access (service, client, client_type, "
        "indirect_object_identifier);"_s;
    for (const auto &[shape, layout, clientOrder] :
         {std::tuple{"without rowid", withoutRowid, false}, std::tuple{"rowid hidden", rowidHidden, false},
          std::tuple{"without rowid, keyed by the client first", clientFirst, true}}) {
        QTest::addRow("%s, clients", shape) << layout << clientOrder << u"client"_s << byService;
        QTest::addRow("%s, Automation targets", shape)
            << layout << clientOrder << u"indirect_object_identifier"_s << byClient;
    }
}

// A run of rows whose key holds a value too large to read, among rows of the same service before and after it
// and of other services: every other row is read once, in its order, and the rows of the run are counted and
// the first of them named.
void tst_TCCDatabaseReader::runsOfValuesTooLargeInKeys()
{
    QFETCH(QString, layout);
    QFETCH(bool, byClient);
    QFETCH(QString, column);
    QFETCH(QStringList, named);
    FixtureRoot fixture;
    QString sql = layout + u"BEGIN;"_s;
    QList<std::pair<QString, QString>> readable; // client and service, in the order of service and client
    const auto add = [&](const QString &service, const QString &client) {
        sql += row(u'\'' + service + u'\'', u'\'' + client + u'\'');
        readable.append({client, service});
    };
    for (int i = 0; i < 30; ++i)
        add(u"kTCCServiceAddressBook"_s, u"com.example.app%1"_s.arg(i, 2, 10, QChar(u'0')));
    for (int i = 0; i < 30; ++i)
        add(u"kTCCServiceCamera"_s, u"com.example.app%1"_s.arg(i, 2, 10, QChar(u'0')));
    constexpr int runLength = 60;
    for (int i = 0; i < runLength; ++i)
        sql += cameraRow(u"'com.example.run%1'"_s.arg(i, 2, 10, QChar(u'0')));
    for (int i = 0; i < 30; ++i)
        add(u"kTCCServiceCamera"_s, u"com.example.zz%1"_s.arg(i, 2, 10, QChar(u'0')));
    for (int i = 0; i < 30; ++i)
        add(u"kTCCServiceMicrophone"_s, u"com.example.app%1"_s.arg(i, 2, 10, QChar(u'0')));
    sql += u"UPDATE access SET %1 = %2 WHERE client LIKE 'com.example.run%%';COMMIT;"_s.arg(column,
                                                                                            tooLarge(column));
    fixture.writeDatabase(fixture.userDatabase(), sql);
    if (byClient)
        std::sort(readable.begin(), readable.end());
    QStringList expected;
    for (const auto &[client, service] : std::as_const(readable))
        expected.append(client);

    const ReadOutcome read = readEachOnce(fixture, expected.size());
    QCOMPARE(read.error, std::nullopt);
    QCOMPARE(read.rows, expected);
    QCOMPARE(read.unread, named + QStringList{u"and %1 more"_s.arg(runLength - named.size())});
}

namespace {

// A key walk over the table `access` of the database in the local file `localPath`, in the order of the
// index `index` of `columns` (its names), on a connection of its own that holds one read transaction as
// the reader's does; values past 4 KiB are too large to read, and work past 10 million of SQLite's
// instructions stops it.
class KeyWalkOver final
{
public:
    KeyWalkOver(const QString &localPath, const QString &index, const QStringList &columns)
    {
        if (sqlite3_open_v2(QFile::encodeName(localPath).constData(), &m_connection, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK ||
            sqlite3_exec(m_connection, "BEGIN; SELECT count(*) FROM access;", nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_connection));
            return;
        }
        sqlite3_limit(m_connection, SQLITE_LIMIT_LENGTH, 4 << 10);
        sqlite3_progress_handler(
            m_connection, 1000, [](void *calls) { return --*static_cast<int *>(calls) < 0 ? 1 : 0; },
            &m_callsLeft);
        m_context.connection = m_connection;
        m_context.columns = {u"service"_s,
                             u"client"_s,
                             u"client_type"_s,
                             u"auth_value"_s,
                             u"auth_reason"_s,
                             u"auth_version"_s,
                             u"indirect_object_identifier"_s};
        m_context.valueBytes = 4 << 10;
        TCCUniqueKey key;
        key.index = TCCSqlite::quotedName(index);
        for (const QString &column : columns) {
            key.columns.append(TCCSqlite::quotedName(column));
            key.collations.append(TCCSqlite::quotedName(u"BINARY"_s));
            key.descending.append(false);
        }
        key.startsWithServiceAndClient = columns.startsWith(u"service"_s) && columns.value(1) == u"client"_s;
        key.serviceType = key.clientType = u"TEXT"_s;
        tl::expected<std::unique_ptr<TCCRowWalk>, ScannerError> walk = TCCKeyWalk::create(m_context, key);
        if (walk)
            m_walk = std::move(*walk);
        else
            m_error = walk.error().description();
    }
    ~KeyWalkOver()
    {
        m_walk.reset();
        sqlite3_close(m_connection);
    }
    KeyWalkOver(const KeyWalkOver &) = delete;
    KeyWalkOver &operator=(const KeyWalkOver &) = delete;

    [[nodiscard]] sqlite3 *connection() const { return m_connection; }
    /// Why there is no walk; none where there is one.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] TCCRowWalk &walk() const { return *m_walk; }
    [[nodiscard]] qint64 unreadRowCount() const { return m_context.unread.count; }

private:
    sqlite3 *m_connection = nullptr;
    int m_callsLeft = 10'000;
    TCCWalkContext m_context;
    std::unique_ptr<TCCRowWalk> m_walk;
    std::optional<QString> m_error;
};

} // namespace

void tst_TCCDatabaseReader::keyWalkEndsWhereItCannotGoOnRight_data()
{
    QTest::addColumn<QString>("sql");   // the table and its rows
    QTest::addColumn<QString>("index"); // that the walk follows
    QTest::addColumn<QStringList>("indexColumns");
    QTest::addColumn<bool>("snapshotLetGo"); // after the first row, and a row added before it
    QTest::addColumn<qint64>("unread");      // the rows left out before it ends
    QTest::addColumn<QString>("error");      // that it ends with
    const QString tooLargeClient =
        u"UPDATE access SET client = %1 WHERE client = 'com.example.b';"_s.arg(tooLarge(u"client"_s));
    const QString valueTooLarge = ScannerError::valueTooLarge(u"string or blob too big"_s).description();
    // Keyed by the client first, walked by a unique index of service and client (as no reading walks such a
    // table): every query that passes the row of the client too large to read fails as the row's own would,
    // until the places it starts at are past the table's last row.
    QTest::addRow("queries that fail past the last row")
        << u"CREATE TABLE access (%1, PRIMARY KEY (client, service, client_type)) WITHOUT ROWID;"
           "CREATE UNIQUE INDEX access_key ON access (service, client, client_type);"_s.arg(keyedColumns) +
               cameraRow(u"'com.example.a'"_s) + cameraRow(u"'com.example.b'"_s) +
               cameraRow(u"'com.example.c'"_s) + row(u"'kTCCServiceMicrophone'"_s, u"'com.example.a'"_s) +
               tooLargeClient
        << u"access_key"_s << QStringList{u"service"_s, u"client"_s, u"client_type"_s} << false << qint64(3)
        << valueTooLarge;
    // Its transaction ended while a query still read: the next query would read the rows as they are now.
    QTest::addRow("the snapshot let go")
        << withoutRowid + cameraRow(u"'com.example.a'"_s) + cameraRow(u"'com.example.b'"_s) +
               cameraRow(u"'com.example.c'"_s) + tooLargeClient + u"PRAGMA journal_mode = WAL;"_s
        << u"sqlite_autoindex_access_1"_s
        << QStringList{u"service"_s, u"client"_s, u"client_type"_s, u"indirect_object_identifier"_s} << true
        << qint64(0) << u"The snapshot of the database that was being read was lost."_s;
}

// A key walk that meets what would make it count rows wrongly ends with an error after the rows it read
// rightly.
void tst_TCCDatabaseReader::keyWalkEndsWhereItCannotGoOnRight()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    QFETCH(QStringList, indexColumns);
    QFETCH(bool, snapshotLetGo);
    QFETCH(qint64, unread);
    QFETCH(QString, error);
    FixtureRoot fixture;
    const QString database = fixture.local(fixture.userDatabase());
    fixture.writeDatabase(fixture.userDatabase(), sql);
    std::optional<DatabaseWriter> writer;
    if (snapshotLetGo)
        writer.emplace(database);

    const KeyWalkOver over(database, index, indexColumns);
    QCOMPARE(over.error(), std::nullopt);
    QStringList rows;
    std::optional<QString> ended;
    for (;;) {
        const tl::expected<std::optional<TCCRowAt>, ScannerError> next = over.walk().next();
        if (!next) {
            ended = next.error().description();
            break;
        }
        if (!*next)
            break;
        rows.append(QString::fromUtf8(TCCSqlite::text((*next)->statement, TCCDatabaseReader::ClientColumn)));
        if (snapshotLetGo && rows.size() == 1) {
            QCOMPARE(sqlite3_exec(over.connection(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(writer->exec(cameraRow(u"'com.example.0'"_s)), std::nullopt);
        }
    }
    QCOMPARE(rows, QStringList{u"com.example.a"_s});
    QCOMPARE(over.unreadRowCount(), unread);
    QCOMPARE(ended, error);
}

namespace {

// SQLite's allocator, which fails the allocation that `countdown` counts down to, from when it is set;
// each allocation is counted in `made`.
struct FailingAllocator
{
    static inline sqlite3_mem_methods system = {};
    static inline qint64 countdown = -1; // none fails
    static inline qint64 made = 0;

    static bool fails()
    {
        ++made;
        return countdown >= 0 && countdown-- == 0;
    }
    static void *allocate(int bytes) { return fails() ? nullptr : system.xMalloc(bytes); }
    static void *reallocate(void *memory, int bytes)
    {
        return fails() ? nullptr : system.xRealloc(memory, bytes);
    }
    static void release(void *memory) { system.xFree(memory); }
    static int size(void *memory) { return system.xSize(memory); }
    static int roundUp(int bytes) { return system.xRoundup(bytes); }
    static int initialize(void *) { return system.xInit(system.pAppData); }
    static void shutDown(void *) { system.xShutdown(system.pAppData); }
};

// While it lives, SQLite allocates through `FailingAllocator`. No connection may be open when it is made or
// destroyed.
class FailingAllocations final
{
public:
    FailingAllocations()
    {
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_GETMALLOC, &FailingAllocator::system);
        static sqlite3_mem_methods failing = {&FailingAllocator::allocate,   &FailingAllocator::release,
                                              &FailingAllocator::reallocate, &FailingAllocator::size,
                                              &FailingAllocator::roundUp,    &FailingAllocator::initialize,
                                              &FailingAllocator::shutDown,   nullptr};
        m_ready =
            sqlite3_config(SQLITE_CONFIG_MALLOC, &failing) == SQLITE_OK && sqlite3_initialize() == SQLITE_OK;
    }
    ~FailingAllocations()
    {
        FailingAllocator::countdown = -1;
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_MALLOC, &FailingAllocator::system);
        sqlite3_initialize();
    }
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;
    [[nodiscard]] bool isReady() const { return m_ready; }

private:
    bool m_ready = false;
};

} // namespace

// Memory that runs out at any allocation while a table is read by its key (a new service and client, then
// a value too large to read and a query that starts at that service) ends the reading with an error, or
// costs it nothing: no row is passed, given twice or read from a place that no copy holds.
void tst_TCCDatabaseReader::memoryRunningOutWhileReadingByKey()
{
    FixtureRoot fixture;
    fixture.writeDatabase(
        fixture.userDatabase(),
        withoutRowid + row(u"'kTCCServiceAddressBook'"_s, u"'com.example.a'"_s) +
            cameraRow(u"'com.example.a'"_s) + cameraRow(u"'com.example.b'"_s) +
            cameraRow(u"'com.example.c'"_s) + cameraRow(tooLarge(u"'com.example.d'"_s)) +
            row(u"'kTCCServiceMicrophone'"_s, u"'com.example.a'"_s) +
            u"UPDATE access SET auth_reason = %1 WHERE client = 'com.example.b';"_s.arg(tooLarge(u"''"_s)));
    const QStringList rows{u"com.example.a"_s, u"com.example.a"_s, u"com.example.b auth_reason"_s,
                           u"com.example.c"_s, u"com.example.a"_s};
    TCCReadBounds bounds;
    bounds.valueBytes = 4 << 10;

    const FailingAllocations allocations;
    QVERIFY(allocations.isReady());
    // The allocations of a reading that none fails, then a reading for each that fails it.
    for (qint64 failing = -1, count = 0; failing < count; ++failing) {
        tl::expected<TCCDatabaseReader, ScannerError> reader =
            TCCDatabaseReader::open(fixture.local(fixture.userDatabase()), bounds);
        if (!reader)
            QFAIL(qPrintable(reader.error().description()));
        FailingAllocator::made = 0;
        FailingAllocator::countdown = failing;
        QStringList read;
        std::optional<ScannerError> error;
        for (;;) {
            const tl::expected<const TCCDatabaseReader::Row *, ScannerError> next = reader->next();
            if (!next)
                error = next.error();
            if (!next || !*next)
                break;
            read.append(rowSummary(**next));
        }
        FailingAllocator::countdown = -1;
        if (failing < 0)
            count = FailingAllocator::made;
        if (!error) {
            QVERIFY2(read == rows && reader->unreadRowCount() == 1,
                     qPrintable(u"allocation %1 of %2 failed: %3; %4 left out"_s.arg(failing)
                                    .arg(count)
                                    .arg(read.join(u", "_s))
                                    .arg(reader->unreadRowCount())));
        }
    }
}

QTEST_GUILESS_MAIN(tst_TCCDatabaseReader)
#include "tst_TCCDatabaseReader.moc"
