#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

/// The user's verdict on a grant. The raw values are the case names in lower camel case
/// ("reviewLater"); they are what Journal.json stores.
enum class JournalStatus {
    Expected,
    Unknown,
    ReviewLater,
    RemoveSoon,
};

[[nodiscard]] constexpr size_t qHash(JournalStatus status, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(status), seed);
}

/// Every status in declaration order, the order pickers list them.
[[nodiscard]] const QList<JournalStatus> &allJournalStatuses();
/// "expected", "unknown", "reviewLater" or "removeSoon"; also the status's identity.
[[nodiscard]] QString rawValue(JournalStatus status);
/// "Expected", "Unknown", "Review later" or "Remove soon", translated in the "JournalStatus" context.
[[nodiscard]] QString displayName(JournalStatus status);
/// Exact match of a raw value; any other text gives no status.
[[nodiscard]] std::optional<JournalStatus> journalStatusFromRawValue(const QString &rawValue);

/// The user's record about one grant, kept under the grant's journal key.
struct JournalEntry
{
    QString key;          ///< the grant's journal key; also the entry's identity; fixed after creation
    QString note;         ///< may be empty
    JournalStatus status = JournalStatus::Unknown;
    QDateTime createdAt;  ///< when the entry was first saved; fixed after creation
    QDateTime updatedAt;  ///< when it was last saved
    std::optional<QDateTime> reviewDate; ///< the day on which to look at the grant again

    [[nodiscard]] QString id() const { return key; }

    /// True only for `ReviewLater` with a review date whose day, in `calendarZone`, is the day of
    /// `asOf` or earlier. Callers pass the current time and the user's time zone.
    [[nodiscard]] bool isReviewDue(const QDateTime &asOf,
                                   const QTimeZone &calendarZone = QTimeZone::systemTimeZone()) const;

    friend bool operator==(const JournalEntry &, const JournalEntry &) = default;
};

[[nodiscard]] size_t qHash(const JournalEntry &entry, size_t seed = 0);
