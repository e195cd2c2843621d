#include "AppResolver.h"

#include "platform/ApplicationLocator.h"
#include "platform/Bundle.h"

#include <QDir>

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

AppResolver::AppResolver(SystemRoot root, const ApplicationLocator &locator, std::optional<QStringList> searchRoots)
    : m_root(std::move(root))
    , m_locator(locator)
    , m_searchRoots(searchRoots ? *searchRoots : defaultSearchRoots(m_root))
{
}

AppIdentity AppResolver::resolve(const QString &client, std::optional<qint64> clientType)
{
    const QString key = (clientType ? QString::number(*clientType) : u"nil"_s) + u':' + client;
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.cend())
        return *cached;

    AppIdentity identity;
    if (clientType == 0)
        identity = resolveBundleIdentifier(client);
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

AppIdentity AppResolver::resolveBundleIdentifier(const QString &bundleIdentifier)
{
    if (const std::optional<QString> located = m_locator.applicationPath(bundleIdentifier))
        return identity(*located, bundleIdentifier);
    if (const std::optional<QString> indexed = indexedBundlePath(bundleIdentifier))
        return identity(*indexed, bundleIdentifier);
    return AppIdentity{std::nullopt, bundleIdentifier, std::nullopt};
}

AppIdentity AppResolver::resolvePath(const QString &path)
{
    const QString standardized = QDir::cleanPath(path.startsWith(u'/') ? path : u'/' + path);
    // The bundle's own identifier is also the fallback, so one read of its Info.plist names it.
    if (const std::optional<QString> bundle = enclosingAppBundlePath(standardized))
        return AppIdentity{displayNameAtPath(*bundle), Bundle::identifier(m_root, *bundle), *bundle};

    AppIdentity result;
    if (m_root.exists(standardized))
        result.displayName = displayNameAtPath(standardized);
    result.bundleIdentifier = Bundle::identifier(m_root, standardized);
    result.path = path;
    return result;
}

AppIdentity AppResolver::identity(const QString &bundlePath, const std::optional<QString> &fallbackBundleIdentifier) const
{
    AppIdentity result;
    result.displayName = displayNameAtPath(bundlePath);
    result.bundleIdentifier = Bundle::identifier(m_root, bundlePath);
    if (!result.bundleIdentifier)
        result.bundleIdentifier = fallbackBundleIdentifier;
    result.path = bundlePath;
    return result;
}

std::optional<QString> AppResolver::indexedBundlePath(const QString &bundleIdentifier)
{
    if (!m_bundleIndex)
        m_bundleIndex = buildBundleIndex();
    const auto found = m_bundleIndex->constFind(bundleIdentifier);
    if (found == m_bundleIndex->cend())
        return std::nullopt;
    return *found;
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

QHash<QString, QString> AppResolver::buildBundleIndex() const
{
    QHash<QString, QString> index;
    for (const QString &searchRoot : m_searchRoots) {
        if (m_root.exists(searchRoot))
            collectAppBundles(searchRoot, index);
    }
    return index;
}

void AppResolver::collectAppBundles(const QString &searchRoot, QHash<QString, QString> &index) const
{
    m_root.walk(searchRoot, [&](const SystemRoot::WalkEntry &entry) {
        if (!hasAppExtension(entry.path))
            return SystemRoot::WalkStep::Continue;
        if (const std::optional<QString> identifier = Bundle::identifier(m_root, entry.path))
            index.insert(*identifier, entry.path);
        return SystemRoot::WalkStep::SkipDescendants;
    });
}
