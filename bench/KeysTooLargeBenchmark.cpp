// The permission scan of a user database of 20,000 rows in a table without rowid, read by its primary key,
// beside the same table without the values too large to read in it: 20 clients of 17 MiB spread through
// its rows, with the scanner's bounds; and runs of 1,000, 2,000 and 4,000 clients too large to read
// together (past a value bound of 4 KiB), in the middle of one service's rows and at the end of the rows of
// a table of one service. Each case counts the grants listed and the rows left out; none may stop.

#include "FixtureRoot.h"
#include "TccLayouts.h"

#include "BenchmarkMain.h"

#include "core/TCCScanner.h"
#include "platform/RegisteredApplications.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowCount = 20'000;

// The table of macOS 14, without rowid.
QString withoutRowid()
{
    QString layout = TccLayouts::macOS14;
    layout.replace(layout.lastIndexOf(u");"_s), 2, u") WITHOUT ROWID;"_s);
    return layout;
}

// A text of `bytes` bytes.
QString text(qint64 bytes)
{
    return u"replace(hex(zeroblob(%1)), '0', 'x')"_s.arg(bytes / 2);
}

// `rowCount` rows, row i of the service i / `rowsPerService` (one made up, in the order of the letters) and
// the client "com.example.app" and i in five digits; where `tooLargeEvery` is given, the middle one of each
// run of that many rows has 17 MiB more in its client. Each is written in its place, as a table is that the
// rows were added to in their order.
QString rows(int rowsPerService, int tooLargeEvery = 0)
{
    const QString tooLarge = tooLargeEvery == 0
                                 ? u"''"_s
                                 : u"CASE WHEN i % "_s + QString::number(tooLargeEvery) + u" = "_s +
                                       QString::number(tooLargeEvery / 2) + u" THEN "_s +
                                       text(qint64(17) << 20) + u" ELSE '' END"_s;
    // Joined rather than put in place by `arg`, which would read printf's "%05d" as its own.
    return u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "_s +
           QString::number(rowCount - 1) +
           u") INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version) "
           "SELECT 'kTCCServiceSystemPolicy' || char(65 + i / "_s +
           QString::number(rowsPerService) + u"), printf('com.example.app%05d', i) || "_s + tooLarge +
           u", 0, 2, 4, 1 FROM n;"_s;
}

struct Database
{
    FixtureRoot fixture;
    QString path;
};

// A user database of `sql`, written once per case.
std::unique_ptr<Database> database(const QString &sql)
{
    auto made = std::make_unique<Database>();
    made->path = made->fixture.userDatabase();
    made->fixture.writeDatabase(made->path, withoutRowid() + u"BEGIN;"_s + sql + u"COMMIT;"_s);
    return made;
}

void scan(benchmark::State &state, const Database &database, const TCCReadBounds &bounds)
{
    const RegisteredApplications locator(database.fixture.root());
    ScanResult result;
    for (auto _ : state) {
        TCCScanner scanner(TCCScannerOptions{{database.path}, {}, {}, true}, database.fixture.root(), locator,
                           nullptr, bounds);
        result = scanner.scan();
    }
    state.counters["grants"] = double(result.grants.size());
    state.counters["issues"] = double(result.issues.size());
    for (const ScanIssue &issue : result.issues) {
        if (issue.message.contains(u"was stopped"_s) || issue.message.contains(u"were not read"_s))
            state.SkipWithError(qPrintable(issue.message));
    }
}

/// 20,000 rows of one service, with none or 20 clients of 17 MiB among them.
void BM_KeysTooLarge(benchmark::State &state)
{
    const int tooLarge = int(state.range(0));
    static std::unique_ptr<Database> databases[2];
    std::unique_ptr<Database> &made = databases[tooLarge > 0 ? 1 : 0];
    if (!made)
        made = database(rows(rowCount, tooLarge > 0 ? rowCount / tooLarge : 0));
    scan(state, *made, TCCReadBounds{});
}

/// Runs of clients too large to read (past 4 KiB): after half of the 1,000 rows of one of 20 services, or
/// after the 20,000 rows of a table of one service.
void BM_RunOfKeysTooLarge(benchmark::State &state)
{
    const int run = int(state.range(0));
    const bool oneService = state.range(1) != 0;
    const int rowsPerService = oneService ? rowCount : rowCount / 20;
    // After row 4,500 of the fifth service, or after the last row.
    const int after = oneService ? rowCount - 1 : 4 * rowsPerService + rowsPerService / 2;
    const std::unique_ptr<Database> made = database(
        rows(rowsPerService) +
        u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "_s +
        QString::number(run - 1) +
        u") INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version) "
        "SELECT 'kTCCServiceSystemPolicy' || char(65 + "_s +
        QString::number(after / rowsPerService) + u"), printf('com.example.app%05d-%05d', "_s +
        QString::number(after) + u", i) || "_s + text(5000) + u", 0, 2, 4, 1 FROM n;"_s);
    TCCReadBounds bounds;
    bounds.valueBytes = 4 << 10;
    scan(state, *made, bounds);
}

BENCHMARK(BM_KeysTooLarge)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RunOfKeysTooLarge)
    ->ArgsProduct({{1000, 2000, 4000}, {0, 1}})
    ->ArgNames({"run", "oneService"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
