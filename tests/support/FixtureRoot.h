#pragma once

#include "platform/Plist.h"
#include "platform/SystemRoot.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <optional>

/// A Mac-like system root in a temporary folder, for tests. Paths given to it are logical
/// ("/Applications/Foo.app"); it creates the folders they need. Failures abort the test program,
/// since a fixture that could not be built makes every assertion after it meaningless.
class FixtureRoot final
{
public:
    enum class PlistFormat { Xml, Binary };

    /// The home folder is "/Users/tester".
    FixtureRoot();

    [[nodiscard]] const SystemRoot &root() const { return m_root; }
    [[nodiscard]] QString home() const { return m_root.homeDirectory(); }
    /// The local path of a logical path (without resolving links).
    [[nodiscard]] QString local(const QString &logicalPath) const;

    void writeFile(const QString &logicalPath, const QByteArray &content) const;
    void makeFolder(const QString &logicalPath) const;
    void writePlist(const QString &logicalPath, const QVariant &value, PlistFormat format = PlistFormat::Xml) const;
    /// Creates an SQLite database from SQL text (several statements allowed).
    void writeDatabase(const QString &logicalPath, const QString &sql) const;
    /// Runs SQL on an existing database.
    void execSql(const QString &logicalPath, const QString &sql) const;
    /// A symbolic link at `logicalPath` whose target is `target`, exactly as given.
    void makeLink(const QString &logicalPath, const QString &target) const;

    /// An app bundle with Contents/Info.plist and an executable Contents/MacOS/<executable>.
    /// A null `bundleIdentifier` leaves the key out; `extraInfo` is merged into the Info.plist.
    QString makeApp(const QString &logicalPath, const QString &bundleIdentifier,
                    const QVariantMap &extraInfo = {}, const QByteArray &executable = "#!/bin/sh\n") const;

    /// An extension bundle with Contents/Info.plist naming its identifier and, under "NSExtension", its
    /// extension point; `extraInfo` is merged into the Info.plist as in `makeApp`.
    QString makeAppex(const QString &logicalPath, const QString &bundleIdentifier, const QString &extensionPoint,
                      const QVariantMap &extraInfo = {}) const;
    /// Copies an executable of this machine to `logicalPath`, executable by its owner.
    void installExecutable(const QString &logicalPath, const QString &localExecutable) const;

    /// The user's and the system's TCC database paths.
    [[nodiscard]] QString userDatabase() const;
    [[nodiscard]] static QString systemDatabase();

private:
    QTemporaryDir m_dir;
    SystemRoot m_root;
};

/// Runs SQL on the SQLite database in the local file `localPath`, creating it when there is none; aborts
/// the test program when that fails.
void execSqlOnFile(const QString &localPath, const QString &sql);

struct sqlite3;

/// A second connection that holds the write lock of the database in the local file `localPath` until it
/// is destroyed, as the system's writer does while it changes the database.
class DatabaseWriterLock final
{
public:
    explicit DatabaseWriterLock(const QString &localPath);
    ~DatabaseWriterLock();
    DatabaseWriterLock(const DatabaseWriterLock &) = delete;
    DatabaseWriterLock &operator=(const DatabaseWriterLock &) = delete;
    [[nodiscard]] bool isLocked() const { return m_locked; }

private:
    sqlite3 *m_connection = nullptr;
    bool m_locked = false;
};

/// A second connection to the database in the local file `localPath`, open until it is destroyed (a
/// database in WAL mode keeps its log and the log's index meanwhile), that changes the database when asked,
/// as another program would while it is read.
class DatabaseWriter final
{
public:
    explicit DatabaseWriter(const QString &localPath);
    ~DatabaseWriter();
    DatabaseWriter(const DatabaseWriter &) = delete;
    DatabaseWriter &operator=(const DatabaseWriter &) = delete;
    /// Runs `sql`; SQLite's message where it fails, else nothing.
    [[nodiscard]] std::optional<QString> exec(const QString &sql);

private:
    sqlite3 *m_connection = nullptr;
};

/// One row of the TCC `access` table, as SQL values; Automation targets go in `target`.
struct TccRow
{
    QString service;
    QString client;
    int clientType = 0;
    int authValue = 2;
    int authReason = 2;
    QString target = QStringLiteral("UNUSED");
    qint64 lastModified = 1700000000;
};

/// An INSERT for the modern layouts (macOS 11 and later).
[[nodiscard]] QString tccInsert(const TccRow &row);
