#include "FixtureRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "fixture: %s\n", qPrintable(what));
    std::abort();
}

QString sqlQuote(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\'', u"''"_s);
    return u'\'' + escaped + u'\'';
}

// Merges `extra` into an Info.plist dictionary; an invalid value removes the key.
void mergeInfo(QVariantMap &info, const QVariantMap &extra)
{
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        if (it.value().isValid())
            info.insert(it.key(), it.value());
        else
            info.remove(it.key());
    }
}

} // namespace

FixtureRoot::FixtureRoot()
{
    if (!m_dir.isValid())
        fail(u"cannot create a temporary folder"_s);
    m_root = SystemRoot(m_dir.path(), u"/Users/tester"_s);
    makeFolder(home());
}

QString FixtureRoot::local(const QString &logicalPath) const
{
    return m_root.rootDirectory() + QDir::cleanPath(u'/' + logicalPath);
}

void FixtureRoot::makeFolder(const QString &logicalPath) const
{
    if (!QDir().mkpath(local(logicalPath)))
        fail(u"cannot create "_s + logicalPath);
}

void FixtureRoot::writeFile(const QString &logicalPath, const QByteArray &content) const
{
    const QString path = local(logicalPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        fail(u"cannot write "_s + logicalPath);
}

void FixtureRoot::writePlist(const QString &logicalPath, const QVariant &value, PlistFormat format) const
{
    writeFile(logicalPath, format == PlistFormat::Xml ? Plist::toXml(value) : Plist::toBinary(value));
}

void FixtureRoot::writeDatabase(const QString &logicalPath, const QString &sql) const
{
    const QString path = local(logicalPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    execSql(logicalPath, sql);
}

void FixtureRoot::execSql(const QString &logicalPath, const QString &sql) const
{
    execSqlOnFile(local(logicalPath), sql);
}

void FixtureRoot::makeLink(const QString &logicalPath, const QString &target) const
{
    const QString path = local(logicalPath);
    QDir().mkpath(QFileInfo(path).path());
    if (!QFile::link(target, path))
        fail(u"cannot link "_s + logicalPath);
}

QString FixtureRoot::makeApp(const QString &logicalPath, const QString &bundleIdentifier,
                             const QVariantMap &extraInfo, const QByteArray &executable) const
{
    QString name = logicalPath.mid(logicalPath.lastIndexOf(u'/') + 1);
    name.truncate(name.lastIndexOf(u'.'));
    QVariantMap info{{u"CFBundleExecutable"_s, name}, {u"CFBundleName"_s, name},
                     {u"CFBundlePackageType"_s, u"APPL"_s}};
    if (!bundleIdentifier.isNull())
        info.insert(u"CFBundleIdentifier"_s, bundleIdentifier);
    mergeInfo(info, extraInfo);
    writePlist(logicalPath + u"/Contents/Info.plist"_s, info);
    const QString executableName = info.value(u"CFBundleExecutable"_s).toString();
    if (!executableName.isEmpty()) {
        const QString executablePath = logicalPath + u"/Contents/MacOS/"_s + executableName;
        writeFile(executablePath, executable);
        QFile::setPermissions(local(executablePath), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                         | QFileDevice::ExeGroup);
    }
    return logicalPath;
}

QString FixtureRoot::makeAppex(const QString &logicalPath, const QString &bundleIdentifier,
                               const QString &extensionPoint, const QVariantMap &extraInfo) const
{
    QVariantMap info{{u"CFBundleIdentifier"_s, bundleIdentifier}, {u"CFBundlePackageType"_s, u"XPC!"_s},
                     {u"CFBundleShortVersionString"_s, u"1.0"_s},
                     {u"NSExtension"_s, QVariantMap{{u"NSExtensionPointIdentifier"_s, extensionPoint}}}};
    mergeInfo(info, extraInfo);
    writePlist(logicalPath + u"/Contents/Info.plist"_s, info);
    return logicalPath;
}

void FixtureRoot::installExecutable(const QString &logicalPath, const QString &localExecutable) const
{
    const QString path = local(logicalPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    if (!QFile::copy(localExecutable, path)
        || !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        fail(u"cannot install "_s + localExecutable + u" as "_s + logicalPath);
}

QString FixtureRoot::userDatabase() const
{
    return home() + u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
}

QString FixtureRoot::systemDatabase()
{
    return u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
}

QString tccInsert(const TccRow &row)
{
    return u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
           "indirect_object_identifier, flags, last_modified) VALUES (%1, %2, %3, %4, %5, 1, %6, 0, %7);"_s
        .arg(sqlQuote(row.service), sqlQuote(row.client))
        .arg(row.clientType)
        .arg(row.authValue)
        .arg(row.authReason)
        .arg(sqlQuote(row.target))
        .arg(row.lastModified);
}

DatabaseWriterLock::DatabaseWriterLock(const QString &localPath)
{
    sqlite3_open_v2(QFile::encodeName(localPath).constData(), &m_connection, SQLITE_OPEN_READWRITE, nullptr);
    m_locked = sqlite3_exec(m_connection, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

DatabaseWriterLock::~DatabaseWriterLock()
{
    sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_connection);
}

DatabaseWriter::DatabaseWriter(const QString &localPath)
{
    sqlite3_open_v2(QFile::encodeName(localPath).constData(), &m_connection, SQLITE_OPEN_READWRITE, nullptr);
    // A database in WAL mode gets its log and the log's index at the first read; no checkpoint empties the
    // log.
    if (const std::optional<QString> failed =
            exec(u"PRAGMA wal_autocheckpoint = 0; PRAGMA schema_version;"_s))
        fail(u"cannot open database "_s + localPath + u": "_s + *failed);
}

DatabaseWriter::~DatabaseWriter()
{
    sqlite3_close(m_connection);
}

std::optional<QString> DatabaseWriter::exec(const QString &sql)
{
    if (sqlite3_exec(m_connection, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return std::nullopt;
    return QString::fromUtf8(sqlite3_errmsg(m_connection));
}

void execSqlOnFile(const QString &localPath, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(localPath).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        fail(u"cannot open database "_s + localPath);
    // A model under test may be reading the database on a worker thread; wait for it as a writer would.
    sqlite3_busy_timeout(db, 30000);
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        sqlite3_close(db);
        fail(u"SQL failed on "_s + localPath + u": "_s + message);
    }
    sqlite3_close(db);
}
