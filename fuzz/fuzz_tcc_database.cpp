// libFuzzer target for the reading of TCC databases: the input describes a small SQLite database, one
// statement a line, which is built in a system root and scanned there as a Mac's TCC.db is. Fields are
// separated by spaces; in names and values "\s", "\n", "\t", "\\" and "\xHH" stand for those bytes.
//
//   table NAME [rowless[N]] COLUMN[:TYPE][=[*]OTHER]...
//                                           a table (rowless: WITHOUT ROWID, keyed by its first column, or by
//                                           its first N, a digit); "=OTHER" makes the column computed from
//                                           the column OTHER (GENERATED ALWAYS AS, VIRTUAL or, with "*",
//                                           STORED)
//   view NAME SOURCE [COLUMN...]            a view of every column of SOURCE, named COLUMN... when given
//   vtable NAME MODULE [ARGUMENT...]        a virtual table of MODULE (fts5, say), each argument a name or
//                                           NAME=VALUE (VALUE a name or ''): a column or an option, such
//                                           as content=SOURCE, which gives it the rows of a table or view
//   index TABLE COLUMN                      an index
//   unique TABLE COLUMN...                  a unique index of the columns
//   declare TABLE FROM TO                   the table's declaration with FROM replaced by TO, written into
//                                           the schema as it stands (its rows keep what they hold)
//   row TABLE VALUE...                      a row, its missing values NULL: "-" is NULL, "i<integer>",
//                                           "r<real>", "t<text>" and "x<hexadecimal blob>", any of them
//                                           repeated with "*<count>" at its end
//   page SIZE                               the page size (512 unless given)
//   wal kept|alone|none                     WAL mode, its rows left in the -wal beside the -shm ("kept"),
//                                           in a -wal without -shm ("alone") or checkpointed ("none")
//   poke db|wal OFFSET HEX                  bytes written over the finished file
//   cut db|wal SIZE                         the finished file cut to SIZE bytes
//   denied                                  the scan includes records that grant nothing
//   twice                                   the database is listed twice
//   rescan                                  a second scan, which must give what a new scanner gives
//
// The root holds two apps that claim one bundle identifier, one signed with a Developer ID and one ad
// hoc, so that a row's code requirement decides between them as on a Mac.
#include "FuzzSupport.h"
#include "SeedCode.h"

#include "FixtureRoot.h"

#include "core/TCCScanner.h"
#include "platform/MachOCodeSigning.h"
#include "platform/RegisteredApplications.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString databasePath = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;

// Bounds that keep one input quick whatever it asks for.
constexpr int maximumColumns = 64;
constexpr qsizetype maximumValueBytes = 4 << 20; // of all texts and blobs together
constexpr int maximumPageSize = 65536;

// The scanner's bounds, but values longer than 1 MiB (16 MiB on a Mac) too large to read, so that an input's
// values can pass that bound.
const TCCReadBounds bounds = [] {
    TCCReadBounds readBounds;
    readBounds.valueBytes = 1 << 20;
    return readBounds;
}();

QByteArray unescaped(const QByteArray &field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            bytes += field[i];
            continue;
        }
        const char code = field[++i];
        if (code == 's')
            bytes += ' ';
        else if (code == 'n')
            bytes += '\n';
        else if (code == 't')
            bytes += '\t';
        else if (code == 'x' && i + 2 < field.size()) {
            bytes += QByteArray::fromHex(field.mid(i + 1, 2));
            i += 2;
        } else
            bytes += code;
    }
    return bytes;
}

QByteArray quotedName(const QByteArray &name)
{
    return '"' + QByteArray(name).replace('"', "\"\"") + '"';
}

// A declared type keeps letters, digits and spaces only, so that it cannot end the statement.
QByteArray declaredType(const QByteArray &type)
{
    QByteArray kept;
    for (const char c : type) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ')
            kept += c;
    }
    return kept;
}

class DatabaseBuilder
{
public:
    explicit DatabaseBuilder(const QString &localPath) : m_path(localPath)
    {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_path + QLatin1String(suffix));
    }

    /// Builds the database of the statements; anything SQLite refuses is left out.
    void build(const QList<QByteArray> &lines)
    {
        sqlite3 *connection = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &connection,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot create the database: %s\n", sqlite3_errmsg(connection));
            std::abort();
        }
        int pageSize = 512;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2 && fields[0] == "page")
                pageSize = qBound(512, fields[1].toInt(), maximumPageSize);
            else if (fields.size() == 2 && fields[0] == "wal")
                m_wal = fields[1];
        }
        exec(connection, "PRAGMA page_size=" + QByteArray::number(pageSize));
        exec(connection, "PRAGMA synchronous=OFF");
        if (!m_wal.isEmpty()) {
            exec(connection, "PRAGMA journal_mode=WAL");
            // Every row stays in the -wal until the connection closes.
            exec(connection, "PRAGMA wal_autocheckpoint=0");
            if (m_wal != "none")
                sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        exec(connection, "BEGIN");
        for (const QByteArray &line : lines)
            statement(connection, line);
        exec(connection, "COMMIT");
        sqlite3_close(connection);

        if (m_wal == "alone")
            QFile::remove(m_path + u"-shm"_s);
        for (const QByteArray &line : lines)
            damage(line);
    }

private:
    static void exec(sqlite3 *connection, const QByteArray &sql)
    {
        sqlite3_exec(connection, sql.constData(), nullptr, nullptr, nullptr);
    }

    void statement(sqlite3 *connection, const QByteArray &line)
    {
        QList<QByteArray> fields = line.split(' ');
        fields.removeAll(QByteArray());
        if (fields.size() < 2)
            return;
        const QByteArray keyword = fields.takeFirst();
        if (keyword == "row") {
            row(connection, unescaped(fields.first()), fields.mid(1));
            return;
        }
        QList<QByteArray> names;
        for (const QByteArray &field : fields) {
            const QByteArray name = unescaped(field);
            if (name.contains('\0'))
                return;
            names.append(name);
        }
        if (keyword == "table")
            table(connection, names);
        else if (keyword == "view" && names.size() >= 2)
            view(connection, names);
        else if (keyword == "vtable" && names.size() >= 2)
            virtualTable(connection, names);
        else if (keyword == "index" && names.size() == 2)
            exec(connection, "CREATE INDEX " + quotedName("index" + QByteArray::number(m_indexes++)) +
                                 " ON " + quotedName(names[0]) + " (" + quotedName(names[1]) + ')');
        else if (keyword == "unique" && names.size() >= 2 && names.size() <= maximumColumns)
            uniqueIndex(connection, names);
        else if (keyword == "declare" && names.size() == 3)
            declare(connection, names);
    }

    void uniqueIndex(sqlite3 *connection, const QList<QByteArray> &names)
    {
        QList<QByteArray> columns;
        for (const QByteArray &column : names.mid(1))
            columns.append(quotedName(column));
        exec(connection, "CREATE UNIQUE INDEX " + quotedName("index" + QByteArray::number(m_indexes++)) +
                             " ON " + quotedName(names[0]) + " (" + columns.join(", ") + ')');
    }

    // Edits the schema's text, as a program that writes it directly would.
    static void declare(sqlite3 *connection, const QList<QByteArray> &names)
    {
        exec(connection, "PRAGMA writable_schema=ON");
        sqlite3_stmt *update = nullptr;
        if (sqlite3_prepare_v2(
                connection,
                "UPDATE sqlite_master SET sql = replace(sql, ?2, ?3) WHERE type = 'table' AND name = ?1", -1,
                &update, nullptr) == SQLITE_OK) {
            for (int field = 0; field < 3; ++field)
                sqlite3_bind_text(update, field + 1, names[field].constData(), int(names[field].size()),
                                  SQLITE_TRANSIENT);
            sqlite3_step(update);
        }
        sqlite3_finalize(update);
        exec(connection, "PRAGMA writable_schema=OFF");
    }

    void table(sqlite3 *connection, QList<QByteArray> names)
    {
        const QByteArray name = names.takeFirst();
        // rowless, or rowless and the number of the key's columns
        int keyColumns = 0;
        if (!names.isEmpty() && names.first().startsWith("rowless")) {
            const QByteArray count = names.first().mid(7);
            const bool isCount = count.size() == 1 && std::isdigit(static_cast<unsigned char>(count[0]));
            if (count.isEmpty() || isCount) {
                keyColumns = isCount ? qMax(1, count.toInt()) : 1;
                names.removeFirst();
            }
        }
        const bool rowless = keyColumns > 0;
        if (names.isEmpty() || names.size() > maximumColumns)
            return;
        QList<QByteArray> columns;
        QList<QByteArray> key;
        int given = 0; // the columns that a row gives values for
        for (QByteArray column : names) {
            QByteArray generated;
            if (const qsizetype equals = column.lastIndexOf('='); equals > 0) {
                QByteArray source = column.mid(equals + 1);
                const bool kept = source.startsWith('*');
                if (kept)
                    source.remove(0, 1);
                generated = " GENERATED ALWAYS AS (" + quotedName(source) + (kept ? ") STORED" : ") VIRTUAL");
                column.truncate(equals);
            }
            const qsizetype colon = column.lastIndexOf(':');
            const QByteArray quoted = quotedName(colon < 0 ? column : column.left(colon));
            columns.append((colon < 0 ? quoted : quoted + ' ' + declaredType(column.mid(colon + 1))) +
                           generated);
            if (key.size() < keyColumns)
                key.append(quoted);
            given += generated.isEmpty() ? 1 : 0;
        }
        if (rowless)
            columns.append("PRIMARY KEY (" + key.join(", ") + ')');
        exec(connection, "CREATE TABLE " + quotedName(name) + " (" + columns.join(", ") + ')' +
                             (rowless ? " WITHOUT ROWID" : ""));
        m_columnCounts.insert(name, given);
    }

    void view(sqlite3 *connection, const QList<QByteArray> &names)
    {
        QList<QByteArray> columns;
        for (const QByteArray &column : names.mid(2, maximumColumns))
            columns.append(quotedName(column));
        exec(connection, "CREATE VIEW " + quotedName(names[0]) +
                             (columns.isEmpty() ? QByteArray() : " (" + columns.join(", ") + ')') +
                             " AS SELECT * FROM " + quotedName(names[1]));
    }

    // Letters, digits and underscores only, so that it cannot end the statement.
    static bool isPlain(const QByteArray &word)
    {
        return !word.isEmpty() && std::all_of(word.cbegin(), word.cend(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
    }

    void virtualTable(sqlite3 *connection, const QList<QByteArray> &names)
    {
        if (!isPlain(names[1]))
            return;
        QList<QByteArray> arguments;
        int columns = 0;
        for (const QByteArray &argument : names.mid(2, maximumColumns)) {
            const qsizetype equals = argument.indexOf('=');
            const QByteArray value = argument.mid(equals + 1);
            if (equals < 0 ? !isPlain(argument)
                           : !isPlain(argument.left(equals)) || (!isPlain(value) && value != "''"))
                return;
            arguments.append(argument);
            columns += equals < 0 ? 1 : 0;
        }
        exec(connection, "CREATE VIRTUAL TABLE " + quotedName(names[0]) + " USING " + names[1] +
                             (arguments.isEmpty() ? QByteArray() : '(' + arguments.join(", ") + ')'));
        if (columns > 0)
            m_columnCounts.insert(names[0], columns);
    }

    void row(sqlite3 *connection, const QByteArray &table, const QList<QByteArray> &values)
    {
        const int columns = m_columnCounts.value(table, 0);
        if (columns == 0)
            return;
        QByteArray sql = "INSERT INTO " + quotedName(table) + " VALUES (?";
        sql += QByteArray(",?").repeated(columns - 1) + ')';
        sqlite3_stmt *insert = nullptr;
        if (sqlite3_prepare_v2(connection, sql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
            sqlite3_finalize(insert);
            return;
        }
        for (int column = 0; column < columns && column < values.size(); ++column)
            bind(insert, column + 1, values[column]);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
    }

    // A value repeated "*<count>" times, as far as what is left of the bound allows.
    QByteArray repeated(const QByteArray &bytes, qsizetype count)
    {
        const qsizetype times = bytes.isEmpty() ? 0 : qMin(count, m_valueBytesLeft / bytes.size());
        m_valueBytesLeft -= times * bytes.size();
        return bytes.repeated(times);
    }

    void bind(sqlite3_stmt *insert, int index, QByteArray value)
    {
        qsizetype repeat = 1;
        if (const qsizetype star = value.lastIndexOf('*'); star > 0) {
            bool isCount = false;
            const qsizetype count = value.mid(star + 1).toLongLong(&isCount);
            if (isCount && count >= 0) {
                repeat = count;
                value.truncate(star);
            }
        }
        if (value.isEmpty())
            return;
        const QByteArray payload = value.mid(1);
        bool ok = false;
        if (value[0] == 'i') {
            const qint64 integer = payload.toLongLong(&ok);
            if (ok)
                sqlite3_bind_int64(insert, index, integer);
        } else if (value[0] == 'r') {
            const double real = payload.toDouble(&ok);
            if (ok)
                sqlite3_bind_double(insert, index, real);
        } else if (value[0] == 't') {
            const QByteArray text = repeated(unescaped(payload), repeat);
            sqlite3_bind_text(insert, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else if (value[0] == 'x') {
            const QByteArray blob = repeated(QByteArray::fromHex(payload), repeat);
            sqlite3_bind_blob(insert, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        }
    }

    // Writes over or cuts a finished file.
    void damage(const QByteArray &line) const
    {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || (fields[0] != "poke" && fields[0] != "cut") ||
            (fields[1] != "db" && fields[1] != "wal"))
            return;
        QFile file(m_path + (fields[1] == "wal" ? u"-wal"_s : QString()));
        if (!file.exists() || !file.open(QIODevice::ReadWrite))
            return;
        bool ok = false;
        const qint64 at = fields[2].toLongLong(&ok);
        if (!ok || at < 0 || at > file.size())
            return;
        if (fields[0] == "cut")
            file.resize(at);
        else if (fields.size() == 4 && file.seek(at))
            file.write(QByteArray::fromHex(fields[3]));
    }

    const QString m_path;
    QByteArray m_wal;
    QHash<QByteArray, int> m_columnCounts;
    int m_indexes = 0;
    qsizetype m_valueBytesLeft = maximumValueBytes;
};

// The adapter, but each code validated and read once: the apps never change, and their signatures are not
// what this target fuzzes. A row's requirement is still decoded and judged for every row.
class ValidatedOnce final : public CodeSigning
{
public:
    explicit ValidatedOnce(const CodeSigning &signing) : m_signing(signing) {}

    [[nodiscard]] StaticCodeResult createStaticCode(const QString &path,
                                                    InfoPlistCache *infoPlists = nullptr) const override
    {
        auto cached = m_codes.find(path);
        if (cached == m_codes.end()) {
            StaticCodeResult created = m_signing.createStaticCode(path, infoPlists);
            std::shared_ptr<const Known> known;
            if (created.code)
                known = std::make_shared<const Known>(std::move(created.code), m_signing);
            cached = m_codes.insert(path, {created.status, known});
        }
        return {cached->first, cached->second ? std::make_unique<Shared>(cached->second) : nullptr};
    }
    [[nodiscard]] std::optional<QString> errorMessage(Status status) const override
    {
        return m_signing.errorMessage(status);
    }
    [[nodiscard]] RequirementResult createRequirement(const QString &text) const override
    {
        return m_signing.createRequirement(text);
    }
    [[nodiscard]] RequirementResult createRequirementWithData(const QByteArray &data) const override
    {
        return m_signing.createRequirementWithData(data);
    }
    [[nodiscard]] Status checkValidity(const StaticCode &code, const Requirement *requirement) const override
    {
        const Known &known = *static_cast<const Shared &>(code).known;
        return requirement ? m_signing.checkValidity(*known.code, requirement) : known.validity;
    }
    [[nodiscard]] SigningInformationResult signingInformation(const StaticCode &code) const override
    {
        const Known &known = *static_cast<const Shared &>(code).known;
        return {known.information.status, known.information.information};
    }
    [[nodiscard]] std::optional<QString> commonName(const Certificate &certificate) const override
    {
        return m_signing.commonName(certificate);
    }
    [[nodiscard]] QByteArray certificateData(const Certificate &certificate) const override
    {
        return m_signing.certificateData(certificate);
    }

private:
    struct Known
    {
        Known(std::unique_ptr<StaticCode> created, const CodeSigning &signing)
            : code(std::move(created)), validity(signing.checkValidity(*code, nullptr)),
              information(signing.signingInformation(*code))
        {
        }
        const std::unique_ptr<StaticCode> code;
        const Status validity;
        const SigningInformationResult information;
    };
    struct Shared final : StaticCode
    {
        explicit Shared(std::shared_ptr<const Known> code) : known(std::move(code)) {}
        const std::shared_ptr<const Known> known;
    };

    const CodeSigning &m_signing;
    // The fuzzer runs one input at a time, on one thread.
    mutable QHash<QString, std::pair<Status, std::shared_ptr<const Known>>> m_codes;
};

// The two claimants of the seeds' identifier: the requirement of a row names one of them.
class Claimants
{
public:
    Claimants() : m_signing(m_root.root(), {m_authority.rootFingerprint()}), m_validatedOnce(m_signing)
    {
        FuzzSupport::quietQtWarnings();
        m_root.makeFolder(QFileInfo(databasePath).path());
        const QByteArray executable = SeedCode::unsignedExecutable(MachOSigner::Architecture::Arm64);
        const QString signedApp =
            m_root.makeApp(u"/Applications/Seed.app"_s, SeedCode::identifier, {}, executable);
        const QString adhocApp =
            m_root.makeApp(m_root.home() + u"/Applications/Seed.app"_s, SeedCode::identifier, {}, executable);
        MachOSigner::signBundle(m_root.local(signedApp),
                                SeedCode::options(SeedCode::developerId(m_authority)));
        MachOSigner::signBundle(m_root.local(adhocApp), SeedCode::options());
        m_root.makeApp(u"/Applications/Other.app"_s, u"com.example.other"_s);
    }
    [[nodiscard]] const FixtureRoot &root() const { return m_root; }
    [[nodiscard]] const CodeSigning &signing() const { return m_validatedOnce; }

private:
    const TestSigningAuthority m_authority;
    const FixtureRoot m_root;
    const MachOCodeSigning m_signing;
    const ValidatedOnce m_validatedOnce;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Claimants claimants;
    static const RegisteredApplications locator(claimants.root().root());
    const QList<QByteArray> lines = FuzzSupport::bytesOf(data, size).split('\n');

    DatabaseBuilder(claimants.root().local(databasePath)).build(lines);

    TCCScannerOptions options;
    options.databasePaths = {databasePath};
    if (lines.contains("twice"))
        options.databasePaths.append(databasePath);
    options.includeDenied = lines.contains("denied");
    TCCScanner scanner(options, claimants.root().root(), locator, &claimants.signing(), bounds);
    const ScanResult first = scanner.scan();
    (void)scanner.unreadServices(first);
    if (lines.contains("rescan")) {
        // The second scan takes its grants from the rows the first one read.
        const ScanResult again = scanner.scan();
        const ScanResult fresh =
            TCCScanner(options, claimants.root().root(), locator, &claimants.signing(), bounds).scan();
        if (again.grants != fresh.grants || again.issues != fresh.issues || again.grants != first.grants) {
            std::fprintf(stderr, "a rescan read %lld grants, a new scanner %lld, the first scan %lld\n",
                         static_cast<long long>(again.grants.size()),
                         static_cast<long long>(fresh.grants.size()),
                         static_cast<long long>(first.grants.size()));
            std::abort();
        }
    }
    return 0;
}
