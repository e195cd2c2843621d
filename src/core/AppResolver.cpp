#include "AppResolver.h"

#include "core/SignatureChecker.h"
#include "platform/ApplicationLocator.h"
#include "platform/Bundle.h"

#include <QDir>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Stamps of client paths kept at most: far more than the client paths of any real system. A scan that would
// keep more (clients at ever other paths) starts the next one afresh instead, so they never pile up. The
// index's stamps are as many as the bundles on the disk, however many that is.
constexpr qsizetype maxStamps = 50'000;

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return u"/"_s;
    return path.left(slash);
}

// The extension of the last component is exactly "app" (letter case counts, a bare ".app" has none).
bool hasAppExtension(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return name.size() > 4 && name.endsWith(u".app"_s);
}

} // namespace

AppResolver::AppResolver(SystemRoot root, const ApplicationLocator &locator, const CodeSigning *signing,
                         std::optional<QStringList> searchRoots)
    : m_root(std::move(root))
    , m_locator(locator)
    , m_signing(signing)
    , m_searchRoots(searchRoots ? *searchRoots : defaultSearchRoots(m_root))
    , m_stamps(m_root)
    , m_indexStamps(m_root)
{
}

AppResolver::~AppResolver() = default;

AppIdentity AppResolver::resolve(const QString &client, std::optional<qint64> clientType,
                                 QByteArrayView requirement)
{
    // Only where several bundles declare a bundle identifier does the requirement count; that answer is
    // made anew each time (from bundles validated once per scan), so no requirement is kept.
    if (clientType == 0 && !requirement.isEmpty()) {
        if (const auto shared = m_sharedIdentifiers.constFind(client); shared != m_sharedIdentifiers.cend())
            return identity(strongestClaimant(*shared, requirement), client);
    }
    const ClientKey key{clientType, client};
    if (const auto cached = m_cache.constFind(key); cached != m_cache.cend())
        return *cached;
    if (const auto unused = m_unusedCache.find(key); unused != m_unusedCache.end()) {
        const AppIdentity identity = *unused;
        m_cache.insert(key, identity);
        m_unusedCache.erase(unused);
        return identity;
    }

    AppIdentity identity;
    if (clientType == 0)
        identity = resolveBundleIdentifier(client, requirement);
    else if (clientType == 1)
        identity = resolvePath(client);
    if (clientType != 0 || requirement.isEmpty() || !m_sharedIdentifiers.contains(client))
        m_cache.insert(key, identity);
    return identity;
}

std::optional<AppIdentity> AppResolver::resolveAutomationTarget(const std::optional<QString> &target)
{
    if (!target || target->isEmpty() || *target == u"UNUSED"_s || *target == u"com.apple.private.tcc.allow"_s)
        return std::nullopt;
    return resolve(*target, target->startsWith(u'/') ? 1 : 0);
}

QStringList AppResolver::defaultSearchRoots(const SystemRoot &root)
{
    return {u"/Applications"_s, u"/System/Applications"_s, u"/System/Applications/Utilities"_s,
            u"/Applications/Utilities"_s, SystemRoot::join(root.homeDirectory(), u"Applications"_s)};
}

bool AppResolver::beginScan(InfoPlistCache *infoPlists, FileStamps::Look extent)
{
    m_infoPlists = infoPlists;
    // The lookup is asked first and always, so that it takes its record afresh wherever that changed.
    if (!m_locator.refresh(extent)) {
        if (m_stamps.size() <= maxStamps && !m_indexStamps.changed(extent) && !m_stamps.changed(extent))
            return false;
        // Answers drawn from the lookup go with the rest, and the lookup too reads the disk afresh, so that
        // nothing it kept outlives what this scan found changed.
        m_locator.forget();
    }
    dropAnswers();
    return true;
}

void AppResolver::endScan()
{
    m_infoPlists = nullptr;
    m_validated.clear();
    m_unusedCache = std::exchange(m_cache, {});
}

void AppResolver::forget()
{
    m_locator.forget();
    dropAnswers();
}

void AppResolver::dropAnswers()
{
    m_cache.clear();
    m_unusedCache.clear();
    m_bundleIndex.reset();
    m_sharedIdentifiers.clear();
    m_stamps.clear();
    m_indexStamps.clear();
}

AppIdentity AppResolver::resolveBundleIdentifier(const QString &bundleIdentifier, QByteArrayView requirement)
{
    QStringList claimants = m_locator.applicationPaths(bundleIdentifier, m_infoPlists);
    if (claimants.isEmpty())
        claimants = indexedBundlePaths(bundleIdentifier);
    if (claimants.isEmpty())
        return AppIdentity{std::nullopt, bundleIdentifier, std::nullopt};
    if (claimants.size() == 1)
        return identity(claimants.first(), bundleIdentifier);
    m_sharedIdentifiers.insert(bundleIdentifier, claimants);
    return identity(strongestClaimant(claimants, requirement), bundleIdentifier);
}

QString AppResolver::strongestClaimant(const QStringList &paths, QByteArrayView requirement)
{
    if (!m_signing)
        return paths.first();
    // The stored requirement is made once, however many bundles it is tested on.
    CodeSigning::RequirementResult stored;
    if (!requirement.isEmpty())
        stored = m_signing->createRequirementWithData(
            QByteArray::fromRawData(requirement.data(), requirement.size()));
    const CodeSigning::Requirement *compiled = stored.status == 0 ? stored.requirement.get() : nullptr;

    QString strongest = paths.first();
    SignatureChecker::Standing highest = validatedCode(strongest).standing(compiled);
    for (qsizetype i = 1; i < paths.size() && highest != SignatureChecker::Standing::SatisfiesRequirement;
         ++i) {
        const SignatureChecker::Standing standing = validatedCode(paths.at(i)).standing(compiled);
        if (standing > highest) {
            highest = standing;
            strongest = paths.at(i);
        }
    }
    return strongest;
}

SignatureChecker::ValidatedCode &AppResolver::validatedCode(const QString &path)
{
    if (const auto found = m_validated.find(path); found != m_validated.end())
        return found->second;
    // Recorded before the validation reads them, so that a change made meanwhile shows at the next scan.
    recordSignedFiles(path);
    return m_validated
        .emplace(std::piecewise_construct, std::forward_as_tuple(path),
                 std::forward_as_tuple(*m_signing, path, m_infoPlists))
        .first->second;
}

void AppResolver::recordSignedFiles(const QString &bundlePath)
{
    // The Info.plist as the scan's cache holds it, which is what the validation reads.
    (void)Bundle::identifier(m_root, bundlePath, m_infoPlists, &m_stamps);
    const auto bundle = Bundle::load(m_root, bundlePath, m_infoPlists);
    if (!bundle)
        return;
    if (const std::optional<QString> executable = bundle->executablePath())
        m_stamps.record(*executable);
    // The seal lies beside the Info.plist, in "Contents" or at the top of a flat bundle; a validation that
    // checks the sealed resources reads it.
    m_stamps.record(SystemRoot::join(parentPath(bundle->infoPlistPath()), u"_CodeSignature/CodeResources"_s));
}

AppIdentity AppResolver::resolvePath(const QString &path)
{
    const QString standardized = QDir::cleanPath(path.startsWith(u'/') ? path : u'/' + path);
    // The bundle's own identifier is also the fallback, so one read of its Info.plist names it.
    if (const std::optional<QString> bundle = enclosingAppBundlePath(standardized)) {
        return AppIdentity{displayNameAtPath(*bundle),
                           Bundle::identifier(m_root, *bundle, m_infoPlists, &m_stamps), *bundle};
    }

    AppIdentity result;
    if (exists(standardized))
        result.displayName = displayNameAtPath(standardized);
    // A bundle without ".app" (a tool's or a plug-in's) is named by its Info.plist all the same.
    result.bundleIdentifier = Bundle::identifier(m_root, standardized, m_infoPlists, &m_stamps);
    result.path = path;
    return result;
}

AppIdentity AppResolver::identity(const QString &bundlePath, const std::optional<QString> &fallbackBundleIdentifier) const
{
    AppIdentity result;
    result.displayName = displayNameAtPath(bundlePath);
    result.bundleIdentifier = Bundle::identifier(m_root, bundlePath, m_infoPlists);
    if (!result.bundleIdentifier)
        result.bundleIdentifier = fallbackBundleIdentifier;
    result.path = bundlePath;
    return result;
}

QStringList AppResolver::indexedBundlePaths(const QString &bundleIdentifier)
{
    if (!m_bundleIndex)
        m_bundleIndex = buildBundleIndex();
    QStringList paths = m_bundleIndex->value(bundleIdentifier);
    std::reverse(paths.begin(), paths.end());
    return paths;
}

std::optional<QString> AppResolver::enclosingAppBundlePath(const QString &path)
{
    QString current = path;
    if (current == u"/"_s)
        return std::nullopt;
    for (;;) {
        if (hasAppExtension(current) && exists(current))
            return current;
        const QString parent = parentPath(current);
        if (parent == current || parent == u"/"_s)
            return std::nullopt;
        current = parent;
    }
}

QHash<QString, QStringList> AppResolver::buildBundleIndex()
{
    QHash<QString, QStringList> index;
    for (const QString &searchRoot : m_searchRoots) {
        const FileStamps::Stamp stamp = FileStamps::take(m_root, searchRoot, FileStamps::Kind::Listing);
        m_indexStamps.record(searchRoot, stamp);
        if (stamp.found())
            collectAppBundles(searchRoot, stamp, index);
    }
    return index;
}

void AppResolver::collectAppBundles(const QString &searchRoot, const FileStamps::Stamp &rootStamp,
                                    QHash<QString, QStringList> &index)
{
    // The folders from the root down to the entry visited, with their stamps: each folder is resolved from
    // its parent's resolution, once, where resolving each from the root would cost as many looks as the
    // folders above it.
    std::vector<std::pair<QString, FileStamps::Stamp>> folders;
    folders.emplace_back(QDir::cleanPath(searchRoot), rootStamp);
    m_root.walk(searchRoot, [&](const SystemRoot::WalkEntry &entry) {
        const QString folder = parentPath(entry.path);
        while (folders.size() > 1 && folders.back().first != folder)
            folders.pop_back();
        if (!hasAppExtension(entry.path)) {
            if (entry.isFolder && !entry.isSymbolicLink) {
                FileStamps::Stamp stamp = FileStamps::takeChild(
                    m_root, folder, folders.back().second, entry.path.mid(entry.path.lastIndexOf(u'/') + 1),
                    FileStamps::Kind::Listing, entry.folder);
                m_indexStamps.record(entry.path, stamp);
                folders.emplace_back(entry.path, std::move(stamp));
            }
            return SystemRoot::WalkStep::Continue;
        }
        if (const std::optional<QString> identifier =
                Bundle::identifier(m_root, entry.path, m_infoPlists, &m_indexStamps)) {
            // The roots overlap (Utilities lies inside Applications): a bundle found again counts as
            // found last.
            QStringList &paths = index[*identifier];
            paths.removeOne(entry.path);
            paths.append(entry.path);
        }
        return SystemRoot::WalkStep::SkipDescendants;
    });
}

bool AppResolver::exists(const QString &path)
{
    m_stamps.record(path);
    return m_root.exists(path);
}
