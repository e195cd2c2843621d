#include "views/browse/PermissionLinkRow.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/Capsule.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PermissionIconName.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowTag.h"
#include "views/components/Symbols.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowSpacing = 10;
constexpr int rowVerticalPadding = 6;
constexpr int symbolFrameWidth = 22;
constexpr int symbolSize = 16;
constexpr qreal automaticFillOpacity = 0.15;
constexpr int nameLineCount = 2;
/// A word wider than this (an unknown service's identifier) may break: the row must still fit the column.
constexpr int nameMinimumWidthCap = 140;

/// The width of the widest risk badge: the names of all rows start at one x whatever their band.
int riskBadgeColumnWidth(const QPalette &palette)
{
    int widest = 0;
    for (const RiskBand band : {RiskBand::High, RiskBand::Medium, RiskBand::Low, RiskBand::Unknown})
        widest = std::max(widest, capsuleSize(RiskBadge::capsule(band, false, palette)).width());
    return widest;
}

/// The width of the longest word of `text`: a name narrower than that would break inside a word.
int longestWordWidth(const QString &text, const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word) + 1);
    return widest;
}

} // namespace

PermissionLinkRow::PermissionLinkRow(AppModel &model, const Grant &grant, bool denied, Navigate navigate,
                                     QWidget *parent)
    : LinkRow(rowSpacing, rowVerticalPadding, parent), m_model(model)
{
    m_summary = new QWidget(this);
    m_symbol = new SymbolView(QString(), Style::color(StyleColor::Primary), symbolSize, m_summary);
    m_symbol->setFixedWidth(symbolFrameWidth);
    // The badge sits at the leading edge of a column as wide as the widest badge.
    auto *badgeColumn = new QWidget(m_summary);
    badgeColumn->setFixedWidth(riskBadgeColumnWidth(palette()));
    m_badge = new RiskBadge(RiskBand::Unknown, false, QuickHoverHelpPlacement::Below, badgeColumn);
    auto *badgeLayout = new QHBoxLayout(badgeColumn);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(m_badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Where the row is short of room the name wraps onto a second line rather than lose its end.
    m_name = new ElidedLabel({}, Qt::ElideRight, m_summary);
    m_name->setMaximumLineCount(nameLineCount);
    m_automatic = new CapsuleLabel(automaticCapsule(), m_summary);
    quickHoverHelp(
        m_automatic,
        u"Granted automatically through the app's entitlements or system policy. You didn't choose "
        "it in Settings."_s,
        QuickHoverHelpPlacement::Below);
    m_needsReview = new RowTag(tr("Needs review"), u"exclamationmark.circle.fill"_s,
                               Style::color(StyleColor::Orange), m_summary);

    auto *summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(rowSpacing);
    summary->addWidget(m_symbol, 0, Qt::AlignVCenter);
    summary->addWidget(badgeColumn, 0, Qt::AlignVCenter);
    summary->addWidget(m_name, 0, Qt::AlignVCenter);
    summary->addWidget(m_automatic, 0, Qt::AlignVCenter);
    summary->addWidget(m_needsReview, 0, Qt::AlignVCenter);

    m_button = new QPushButton(this);
    m_button->setAutoDefault(false);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QPushButton::clicked, this, &PermissionLinkRow::onButton);

    // The free width lies between the summary and the button, so the pill and the tag follow the name.
    rowLayout()->addWidget(m_summary, 0);
    rowLayout()->addStretch(1);
    rowLayout()->addWidget(m_button, 0, Qt::AlignVCenter);
    addChevron();
    Accessibility::setHint(this, tr("Opens this permission"));

    setGrant(grant, denied, std::move(navigate));
}

void PermissionLinkRow::setGrant(const Grant &grant, bool denied, Navigate navigate)
{
    m_grant = grant;
    m_denied = denied;
    setNavigate(std::move(navigate));
    const bool needsReview = !denied && m_model.permissionNeedsReview(grant);
    show({grant.service, InvisibleCharacters::escaped(grant.permission), grant.riskBand(), denied,
          grant.isAutomaticGrant(), needsReview, actionFor(m_model, grant, denied)});
}

void PermissionLinkRow::show(const Shown &shown)
{
    m_action = shown.action;
    if (m_shown == shown)
        return;
    const StyleColor textColor = shown.denied ? StyleColor::Secondary : StyleColor::Primary;
    m_symbol->setName(permissionIconName(shown.service));
    m_symbol->setColor(Style::color(textColor));
    m_badge->setBand(shown.band);
    m_name->setText(shown.permission);
    m_name->setMinimumWidth(
        std::min(longestWordWidth(shown.permission, m_name->fontMetrics()), nameMinimumWidthCap));
    setTextColor(m_name, textColor);
    m_automatic->setVisible(shown.automatic);
    m_needsReview->setVisible(shown.needsReview);
    Accessibility::setElement(
        m_summary, shown.permission,
        accessibilityValue(shown.band, shown.denied, shown.automatic, shown.needsReview));
    setDestinationName(shown.permission);

    if (!m_shown || m_shown->action != shown.action) {
        const StyleColor tint = shown.action == Action::disable ? StyleColor::Red : StyleColor::Primary;
        switch (shown.action) {
        case Action::enableInSettings:
            m_button->setText(tr("Enable in Settings"));
            break;
        case Action::removeInSettings:
            m_button->setText(tr("Remove in Settings"));
            break;
        case Action::disable:
            m_button->setText(tr("Disable"));
            break;
        }
        setButtonTextColor(m_button, tint);
        setButtonSymbol(m_button,
                        shown.action == Action::disable ? u"minus.circle"_s : u"arrow.up.forward.app"_s,
                        Style::color(tint));
    }
    m_shown = shown;
}

PermissionLinkRow::Action PermissionLinkRow::actionFor(const AppModel &model, const Grant &grant, bool denied)
{
    if (denied)
        return Action::enableInSettings;
    if (model.isMissingAppOrFile(grant) || !model.canResetPermission(grant))
        return Action::removeInSettings;
    return Action::disable;
}

QString PermissionLinkRow::accessibilityValue(RiskBand band, bool denied, bool automatic, bool needsReview)
{
    QString value = riskBandLook(band).word + u" risk"_s + (denied ? u", not granted"_s : u", granted"_s);
    if (automatic)
        value += u", automatic"_s;
    if (needsReview)
        value += u", needs review"_s;
    return value;
}

CapsuleSpec PermissionLinkRow::automaticCapsule()
{
    return {.text = tr("Automatic"),
            .tint = Style::color(StyleColor::Secondary),
            .symbol = {},
            .textStyle = TextStyle::Caption2,
            .weight = QFont::DemiBold,
            .padding = QMargins(6, 2, 6, 2),
            .fillOpacity = automaticFillOpacity,
            .isSelected = false};
}

void PermissionLinkRow::onButton()
{
    if (m_action == Action::disable) {
        m_model.setSelectedGrantID(m_grant.id());
        m_model.setPendingAction(PendingGrantAction{PendingGrantAction::Kind::resetPermission, m_grant});
        return;
    }
    m_model.openPermissionSettings(m_grant.service);
}
