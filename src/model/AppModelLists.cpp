// The grant lists of AppModel: what the review, High risk and overview pages and the report list,
// the search over them, and the orders they are sorted in.

#include "AppModel.h"

#include "platform/TextOrder.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Grants whose riskRank is at or above this value count as high risk, both for the High risk
// filter and for highRiskGrants.
constexpr qint64 highRiskRank = 80;
// Compared with a grant's state in isReviewChange, where a turned-off grant is listed only if its
// state is exactly this text.
const auto deniedState = u"denied"_s;

/// What the grant orders compare, computed once per grant before a sort.
struct SortKey
{
    QString loweredName; ///< app name lower-cased in the current locale, in plain-order form
    QString permission;  ///< plain-order forms from here on
    QString name;
    QString modified;    ///< empty without a date
    qint64 risk = 0;
    // 4 is the rank of a grant with no change marker, so in the change order unmarked grants
    // follow every marked one.
    int changeRank = 4;
};

// Ranks for the change order: Disabled 0, New 1, Changed 2, AppRemoved 3, and 4 for a grant
// without a marker.
int changeRank(const AppModel::ChangeMarkers &markers, const Grant &grant)
{
    const auto marker = markers.constFind(grant.journalKey());
    if (marker == markers.cend())
        return 4;
    switch (*marker) {
    case GrantChangeKind::Disabled:
        return 0;
    case GrantChangeKind::New:
        return 1;
    case GrantChangeKind::Changed:
        return 2;
    case GrantChangeKind::AppRemoved:
        return 3;
    }
    // A marker value outside the listed cases ranks like an unmarked grant.
    return 4;
}

// Every key of one sort is built with the same locale, so lower-casing is consistent within that
// sort. For an app named "Zoom", loweredName is the plain key of "zoom" and name is the plain key
// of "Zoom".
SortKey sortKey(const Grant &grant, const AppModel::ChangeMarkers &markers, const QLocale &locale)
{
    const QString name = grant.app.bestDisplayName();
    return {TextOrder::plainKey(locale.toLower(name)), TextOrder::plainKey(grant.permission),
            TextOrder::plainKey(name), TextOrder::plainKey(grant.lastModified.value_or(QString())),
            grant.riskRank, changeRank(markers, grant)};
}

// Case-insensitive name first, then permission, then the name as written. Two grants of "Mail" are
// ordered by permission, and "zoom" and "Zoom" still get a fixed order from the last comparison.
bool appBefore(const SortKey &a, const SortKey &b)
{
    if (const int order = TextOrder::compareKeys(a.loweredName, b.loweredName))
        return order < 0;
    if (const int order = TextOrder::compareKeys(a.permission, b.permission))
        return order < 0;
    return TextOrder::compareKeys(a.name, b.name) < 0;
}

// Higher risk comes first, so a grant ranked 90 precedes one ranked 40. Equal risk falls back to
// the app order.
bool riskBefore(const SortKey &a, const SortKey &b)
{
    if (a.risk != b.risk)
        return a.risk > b.risk;
    return appBefore(a, b);
}

bool recentBefore(const SortKey &a, const SortKey &b)
{
    // Later texts first; the empty text of an undated grant follows every date.
    if (const int order = TextOrder::compareKeys(a.modified, b.modified))
        return order > 0;
    // Grants with the same date text are ordered by risk, then by app.
    if (a.risk != b.risk)
        return a.risk > b.risk;
    return appBefore(a, b);
}

// A Disabled grant (rank 0) precedes a New one (rank 1) whatever their dates. Within one rank the
// most recent comes first.
bool changeBefore(const SortKey &a, const SortKey &b)
{
    if (a.changeRank != b.changeRank)
        return a.changeRank < b.changeRank;
    return recentBefore(a, b);
}

// Unlike appBefore, there is no lower-cased name step: the order is permission, then the name as
// written.
bool permissionBefore(const SortKey &a, const SortKey &b)
{
    if (const int order = TextOrder::compareKeys(a.permission, b.permission))
        return order < 0;
    return TextOrder::compareKeys(a.name, b.name) < 0;
}

using Before = bool (*)(const SortKey &, const SortKey &);

Before orderOf(GrantSort sort)
{
    switch (sort) {
    case GrantSort::risk:
        return riskBefore;
    case GrantSort::recent:
        return recentBefore;
    case GrantSort::app:
        return appBefore;
    case GrantSort::permission:
        return permissionBefore;
    case GrantSort::change:
        return changeBefore;
    }
    // A sort value outside the listed cases falls back to the risk order.
    return riskBefore;
}

/// A stable sort of the grants by keys computed once each.
QList<Grant> sorted(const QList<Grant> &grants, const AppModel::ChangeMarkers &markers, Before before)
{
    // Each key is paired with the grant's index, so only the small pairs move during the sort.
    // stable_sort keeps grants with equal keys in their input order, and the grants are copied
    // once at the end by index.
    const QLocale locale;
    QList<std::pair<SortKey, qsizetype>> keyed;
    keyed.reserve(grants.size());
    for (qsizetype i = 0; i < grants.size(); ++i)
        keyed.append({sortKey(grants.at(i), markers, locale), i});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [before](const auto &a, const auto &b) { return before(a.first, b.first); });
    QList<Grant> result;
    result.reserve(grants.size());
    for (const auto &entry : std::as_const(keyed))
        result.append(grants.at(entry.second));
    return result;
}

/// How many of the granted grants among `grants` pass `test`.
template <typename Test> qsizetype countGranted(const QList<Grant> &grants, Test test)
{
    // test is called only for granted grants, because the && stops at the first false.
    return std::count_if(grants.cbegin(), grants.cend(),
                         [&test](const Grant &grant) { return grant.isGranted() && test(grant); });
}

} // namespace

bool AppModel::isEverydayVisible(const Grant &grant) const
{
    // When all permissions are shown, every grant passes, not only the everyday ones.
    return m_showAllPermissions || grant.isEverydayPermission();
}

QList<Grant> AppModel::sortedByRisk(QList<Grant> grants) const
{
    return sorted(grants, m_changeMarkers, riskBefore);
}

bool AppModel::isMissingAppOrFile(const Grant &grant) const
{
    return isAppMissing(grant.app);
}

bool AppModel::searchMatches(const Grant &grant) const
{
    const QString search = TextOrder::trimmedSearch(m_searchText);
    // A search that is empty after trimming matches every grant.
    if (search.isEmpty())
        return true;
    QStringList candidates{grant.permission, grant.app.bestDisplayName(), grant.app.bestIdentifier()};
    // An automation grant also matches on its target's name and identifier, so searching for the
    // target app finds it.
    if (grant.automationTarget)
        candidates << grant.automationTarget->bestDisplayName() << grant.automationTarget->bestIdentifier();
    return std::any_of(candidates.cbegin(), candidates.cend(),
                       [&search](const QString &text) { return TextOrder::matchesSearch(text, search); });
}

bool AppModel::permissionNeedsReview(const Grant &grant) const
{
    // A grant without an entry has the fresh one of `entry`: status unknown, no review date, nothing due.
    // Lists ask this of every grant on every redraw, so that entry is not made.
    if (m_journalEntries.isEmpty())
        return false;
    const auto stored = m_journalEntries.constFind(grant.journalKey());
    if (stored == m_journalEntries.cend())
        return false;
    // The entry needs review when isReviewDue holds at the current time, or whenever its status is
    // RemoveSoon, whatever its date.
    return stored->isReviewDue(QDateTime::currentDateTimeUtc()) || stored->status == JournalStatus::RemoveSoon;
}

int AppModel::permissionReviewCount(const QList<Grant> &grants) const
{
    return int(std::count_if(grants.cbegin(), grants.cend(),
                             [this](const Grant &grant) { return permissionNeedsReview(grant); }));
}

bool AppModel::filterMatches(const Grant &grant, GrantFilter filter) const
{
    switch (filter) {
    case GrantFilter::all:
        return true;
    case GrantFilter::changes:
        return m_changeMarkers.contains(grant.journalKey());
    case GrantFilter::missingApp:
        return isMissingAppOrFile(grant);
    case GrantFilter::needsNote:
        // A grant without a stored entry gets a fresh one from entry with an empty note, so it
        // matches needsNote. Its Unknown status means it matches neither reviewLater nor
        // removeSoon.
        return entry(grant).note.trimmed().isEmpty();
    case GrantFilter::reviewDue:
        return entry(grant).isReviewDue(QDateTime::currentDateTimeUtc());
    case GrantFilter::reviewLater:
        return entry(grant).status == JournalStatus::ReviewLater;
    case GrantFilter::removeSoon:
        return entry(grant).status == JournalStatus::RemoveSoon;
    case GrantFilter::highRisk:
        return grant.riskRank >= highRiskRank;
    }
    return true;
}

bool AppModel::isHiddenAsTrusted(const Grant &grant) const
{
    return m_hideTrustedApps && isTrusted(grant.app.bestIdentifier());
}

QList<Grant> AppModel::visibleGrants() const
{
    QList<Grant> visible;
    visible.reserve(m_result.grants.size());
    // Straight from the scan: a list of the granted ones first would copy every grant once more.
    for (const Grant &grant : m_result.grants) {
        // The search is not applied here; needsAttentionGrants and highRiskGrants apply it
        // themselves.
        if (!grant.isGranted() || !isEverydayVisible(grant))
            continue;
        if (m_hideDeletedApps && isMissingAppOrFile(grant))
            continue;
        if (isHiddenAsTrusted(grant))
            continue;
        visible.append(grant);
    }
    return visible;
}

QList<Grant> AppModel::needsAttentionGrants() const
{
    QList<Grant> grants;
    for (const Grant &grant : visibleGrants()) {
        if (permissionNeedsReview(grant) && searchMatches(grant))
            grants.append(grant);
    }
    return sortedByRisk(grants);
}

QList<Grant> AppModel::highRiskGrants() const
{
    QList<Grant> grants;
    for (const Grant &grant : visibleGrants()) {
        if (grant.riskRank >= highRiskRank && searchMatches(grant))
            grants.append(grant);
    }
    return sortedByRisk(grants);
}

// Whether the grant is granted is not tested here. The lists iterate grantedGrants, and the counts
// go through countGranted.
bool AppModel::isPermissionAttention(const Grant &grant) const
{
    if (!isEverydayVisible(grant))
        return false;
    if (m_hideDeletedApps && isMissingAppOrFile(grant))
        return false;
    return permissionNeedsReview(grant);
}

QList<Grant> AppModel::permissionAttentionGrants() const
{
    QList<Grant> grants;
    // No search and no hiding of trusted apps here. visiblePermissionAttentionGrants removes
    // trusted apps afterwards.
    for (const Grant &grant : grantedGrants()) {
        if (isPermissionAttention(grant))
            grants.append(grant);
    }
    return sortedByRisk(grants);
}

QList<Grant> AppModel::visiblePermissionAttentionGrants() const
{
    QList<Grant> grants = permissionAttentionGrants();
    grants.removeIf([this](const Grant &grant) { return isHiddenAsTrusted(grant); });
    return grants;
}

bool AppModel::isReviewChange(const Grant &grant) const
{
    // With no markers at all, no grant can be a review change, so the per-grant lookup is skipped.
    if (m_changeMarkers.isEmpty() || !isEverydayVisible(grant))
        return false;
    const auto marker = m_changeMarkers.constFind(grant.journalKey());
    if (marker == m_changeMarkers.cend())
        return false;
    // A turned-off grant is denied now; it is listed so that its marker is seen before it is accepted.
    if (!grant.isGranted() && !(*marker == GrantChangeKind::Disabled && grant.state == deniedState))
        return false;
    // A grant whose app was removed stays listed even while deleted apps are hidden.
    if (*marker != GrantChangeKind::AppRemoved && m_hideDeletedApps && isMissingAppOrFile(grant))
        return false;
    // Trusted apps are hidden here as in the other lists, even when their grant has a marker.
    return !isHiddenAsTrusted(grant);
}

QList<Grant> AppModel::reviewChangeGrants() const
{
    QList<Grant> grants;
    // All grants are scanned, not only granted ones, so a turned-off grant that passes
    // isReviewChange appears in the list.
    for (const Grant &grant : std::as_const(m_result.grants)) {
        if (isReviewChange(grant))
            grants.append(grant);
    }
    return sorted(grants, m_changeMarkers, changeBefore);
}

qsizetype AppModel::reviewChangeCount() const
{
    // Uses the same predicate as reviewChangeGrants, so the count equals that list's length.
    return std::count_if(m_result.grants.cbegin(), m_result.grants.cend(),
                         [this](const Grant &grant) { return isReviewChange(grant); });
}

qsizetype AppModel::permissionAttentionCount() const
{
    // Counts granted grants that pass the same test used for permissionAttentionGrants, without
    // hiding trusted apps.
    return countGranted(m_result.grants, [this](const Grant &grant) { return isPermissionAttention(grant); });
}

qsizetype AppModel::visiblePermissionAttentionCount() const
{
    // Adds the trusted-app hiding, matching the test used for visiblePermissionAttentionGrants.
    return countGranted(m_result.grants, [this](const Grant &grant) {
        return isPermissionAttention(grant) && !isHiddenAsTrusted(grant);
    });
}

QList<Grant> AppModel::filteredGrants() const
{
    QList<Grant> grants;
    // Filter and search run over every grant of the scan, granted or not. The result is sorted in
    // the order currently selected.
    for (const Grant &grant : std::as_const(m_result.grants)) {
        if (filterMatches(grant, m_selectedFilter) && searchMatches(grant))
            grants.append(grant);
    }
    return sorted(grants, m_changeMarkers, orderOf(m_selectedSort));
}

bool AppModel::compareApp(const Grant &a, const Grant &b) const
{
    // Both keys are rebuilt on every call, which suits one comparison. A list sort goes through
    // sorted, which builds each key only once.
    const QLocale locale;
    return appBefore(sortKey(a, m_changeMarkers, locale), sortKey(b, m_changeMarkers, locale));
}

bool AppModel::compareRecent(const Grant &a, const Grant &b) const
{
    const QLocale locale;
    return recentBefore(sortKey(a, m_changeMarkers, locale), sortKey(b, m_changeMarkers, locale));
}

bool AppModel::compareChange(const Grant &a, const Grant &b) const
{
    const QLocale locale;
    return changeBefore(sortKey(a, m_changeMarkers, locale), sortKey(b, m_changeMarkers, locale));
}
