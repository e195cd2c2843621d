#include "views/review/UtilityGrantRow.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/AppNameElision.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/RiskBadge.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
constexpr int iconSide = 22;
constexpr int rowSpacing = 8;
constexpr int verticalPadding = 2;
constexpr int lineSpacing = 1;
constexpr int detailSpacing = 5;
} // namespace

UtilityGrantRow::UtilityGrantRow(AppModel &model, const Grant &grant, QWidget *parent)
    : QWidget(parent), m_model(model), m_grant(grant)
{
    // Its labels draw in the colours they are given on a list's background and inside a button too.
    setBackgroundRole(QPalette::Window);
    // Rows are built a screenful ahead of the view: the image is fetched when the row is first drawn.
    m_icon = new AppIcon(std::nullopt, this);
    m_icon->deferUntilDrawn();
    m_icon->setFixedSize(iconSide, iconSide);

    m_name = new ElidedLabel({}, Qt::ElideRight, this);
    m_name->setFont(Style::font(TextStyle::Body));
    setTextColor(m_name, StyleColor::Primary);

    const QFont caption = Style::font(TextStyle::Caption);
    m_permission = new ElidedLabel({}, Qt::ElideRight, this);
    m_permission->setFont(caption);
    setTextColor(m_permission, StyleColor::Secondary);
    m_dot = plainLabel(tr("·"), TextStyle::Caption, StyleColor::Tertiary, this);
    m_risk = new InlineRiskLabel(grant.riskBand(), caption, this);

    auto *details = new QHBoxLayout;
    details->setSpacing(detailSpacing);
    details->addWidget(m_permission, 0, Qt::AlignVCenter);
    details->addWidget(m_dot, 0, Qt::AlignVCenter);
    details->addWidget(m_risk, 0, Qt::AlignVCenter);
    details->addStretch(1);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(lineSpacing);
    texts->addWidget(m_name);
    texts->addLayout(details);

    m_badge = new StateBadge(GrantBadgeState{}, false, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(rowSpacing);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The texts take the free width, which puts the badge at the trailing edge.
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    setGrant(grant);
}

void UtilityGrantRow::setGrant(const Grant &grant)
{
    m_grant = grant;
    refresh();
}

void UtilityGrantRow::refresh()
{
    const auto marker = m_model.changeMarkers().constFind(m_grant.journalKey());
    const std::optional<GrantChangeKind> changeKind =
        marker != m_model.changeMarkers().cend() ? std::optional(*marker) : std::nullopt;
    const GrantBadgeState state =
        GrantBadgeState::of(changeKind, m_model.entry(m_grant), m_model.isMissingAppOrFile(m_grant));

    // The icon looks at its file again only when the path or the app's presence changed.
    if (m_icon->path() != m_grant.app.path)
        m_icon->setPath(m_grant.app.path);
    else if (m_badge->state().isMissing != state.isMissing)
        m_icon->refresh();
    m_name->setText(InvisibleCharacters::escaped(m_grant.app.bestDisplayName()));
    m_name->setElideMode(appNameElideMode(m_grant.app));
    m_permission->setText(InvisibleCharacters::escaped(m_grant.permission));
    if (m_risk->band() != m_grant.riskBand()) {
        m_risk->setBand(m_grant.riskBand());
        applyColors();
    }
    if (m_badge->state() != state)
        m_badge->setState(state);
    Accessibility::setElement(this, accessibilityLabel(m_grant), accessibilityValue(m_grant, state));
}

void UtilityGrantRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    applyColors();
}

void UtilityGrantRow::applyColors()
{
    const QColor selected = palette().color(QPalette::Active, QPalette::HighlightedText);
    const auto color = [&](StyleColor normal) { return m_highlighted ? selected : Style::textColor(normal); };
    setTextColor(m_name, color(StyleColor::Primary));
    setTextColor(m_permission, color(StyleColor::Secondary));
    setTextColor(m_dot, color(StyleColor::Tertiary));
    setTextColor(m_risk, color(riskBandLook(m_grant.riskBand()).inlineColor));
}

QString UtilityGrantRow::accessibilityLabel(const Grant &grant)
{
    return tr("%1, %2").arg(InvisibleCharacters::escaped(grant.app.bestDisplayName()),
                            InvisibleCharacters::escaped(grant.permission));
}

QString UtilityGrantRow::accessibilityValue(const Grant &grant, const GrantBadgeState &state)
{
    QStringList parts{riskBandLook(grant.riskBand()).word + u" risk"_s};
    if (state.changeKind)
        parts << displayName(*state.changeKind);
    if (state.isMissing)
        parts << u"App not installed"_s;
    if (state.isReviewDue)
        parts << u"Review due"_s;
    else if (state.journalStatus != JournalStatus::Unknown)
        parts << displayName(state.journalStatus);
    return parts.join(u", "_s);
}
