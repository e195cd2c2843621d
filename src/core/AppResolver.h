#pragma once

#include "core/Records.h"
#include "platform/SystemRoot.h"

#include <QHash>
#include <QStringList>

#include <optional>

class ApplicationLocator;

/// Names the app behind a TCC client (a bundle identifier or a path).
///
/// Every answer is cached for the resolver's lifetime, so each client costs one lookup per process;
/// the index of bundles below the search roots is built at most once, on the first identifier that
/// the system's application lookup cannot place. Not thread-safe: its owning scanner uses it from
/// one scan at a time.
class AppResolver final
{
public:
    /// `searchRoots` absent means `defaultSearchRoots(root)`. `locator` must outlive the resolver.
    AppResolver(SystemRoot root, const ApplicationLocator &locator,
                std::optional<QStringList> searchRoots = std::nullopt);

    /// Client type 0 is a bundle identifier, 1 a path; anything else gives the empty identity.
    [[nodiscard]] AppIdentity resolve(const QString &client, std::optional<qint64> clientType);
    /// The target of an Automation record; none for an absent or empty value, "UNUSED" and
    /// "com.apple.private.tcc.allow".
    [[nodiscard]] std::optional<AppIdentity> resolveAutomationTarget(const std::optional<QString> &target);

    /// "/Applications", "/System/Applications", "/System/Applications/Utilities",
    /// "/Applications/Utilities" and the home folder's "Applications".
    [[nodiscard]] static QStringList defaultSearchRoots(const SystemRoot &root);

    /// How many answers the cache holds (for tests and diagnostics).
    [[nodiscard]] qsizetype cacheSize() const { return m_cache.size(); }

private:
    AppIdentity resolveBundleIdentifier(const QString &bundleIdentifier);
    AppIdentity resolvePath(const QString &path);
    AppIdentity identity(const QString &bundlePath, const std::optional<QString> &fallbackBundleIdentifier) const;
    std::optional<QString> indexedBundlePath(const QString &bundleIdentifier);
    std::optional<QString> enclosingAppBundlePath(const QString &path) const;
    QHash<QString, QString> buildBundleIndex() const;
    void collectAppBundles(const QString &searchRoot, QHash<QString, QString> &index) const;

    SystemRoot m_root;
    const ApplicationLocator &m_locator;
    QStringList m_searchRoots;
    QHash<QString, AppIdentity> m_cache;
    std::optional<QHash<QString, QString>> m_bundleIndex;
};
