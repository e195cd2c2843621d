/*
 * Converts JournalStatus to and from its stored raw text, gives its translated label, and decides
 * when an entry's review is due. Parsing a status compares the text against `rawValue` of each
 * member of `allJournalStatuses`, so that list and the switches must cover the same cases.
 */
#include "JournalEntry.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

const QList<JournalStatus> &allJournalStatuses()
{
    // A function-local static is built once, and its initialisation is thread-safe under C++11.
    static const QList<JournalStatus> all{JournalStatus::Expected, JournalStatus::Unknown,
                                          JournalStatus::ReviewLater, JournalStatus::RemoveSoon};
    return all;
}

QString rawValue(JournalStatus status)
{
    switch (status) {
    case JournalStatus::Expected:
        return u"expected"_s;
    case JournalStatus::Unknown:
        return u"unknown"_s;
    case JournalStatus::ReviewLater:
        return u"reviewLater"_s;
    case JournalStatus::RemoveSoon:
        return u"removeSoon"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString displayName(JournalStatus status)
{
    switch (status) {
    case JournalStatus::Expected:
        return QCoreApplication::translate("JournalStatus", "Expected");
    case JournalStatus::Unknown:
        return QCoreApplication::translate("JournalStatus", "Unknown");
    case JournalStatus::ReviewLater:
        return QCoreApplication::translate("JournalStatus", "Review later");
    case JournalStatus::RemoveSoon:
        return QCoreApplication::translate("JournalStatus", "Remove soon");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<JournalStatus> journalStatusFromRawValue(const QString &text)
{
    // A linear search over four statuses; the match is exact and case-sensitive, so "ReviewLater"
    // gives no status.
    for (JournalStatus status : allJournalStatuses()) {
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}

bool JournalEntry::isReviewDue(const QDateTime &asOf, const QTimeZone &calendarZone) const
{
    // Any other status never comes due, and neither does ReviewLater without a date.
    if (status != JournalStatus::ReviewLater || !reviewDate)
        return false;
    // Comparing calendar days is comparing the starts of those days.
    return reviewDate->toTimeZone(calendarZone).date() <= asOf.toTimeZone(calendarZone).date();
}

size_t qHash(const JournalEntry &entry, size_t seed)
{
    // Covers every field that the defaulted operator== compares.
    seed = qHashMulti(seed, entry.key, entry.note, entry.status, entry.createdAt, entry.updatedAt);
    // The presence flag makes "no review date" hash differently from any date that is present.
    return entry.reviewDate ? qHashMulti(seed, true, *entry.reviewDate) : qHashMulti(seed, false);
}
