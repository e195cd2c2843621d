#pragma once

#include "core/GrantChangeKind.h"
#include "core/JournalEntry.h"
#include "views/components/Capsule.h"

#include <QDateTime>

#include <optional>

class QuickHoverHelp;

/// What a grant's state badge reads, as plain values taken from the grant.
struct GrantBadgeState
{
    /// The change marker against the reviewed baseline; none when the grant has none.
    std::optional<GrantChangeKind> changeKind;
    JournalStatus journalStatus = JournalStatus::Unknown;
    /// Whether the journal entry's review day has begun.
    bool isReviewDue = false;
    /// Whether the grant's app is no longer on this Mac.
    bool isMissing = false;

    /// The state of a grant with this marker and journal entry, its review day judged at `now` in the
    /// user's time zone.
    [[nodiscard]] static GrantBadgeState of(std::optional<GrantChangeKind> changeKind,
                                            const JournalEntry &entry, bool isMissing,
                                            const QDateTime &now = QDateTime::currentDateTime());

    friend bool operator==(const GrantBadgeState &, const GrantBadgeState &) = default;
};

/// The word and colour of a state badge.
struct ResolvedBadgeState
{
    QString label;
    StyleColor tint;

    friend bool operator==(const ResolvedBadgeState &, const ResolvedBadgeState &) = default;
};

/// What the hover help of a mark for an app no longer on this Mac says: how to hide such records.
[[nodiscard]] QString missingAppHelpText();

/// A capsule naming a grant's change marker or missing app or, failing both, its journal state. Shows
/// nothing (and is hidden) when none applies; never an empty capsule.
class StateBadge final : public CapsuleLabel
{
    Q_OBJECT
public:
    explicit StateBadge(const GrantBadgeState &state, bool isSelected = false, QWidget *parent = nullptr);
    /// The badge of a grant with this marker and journal entry, as of now.
    StateBadge(std::optional<GrantChangeKind> changeKind, const JournalEntry &entry, bool isMissing,
               bool isSelected = false, QWidget *parent = nullptr);

    [[nodiscard]] GrantBadgeState state() const { return m_state; }
    void setState(const GrantBadgeState &state);
    void setSelected(bool isSelected);

    /// The first that holds: app removed, not installed, new, changed, turned off, review due (no change
    /// marker), expected, review later, remove soon. Absent for an unknown status: no badge.
    [[nodiscard]] static std::optional<ResolvedBadgeState> resolvedState(const GrantBadgeState &state);
    /// The hover help of a badge, empty where there is none (only a missing or removed app has one).
    [[nodiscard]] static QString helpText(const GrantBadgeState &state);

private:
    void apply();

    GrantBadgeState m_state;
    bool m_isSelected;
    QuickHoverHelp *m_help = nullptr;
};
