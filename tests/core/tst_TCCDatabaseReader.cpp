#include "FixtureRoot.h"
#include "TccLayouts.h"

#include "core/SqliteFiles.h"
#include "core/TCCDatabaseReader.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_TCCDatabaseReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requirementsFarLongerThanRealOnesAreNotRead_data();
    void requirementsFarLongerThanRealOnesAreNotRead();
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
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database,
                          TccLayouts::macOS14
                              + u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                                "auth_version, csreq) VALUES ('kTCCServiceCamera', 'com.example.a', 0, 2, 4, 1, "
                                "x'fade'), ('kTCCServiceCamera', 'com.example.b', 0, 2, 4, 1, %1), "
                                "('kTCCServiceCamera', 'com.example.c', 0, 2, 4, 1, x'fade');"_s.arg(requirement));

    tl::expected<TCCDatabaseReader, ScannerError> reader = TCCDatabaseReader::open(fixture.local(database), {});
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

QTEST_GUILESS_MAIN(tst_TCCDatabaseReader)
#include "tst_TCCDatabaseReader.moc"
