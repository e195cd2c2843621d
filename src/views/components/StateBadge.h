#pragma once

#include "views/components/Capsule.h"

#include <optional>

class QuickHoverHelp;

/// What a grant's state badge reads, as plain values the host takes from the grant.
struct GrantBadgeState
{
    /// Raw value of the change marker against the reviewed baseline ("new", "changed", "appRemoved",
    /// "disabled"); empty when there is none. Any other text counts as none.
    QString changeKind;
    /// Raw value of the journal status ("expected", "unknown", "reviewLater", "removeSoon").
    QString journalStatus;
    /// Whether the journal entry's review day has begun today (the host asks the entry).
    bool isReviewDue = false;
    /// Whether the grant's app is no longer on this Mac.
    bool isMissing = false;

    friend bool operator==(const GrantBadgeState &, const GrantBadgeState &) = default;
};

/// The word and colour of a state badge.
struct ResolvedBadgeState
{
    QString label;
    StyleColor tint;

    friend bool operator==(const ResolvedBadgeState &, const ResolvedBadgeState &) = default;
};

/// A capsule naming a grant's change marker or missing app or, failing both, its journal state. Shows
/// nothing (and is hidden) when none applies; never an empty capsule.
class StateBadge final : public CapsuleLabel
{
    Q_OBJECT
public:
    explicit StateBadge(const GrantBadgeState &state, bool isSelected = false, QWidget *parent = nullptr);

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
