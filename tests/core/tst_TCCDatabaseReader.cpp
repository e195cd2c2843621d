#include "FixtureRoot.h"
#include "TccLayouts.h"

#include "core/SqliteFiles.h"
#include "core/TCCDatabaseReader.h"

#include <QTest>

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

// A row left out: its rowid, service and client, "-" for each that could not be read.
QString unreadSummary(const TCCDatabaseReader::UnreadRow &row)
{
    return u"%1 %2 %3"_s.arg(row.rowid).arg(row.service.value_or(u"-"_s), row.client.value_or(u"-"_s));
}

// What a reading to its end gave.
struct ReadOutcome
{
    QStringList rows;   // as `rowSummary` gives them
    QStringList unread; // as `unreadSummary` gives them, then how many more
    std::optional<QString> error;
};

ReadOutcome readAll(const QString &localPath, const TCCReadBounds &bounds)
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

QTEST_GUILESS_MAIN(tst_TCCDatabaseReader)
#include "tst_TCCDatabaseReader.moc"
