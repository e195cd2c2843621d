#include "views/components/HeaderView.h"

#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/AppNameElision.h"
#include "views/components/AppIcon.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowTag.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
constexpr int iconSide = 44;
constexpr int rowSpacing = 12;
constexpr int textSpacing = 4;
constexpr int trailingSpacing = 5;
} // namespace

HeaderView::HeaderView(const Grant &grant, bool showsPermission, bool showsNeedsReview, QWidget *parent)
    : QWidget(parent)
{
    m_icon = new AppIcon(grant.app.path, this);
    m_icon->setFixedSize(iconSide, iconSide);

    m_name = new ElidedLabel({}, Qt::ElideRight, this);
    m_name->setFont(Style::font(TextStyle::Title3, QFont::DemiBold));
    setTextColor(m_name, StyleColor::Primary);
    m_identifier = new ElidedLabel({}, Qt::ElideMiddle, this);
    m_identifier->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_identifier, StyleColor::Secondary);
    m_permission = plainLabel({}, TextStyle::Subheadline, QFont::Medium, StyleColor::Primary, this);

    m_risk = new RiskBadge(grant.riskBand(), false, QuickHoverHelpPlacement::Leading, this);
    m_needsReview = new RowTag(tr("Needs review"), u"exclamationmark.circle.fill"_s,
                               Style::color(StyleColor::Orange), this);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addWidget(m_name);
    texts->addWidget(m_identifier);
    texts->addWidget(m_permission);

    auto *trailing = new QVBoxLayout;
    trailing->setSpacing(trailingSpacing);
    trailing->addWidget(m_risk, 0, Qt::AlignRight);
    trailing->addWidget(m_needsReview, 0, Qt::AlignRight);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The texts take the free width, which puts the badge column at the trailing edge.
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);
    row->addLayout(trailing);
    row->setAlignment(trailing, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    setGrant(grant, showsPermission, showsNeedsReview);
}

void HeaderView::setGrant(const Grant &grant, bool showsPermission, bool showsNeedsReview)
{
    m_icon->setPath(grant.app.path);
    m_name->setText(InvisibleCharacters::escaped(grant.app.bestDisplayName()));
    m_name->setElideMode(appNameElideMode(grant.app));
    m_identifier->setText(InvisibleCharacters::escaped(grant.app.bestIdentifier()));
    m_permission->setText(InvisibleCharacters::escaped(grant.permission));
    m_permission->setVisible(showsPermission);
    m_risk->setBand(grant.riskBand());
    m_needsReview->setVisible(showsNeedsReview);
    Accessibility::setElement(this, InvisibleCharacters::escaped(grant.app.bestDisplayName()),
                              accessibilityValue(grant));
}

QString HeaderView::accessibilityValue(const Grant &grant)
{
    return tr("%1, %2 risk")
        .arg(InvisibleCharacters::escaped(grant.permission), riskBandLook(grant.riskBand()).word);
}
