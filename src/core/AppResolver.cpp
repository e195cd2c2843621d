#include "AppResolver.h"

#include "core/SignatureChecker.h"
#include "platform/ApplicationLocator.h"
#include "platform/Bundle.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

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
{
}

AppIdentity AppResolver::resolve(const QString &client, std::optional<qint64> clientType,
                                 const QByteArray &requirement)
{
    QString key = (clientType ? QString::number(*clientType) : u"nil"_s) + u':' + client;
    // Only a bundle identifier may name one of several bundles, so only there the requirement counts.
    if (clientType == 0 && !requirement.isEmpty())
        key += u'\n' + QString::fromLatin1(requirement.toBase64());
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.cend())
        return *cached;

    AppIdentity identity;
    if (clientType == 0)
        identity = resolveBundleIdentifier(client, requirement);
    else if (clientType == 1)
        identity = resolvePath(client);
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

AppIdentity AppResolver::resolveBundleIdentifier(const QString &bundleIdentifier,
                                                 const QByteArray &requirement)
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

QString AppResolver::strongestClaimant(const QStringList &paths, const QByteArray &requirement) const
{
    if (!m_signing)
        return paths.first();
    QString strongest = paths.first();
    SignatureChecker::Standing highest =
        SignatureChecker::standing(*m_signing, strongest, requirement, m_infoPlists);
    for (qsizetype i = 1; i < paths.size() && highest != SignatureChecker::Standing::SatisfiesRequirement;
         ++i) {
        const SignatureChecker::Standing standing =
            SignatureChecker::standing(*m_signing, paths.at(i), requirement, m_infoPlists);
        if (standing > highest) {
            highest = standing;
            strongest = paths.at(i);
        }
    }
    return strongest;
}

AppIdentity AppResolver::resolvePath(const QString &path)
{
    const QString standardized = QDir::cleanPath(path.startsWith(u'/') ? path : u'/' + path);
    // The bundle's own identifier is also the fallback, so one read of its Info.plist names it.
    if (const std::optional<QString> bundle = enclosingAppBundlePath(standardized))
        return AppIdentity{displayNameAtPath(*bundle), Bundle::identifier(m_root, *bundle, m_infoPlists),
                           *bundle};

    AppIdentity result;
    if (m_root.exists(standardized))
        result.displayName = displayNameAtPath(standardized);
    result.bundleIdentifier = Bundle::identifier(m_root, standardized, m_infoPlists);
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

std::optional<QString> AppResolver::enclosingAppBundlePath(const QString &path) const
{
    QString current = path;
    if (current == u"/"_s)
        return std::nullopt;
    for (;;) {
        if (hasAppExtension(current) && m_root.exists(current))
            return current;
        const QString parent = parentPath(current);
        if (parent == current || parent == u"/"_s)
            return std::nullopt;
        current = parent;
    }
}

QHash<QString, QStringList> AppResolver::buildBundleIndex() const
{
    QHash<QString, QStringList> index;
    for (const QString &searchRoot : m_searchRoots) {
        if (m_root.exists(searchRoot))
            collectAppBundles(searchRoot, index);
    }
    return index;
}

void AppResolver::collectAppBundles(const QString &searchRoot, QHash<QString, QStringList> &index) const
{
    m_root.walk(searchRoot, [&](const SystemRoot::WalkEntry &entry) {
        if (!hasAppExtension(entry.path))
            return SystemRoot::WalkStep::Continue;
        if (const std::optional<QString> identifier = Bundle::identifier(m_root, entry.path, m_infoPlists)) {
            // The roots overlap (Utilities lies inside Applications): a bundle found again counts as
            // found last.
            QStringList &paths = index[*identifier];
            paths.removeOne(entry.path);
            paths.append(entry.path);
        }
        return SystemRoot::WalkStep::SkipDescendants;
    });
}
