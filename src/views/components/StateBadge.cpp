#include "views/components/StateBadge.h"

#include "views/components/QuickHoverHelp.h"

using namespace Qt::StringLiterals;

GrantBadgeState GrantBadgeState::of(std::optional<GrantChangeKind> changeKind, const JournalEntry &entry,
                                    bool isMissing, const QDateTime &now)
{
    return {changeKind, entry.status, entry.isReviewDue(now), isMissing};
}

StateBadge::StateBadge(const GrantBadgeState &state, bool isSelected, QWidget *parent)
    : CapsuleLabel({}, parent), m_state(state), m_isSelected(isSelected)
{
    m_help = quickHoverHelp(this, QString(), QuickHoverHelpPlacement::Below);
    apply();
}

StateBadge::StateBadge(std::optional<GrantChangeKind> changeKind, const JournalEntry &entry, bool isMissing,
                       bool isSelected, QWidget *parent)
    : StateBadge(GrantBadgeState::of(changeKind, entry, isMissing), isSelected, parent)
{
}

void StateBadge::setState(const GrantBadgeState &state)
{
    m_state = state;
    apply();
}

void StateBadge::setSelected(bool isSelected)
{
    m_isSelected = isSelected;
    apply();
}

std::optional<ResolvedBadgeState> StateBadge::resolvedState(const GrantBadgeState &state)
{
    if (state.changeKind == GrantChangeKind::AppRemoved)
        return ResolvedBadgeState{u"App removed"_s, StyleColor::Secondary};
    if (state.isMissing)
        return ResolvedBadgeState{u"Not installed"_s, StyleColor::Secondary};
    if (state.changeKind) {
        switch (*state.changeKind) {
        case GrantChangeKind::New:
            return ResolvedBadgeState{u"New"_s, StyleColor::Green};
        case GrantChangeKind::Changed:
            return ResolvedBadgeState{u"Changed"_s, StyleColor::Orange};
        case GrantChangeKind::Disabled:
            return ResolvedBadgeState{u"Turned off"_s, StyleColor::Red};
        case GrantChangeKind::AppRemoved:
            break;
        }
    }
    if (state.isReviewDue)
        return ResolvedBadgeState{u"Review due"_s, StyleColor::Orange};
    switch (state.journalStatus) {
    case JournalStatus::Expected:
        return ResolvedBadgeState{u"Expected"_s, StyleColor::Green};
    case JournalStatus::ReviewLater:
        return ResolvedBadgeState{u"Review later"_s, StyleColor::Blue};
    case JournalStatus::RemoveSoon:
        return ResolvedBadgeState{u"Remove soon"_s, StyleColor::Red};
    case JournalStatus::Unknown:
        break;
    }
    return std::nullopt;
}

QString missingAppHelpText()
{
    return u"This app is no longer installed. In Settings, turn on \"Hide permission records for apps no "
           u"longer installed.\""_s;
}

QString StateBadge::helpText(const GrantBadgeState &state)
{
    if (!state.isMissing && state.changeKind != GrantChangeKind::AppRemoved)
        return {};
    return missingAppHelpText();
}

void StateBadge::apply()
{
    const std::optional<ResolvedBadgeState> resolved = resolvedState(m_state);
    m_help->setText(resolved ? helpText(m_state) : QString());
    if (!resolved) {
        setSpec({});
        hide();
        return;
    }
    setSpec(badgeCapsule(resolved->label, Style::color(resolved->tint, palette()), m_isSelected));
    // Only a placed badge is shown again: showing one without a parent would open it as a window.
    if (parentWidget())
        show();
}
