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

} // namespace

void tst_TCCDatabaseReader::valuesTooLargeToRead_data()
{
    QTest::addColumn<QString>("column");   // where the row of com.example.c holds `value`
    QTest::addColumn<QString>("value");    // SQL
    QTest::addColumn<QStringList>("rows"); // as `rowSummary` gives them; empty: no row read
    QTest::addColumn<bool>("readAgain");   // whether the reading started over
    // The value bound is 64 KiB here: 128 KiB stand for the 20 MiB that are too large to read on a Mac.
    const QString text = u"replace(hex(zeroblob(65536)), '0', 'a')"_s;
    const QString blob = u"zeroblob(131072)"_s;
    // The rows around it: a real requirement, a requirement stored as a short text, a decision as a text.
    const QStringList asTheyAre{u"com.example.a (requirement)"_s, u"com.example.b (requirement)"_s,
                                u"com.example.c"_s, u"com.example.d"_s};
    QTest::addRow("in a column no grant uses")
        << u"indirect_object_code_identity"_s << blob << asTheyAre << false;
    QTest::addRow("a requirement blob") << u"csreq"_s << blob << asTheyAre << false;
    const QStringList withoutTexts{u"com.example.a (requirement)"_s, u"com.example.b csreq"_s,
                                   u"com.example.c csreq"_s, u"com.example.d auth_value"_s};
    QTest::addRow("a requirement text") << u"csreq"_s << text << withoutTexts << true;
    QTest::addRow("a text in a column of numbers")
        << u"flags"_s << text
        << QStringList{u"com.example.a (requirement)"_s, u"com.example.b csreq"_s, u"com.example.c flags"_s,
                       u"com.example.d auth_value"_s}
        << true;
    QTest::addRow("a blob in a column of numbers")
        << u"auth_version"_s << blob
        << QStringList{u"com.example.a (requirement)"_s, u"com.example.b csreq"_s,
                       u"com.example.c auth_version"_s, u"com.example.d auth_value"_s}
        << true;
    // Every row needs its service, client and Automation target: a value there ends the reading.
    QTest::addRow("an Automation target") << u"indirect_object_identifier"_s << text << QStringList() << true;
}

void tst_TCCDatabaseReader::valuesTooLargeToRead()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QStringList, rows);
    QFETCH(bool, readAgain);
    FixtureRoot fixture;
    writeCameraRows(
        fixture,
        u"('kTCCServiceCamera', 'com.example.a', 0, 2, 4, 1, x'fade0c00'), ('kTCCServiceCamera', "
        "'com.example.b', 0, 2, 4, 1, 'anchor apple'), ('kTCCServiceCamera', 'com.example.c', 0, 2, 4, 1, "
        "NULL), ('kTCCServiceCamera', 'com.example.d', 0, 'allowed', 4, 1, NULL)"_s,
        u"UPDATE access SET %1 = %2 WHERE client = 'com.example.c';"_s.arg(column, value));

    TCCReadBounds bounds;
    bounds.valueBytes = 64 << 10;
    tl::expected<TCCDatabaseReader, ScannerError> reader =
        TCCDatabaseReader::open(fixture.local(fixture.userDatabase()), bounds);
    if (!reader)
        QFAIL(qPrintable(reader.error().description()));
    QStringList read;
    bool startedOver = false;
    for (;;) {
        const tl::expected<const TCCDatabaseReader::Row *, ScannerError> row = reader->next();
        if (!row) {
            QCOMPARE(row.error().kind(), ScannerError::Kind::ValueTooLarge);
            if (!startedOver && reader->readAgainWithoutStrayValues()) {
                startedOver = true;
                read.clear();
                continue;
            }
            // Once read again, it stays ended.
            QCOMPARE(reader->next().error(), row.error());
            read.clear();
            break;
        }
        if (!*row)
            break;
        read.append(rowSummary(**row));
    }
    QCOMPARE(read, rows);
    QCOMPARE(startedOver, readAgain);
    // A reading that did not fail never starts over.
    QVERIFY(!reader->readAgainWithoutStrayValues());
}

QTEST_GUILESS_MAIN(tst_TCCDatabaseReader)
#include "tst_TCCDatabaseReader.moc"
