#include "TCCScanner.h"

#include "core/LocationClientsReader.h"
#include "core/NotificationPrefsReader.h"
#include "core/PermissionSource.h"
#include "core/SqliteFiles.h"
#include "platform/BoundedText.h"
#include "platform/InfoPlistCache.h"
#include "platform/Iso8601.h"
#include "platform/TextOrder.h"

#include <QDateTime>
#include <QHash>
#include <QScopeGuard>

#include <tl/expected.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Column = TCCDatabaseReader::Column;
using enum TCCDatabaseReader::Column;
using RowValues = TCCDatabaseReader::Row;
using WorkBound = TCCDatabaseReader::WorkBound;

// The columns copied into the raw fields, in the order of their names, so that each field is added at the
// end of the fields.
constexpr Column rawColumns[] = {AllowedColumn,
                                 AuthReasonColumn,
                                 AuthValueColumn,
                                 AuthVersionColumn,
                                 ClientColumn,
                                 ClientTypeColumn,
                                 FlagsColumn,
                                 IndirectObjectIdentifierColumn,
                                 IndirectObjectIdentifierTypeColumn,
                                 LastModifiedColumn,
                                 ServiceColumn};

const QString appleEventsService = u"kTCCServiceAppleEvents"_s;
const QString locationService = u"kTCCServiceLocation"_s;
const QString notificationsService = u"Notifications"_s;

// Seconds since 1970 of 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the instants an internet
// date-time can write.
constexpr qint64 earliestWritableSeconds = -62135596800;
constexpr qint64 latestWritableSeconds = 253402300799;

// The decimal text of an integer field; the small codes that most columns hold share one text each.
QString decimal(qint64 value)
{
    static const std::array<QString, 32> smallNumbers = [] {
        std::array<QString, 32> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = QString::number(i);
        return texts;
    }();
    if (value >= 0 && value < qint64(smallNumbers.size()))
        return smallNumbers[size_t(value)];
    return QString::number(value);
}

std::optional<QString> lastModifiedText(std::optional<qint64> seconds)
{
    // Outside the writable years the raw field still carries the seconds.
    if (!seconds || *seconds < earliestWritableSeconds || *seconds > latestWritableSeconds)
        return std::nullopt;
    return Iso8601::format(QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC));
}

int statePriority(const QString &state)
{
    if (Grant::isGrantedState(state))
        return 2;
    return state == u"denied"_s ? 1 : 0;
}

// The Automation target as the journal key names it; empty for other grants.
QStringView journalTarget(const Grant &grant)
{
    static const QString unknownTarget = u"(unknown)"_s;
    if (!grant.automationTarget)
        return {};
    if (grant.automationTarget->bundleIdentifier)
        return *grant.automationTarget->bundleIdentifier;
    return grant.automationTarget->path ? QStringView(*grant.automationTarget->path)
                                        : QStringView(unknownTarget);
}

// Two grants have equal journal keys exactly when the four texts that a key encodes are equal (each part
// is Base64 and "." never occurs inside one), so the merge compares those instead of encoding every grant.
bool sameJournalKey(const Grant &a, const Grant &b)
{
    return a.service == b.service && a.identityKind == b.identityKind && a.client == b.client
           && journalTarget(a) == journalTarget(b);
}

size_t journalHash(const Grant &grant)
{
    return qHashMulti(0, grant.service, grant.identityKind, grant.client, journalTarget(grant));
}

// Byte strings as keys of standard hash maps that can be looked up by a view, without making a string.
struct BytesHash
{
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};
template<typename T>
using BytesMap = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;

std::string_view bytesOf(QByteArrayView view)
{
    return std::string_view(view.data(), size_t(view.size()));
}

// The positions of the grants kept, one per journal key, in the order keys were first met: a later
// grant replaces the kept one only when its state is strictly more granted. `hashes` holds each grant's
// `journalHash`.
std::vector<qsizetype> mergedByJournalKey(const std::vector<const Grant *> &collected,
                                          const std::vector<size_t> &hashes)
{
    std::vector<qsizetype> kept;
    kept.reserve(size_t(collected.size()));
    // Open addressing over the hashes, so that texts are compared only where two hashes are equal.
    struct Slot
    {
        size_t hash = 0;
        size_t keptIndex = 0; // 0: empty; else the index in `kept`, plus one
    };
    size_t capacity = 16;
    while (capacity < collected.size() * 2)
        capacity *= 2;
    std::vector<Slot> slots(capacity);
    const size_t mask = capacity - 1;
    for (qsizetype i = 0; i < qsizetype(collected.size()); ++i) {
        const Grant &grant = *collected[size_t(i)];
        const size_t hash = hashes[size_t(i)];
        for (size_t probe = hash & mask;; probe = (probe + 1) & mask) {
            Slot &slot = slots[probe];
            if (slot.keptIndex == 0) {
                kept.push_back(i);
                slot = {hash, kept.size()};
                break;
            }
            qsizetype &keptPosition = kept[slot.keptIndex - 1];
            const Grant &keptGrant = *collected[size_t(keptPosition)];
            if (slot.hash == hash && sameJournalKey(keptGrant, grant)) {
                if (statePriority(grant.state) > statePriority(keptGrant.state))
                    keptPosition = i;
                break;
            }
        }
    }
    return kept;
}

// The place of each text in plain order among `texts`' distinct ones, texts that compare equal sharing a
// place: numbers that sort as the texts do, each distinct text normalised and compared only once.
std::vector<int> plainRanks(const std::vector<QString> &texts)
{
    QHash<QString, int> distinctIndex;
    std::vector<QString> distinctKeys;
    std::vector<int> indexOfText(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto found = distinctIndex.constFind(texts[i]);
        if (found != distinctIndex.cend()) {
            indexOfText[i] = *found;
            continue;
        }
        indexOfText[i] = int(distinctKeys.size());
        distinctIndex.insert(texts[i], indexOfText[i]);
        distinctKeys.push_back(TextOrder::plainKey(texts[i]));
    }
    std::vector<int> order(distinctKeys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return TextOrder::compareKeys(distinctKeys[size_t(a)], distinctKeys[size_t(b)]) < 0;
    });
    std::vector<int> rankOfDistinct(distinctKeys.size());
    int rank = 0;
    for (size_t place = 0; place < order.size(); ++place) {
        const QString &key = distinctKeys[size_t(order[place])];
        if (place > 0 && TextOrder::compareKeys(distinctKeys[size_t(order[place - 1])], key) != 0)
            ++rank;
        rankOfDistinct[size_t(order[place])] = rank;
    }
    for (int &index : indexOfText)
        index = rankOfDistinct[size_t(index)];
    return indexOfText;
}

// Risk rank, highest first; then permission and app name in plain text order. Many grants share a
// permission or an app, so the texts are ranked once and the grants sorted by numbers. Stable: full ties
// keep the merge order.
void sortByRiskPermissionAndApp(const std::vector<const Grant *> &grants, std::vector<qsizetype> &positions)
{
    std::vector<QString> permissions;
    std::vector<QString> appNames;
    permissions.reserve(positions.size());
    appNames.reserve(positions.size());
    for (const qsizetype position : positions) {
        permissions.push_back(grants[size_t(position)]->permission);
        appNames.push_back(grants[size_t(position)]->app.bestDisplayName());
    }
    const std::vector<int> permissionRanks = plainRanks(permissions);
    const std::vector<int> appRanks = plainRanks(appNames);

    struct SortKey
    {
        qint64 riskRank;
        int permission;
        int appName;
        qsizetype position;
    };
    std::vector<SortKey> keys;
    keys.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const qint64 riskRank = grants[size_t(positions[i])]->riskRank;
        keys.push_back({riskRank, permissionRanks[i], appRanks[i], positions[i]});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.riskRank != b.riskRank)
            return a.riskRank > b.riskRank;
        if (a.permission != b.permission)
            return a.permission < b.permission;
        return a.appName < b.appName;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        positions[i] = keys[i].position;
}

bool mentionsDeniedAuthorization(const QString &text)
{
    return text.contains(u"authorization denied"_s, Qt::CaseInsensitive);
}

SourceReadError outOfMemoryReading()
{
    return SourceReadError{SourceReadError::Kind::FileUnreadable, u"There was not enough memory to read it."_s};
}

// What `read` gives, or a failure to read when memory ran out meanwhile.
template<typename Read>
SourceResult<QList<Grant>> withinMemory(Read read)
{
    try {
        return read();
    } catch (const std::bad_alloc &) {
        return tl::unexpected<SourceReadError>(outOfMemoryReading());
    }
}

// The one issue of a location source of which no path could be read; `failure` is the last path's.
ScanIssue locationIssue(const QString &firstPath, const SourceReadError &failure, bool databaseAccessDenied)
{
    using Kind = SourceReadError::Kind;
    QString suggestion;
    if (databaseAccessDenied || failure.kind == Kind::FileNotReadable) {
        suggestion = u"This locationd file looks protected on your version of macOS. Grant Tessivo Full Disk "
                     "Access and reopen the app."_s;
    } else if (failure.kind == Kind::FileNotFound) {
        suggestion = u"Location is read from locationd (no special access needed where the file exists); it may "
                     "not be present on this macOS version."_s;
    } else {
        suggestion = u"Its property list could not be read: "_s + asClause(failure.message)
                     + u" Location permissions are left out of the lists and of the changes since your last "
                       "review until it can be read."_s;
    }
    return ScanIssue{firstPath,
                     failure.kind == Kind::FileNotFound ? u"Location data isn't present on this Mac."_s
                                                        : u"Location data couldn't be read."_s,
                     suggestion};
}

// The issue of a database path at which there is no file to read; none when there is one to try.
std::optional<ScanIssue> missingDatabaseIssue(const SystemRoot &root, const QString &path)
{
    switch (root.entryAt(path)) {
    case SystemRoot::Entry::Nothing:
    case SystemRoot::Entry::DanglingLink:
        return ScanIssue{path, u"Database not found."_s, std::nullopt};
    case SystemRoot::Entry::LinkLoop:
        return ScanIssue{path, u"Database can't be opened: its path is a loop of symbolic links."_s, std::nullopt};
    case SystemRoot::Entry::UnreadableLink:
        return ScanIssue{path, u"Database can't be opened: a symbolic link on its path can't be read."_s,
                         std::nullopt};
    case SystemRoot::Entry::Folder:
        return ScanIssue{path, u"Database is a folder, not a file."_s, std::nullopt};
    case SystemRoot::Entry::Other:
        break;
    }
    return std::nullopt;
}

// The recovery suggestion of a database whose rows after the first ones were left unread.
QString rowsLeftUnreadSuggestion(const QString &until)
{
    return u"The rest of its permissions are left out of the lists, and changes since your last review "
           "are not checked %1."_s.arg(until);
}

ScanIssue namingStoppedIssue(const QString &path, qint64 rowsRead)
{
    return ScanIssue{
        path,
        u"Naming the apps of the TCC database was stopped: it takes far longer than for any real one. "
        "The rows after its first %1 were not read."_s.arg(rowsRead),
        rowsLeftUnreadSuggestion(u"until its apps can be named in time"_s)};
}

// The rows of one database that held a value too large to read: those left out and those listed without
// their stray values, how many of each and the first few by name.
struct RowsWithLargeValues
{
    static constexpr qsizetype namedRows = TCCDatabaseReader::namedUnreadRows;
    qint64 leftOut = 0;
    QStringList leftOutNames;
    qint64 listedWithout = 0;
    QStringList listedWithoutNames;

    void addListedWithout(const Grant &grant)
    {
        if (listedWithoutNames.size() < namedRows)
            listedWithoutNames.append(rowName(grant.client, grant.permission));
        ++listedWithout;
    }
    void addLeftOut(const TCCDatabaseReader &reader)
    {
        leftOut = reader.unreadRowCount();
        for (const TCCDatabaseReader::UnreadRow &row : reader.unreadRows()) {
            // The row's client where it can be read, else its place in the table where it has one.
            const QString client = row.client  ? *row.client
                                   : row.rowid ? u"the row with rowid %1"_s.arg(*row.rowid)
                                               : u"a row whose client is too large to read"_s;
            leftOutNames.append(
                rowName(client, row.service ? std::optional(tessivoServiceInfo(*row.service).displayName)
                                            : std::nullopt));
        }
    }
    [[nodiscard]] qint64 count() const { return leftOut + listedWithout; }

private:
    // "client (permission)", each as messages quote it.
    static QString rowName(const QString &client, const std::optional<QString> &permission)
    {
        const QString name = BoundedText::elided(client);
        return permission ? name + u" ("_s + BoundedText::elided(*permission) + u')' : name;
    }
};

// "A, B, C and 2 more".
QString namedAndMore(const QStringList &names, qint64 count)
{
    QString which = names.join(u", "_s);
    if (count > names.size())
        which += u" and %1 more"_s.arg(count - names.size());
    return which;
}

ScanIssue largeValuesIssue(const QString &path, const RowsWithLargeValues &rows)
{
    const qint64 count = rows.count();
    QString message =
        u"TCC database “%1” holds %2 far larger than any real one, too large to read, in %3."_s.arg(
            path, count == 1 ? u"a value"_s : u"values"_s, count == 1 ? u"1 row"_s : u"%1 rows"_s.arg(count));
    if (rows.leftOut > 0)
        message += u" Left out: %1."_s.arg(namedAndMore(rows.leftOutNames, rows.leftOut));
    if (rows.listedWithout > 0)
        message += u" Listed without that value: %1."_s.arg(
            namedAndMore(rows.listedWithoutNames, rows.listedWithout));
    message += u" Its other rows were read."_s;
    const QString which = rows.leftOut == 0 ? u"Those permissions are listed without that value"_s
                          : rows.listedWithout == 0
                              ? u"The permissions left out are missing from the lists"_s
                              : u"The permissions left out are missing from the lists, the others "
                                "are listed without that value"_s;
    return ScanIssue{path, message,
                     which + u", and changes since your last review are not checked while the database holds "
                             "such a value."_s};
}

ScanIssue overlongIdentifiersIssue(const QString &path, qint64 rows)
{
    return ScanIssue{
        path,
        u"TCC database “%1” holds %2 whose service, client or Automation target is longer than any real "
        "one (more than %3 bytes); %4 left out."_s.arg(path, rows == 1 ? u"1 row"_s : u"%1 rows"_s.arg(rows))
            .arg(TCCDatabaseReader::maxIdentifierBytes)
            .arg(rows == 1 ? u"it was"_s : u"they were"_s),
        u"Their permissions are not listed, and changes since your last review are not checked while the "
        "database holds such rows."_s};
}

ScanIssue notificationIssue(const QString &path)
{
    return ScanIssue{path, u"Notification settings couldn't be read."_s,
                     u"Notification permissions are left out of the lists and of the changes since your last "
                     "review until the file can be read."_s};
}

} // namespace

// Makes the grant of a database row. Rows come sorted by service and many share a client or a target, so
// the service's catalogue entry is looked up once per run of rows, and each distinct client and target is
// made into text and named by the resolver once per scan; every grant of one client shares those texts.
class TCCScanner::RowGrants
{
public:
    explicit RowGrants(AppResolver &resolver) : m_resolver(resolver) {}

    /// The time that naming the apps takes does not count against `work`: it reads bundles, not the
    /// database.
    std::optional<Grant> grant(const RowValues &row, const QString &sourceDatabase, WorkBound &work)
    {
        const QByteArrayView serviceBytes = row.texts[ServiceColumn].value_or(QByteArrayView());
        // A row without a client grants nothing to anyone; several would otherwise merge into one grant
        // of an empty client that no other source, journal entry or reset could name.
        if (serviceBytes.isEmpty() || !row.texts[ClientColumn])
            return std::nullopt;
        if (!m_service || bytesOf(serviceBytes) != m_serviceBytes) {
            m_serviceBytes.assign(bytesOf(serviceBytes));
            m_service = QString::fromUtf8(serviceBytes);
            m_info = tessivoServiceInfo(*m_service);
        }
        const std::optional<qint64> clientType = row.integers[ClientTypeColumn];
        const Client &client = this->client(*row.texts[ClientColumn], clientType,
                                            row.texts[CsreqColumn].value_or(QByteArrayView()), work);
        Target *target = row.texts[IndirectObjectIdentifierColumn]
                             ? &this->target(*row.texts[IndirectObjectIdentifierColumn])
                             : nullptr;

        Grant grant = catalogGrant(sourceDatabase, m_info);
        grant.client = client.text;
        grant.clientType = clientType;
        // A decision stored as something other than an integer is not known, whatever the other column says.
        const bool unreadableState =
            row.texts[AuthValueColumn] || row.leftOut[AuthValueColumn] ||
            (!row.integers[AuthValueColumn] && (row.texts[AllowedColumn] || row.leftOut[AllowedColumn]));
        grant.state = unreadableState ? u"unknown"_s
                                      : TCCScanner::permissionState(row.integers[AuthValueColumn],
                                                                    row.integers[AllowedColumn]);
        grant.app = client.app;
        if (*m_service == appleEventsService) {
            if (!target) {
                grant.automationTarget = m_resolver.resolveAutomationTarget(std::nullopt);
            } else {
                if (!target->app) {
                    target->app =
                        work.uncounted([&] { return m_resolver.resolveAutomationTarget(target->text); });
                }
                grant.automationTarget = *target->app;
            }
        }
        grant.identityKind = clientType == 0   ? u"bundleIdentifier"_s
                             : clientType == 1 ? u"path"_s
                                               : u"unknown"_s;
        grant.lastModified = lastModifiedText(row.integers[LastModifiedColumn]);
        grant.authReason = row.integers[AuthReasonColumn];

        grant.raw.reserve(std::size(rawColumns));
        for (const Column column : rawColumns) {
            if (column == ServiceColumn)
                grant.raw.append(TCCDatabaseReader::columnName(column), *m_service);
            else if (column == ClientColumn)
                grant.raw.append(TCCDatabaseReader::columnName(column), client.text);
            else if (column == IndirectObjectIdentifierColumn) {
                if (target)
                    grant.raw.append(TCCDatabaseReader::columnName(column), target->text);
            } else if (row.integers[column]) {
                grant.raw.append(TCCDatabaseReader::columnName(column), decimal(*row.integers[column]));
            } else if (row.texts[column]) {
                grant.raw.append(TCCDatabaseReader::columnName(column), QString::fromUtf8(*row.texts[column]));
            }
        }
        return grant;
    }

private:
    struct Client
    {
        QString text;
        AppIdentity app;
    };
    struct Target
    {
        QString text;
        std::optional<std::optional<AppIdentity>> app; ///< the resolver's answer, once asked
    };

    const Client &client(QByteArrayView text, std::optional<qint64> clientType, QByteArrayView requirement,
                         WorkBound &work)
    {
        // The key holds the client type (or its absence), the text and the requirement.
        m_key.assign(1, clientType ? '\1' : '\0');
        const qint64 type = clientType.value_or(0);
        m_key.append(reinterpret_cast<const char *>(&type), sizeof type);
        const qsizetype length = text.size();
        m_key.append(reinterpret_cast<const char *>(&length), sizeof length);
        m_key.append(bytesOf(text));
        TCCDatabaseReader::appendRequirementKey(m_key, requirement);
        if (const auto found = m_clients.find(m_key); found != m_clients.end())
            return found->second;
        QString client = QString::fromUtf8(text);
        AppIdentity app = work.uncounted([&] { return m_resolver.resolve(client, clientType, requirement); });
        return m_clients.emplace(m_key, Client{std::move(client), std::move(app)}).first->second;
    }

    Target &target(QByteArrayView text)
    {
        if (const auto found = m_targets.find(bytesOf(text)); found != m_targets.end())
            return found->second;
        return m_targets.emplace(std::string(bytesOf(text)), Target{QString::fromUtf8(text), std::nullopt})
            .first->second;
    }

    AppResolver &m_resolver;
    std::string m_serviceBytes;
    std::optional<QString> m_service;
    ServiceInfo m_info;
    std::string m_key;
    BytesMap<Client> m_clients;
    BytesMap<Target> m_targets;
};

/// The grants of one scan in the order collected, each with its `journalHash`. A database grant stays where
/// the row cache holds it; the other sources' grants are kept here. Each is copied once, into the result.
struct TCCScanner::Collected
{
    std::vector<const Grant *> grants;
    std::vector<size_t> journalHashes;
    std::deque<Grant> owned;

    /// `grant` must outlive the scan's merge and sort.
    void append(const Grant &grant, size_t hash)
    {
        grants.push_back(&grant);
        journalHashes.push_back(hash);
    }
    void append(QList<Grant> &&more)
    {
        for (Grant &grant : more) {
            owned.push_back(std::move(grant));
            append(owned.back(), journalHash(owned.back()));
        }
    }
    void truncate(size_t size)
    {
        grants.resize(size);
        journalHashes.resize(size);
    }
};

/// A row of a database as the last scan read it: its grant (none for a row without a service) and the
/// grant's `journalHash`.
struct TCCScanner::CachedRow
{
    std::optional<Grant> grant;
    size_t journalHash = 0;
};

/// The rows of each database that the last scan read, by path and then by the bytes of `readRow`'s key.
struct TCCScanner::RowCaches
{
    QHash<QString, BytesMap<CachedRow>> byDatabase;
};

TCCScanner::TCCScanner(TCCScannerOptions options, SystemRoot root, const ApplicationLocator &locator,
                       const CodeSigning *signing, TCCReadBounds bounds,
                       std::chrono::nanoseconds namingCpuTime)
    : m_options(std::move(options))
    , m_root(std::move(root))
    , m_bounds(bounds)
    , m_namingCpuTime(namingCpuTime)
    , m_resolver(m_root, locator, signing)
    , m_rowCaches(std::make_unique<RowCaches>())
{
    SqliteFiles::openRegularFilesOnly();
}

TCCScanner::~TCCScanner() = default;

ScanResult TCCScanner::scan(InfoPlistCache *infoPlists, FileStamps::Look extent)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (extent == FileStamps::Look::Everything) {
        // As a fresh start: every app named from what its files hold now, also where no stamp would tell of
        // a change (a write through a shared mapping). The rows' grants name apps as they were.
        m_resolver.forget();
        m_rowCaches->byDatabase.clear();
        m_scansSinceLookAtEverything = 0;
    } else if (++m_scansSinceLookAtEverything >= scansPerLookAtEverything) {
        extent = FileStamps::Look::Everything;
        m_scansSinceLookAtEverything = 0;
    }
    try {
        return scanSources(infoPlists, extent);
    } catch (const std::bad_alloc &) {
        // Past the reading of the sources, where each source's own failure is caught; what the scan held
        // is given back by now.
        m_rowCaches->byDatabase.clear();
        return outOfMemoryResult();
    }
}

ScanResult TCCScanner::scanSources(InfoPlistCache *sharedInfoPlists, FileStamps::Look extent)
{
    Collected collected;
    // Rescans mostly find what the last scan found; room for that saves moving every grant as the list grows.
    collected.grants.reserve(size_t(m_collectedLastScan));
    collected.journalHashes.reserve(size_t(m_collectedLastScan));
    QList<ScanIssue> issues;

    // Each Info.plist that this scan reads is read once, and no later scan sees what this one read.
    InfoPlistCache ownInfoPlists;
    // The grants of the rows cached name apps as they were: where one was installed, moved or removed since,
    // every row is named again.
    if (m_resolver.beginScan(sharedInfoPlists ? sharedInfoPlists : &ownInfoPlists, extent))
        m_rowCaches->byDatabase.clear();
    const auto endScan = qScopeGuard([this] { m_resolver.endScan(); });

    RowGrants rowGrants(m_resolver);
    // A database listed twice is read once: the collected grants point into its row cache, which a second
    // read would replace. Its grants would merge into the first read's anyway; its issue is repeated.
    QHash<QString, QList<ScanIssue>> databasesRead;
    for (const QString &path : m_options.databasePaths) {
        if (const auto earlier = databasesRead.constFind(path); earlier != databasesRead.cend()) {
            issues.append(*earlier);
            continue;
        }
        QList<ScanIssue> databaseIssues;
        if (std::optional<ScanIssue> missing = missingDatabaseIssue(m_root, path)) {
            databaseIssues.append(*missing);
        } else {
            const size_t firstRow = collected.grants.size();
            try {
                databaseIssues = scanDatabase(path, collected, rowGrants);
            } catch (const std::bad_alloc &) {
                // What its rows took is given back; the other sources are still read.
                dropDatabase(path, collected, firstRow);
                databaseIssues = {scanIssue(path, ScannerError::outOfMemory())};
            }
        }
        issues.append(databaseIssues);
        databasesRead.insert(path, databaseIssues);
    }

    scanLocation(collected, issues);

    for (const QString &path : m_options.notificationPrefsPaths) {
        SourceResult<QList<Grant>> read =
            withinMemory([&] { return scanNotifications(m_root, path, m_resolver); });
        if (read) {
            collected.append(std::move(*read));
        } else if (read.error().kind != SourceReadError::Kind::FileNotFound) {
            // Where there is no file there are no notification grants; a file that cannot be read has some
            // that this scan does not know.
            issues.append(notificationIssue(path));
        }
    }

    m_collectedLastScan = qsizetype(collected.grants.size());
    // Grants are merged and sorted by position, so each is copied once, into the result.
    std::vector<qsizetype> positions = mergedByJournalKey(collected.grants, collected.journalHashes);
    sortByRiskPermissionAndApp(collected.grants, positions);
    ScanResult result;
    result.grants.reserve(qsizetype(positions.size()));
    for (const qsizetype position : positions)
        result.grants.append(*collected.grants[size_t(position)]);
    result.generatedAt = Iso8601::format(QDateTime::currentDateTimeUtc());
    result.databases = m_options.databasePaths + m_options.locationClientsPaths;
    result.issues = std::move(issues);
    result.sharedIdentifiers = m_resolver.sharedIdentifiers();
    return result;
}

void TCCScanner::scanLocation(Collected &collected, QList<ScanIssue> &issues)
{
    const QStringList &paths = m_options.locationClientsPaths;
    if (paths.isEmpty())
        return;
    const bool databaseAccessDenied = std::any_of(issues.cbegin(), issues.cend(), [](const ScanIssue &issue) {
        return mentionsDeniedAuthorization(issue.message);
    });

    std::optional<SourceReadError> lastFailure;
    for (const QString &path : paths) {
        SourceResult<QList<Grant>> read =
            withinMemory([&] { return scanLocationClients(m_root, path, m_resolver); });
        if (!read) {
            lastFailure = read.error();
            continue;
        }
        read->removeIf([this](const Grant &grant) { return !m_options.includeDenied && !grant.isGranted(); });
        collected.append(std::move(*read));
        return;
    }
    issues.append(locationIssue(paths.first(), *lastFailure, databaseAccessDenied));
}

ScanResult TCCScanner::outOfMemoryResult() const
{
    ScanResult result;
    result.generatedAt = Iso8601::format(QDateTime::currentDateTimeUtc());
    result.databases = m_options.databasePaths + m_options.locationClientsPaths;
    for (const QString &path : m_options.databasePaths)
        result.issues.append(scanIssue(path, ScannerError::outOfMemory()));
    if (!m_options.locationClientsPaths.isEmpty()) {
        result.issues.append(
            locationIssue(m_options.locationClientsPaths.first(), outOfMemoryReading(), false));
    }
    for (const QString &path : m_options.notificationPrefsPaths)
        result.issues.append(notificationIssue(path));
    return result;
}

void TCCScanner::removePrivateCopies()
{
    TCCDatabaseReader::removePrivateCopies();
}

void TCCScanner::allowPrivateCopies()
{
    TCCDatabaseReader::allowPrivateCopies();
}

QList<ScanIssue> TCCScanner::scanDatabase(const QString &path, Collected &collected, RowGrants &rowGrants)
{
    const size_t firstRow = collected.grants.size();
    tl::expected<TCCDatabaseReader, ScannerError> reader =
        TCCDatabaseReader::open(m_root.localPath(path), m_bounds);
    if (!reader)
        return {scanIssue(path, reader.error())};

    // A grant is a function of its database and its row while the apps stay as they were (the scan drops
    // every cached row where they did not), so a row that the last scan saw unchanged gives the grant made
    // then. The cache keeps only this scan's rows: each row met again moves over from the last scan's.
    BytesMap<CachedRow> previousRows = std::move(m_rowCaches->byDatabase[path]);
    BytesMap<CachedRow> rows;
    rows.reserve(previousRows.size());
    qint64 rowsRead = 0;
    RowsWithLargeValues largeValues;
    std::optional<ScanIssue> rowsLeftUnread;
    for (;;) {
        const tl::expected<const RowValues *, ScannerError> next = reader->next();
        if (!next) {
            if (next.error().kind() != ScannerError::Kind::PartlyRead) {
                dropDatabase(path, collected, firstRow); // a database that fails part-way contributes nothing
                return {scanIssue(path, next.error())};
            }
            rowsLeftUnread = scanIssue(path, next.error());
            break;
        }
        if (!*next)
            break;
        const RowValues &values = **next;
        const CachedRow *row = nullptr;
        if (const auto previous = previousRows.find(values.key); previous != previousRows.end()) {
            row = &rows.insert(previousRows.extract(previous)).position->second;
        } else if (const auto again = rows.find(values.key); again != rows.end()) {
            row = &again->second; // the same row twice in one table
        } else {
            std::optional<Grant> grant = rowGrants.grant(values, path, reader->work());
            const size_t hash = grant ? journalHash(*grant) : 0;
            row = &rows.emplace(values.key, CachedRow{std::move(grant), hash}).first->second;
        }
        ++rowsRead;
        if (row->grant && (m_options.includeDenied || row->grant->isGranted())) {
            collected.append(*row->grant, row->journalHash);
            if (values.leftOut.any())
                largeValues.addListedWithout(*row->grant);
        }
        // The rows named so far stay, as where reading is cut; the rest of the scan goes on.
        if (reader->work().uncountedTime() > m_namingCpuTime) {
            rowsLeftUnread = namingStoppedIssue(path, rowsRead);
            break;
        }
    }
    m_rowCaches->byDatabase[path] = std::move(rows);
    QList<ScanIssue> issues;
    if (rowsLeftUnread)
        issues.append(*rowsLeftUnread);
    largeValues.addLeftOut(*reader);
    if (largeValues.count() > 0)
        issues.append(largeValuesIssue(path, largeValues));
    if (const qint64 overlong = reader->rowsWithOverlongIdentifiers(); overlong > 0)
        issues.append(overlongIdentifiersIssue(path, overlong));
    return issues;
}

void TCCScanner::dropDatabase(const QString &path, Collected &collected, size_t firstRow)
{
    collected.truncate(firstRow);
    m_rowCaches->byDatabase.remove(path);
}

QSet<QString> TCCScanner::unreadServices(const ScanResult &result) const
{
    QSet<QString> services;
    for (const ScanIssue &issue : result.issues) {
        if (m_options.locationClientsPaths.contains(issue.sourceDatabase))
            services.insert(locationService);
        else if (m_options.notificationPrefsPaths.contains(issue.sourceDatabase))
            services.insert(notificationsService);
    }
    return services;
}

QString TCCScanner::permissionState(std::optional<qint64> authValue, std::optional<qint64> allowed)
{
    if (authValue) {
        switch (*authValue) {
        case 0:
            return u"denied"_s;
        case 1:
            return u"unknown"_s;
        case 2:
            return u"allowed"_s;
        case 3:
            return u"limited"_s;
        default:
            return u"unknown("_s + QString::number(*authValue) + u')';
        }
    }
    if (!allowed)
        return u"unknown"_s;
    return *allowed == 1 ? u"allowed"_s : u"denied"_s;
}

ScanIssue TCCScanner::scanIssue(const QString &sourceDatabase, const ScannerError &error)
{
    const QString description = error.description();
    if (mentionsDeniedAuthorization(description)
        || description.contains(u"unable to open database file"_s, Qt::CaseInsensitive)) {
        return ScanIssue{sourceDatabase, u"Authorization denied while reading TCC.db."_s,
                         u"Grant Full Disk Access to the app running this command, quit and reopen it, then run "
                         "the scanner again."_s};
    }
    // These name the database, as the issues of its rows do.
    const QString database = u"TCC database"_s;
    const auto namingDatabase = [&] {
        return u"%1 “%2”%3"_s.arg(database, sourceDatabase, description.mid(database.size()));
    };
    if (error.kind() == ScannerError::Kind::PartlyRead && description.startsWith(database))
        return ScanIssue{sourceDatabase, namingDatabase(),
                         rowsLeftUnreadSuggestion(u"while it is this large"_s)};
    // Only a table whose rows neither a rowid nor a unique key tells apart, never a real one, loses all its
    // rows to one such value.
    if (error.kind() == ScannerError::Kind::ValueTooLarge && description.startsWith(database)) {
        return ScanIssue{sourceDatabase, namingDatabase(),
                         u"None of its permissions are listed, and changes since your last review are not "
                         "checked, while it holds such a value."_s};
    }
    return ScanIssue{sourceDatabase, description, std::nullopt};
}
