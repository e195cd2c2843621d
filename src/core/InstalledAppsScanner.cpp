/*
 * Finds app bundles under the given folders and builds an InstalledApp for each from its bundle
 * identifier and signature check. `discover` walks each folder once. It records folders that
 * cannot be listed and entries the walk could not read as DiscoveryIssue values, and it keeps each
 * bundle's canonical path only once. `inspect` checks one candidate through an InfoPlistCache that
 * the whole scan shares. `scanConcurrently` runs checks on its own QThreadPool and starts a new
 * check only on the calling thread as results arrive through Completions; `scan` runs the same
 * checks one after the other. Both sort the apps by name before returning them.
 */
#include "InstalledAppsScanner.h"

#include "SignatureChecker.h"

#include "platform/Bundle.h"
#include "platform/InfoPlistCache.h"
#include "platform/SystemRoot.h"
#include "platform/TextOrder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace InstalledAppsScanner {

namespace {

/// A discovered bundle before its check.
struct Candidate
{
    // The entry's last path component without its extension: "Mail" for "Mail.app".
    QString name;
    // The canonical path, so a bundle reached through two folders or through a link is checked
    // once.
    QString path;
};

// What one `discover` call found: candidates in walk order, plus issues for unlistable folders and
// for entries the walk failed to read.
struct Discovery
{
    QList<Candidate> candidates;
    QList<DiscoveryIssue> issues;
};

// With no slash, lastIndexOf gives -1 and mid(0) returns the whole path.
QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Case-insensitive, so "Foo.APP" counts; a name without a dot never does.
bool hasAppExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && QStringView(name).mid(dot + 1).compare(u"app", Qt::CaseInsensitive) == 0;
}

// `dot > 0` keeps a name that starts with its only dot whole: ".app" stays ".app".
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

Discovery discover(const SystemRoot &root, const QStringList &directories)
{
    Discovery discovery;
    QSet<QString> seen;
    for (const QString &directory : directories) {
        const QString path = QDir::cleanPath(directory);
        // A folder with an issue is reported and not walked.
        if (std::optional<DiscoveryIssue> issue = folderIssue(root, path)) {
            discovery.issues.append(std::move(*issue));
            continue;
        }
        // A missing folder or a link to nothing gives no issue from folderIssue, and there is
        // nothing to walk.
        if (!root.exists(path))
            continue;
        root.walk(
            path,
            [&](const SystemRoot::WalkEntry &entry) {
                // Each bundle ends descent into its own contents, so an app nested inside a bundle
                // is not found; any other entry is descended into.
                const QString name = lastComponent(entry.path);
                if (!hasAppExtension(name))
                    return SystemRoot::WalkStep::Continue;
                const QString resolved = root.canonicalPath(entry.path);
                // The set is keyed by the resolved path, so a second route to one bundle adds
                // nothing.
                if (!seen.contains(resolved)) {
                    seen.insert(resolved);
                    discovery.candidates.append({withoutExtension(name), resolved});
                }
                return SystemRoot::WalkStep::SkipDescendants;
            },
            true,
            [&](const QString &failedPath, const QString &error) {
                // Each path the walk reports as failed becomes an issue carrying the walk's own
                // message.
                discovery.issues.append({failedPath, error});
            });
    }
    return discovery;
}

InstalledApp inspect(const SystemRoot &root, const CodeSigning &signing, const Candidate &candidate,
                     InfoPlistCache &infoPlists)
{
    // The identifier and the signature check both read through `infoPlists`, so a cache shared by
    // the scan serves both.
    std::optional<QString> bundleID = Bundle::identifier(root, candidate.path, &infoPlists);
    return InstalledApp{candidate.name, std::move(bundleID), candidate.path,
                        SignatureChecker::check(root, signing, candidate.path, &infoPlists)};
}

void sortByName(QList<InstalledApp> &apps)
{
    // Stable, so apps with equal names keep the order they were collected in: finish order in
    // `scanConcurrently`, discovery order in `scan`.
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp &a, const InstalledApp &b) {
        return TextOrder::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    });
}

/// Where the workers leave their results for the scan's thread.
class Completions
{
public:
    void add(InstalledApp app)
    {
        // Called on worker threads; the scan's thread is the only waiter, so waking one thread is
        // enough.
        const QMutexLocker locker(&m_mutex);
        m_finished.append(std::move(app));
        m_arrived.wakeOne();
    }
    /// Blocks until at least one result is there, then takes all of them.
    QList<InstalledApp> takeAll()
    {
        QMutexLocker locker(&m_mutex);
        // The emptiness test runs under the lock before each wait, so a result added before
        // `takeAll` is never missed, and a spurious wake just waits again.
        while (m_finished.isEmpty())
            m_arrived.wait(&m_mutex);
        // Emptying the list under the lock hands each result out exactly once.
        return std::exchange(m_finished, {});
    }

private:
    QMutex m_mutex;
    QWaitCondition m_arrived;
    QList<InstalledApp> m_finished;
};

} // namespace

size_t qHash(const DiscoveryIssue &issue, size_t seed)
{
    // Hashes both fields that the defaulted operator== compares.
    return qHashMulti(seed, issue.path, issue.message);
}

QStringList defaultDirectories(const SystemRoot &root, const std::optional<QString> &homeDirectory)
{
    return {u"/Applications"_s, homeDirectory.value_or(root.homeDirectory()) + u"/Applications"_s};
}

QStringList defaultMacOSDirectories()
{
    return {u"/System/Applications"_s};
}

std::optional<DiscoveryIssue> folderIssue(const SystemRoot &root, const QString &directory)
{
    const QString path = QDir::cleanPath(directory);
    switch (root.entryAt(path)) {
    // Nothing there, or a link to nothing: a missing folder holds no apps.
    case SystemRoot::Entry::Nothing:
    case SystemRoot::Entry::DanglingLink:
        return std::nullopt;
    case SystemRoot::Entry::LinkLoop:
    case SystemRoot::Entry::UnreadableLink: {
        // Where the root is "/", the system found the loop itself.
        const auto resolved = root.resolution(path);
        // If resolution succeeds despite the loop, the message is built as a link loop at `path`;
        // otherwise the resolution's own error explains it.
        const QString why =
            resolved
                ? SystemRoot::Unresolvable{SystemRoot::Unresolvable::Reason::LinkLoop, path, {}}.message()
                : resolved.error().message();
        return DiscoveryIssue{path, u"Folder could not be read: %1."_s.arg(why)};
    }
    case SystemRoot::Entry::Folder:
        // Whether it opens for listing, without reading the names of a folder of thousands of apps.
        if (QFileInfo(root.localPath(path)).isReadable())
            return std::nullopt;
        break;
    case SystemRoot::Entry::Other:
        break;
    }
    // Anything other than a folder, or a folder without read permission, gets the generic message.
    return DiscoveryIssue{path, u"Folder could not be read."_s};
}

QList<InstalledApp> scanConcurrently(const SystemRoot &root, const CodeSigning &signing,
                                     const QStringList &directories, int maximumConcurrentChecks,
                                     const ResultsCallback &onResults, const IssuesCallback &onIssues)
{
    const Discovery discovery = discover(root, directories);
    // Called at most once, before any check starts.
    if (!discovery.issues.isEmpty() && onIssues)
        onIssues(discovery.issues);
    const QList<Candidate> &candidates = discovery.candidates;
    if (candidates.isEmpty())
        return {};

    // For 3 candidates and a limit of 8, this gives 3 threads; a limit of 0 or less still gives 1.
    const qsizetype width = std::min<qsizetype>(candidates.size(), std::max(maximumConcurrentChecks, 1));
    // Declared before the pool, so it outlives every worker that reads through it.
    InfoPlistCache infoPlists;
    Completions completions;
    // Declared after `completions`, so its destructor waits for every worker before that goes away.
    QThreadPool pool;
    pool.setMaxThreadCount(int(width));
    // Read and advanced only on this thread, so it needs no lock.
    qsizetype next = 0;
    // A check starts only here, on the scan's thread: at the start, and once per finished check.
    const auto startNext = [&] {
        const Candidate candidate = candidates.at(next++);
        // The candidate is copied into the task; the other captures are references that stay valid
        // because the loop below waits for every result.
        pool.start([&root, &signing, &completions, &infoPlists, candidate] {
            completions.add(inspect(root, signing, candidate, infoPlists));
        });
    };
    // Starts the first `width` checks.
    while (next < width)
        startNext();

    QList<InstalledApp> all;
    all.reserve(candidates.size());
    QList<InstalledApp> batch;
    // Ends once every candidate has produced exactly one result; each `takeAll` blocks until at
    // least one has arrived.
    while (all.size() < candidates.size()) {
        for (InstalledApp &app : completions.takeAll()) {
            all.append(app);
            if (onResults)
                batch.append(std::move(app));
            if (next < candidates.size())
                startNext();
            // Reachable only with a callback. With 20 apps, the batches hold 8, 8, and then the
            // final 4.
            if (batch.size() == batchSize) {
                onResults(batch);
                batch.clear();
            }
        }
    }
    if (!batch.isEmpty())
        onResults(batch);
    // Arrival order depends on thread timing, so the name order is set here.
    sortByName(all);
    return all;
}

QList<InstalledApp> scan(const SystemRoot &root, const CodeSigning &signing, const QStringList &directories)
{
    QList<InstalledApp> apps;
    // One cache for the whole sequential scan; discovery issues are discarded.
    InfoPlistCache infoPlists;
    for (const Candidate &candidate : discover(root, directories).candidates)
        apps.append(inspect(root, signing, candidate, infoPlists));
    sortByName(apps);
    return apps;
}

} // namespace InstalledAppsScanner
