#pragma once

#include "core/Records.h"
#include "platform/SystemRoot.h"

#include <QHash>
#include <QStringList>

#include <optional>

class ApplicationLocator;
class CodeSigning;
class InfoPlistCache;

/// Names the app behind a TCC client (a bundle identifier or a path).
///
/// Where several bundles declare one bundle identifier, it names the one whose signature satisfies
/// the requirement the permission stored, else one signed by a signer that chains to Apple, else the
/// first in location order (the system's lookup in the order of the standard folders; below the search
/// roots, the one found last): a certificate that chains to no trusted anchor counts for no more than an
/// ad-hoc signature, since anyone can make one. One bundle alone is named without any check. Every answer is
/// cached for the resolver's lifetime, so each client costs one lookup (and where bundles share its
/// identifier, one signature check of each) per process; the index of bundles below the search roots is built
/// at most once, on the first identifier that the system's application lookup cannot place. Not thread-safe:
/// its owning scanner uses it from one scan at a time.
class AppResolver final
{
public:
    /// `searchRoots` absent means `defaultSearchRoots(root)`. `locator` and `signing` must outlive the
    /// resolver; without `signing`, bundles that share an identifier are told apart by location only.
    AppResolver(SystemRoot root, const ApplicationLocator &locator, const CodeSigning *signing = nullptr,
                std::optional<QStringList> searchRoots = std::nullopt);

    /// Client type 0 is a bundle identifier, 1 a path; anything else gives the empty identity.
    /// `requirement` is the code requirement the record stored for the client, in its binary form.
    [[nodiscard]] AppIdentity resolve(const QString &client, std::optional<qint64> clientType,
                                      const QByteArray &requirement = {});
    /// The target of an Automation record; none for an absent or empty value, "UNUSED" and
    /// "com.apple.private.tcc.allow".
    [[nodiscard]] std::optional<AppIdentity> resolveAutomationTarget(const std::optional<QString> &target);

    /// "/Applications", "/System/Applications", "/System/Applications/Utilities",
    /// "/Applications/Utilities" and the home folder's "Applications".
    [[nodiscard]] static QStringList defaultSearchRoots(const SystemRoot &root);

    /// The Info.plists of the scan under way, through which the resolver reads them; null (the default)
    /// reads each afresh. The owner sets it for one scan and clears it at the scan's end.
    void setInfoPlistCache(InfoPlistCache *infoPlists) { m_infoPlists = infoPlists; }

    /// How many answers the cache holds (for tests and diagnostics).
    [[nodiscard]] qsizetype cacheSize() const { return m_cache.size(); }

    /// The bundle identifiers met so far that several bundles declare, each with their paths in
    /// location order.
    [[nodiscard]] const QHash<QString, QStringList> &sharedIdentifiers() const { return m_sharedIdentifiers; }

private:
    AppIdentity resolveBundleIdentifier(const QString &bundleIdentifier, const QByteArray &requirement);
    /// Of bundles that declare one identifier, the one whose signature stands highest; the first of
    /// those in the list where several stand as high.
    QString strongestClaimant(const QStringList &paths, const QByteArray &requirement) const;
    AppIdentity resolvePath(const QString &path);
    AppIdentity identity(const QString &bundlePath, const std::optional<QString> &fallbackBundleIdentifier) const;
    /// The bundles below the search roots that declare the identifier, the one found last first.
    QStringList indexedBundlePaths(const QString &bundleIdentifier);
    std::optional<QString> enclosingAppBundlePath(const QString &path) const;
    /// Identifier to bundle paths in the order the walk found them (a path found again moves to the end).
    QHash<QString, QStringList> buildBundleIndex() const;
    void collectAppBundles(const QString &searchRoot, QHash<QString, QStringList> &index) const;

    SystemRoot m_root;
    const ApplicationLocator &m_locator;
    const CodeSigning *m_signing;
    InfoPlistCache *m_infoPlists = nullptr;
    QStringList m_searchRoots;
    QHash<QString, AppIdentity> m_cache;
    std::optional<QHash<QString, QStringList>> m_bundleIndex;
    QHash<QString, QStringList> m_sharedIdentifiers;
};
