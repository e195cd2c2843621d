// The groups of AppModel: apps with their grants, permissions with their apps, and extensions by
// kind or by owning app.

#include "AppModel.h"
#include "GrantGroups.h"

#include "platform/TextOrder.h"

#include <QHash>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Builds the grouped views that the pages show: apps with their granted and denied grants from the
// scan result, permissions with the apps that hold them, and installed extensions by kind or by
// owning app. Each builder recomputes from m_result or m_extensions on every call and keeps no
// cached state. The filtered and selected variants call a builder, then narrow the result by the
// search text and the hide and high-risk flags. Groups and their members are ordered by risk rank,
// highest first, then by localized case-insensitive name. Stable sorts keep scan order among equal
// entries. groupedInOrder is the shared step that buckets items by key in first-seen order.
constexpr qint64 highRiskRank = 80;
// Owner keys for entries that have no parent app path. Entries that an app owns are keyed by that
// app's path instead.
const QString systemGroupKey = u"__system__"_s;
const QString unownedGroupKey = u"__unowned__"_s;

/// The by-app group key of an entry: its owning app; else macOS for Apple's own entries, and one group
/// for the rest, which no installed app owns but are not part of the system either (a driver or a
/// network extension whose app is gone, a virtual camera installed on its own).
QString ownerGroupKey(const InstalledExtension &extension)
{
    if (extension.parentAppPath)
        return *extension.parentAppPath;
    // The prefix test ignores case, so an identifier starting with com.Apple. also counts as
    // system.
    return extension.extensionBundleID.startsWith(u"com.apple."_s, Qt::CaseInsensitive) ? systemGroupKey
                                                                                           : unownedGroupKey;
}

// One row of the kind table. The label must equal an extension's typeLabel to be found; the symbol
// and description are used for that type's group.
struct ExtensionKind
{
    QString label;
    QString symbol;
    QString description;
};

const QList<ExtensionKind> &extensionKinds()
{
    // Built once, on first use. The order of this list does not set the group order, which comes
    // from each extension's typeOrder.
    static const QList<ExtensionKind> kinds{
        {u"Actions"_s, u"bolt"_s, u"Offer quick actions on selected content."_s},
        {u"Camera Extensions"_s, u"camera"_s, u"Provide a virtual camera other apps can use (system extension)."_s},
        {u"Dock Tiles"_s, u"dock.rectangle"_s, u"Customize the app's Dock icon with badges, menus, or previews."_s},
        {u"Driver Extensions"_s, u"cpu"_s, u"Provide device drivers that run in user space (system extension)."_s},
        {u"File Providers"_s, u"cloud"_s, u"Provide files (e.g. cloud storage) that show up in Finder."_s},
        {u"File System Extensions"_s, u"externaldrive"_s,
         u"Let macOS mount and read additional disk / file-system formats."_s},
        {u"Finder"_s, u"wand.and.stars"_s, u"Add Quick Actions to Finder's preview pane and right-click menu."_s},
        {u"Network Extensions"_s, u"network"_s, u"Filter, tunnel, or proxy network traffic (VPNs, content filters)."_s},
        {u"Photos Editing"_s, u"photo"_s, u"Edit images from inside the Photos app."_s},
        {u"Quick Look"_s, u"eye"_s, u"Provide previews and thumbnails for file types."_s},
        {u"Sharing"_s, u"square.and.arrow.up"_s, u"Add destinations to the system Share menu."_s},
        {u"Spotlight"_s, u"magnifyingglass"_s, u"Index app content so it appears in Spotlight search."_s},
        {u"Audio Plug-ins"_s, u"waveform"_s, u"Provide audio effects or instruments to other apps."_s},
    };
    return kinds;
}

const ExtensionKind *extensionKind(const QString &label)
{
    const auto &kinds = extensionKinds();
    const auto found =
        std::find_if(kinds.cbegin(), kinds.cend(), [&label](const ExtensionKind &kind) { return kind.label == label; });
    // Returns null for a label that is not in the table. The callers then supply their generic
    // symbol and description.
    return found == kinds.cend() ? nullptr : &*found;
}

bool byRiskDescending(const Grant &a, const Grant &b)
{
    return a.riskRank > b.riskRank;
}

qint64 highestRank(const AppGroup &group)
{
    // `granted` is sorted highest first and never empty in a listed group.
    return group.granted.isEmpty() ? ServiceInfo::unknownRiskRank : group.granted.first().riskRank;
}

/// Items in the order of first appearance of their keys, each key's items in their own order.
template<typename T, typename KeyOf>
QList<QList<T>> groupedInOrder(const QList<T> &items, KeyOf keyOf)
{
    // Maps each key to the index of its group. Example: items a1, b1, a2 with keys A, B, A give
    // [[a1, a2], [b1]].
    QHash<QString, qsizetype> indexOfKey;
    QList<QList<T>> groups;
    for (const T &item : items) {
        const QString key = keyOf(item);
        const auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.cend()) {
            indexOfKey.insert(key, groups.size());
            groups.append(QList<T>{item});
        } else {
            groups[*found].append(item);
        }
    }
    return groups;
}

bool extensionNameBefore(const InstalledExtension &a, const InstalledExtension &b)
{
    return TextOrder::compareLocalizedCaseInsensitive(a.displayName, b.displayName) < 0;
}

} // namespace

RiskBand AppGroup::highestRiskBand() const
{
    // An app with no granted grants counts as low risk.
    if (granted.isEmpty())
        return RiskBand::Low;
    // Uses max_element rather than the first element, so this does not rely on granted being
    // sorted.
    const auto highest = std::max_element(granted.cbegin(), granted.cend(), [](const Grant &a, const Grant &b) {
        return a.riskRank < b.riskRank;
    });
    return riskBandFromRank(highest->riskRank);
}

QString extensionTypeSymbol(const QString &typeLabel)
{
    const ExtensionKind *kind = extensionKind(typeLabel);
    return kind ? kind->symbol : u"puzzlepiece.extension"_s;
}

QString extensionTypeDescription(const QString &typeLabel)
{
    const ExtensionKind *kind = extensionKind(typeLabel);
    return kind ? kind->description : u"App extension registered with macOS."_s;
}

QStringList AppModel::otherBundlesDeclaring(const AppGroup &group) const
{
    // Starts from every bundle path recorded as declaring the group's identifier, then removes the
    // group's own path, leaving only the other copies.
    QStringList paths = m_result.sharedIdentifiers.value(group.identifier);
    if (group.path)
        paths.removeAll(*group.path);
    return paths;
}

QList<AppGroup> AppModel::appGroups() const
{
    // One pass in scan order: each app's group is made at its first grant (which names it) and every
    // shown grant is copied once, straight into its group. The apps page reads this on every keystroke.
    QHash<QString, qsizetype> groupOfApp;
    groupOfApp.reserve(m_result.grants.size());
    QList<AppGroup> groups;
    for (const Grant &grant : std::as_const(m_result.grants)) {
        const QString key = grant.app.bestIdentifier();
        auto found = groupOfApp.constFind(key);
        if (found == groupOfApp.cend()) {
            // A group is created even when the grant that creates it is hidden. So an app's first
            // grant in scan order sets its name and path, whatever its visibility.
            found = groupOfApp.insert(key, groups.size());
            AppGroup &group = groups.emplaceBack();
            group.id = key;
            group.identifier = key;
            group.name = grant.app.bestDisplayName();
            group.path = grant.app.path;
        }
        // Hidden grants are left out of both lists.
        if (!isEverydayVisible(grant))
            continue;
        AppGroup &group = groups[*found];
        (grant.isGranted() ? group.granted : group.denied).append(grant);
    }
    // Apps with only denied or hidden grants are dropped, which is what lets highestRank treat
    // granted as non-empty.
    groups.removeIf([](const AppGroup &group) { return group.granted.isEmpty(); });
    for (AppGroup &group : groups) {
        std::stable_sort(group.granted.begin(), group.granted.end(), byRiskDescending);
        std::stable_sort(group.denied.begin(), group.denied.end(), byRiskDescending);
    }
    // Example: groups whose top ranks are 90 and 60 sort with 90 first. Two groups at 90 are
    // ordered by name.
    std::stable_sort(groups.begin(), groups.end(), [](const AppGroup &a, const AppGroup &b) {
        if (highestRank(a) != highestRank(b))
            return highestRank(a) > highestRank(b);
        return TextOrder::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    });
    return groups;
}

QString AppModel::displayName(const QString &appKey) const
{
    // Searches the listed app groups first, then all granted grants, so an app dropped from the
    // groups can still be named. If nothing matches, the key itself is returned. Each call
    // rebuilds appGroups.
    for (const AppGroup &group : appGroups()) {
        if (group.id == appKey)
            return group.name;
    }
    for (const Grant &grant : grantedGrants()) {
        if (grant.app.bestIdentifier() == appKey)
            return grant.app.bestDisplayName();
    }
    return appKey;
}

QList<AppGroup> AppModel::trustedAppGroups() const
{
    QList<AppGroup> groups = appGroups();
    groups.removeIf([this](const AppGroup &group) { return !isTrusted(group.id); });
    return groups;
}

QList<AppGroup> AppModel::filteredAppGroups() const
{
    const QString search = TextOrder::trimmedSearch(m_searchText);
    QList<AppGroup> groups = appGroups();
    groups.removeIf([&](const AppGroup &group) {
        // Only the group's path is passed to isAppMissing; the other identity fields are left
        // empty.
        if (m_hideDeletedApps && isAppMissing(AppIdentity{std::nullopt, std::nullopt, group.path}))
            return true;
        if (m_hideTrustedApps && isTrusted(group.id))
            return true;
        if (m_appsHighRiskOnly && highestRank(group) < highRiskRank)
            return true;
        // An empty search keeps the group. Otherwise the group's name or identifier must match.
        return !search.isEmpty() && !TextOrder::matchesSearch(group.name, search) &&
               !TextOrder::matchesSearch(group.identifier, search);
    });
    return groups;
}

QList<PermissionGroup> AppModel::permissionGroups() const
{
    QList<Grant> visible = visibleGrants();
    // Each group's grants go by app name. Each distinct name is collated once, and the sort moves
    // positions, not grants: a few hundred apps hold thousands of grants.
    QStringList names;
    QHash<QString, int> nameIndex;
    QList<int> nameOf;
    nameOf.reserve(visible.size());
    for (const Grant &grant : visible) {
        const QString name = grant.app.bestDisplayName();
        const auto found = nameIndex.constFind(name);
        if (found != nameIndex.cend()) {
            nameOf.append(*found);
            continue;
        }
        // Example: the names Zoe, anna, Zoe give names [Zoe, anna] and nameOf [0, 1, 0]. Each
        // grant then sorts by the rank of its name index.
        nameIndex.insert(name, int(names.size()));
        nameOf.append(int(names.size()));
        names.append(name);
    }
    const QList<int> nameRank = TextOrder::localizedCaseInsensitiveRanks(names);
    QList<qsizetype> positions(visible.size());
    // positions holds the indices 0 to n-1 into visible. Grouping and sorting work on these
    // indices.
    std::iota(positions.begin(), positions.end(), 0);

    QList<PermissionGroup> groups;
    const auto byService =
        groupedInOrder(positions, [&visible](qsizetype position) { return visible.at(position).service; });
    for (QList<qsizetype> members : byService) {
        // The header fields come from the group's first grant in scan order. That grant is picked
        // before the members are reordered.
        const Grant &first = visible.at(members.first());
        std::stable_sort(members.begin(), members.end(), [&](qsizetype a, qsizetype b) {
            return nameRank.at(nameOf.at(a)) < nameRank.at(nameOf.at(b));
        });
        // Built before this group's grants are moved out, while first still refers to a grant that
        // has not been moved.
        PermissionGroup group{first.service,     first.permission,
                              first.explanation, riskBandFromRank(first.riskRank),
                              first.riskRank,    {}};
        group.grants.reserve(members.size());
        // Each grant is in one group only: moved, not copied.
        for (const qsizetype member : std::as_const(members))
            group.grants.append(std::move(visible[member]));
        groups.append(std::move(group));
    }
    // A permission's rank is its first grant's rank. Equal ranks are ordered by permission name.
    std::stable_sort(groups.begin(), groups.end(), [](const PermissionGroup &a, const PermissionGroup &b) {
        if (a.riskRank != b.riskRank)
            return a.riskRank > b.riskRank;
        return TextOrder::compareLocalizedCaseInsensitive(a.displayName, b.displayName) < 0;
    });
    return groups;
}

QList<PermissionGroup> AppModel::filteredPermissionGroups() const
{
    const QString search = TextOrder::trimmedSearch(m_searchText);
    QList<PermissionGroup> groups = permissionGroups();
    // With no search, every group is kept whole.
    if (search.isEmpty())
        return groups;
    QList<PermissionGroup> kept;
    for (PermissionGroup &group : groups) {
        // A group whose permission name matches keeps all its grants. Otherwise only grants whose
        // app name or identifier matches stay, and a group left empty is dropped.
        if (TextOrder::matchesSearch(group.displayName, search)) {
            kept.append(group);
            continue;
        }
        group.grants.removeIf([&search](const Grant &grant) {
            return !TextOrder::matchesSearch(grant.app.bestDisplayName(), search) &&
                   !TextOrder::matchesSearch(grant.app.bestIdentifier(), search);
        });
        if (!group.grants.isEmpty())
            kept.append(group);
    }
    return kept;
}

// Returns the group whose id equals service, or the first group when service is unset or not
// found. It returns nothing only when there are no groups.
std::optional<PermissionGroup> selectedPermissionGroup(const QList<PermissionGroup> &groups,
                                                       const std::optional<QString> &service)
{
    if (groups.isEmpty())
        return std::nullopt;
    if (service) {
        for (const PermissionGroup &group : groups) {
            if (group.id == *service)
                return group;
        }
    }
    return groups.first();
}

std::optional<PermissionGroup> AppModel::selectedPermissionGroup() const
{
    // Works on the filtered list, so a selection hidden by the search falls back to the first
    // visible group.
    return ::selectedPermissionGroup(filteredPermissionGroups(), m_selectedPermissionService);
}

QList<ExtensionGroup> AppModel::extensionGroups() const
{
    QList<ExtensionGroup> groups;
    if (m_extensionGrouping == ExtensionGrouping::byExtension) {
        const auto byType =
            groupedInOrder(m_extensions, [](const InstalledExtension &extension) { return extension.typeLabel; });
        for (QList<InstalledExtension> items : byType) {
            std::stable_sort(items.begin(), items.end(), extensionNameBefore);
            const InstalledExtension &first = items.first();
            // The group id is "type|" plus the label. The order is the first member's typeOrder,
            // and unknown labels get the generic symbol and description.
            groups.append({u"type|"_s + first.typeLabel, first.typeLabel, extensionTypeDescription(first.typeLabel),
                           std::nullopt, extensionTypeSymbol(first.typeLabel), first.typeOrder, items});
        }
        // Types are ordered by typeOrder alone. The stable sort keeps first-seen order among equal
        // values.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const ExtensionGroup &a, const ExtensionGroup &b) { return a.order < b.order; });
        return groups;
    }

    const auto byOwner = groupedInOrder(m_extensions, ownerGroupKey);
    for (QList<InstalledExtension> items : byOwner) {
        // A copy taken before sorting. Every entry in the group shares the same owner key, so the
        // key test below gets the same answer whichever entry is first.
        const InstalledExtension first = items.first();
        std::stable_sort(items.begin(), items.end(), [](const InstalledExtension &a, const InstalledExtension &b) {
            if (a.typeOrder != b.typeOrder)
                return a.typeOrder < b.typeOrder;
            return extensionNameBefore(a, b);
        });
        // The apps first, then the extensions no app owns, and macOS last.
        if (const QString key = ownerGroupKey(first); key == systemGroupKey) {
            // Order 2 puts macOS last, order 1 puts unowned extensions just before it, and app
            // groups use 0 and are then ordered by title.
            groups.append({u"app|"_s + systemGroupKey, u"macOS"_s, u"Built-in system extensions"_s, std::nullopt,
                           u"apple.logo"_s, 2, items});
        } else if (key == unownedGroupKey) {
            groups.append({u"app|"_s + unownedGroupKey, u"Other extensions"_s, u"No installed app owns these"_s,
                           std::nullopt, u"puzzlepiece.extension"_s, 1, items});
        } else {
            // parentAppPath is present here, because entries without one get one of the two fixed
            // keys. The title is the first entry's displayName, and the subtitle is the parent
            // bundle identifier, or empty when unknown.
            groups.append({u"app|"_s + *first.parentAppPath, first.displayName, first.parentBundleID.value_or(QString()),
                           first.parentAppPath, std::nullopt, 0, items});
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const ExtensionGroup &a, const ExtensionGroup &b) {
        if (a.order != b.order)
            return a.order < b.order;
        return TextOrder::compareLocalizedCaseInsensitive(a.title, b.title) < 0;
    });
    return groups;
}

std::optional<ExtensionGroup> AppModel::selectedExtensionGroup() const
{
    const QList<ExtensionGroup> groups = extensionGroups();
    if (groups.isEmpty())
        return std::nullopt;
    // A saved group id that no longer exists falls back to the first group.
    if (m_selectedExtensionGroupID) {
        for (const ExtensionGroup &group : groups) {
            if (group.id == *m_selectedExtensionGroupID)
                return group;
        }
    }
    return groups.first();
}
