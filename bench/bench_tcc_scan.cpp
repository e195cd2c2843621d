// The permission scan over two databases of 5,000 rows each (500 app bundles), with a warm resolver
// cache, beside one plain SQLite query per database that reads the same rows into values; and a cold scan
// (a new scanner, its resolver knowing no bundle yet, and a new registry of applications) beside the same
// query plus a plain read of every bundle's Info.plist. Then the rescan after an app was installed or
// removed (every row named again), and the memory that rescans of long stored requirements leave behind.

#include "FixtureRoot.h"
#include "TccLayouts.h"

#include "core/TCCScanner.h"
#include "platform/RegisteredApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int appCount = 500;
constexpr int servicesPerDatabase = 10;

struct Setup
{
    FixtureRoot fixture;
    QStringList databases;
};

const Setup &setup()
{
    static const std::unique_ptr<Setup> instance = [] {
        auto made = std::make_unique<Setup>();
        const QList<ServiceInfo> &catalogue = tessivoKnownServices();
        for (int app = 0; app < appCount; ++app)
            made->fixture.makeApp(u"/Applications/App %1.app"_s.arg(app), u"com.example.app%1"_s.arg(app));
        made->databases = TCCDatabasePaths::defaults(made->fixture.home());
        for (int database = 0; database < 2; ++database) {
            QString sql = TccLayouts::macOS14 + u"BEGIN;"_s;
            for (int service = 0; service < servicesPerDatabase; ++service) {
                const QString name = catalogue.at(database * servicesPerDatabase + service).tccName;
                for (int app = 0; app < appCount; ++app) {
                    // Every fifth client is recorded by its executable's path, as the system does for tools.
                    const bool byPath = app % 5 == 0;
                    const QString client = byPath ? u"/Applications/App %1.app/Contents/MacOS/App %1"_s.arg(app)
                                                  : u"com.example.app%1"_s.arg(app);
                    sql += tccInsert({name, client, byPath ? 1 : 0, app % 7 == 0 ? 0 : 2, 2,
                                      name == u"kTCCServiceAppleEvents"_s ? u"com.example.app%1"_s.arg((app + 1) % appCount)
                                                                          : u"UNUSED"_s,
                                      1700000000 + app});
                }
            }
            made->fixture.writeDatabase(made->databases.at(database), sql + u"COMMIT;"_s);
        }
        return made;
    }();
    return *instance;
}

void BM_Scan(benchmark::State &state)
{
    const Setup &s = setup();
    const RegisteredApplications locator(s.fixture.root());
    TCCScanner scanner(TCCScannerOptions{s.databases, {}, {}, true}, s.fixture.root(), locator);
    const qsizetype grants = scanner.scan().grants.size(); // warms the resolver's cache
    for (auto _ : state)
        benchmark::DoNotOptimize(scanner.scan());
    state.counters["grants"] = double(grants);
}

void BM_ColdScan(benchmark::State &state)
{
    const Setup &s = setup();
    qsizetype grants = 0;
    for (auto _ : state) {
        // As at the program's start: the system's registry of applications is read during the first scan too.
        const RegisteredApplications locator(s.fixture.root());
        TCCScanner scanner(TCCScannerOptions{s.databases, {}, {}, true}, s.fixture.root(), locator);
        grants = scanner.scan().grants.size();
    }
    state.counters["grants"] = double(grants);
}

/// The warm rescan right after an app was installed or removed in Applications: its lookup and the rows'
/// names are made afresh.
void BM_RescanAfterInstall(benchmark::State &state)
{
    const Setup &s = setup();
    const RegisteredApplications locator(s.fixture.root());
    TCCScanner scanner(TCCScannerOptions{s.databases, {}, {}, true}, s.fixture.root(), locator);
    const QString installed = u"/Applications/Installed.app"_s;
    benchmark::DoNotOptimize(scanner.scan());
    bool present = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (present)
            QDir(s.fixture.local(installed)).removeRecursively();
        else
            s.fixture.makeApp(installed, u"com.example.installed"_s);
        present = !present;
        state.ResumeTiming();
        benchmark::DoNotOptimize(scanner.scan());
    }
    QDir(s.fixture.local(installed)).removeRecursively();
}

double residentMegabytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1 << 20)
                             : 0;
}

/// Four scans of a user database of 2,000 rows, each with a stored requirement of 60,000 bytes (far longer
/// than a real one, within every bound: 120 MB), all of them changed before each rescan: the resident
/// memory after the first scan and after the fourth.
void BM_RescansOfLongRequirements(benchmark::State &state)
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Framecast.app"_s, u"io.framecast.recorder"_s);
    const QString database = fixture.userDatabase();
    fixture.writeDatabase(database, TccLayouts::macOS14);
    const QString rows =
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, csreq, "
        "indirect_object_identifier_type, indirect_object_identifier, flags, last_modified) "
        "SELECT 'kTCCServiceAppleEvents', 'io.framecast.recorder', 0, 2, 3, 1, randomblob(60000), 0, "
        "'com.example.target' || i, 0, 1700000000 FROM n;"_s;
    fixture.execSql(database, rows);
    const RegisteredApplications locator(fixture.root());
    TCCScanner scanner(TCCScannerOptions{{database}, {}, {}, true}, fixture.root(), locator);
    for (auto _ : state) {
        for (int scan = 1; scan <= 4; ++scan) {
            if (scan > 1)
                fixture.execSql(database, u"UPDATE access SET csreq = randomblob(60000);"_s);
            benchmark::DoNotOptimize(scanner.scan());
            if (scan == 1)
                state.counters["MB_after_first"] = residentMegabytes();
        }
        state.counters["MB_after_fourth"] = residentMegabytes();
    }
}

struct PlainRow
{
    QString service;
    QString client;
    std::optional<qint64> clientType;
    std::optional<qint64> authValue;
    std::optional<qint64> lastModified;
    std::optional<qint64> authReason;
    std::optional<qint64> authVersion;
    std::optional<qint64> targetType;
    std::optional<QString> target;
    std::optional<qint64> flags;
};

/// The rows of both databases read into values, as plainly as SQLite gives them: every column that the scan
/// reads from this layout (the layout has no "allowed"), a NULL read as absent, as the scan must.
QList<PlainRow> plainRows(const Setup &s)
{
    QList<PlainRow> read;
    for (const QString &path : s.databases) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(s.fixture.root().localPath(path)).constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT service, client, client_type, auth_value, last_modified, auth_reason, "
                           "auth_version, indirect_object_identifier_type, indirect_object_identifier, flags "
                           "FROM access ORDER BY service, client",
                           -1, &statement, nullptr);
        const auto text = [statement](int column) -> std::optional<QString> {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL)
                return std::nullopt;
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                     sqlite3_column_bytes(statement, column));
        };
        const auto integer = [statement](int column) -> std::optional<qint64> {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL)
                return std::nullopt;
            return sqlite3_column_int64(statement, column);
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            read.append({text(0).value_or(QString()), text(1).value_or(QString()), integer(2), integer(3),
                         integer(4), integer(5), integer(6), integer(7), text(8), integer(9)});
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    return read;
}

void BM_PlainRead(benchmark::State &state)
{
    const Setup &s = setup();
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<PlainRow> read = plainRows(s);
        rows = read.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = double(rows);
}

/// The plain read, then every Info.plist under Applications found and read whole (as find and cat would).
void BM_PlainReadWithBundles(benchmark::State &state)
{
    const Setup &s = setup();
    const QString applications = s.fixture.root().localPath(u"/Applications"_s);
    qsizetype plists = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plainRows(s));
        plists = 0;
        QDirIterator found(applications, {u"Info.plist"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            QFile file(found.next());
            if (file.open(QIODevice::ReadOnly)) {
                benchmark::DoNotOptimize(file.readAll());
                ++plists;
            }
        }
    }
    state.counters["plists"] = double(plists);
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadWithBundles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescanAfterInstall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescansOfLongRequirements)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The console output, followed by the ratio of the scan's time to the plain read's. With repetitions the
/// fastest run of each counts, the one least disturbed by other work on the machine.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const auto [time, inserted] = m_times.try_emplace(run.run_name.function_name, run.GetAdjustedRealTime());
            if (!inserted)
                time->second = std::min(time->second, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_times.count("BM_Scan") && m_times.count("BM_PlainRead"))
            GetOutputStream() << "scan() / plain read: " << m_times["BM_Scan"] / m_times["BM_PlainRead"] << "x\n";
        if (m_times.count("BM_ColdScan") && m_times.count("BM_PlainReadWithBundles")) {
            GetOutputStream() << "cold scan() / plain read with Info.plists: "
                              << m_times["BM_ColdScan"] / m_times["BM_PlainReadWithBundles"] << "x\n";
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
