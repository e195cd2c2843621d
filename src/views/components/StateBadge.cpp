#include "views/components/StateBadge.h"

#include "views/components/QuickHoverHelp.h"

using namespace Qt::StringLiterals;

StateBadge::StateBadge(const GrantBadgeState &state, bool isSelected, QWidget *parent)
    : CapsuleLabel({}, parent), m_state(state), m_isSelected(isSelected)
{
    m_help = quickHoverHelp(this, QString(), QuickHoverHelpPlacement::Below);
    apply();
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
    const QString &change = state.changeKind;
    if (change == u"appRemoved")
        return ResolvedBadgeState{u"App removed"_s, StyleColor::Secondary};
    if (state.isMissing)
        return ResolvedBadgeState{u"Not installed"_s, StyleColor::Secondary};
    if (change == u"new")
        return ResolvedBadgeState{u"New"_s, StyleColor::Green};
    if (change == u"changed")
        return ResolvedBadgeState{u"Changed"_s, StyleColor::Orange};
    if (change == u"disabled")
        return ResolvedBadgeState{u"Turned off"_s, StyleColor::Red};
    if (state.isReviewDue)
        return ResolvedBadgeState{u"Review due"_s, StyleColor::Orange};
    const QString &status = state.journalStatus;
    if (status == u"expected")
        return ResolvedBadgeState{u"Expected"_s, StyleColor::Green};
    if (status == u"reviewLater")
        return ResolvedBadgeState{u"Review later"_s, StyleColor::Blue};
    if (status == u"removeSoon")
        return ResolvedBadgeState{u"Remove soon"_s, StyleColor::Red};
    return std::nullopt;
}

QString StateBadge::helpText(const GrantBadgeState &state)
{
    if (!state.isMissing && state.changeKind != u"appRemoved")
        return {};
    return u"This app is no longer installed. In Settings, turn on \"Hide permission records for apps no "
           u"longer "
           u"installed.\""_s;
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
