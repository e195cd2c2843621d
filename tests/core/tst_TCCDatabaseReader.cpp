#include "FixtureRoot.h"
#include "TccLayouts.h"

#include "core/SqliteFiles.h"
#include "core/TCCDatabaseReader.h"

#include <QFileInfo>
#include <QTest>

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
    for (const QString &layout : {withoutRowid, rowidHidden, serviceIndex})
        QVERIFY(layout != TccLayouts::macOS14);
    const QString middle = shapeClient(1, rowsPerService / 2);
    const int middleRowid = rowsPerService + rowsPerService / 2;
    for (const auto &row :
         {std::tuple{"without rowid", withoutRowid, u"-"_s}, std::tuple{"rowid hidden", rowidHidden, u"-"_s},
          std::tuple{"index on the service", serviceIndex, QString::number(middleRowid)}}) {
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

QTEST_GUILESS_MAIN(tst_TCCDatabaseReader)
#include "tst_TCCDatabaseReader.moc"
