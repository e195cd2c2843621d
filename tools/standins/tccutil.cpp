// Stand-in for /usr/bin/tccutil in a demo root: "tccutil reset SERVICE [BUNDLE_ID]" deletes the
// matching rows of the root's TCC databases (the user's and the system's), as the real tool makes the
// system forget them. SERVICE is a service name without "kTCCService" ("Camera"), or "All". With a
// bundle identifier only that app's rows go: rows recorded by the identifier, and rows recorded by the
// path of a bundle with that identifier.

#include "StandIn.h"

#include "core/Records.h"
#include "core/SqliteFiles.h"
#include "platform/Bundle.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int clientTypeBundleID = 0;
constexpr int clientTypePath = 1;

struct CloseDatabase
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

struct Reset
{
    std::optional<QString> service;  ///< "kTCCService..."; absent for all services
    std::optional<QString> bundleID; ///< absent for every app
};

QString sqliteError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

Statement prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    return Statement(statement);
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

/// Paths recorded as clients whose bundle has the identifier.
Result<QStringList> pathClientsOf(sqlite3 *db, const SystemRoot &root, const QString &bundleID)
{
    Statement select = prepare(db, "SELECT DISTINCT client FROM access WHERE client_type = ?1");
    if (!select)
        return failure(sqliteError(db));
    sqlite3_bind_int(select.get(), 1, clientTypePath);
    QStringList paths;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        const QString path = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 0)));
        if (Bundle::identifier(root, path) == bundleID)
            paths.append(path);
    }
    return paths;
}

/// Deletes the rows of one client (or of every client when `client` is absent).
Result<void> deleteRows(sqlite3 *db, const Reset &reset, const std::optional<QString> &client, int clientType)
{
    const char *sql = reset.service
                          ? (client ? "DELETE FROM access WHERE service = ?1 AND client = ?2 AND client_type = ?3"
                                    : "DELETE FROM access WHERE service = ?1")
                          : (client ? "DELETE FROM access WHERE client = ?2 AND client_type = ?3" : "DELETE FROM access");
    Statement statement = prepare(db, sql);
    if (!statement)
        return failure(sqliteError(db));
    if (reset.service)
        bindText(statement.get(), 1, *reset.service);
    if (client) {
        bindText(statement.get(), 2, *client);
        sqlite3_bind_int(statement.get(), 3, clientType);
    }
    if (sqlite3_step(statement.get()) != SQLITE_DONE)
        return failure(sqliteError(db));
    return {};
}

Result<void> resetDatabase(const SystemRoot &root, const QString &databasePath, const Reset &reset)
{
    sqlite3 *handle = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(root.localPath(databasePath)).constData(), &handle,
                                       SQLITE_OPEN_READWRITE, nullptr);
    Database db(handle);
    if (opened != SQLITE_OK)
        return failure(handle ? sqliteError(handle) : u"out of memory"_s);
    sqlite3_busy_timeout(db.get(), 5000);
    if (!reset.bundleID)
        return deleteRows(db.get(), reset, std::nullopt, clientTypeBundleID);
    if (auto done = deleteRows(db.get(), reset, reset.bundleID, clientTypeBundleID); !done)
        return done;
    const Result<QStringList> paths = pathClientsOf(db.get(), root, *reset.bundleID);
    if (!paths)
        return failure(paths.error());
    for (const QString &path : *paths) {
        if (auto done = deleteRows(db.get(), reset, path, clientTypePath); !done)
            return done;
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    // A FIFO in place of a database would hold the tool until its time runs out.
    SqliteFiles::openRegularFilesOnly();
    return StandIn::run(argc, argv, [](const SystemRoot &root, const QStringList &command) {
        if (command.size() < 2 || command.size() > 3 || command.at(0) != u"reset"_s)
            return StandIn::fail(u"usage: tccutil reset SERVICE [BUNDLE_ID]"_s, 64);
        const QString serviceName = command.at(1);
        Reset reset;
        if (serviceName != u"All"_s)
            reset.service = u"kTCCService"_s + serviceName;
        if (command.size() == 3) {
            if (command.at(2).isEmpty() || command.at(2).startsWith(u'-'))
                return StandIn::fail(u"Invalid bundle identifier: %1"_s.arg(command.at(2)), 64);
            reset.bundleID = command.at(2);
        }

        const QString subject = reset.bundleID ? u" approval status for "_s + *reset.bundleID : QString();
        for (const QString &database : TCCDatabasePaths::defaults(root.homeDirectory())) {
            if (!root.exists(database))
                continue;
            if (const Result<void> done = resetDatabase(root, database, reset); !done)
                return StandIn::fail(u"Failed to reset %1%2: %3"_s.arg(serviceName, subject, done.error()), 1);
        }
        StandIn::writeOut((u"Successfully reset "_s + serviceName + subject + u'\n').toUtf8());
        return 0;
    });
}
