// Journal edits and review marking of AppModel: the user's notes, statuses and review dates, and
// accepting changes into the reviewed baseline.

#include "AppModel.h"

#include "core/JournalStore.h"
#include "core/ScanSnapshotStore.h"
#include "core/StoreError.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int reviewLaterDays = 90;
constexpr QStringView changesBlockedText = u"Resolve scan issues before marking changes reviewed.";

/// The current entry with a new status; a first "review later" gets a date.
JournalStore::Edit withStatus(const JournalEntry &current, JournalStatus status)
{
    std::optional<QDateTime> reviewDate = current.reviewDate;
    // Calendar days in the user's time zone: the time of day stays across a change of daylight time.
    if (status == JournalStatus::ReviewLater && !reviewDate)
        reviewDate = QDateTime::currentDateTime().addDays(reviewLaterDays).toUTC();
    return JournalStore::Edit{current.key, current.note, status, reviewDate};
}

} // namespace

JournalEntry AppModel::entry(const Grant &grant) const
{
    const QString key = grant.journalKey();
    const auto stored = m_journalEntries.constFind(key);
    if (stored != m_journalEntries.cend())
        return *stored;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return JournalEntry{key, QString(), JournalStatus::Unknown, now, now, std::nullopt};
}

void AppModel::saveJournal(const std::function<void()> &write)
{
    try {
        write();
    } catch (const StoreError &error) {
        // A single edit stays in the store's memory for the next good save; a batch leaves nothing there.
        setJournalError(u"Journal save failed: "_s + error.printedForm());
        return;
    }
    setJournalEntries(m_journalStore->entries());
    setJournalError(std::nullopt);
}

void AppModel::updateNote(const QString &note, const Grant &grant)
{
    const JournalEntry current = entry(grant);
    saveJournal([&] { m_journalStore->upsertEntry(grant, note, current.status, current.reviewDate); });
}

void AppModel::updateStatus(JournalStatus status, const Grant &grant)
{
    const JournalStore::Edit edit = withStatus(entry(grant), status);
    saveJournal([&] { m_journalStore->upsertEntry(grant, edit.note, edit.status, edit.reviewDate); });
}

void AppModel::updateReviewDate(const QDateTime &reviewDate, const Grant &grant)
{
    const QString note = entry(grant).note;
    saveJournal([&] { m_journalStore->upsertEntry(grant, note, JournalStatus::ReviewLater, reviewDate); });
}

bool AppModel::markExpected(const QList<Grant> &grants)
{
    QSet<QString> keys;
    QList<JournalStore::Edit> edits;
    edits.reserve(grants.size());
    for (const Grant &grant : grants) {
        edits.append(withStatus(entry(grant), JournalStatus::Expected));
        keys.insert(edits.constLast().key);
    }
    // One write for all the grants: every status is saved, or none.
    const JournalEntries unmarked = m_journalStore->entries();
    if (!edits.isEmpty())
        saveJournal([&] { m_journalStore->upsertEntries(edits); });
    if (m_journalError)
        return false;

    QSet<QString> changed(m_changeMarkers.keyBegin(), m_changeMarkers.keyEnd());
    for (const GrantSnapshotEntry &removed : std::as_const(m_removedGrants))
        changed.insert(removed.key);
    if (changed.intersects(keys)) {
        // Refused, the statuses stay saved: the changes can be accepted once the scan issues are gone.
        if (!reviewMarkingAllowed(changesBlockedText.toString()))
            return false;
        // Failed, they go: a status of Expected beside a change still listed would say it was reviewed.
        if (!acceptChanges(keys)) {
            restoreJournal(unmarked);
            return false;
        }
    }

    clearSelectionAmong(keys);
    return true;
}

void AppModel::restoreJournal(const JournalEntries &entries)
{
    try {
        m_journalStore->restore(entries);
    } catch (const StoreError &error) {
        const StoreError stays = error.withNote(
            u"The permissions just marked Expected stay so in the journal, though their changes were not "
            "marked reviewed."_s);
        setJournalError(u"Journal save failed: "_s + stays.printedForm());
        return;
    }
    setJournalEntries(m_journalStore->entries());
}

void AppModel::clearSelectionAmong(const QSet<QString> &journalKeys)
{
    if (!m_selectedGrantID)
        return;
    for (const Grant &grant : std::as_const(m_result.grants)) {
        if (grant.id() == *m_selectedGrantID) {
            if (journalKeys.contains(grant.journalKey()))
                setSelectedGrantID(std::nullopt);
            return;
        }
    }
}

bool AppModel::reviewMarkingAllowed(const QString &blockedText)
{
    if (blockingScanIssues().isEmpty())
        return true;
    setActionMessage(permissionDataNeedsFDA()
                         ? u"Grant Full Disk Access first. There isn't any permission data to save as a baseline yet."_s
                         : blockedText);
    return false;
}

bool AppModel::markReviewed(const QSet<QString> &keys)
{
    return reviewMarkingAllowed(changesBlockedText.toString()) && acceptChanges(keys);
}

bool AppModel::acceptChanges(const QSet<QString> &keys)
{
    QSet<QString> accepted;
    for (const QString &key : keys) {
        if (m_changeMarkers.contains(key))
            accepted.insert(key);
    }
    for (const GrantSnapshotEntry &removed : std::as_const(m_removedGrants)) {
        if (keys.contains(removed.key))
            accepted.insert(removed.key);
    }
    if (accepted.isEmpty())
        return true;

    try {
        m_snapshotStore->acknowledgeChanges(accepted, grantedResult(), unreadSourceRows(), presentApps());
    } catch (const StoreError &error) {
        setSnapshotError(u"Snapshot failed: "_s + error.localizedDescription());
        return false;
    }

    ChangeMarkers markers = m_changeMarkers;
    for (const QString &key : std::as_const(accepted))
        markers.remove(key);
    setChangeMarkers(markers);
    QList<GrantSnapshotEntry> removed = m_removedGrants;
    removed.removeIf([&accepted](const GrantSnapshotEntry &row) { return accepted.contains(row.key); });
    setRemovedGrants(removed);

    clearSelectionAmong(accepted);
    setSnapshotError(std::nullopt);
    return true;
}

void AppModel::markReviewed()
{
    if (!reviewMarkingAllowed(u"Resolve scan issues before marking this scan reviewed."_s))
        return;
    try {
        // The rows of a source that could not be read stay as they were reviewed.
        m_snapshotStore->saveBaseline(grantedResult(), unreadSourceRows(), presentApps());
    } catch (const StoreError &error) {
        setSnapshotError(u"Snapshot failed: "_s + error.localizedDescription());
        return;
    }
    m_comparisonFailure.reset();
    setChangeMarkers({});
    setRemovedGrants({});
    setBaselineDate(QDateTime::currentDateTimeUtc());
    setSnapshotError(std::nullopt);
    setActionMessage(u"Current scan marked reviewed."_s);
}
