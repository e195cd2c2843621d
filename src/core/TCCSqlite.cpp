#include "TCCSqlite.h"

#include "core/SqliteFiles.h"
#include "platform/BoundedText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The name of the file beside the database on `connection` ("TCC.db-journal", say) that is there but is not
// a regular file, empty where the database itself is not one; none where each one there is.
std::optional<QString> irregularFileOf(sqlite3 *connection)
{
    const char *database = connection ? sqlite3_db_filename(connection, "main") : nullptr;
    if (!database || !*database)
        return std::nullopt;
    const QString path = QFile::decodeName(database);
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return QString();
    for (const QString &suffix : {u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        if (const QFileInfo info(path + suffix); info.exists() && !info.isFile())
            return info.fileName();
    }
    return std::nullopt;
}

} // namespace

namespace TCCSqlite {

void StatementFinalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

void ValueFree::operator()(sqlite3_value *value) const
{
    sqlite3_value_free(value);
}

tl::expected<Statement, ScannerError> prepare(sqlite3 *connection, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const int result = sqlite3_prepare_v2(connection, sql.toUtf8().constData(), -1, &statement, nullptr);
    Statement owned(statement);
    if (result != SQLITE_OK || !owned)
        return tl::unexpected(error(connection));
    return owned;
}

ScannerError error(sqlite3 *connection)
{
    if (SqliteFiles::refusedIrregularFile(connection))
        return ScannerError::notRegularFile(irregularFileOf(connection).value_or(QString()));
    // A journal that cannot be opened counts as one left by a writer that stopped part-way, which a
    // read-only connection may not roll back.
    if (connection && sqlite3_extended_errcode(connection) == SQLITE_READONLY_ROLLBACK) {
        if (const std::optional<QString> irregular = irregularFileOf(connection))
            return ScannerError::notRegularFile(*irregular);
    }
    // Nothing but the work bound's progress handler interrupts a statement here.
    if (connection && sqlite3_errcode(connection) == SQLITE_INTERRUPT)
        return ScannerError::tooMuchWork();
    if (connection && sqlite3_errcode(connection) == SQLITE_NOMEM)
        return ScannerError::outOfMemory();
    const char *message = connection ? sqlite3_errmsg(connection) : nullptr;
    const QString text = message ? QString::fromUtf8(message) : QString();
    switch (connection ? sqlite3_errcode(connection) & 0xff : SQLITE_OK) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ScannerError::damaged(text);
    case SQLITE_TOOBIG:
        return ScannerError::valueTooLarge(text);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ScannerError::inUse(text);
    default:
        return ScannerError::sqlite(text);
    }
}

std::optional<QString> readableText(sqlite3_stmt *value)
{
    if (!value || sqlite3_step(value) != SQLITE_ROW || sqlite3_column_type(value, 0) == SQLITE_NULL)
        return std::nullopt;
    return QString::fromUtf8(BoundedText::boundedUtf8(text(value, 0)));
}

QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

bool sameName(QStringView a, QStringView b)
{
    const auto folded = [](QChar c) { return c.unicode() < 128 ? c.toLower() : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](QChar x, QChar y) { return folded(x) == folded(y); });
}

} // namespace TCCSqlite
