#include "AppResolver.h"

#include "core/SignatureChecker.h"
#include "platform/ApplicationLocator.h"
#include "platform/Bundle.h"

#include <QDir>

#include <algorithm>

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
    const QString key = (clientType ? QString::number(*clientType) : u"nil"_s) + u':' + client;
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
    m_cache.clear();
    m_unusedCache.clear();
    m_bundleIndex.reset();
    m_sharedIdentifiers.clear();
    m_stamps.clear();
    m_indexStamps.clear();
    return true;
}

void AppResolver::endScan()
{
    m_infoPlists = nullptr;
    m_validated.clear();
    m_unusedCache = std::exchange(m_cache, {});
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
    return m_validated
        .emplace(std::piecewise_construct, std::forward_as_tuple(path),
                 std::forward_as_tuple(*m_signing, path, m_infoPlists))
        .first->second;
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
        m_indexStamps.record(searchRoot, FileStamps::Kind::Listing);
        if (m_root.exists(searchRoot))
            collectAppBundles(searchRoot, index);
    }
    return index;
}

void AppResolver::collectAppBundles(const QString &searchRoot, QHash<QString, QStringList> &index)
{
    m_root.walk(searchRoot, [&](const SystemRoot::WalkEntry &entry) {
        if (!hasAppExtension(entry.path)) {
            if (entry.isFolder && !entry.isSymbolicLink)
                m_indexStamps.record(entry.path, FileStamps::Kind::Listing);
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
