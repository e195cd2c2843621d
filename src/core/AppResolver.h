#pragma once

#include "core/Records.h"
#include "core/SignatureChecker.h"
#include "platform/FileStamps.h"
#include "platform/SystemRoot.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <unordered_map>

class ApplicationLocator;
class CodeSigning;
class InfoPlistCache;

/// Names the app behind a TCC client (a bundle identifier or a path).
///
/// Where several bundles declare one bundle identifier, it names the one whose signature satisfies
/// the requirement the permission stored, else one signed by a signer that chains to Apple, else the
/// first in location order (the system's lookup in the order of the standard folders; below the search
/// roots, the one found last): a certificate that chains to no trusted anchor counts for no more than an
/// ad-hoc signature, since anyone can make one. One bundle alone is named without any check; each bundle
/// that shares an identifier is validated once per scan, whatever the number of requirements tested on it.
/// The index of bundles below the search roots looks at any depth, as the installed-app scan does, so that
/// every app listed among the installed ones names its permissions.
///
/// Answers are kept from scan to scan while the applications they were drawn from stay as they were: each
/// scan's `beginScan` looks whether an app was installed, moved or removed since (in the system's lookup,
/// below the search roots or at a client's path), or a bundle validated to choose between bundles that share
/// an identifier was changed, and, where one was, drops every answer, so that the scan names each client as
/// a fresh start would. An answer that a scan did not use is dropped at its end, so the cache holds no more
/// than one scan's clients. The index of bundles below the search roots is built
/// at most once per such state, on the first identifier that the system's application lookup cannot place.
/// Not thread-safe: its owning scanner uses it from one scan at a time.
class AppResolver final
{
public:
    /// `searchRoots` absent means `defaultSearchRoots(root)`. `locator` and `signing` must outlive the
    /// resolver; without `signing`, bundles that share an identifier are told apart by location only.
    AppResolver(SystemRoot root, const ApplicationLocator &locator, const CodeSigning *signing = nullptr,
                std::optional<QStringList> searchRoots = std::nullopt);
    ~AppResolver();
    AppResolver(const AppResolver &) = delete;
    AppResolver &operator=(const AppResolver &) = delete;

    /// Client type 0 is a bundle identifier, 1 a path; anything else gives the empty identity.
    /// `requirement` is the code requirement the record stored for the client, in its binary form; it
    /// counts only where several bundles declare the identifier, and is not kept.
    [[nodiscard]] AppIdentity resolve(const QString &client, std::optional<qint64> clientType,
                                      QByteArrayView requirement = {});
    /// The target of an Automation record; none for an absent or empty value, "UNUSED" and
    /// "com.apple.private.tcc.allow".
    [[nodiscard]] std::optional<AppIdentity> resolveAutomationTarget(const std::optional<QString> &target);

    /// "/Applications", "/System/Applications", "/System/Applications/Utilities",
    /// "/Applications/Utilities" and the home folder's "Applications".
    [[nodiscard]] static QStringList defaultSearchRoots(const SystemRoot &root);

    /// Begins a scan, whose Info.plists are read through `infoPlists` (null reads each afresh). Whether an
    /// app was installed, moved or removed since the answers kept were given, looking as far as `extent`
    /// says: then they are all dropped, with the index and the shared identifiers, and an answer may now be
    /// another than before.
    [[nodiscard]] bool beginScan(InfoPlistCache *infoPlists,
                                 FileStamps::Look extent = FileStamps::Look::Watched);
    /// Ends the scan: drops the answers it did not use, the bundles it validated and its Info.plists.
    void endScan();
    /// Drops every answer kept, and what the system's lookup holds, so that the next scan names each client
    /// from what the files hold then: for a scan that shows what a fresh start would also where no stamp
    /// tells of a change (a write through a shared mapping to a page already written changes no time).
    void forget();

    /// How many answers the cache holds (for tests and diagnostics).
    [[nodiscard]] qsizetype cacheSize() const { return m_cache.size() + m_unusedCache.size(); }

    /// The bundle identifiers met since the applications last changed that several bundles declare, each
    /// with their paths in location order.
    [[nodiscard]] const QHash<QString, QStringList> &sharedIdentifiers() const { return m_sharedIdentifiers; }

private:
    /// Drops the answers and what they were drawn from, keeping the lookup's.
    void dropAnswers();
    AppIdentity resolveBundleIdentifier(const QString &bundleIdentifier, QByteArrayView requirement);
    /// Of bundles that declare one identifier, the one whose signature stands highest; the first of
    /// those in the list where several stand as high.
    QString strongestClaimant(const QStringList &paths, QByteArrayView requirement);
    SignatureChecker::ValidatedCode &validatedCode(const QString &path);
    /// Records what validating the bundle reads, its Info.plist and main executable, and the seal of its
    /// resources, which a validation that checks them reads too.
    void recordSignedFiles(const QString &bundlePath);
    AppIdentity resolvePath(const QString &path);
    AppIdentity identity(const QString &bundlePath, const std::optional<QString> &fallbackBundleIdentifier) const;
    /// The bundles below the search roots that declare the identifier, the one found last first.
    QStringList indexedBundlePaths(const QString &bundleIdentifier);
    std::optional<QString> enclosingAppBundlePath(const QString &path);
    /// Identifier to bundle paths in the order the walk found them (a path found again moves to the end).
    QHash<QString, QStringList> buildBundleIndex();
    /// Indexes the bundles below the search root whose listing `rootStamp` is.
    void collectAppBundles(const QString &searchRoot, const FileStamps::Stamp &rootStamp,
                           QHash<QString, QStringList> &index);
    /// Whether something exists at `path`, recorded.
    bool exists(const QString &path);

    SystemRoot m_root;
    const ApplicationLocator &m_locator;
    const CodeSigning *m_signing;
    InfoPlistCache *m_infoPlists = nullptr;
    QStringList m_searchRoots;
    /// A client as the answers are kept by: its type (or its absence) and its text, shared with the caller's
    /// rather than copied into a key of both, which would hold each client's text once more.
    struct ClientKey
    {
        std::optional<qint64> clientType;
        QString client;
        friend bool operator==(const ClientKey &, const ClientKey &) = default;
        friend size_t qHash(const ClientKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.clientType.has_value(), key.clientType.value_or(0), key.client);
        }
    };
    /// Answers this scan used, and answers of the last scan that this one has not (yet) used.
    QHash<ClientKey, AppIdentity> m_cache;
    QHash<ClientKey, AppIdentity> m_unusedCache;
    std::optional<QHash<QString, QStringList>> m_bundleIndex;
    QHash<QString, QStringList> m_sharedIdentifiers;
    /// What the answers kept were drawn from, beyond the system's lookup and the index: the client paths, and
    /// the files of each bundle validated to choose between bundles that share an identifier.
    FileStamps m_stamps;
    /// What the index of bundles below the search roots was drawn from.
    FileStamps m_indexStamps;
    /// The bundles validated in this scan, by path.
    std::unordered_map<QString, SignatureChecker::ValidatedCode> m_validated;
};
