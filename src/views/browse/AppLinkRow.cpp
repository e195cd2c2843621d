/*
 * Shows one grant's app as a row that navigates when activated. The row holds an icon, the name
 * with trusted, not-installed and review tags, the app key, and a Disable or a Remove in Settings
 * button. The constructor builds the widgets once and then calls `refresh`. `refresh` reads the
 * model's current state for the stored grant and sets texts, tags, buttons and accessibility to
 * match. `setGrant` swaps the grant and refreshes, so the row can be reused without being rebuilt.
 */
#include "views/browse/AppLinkRow.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/AppNameElision.h"
#include "views/components/Buttons.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RowTag.h"
#include "views/components/StateBadge.h"

#include <QBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowSpacing = 8;
constexpr int rowPadding = 4;
constexpr int iconSide = 22;
constexpr int textSpacing = 1;
constexpr int tagSpacing = 6;

} // namespace

AppLinkRow::AppLinkRow(AppModel &model, const Grant &grant, std::function<void()> navigate, QWidget *parent)
    : LinkRow(rowSpacing, rowPadding, parent), m_model(model), m_grant(grant)
{
    setNavigate(std::move(navigate));
    // Icon, name, tags and key sit in one container widget. Accessibility then exposes them as a
    // single element with a name and a value.
    m_identity = new QWidget(this);
    m_icon = new AppIcon(grant.app.path, m_identity);
    m_icon->setFixedSize(iconSide, iconSide);

    m_name = new ElidedLabel({}, Qt::ElideRight, m_identity);
    setTextColor(m_name, StyleColor::Primary);
    m_trustedTag =
        new RowTag(tr("Trusted"), u"checkmark.seal.fill"_s, Style::color(StyleColor::Green), m_identity);
    m_missingTag = new RowTag(tr("Not installed"), u"questionmark.app"_s, Style::color(StyleColor::Secondary),
                              m_identity);
    quickHoverHelp(m_missingTag, missingAppHelpText(), QuickHoverHelpPlacement::Below);
    m_reviewTag = new RowTag(tr("Needs review"), u"exclamationmark.circle.fill"_s,
                             Style::color(StyleColor::Orange), m_identity);
    // The key is shortened in its middle, so both its start and its end stay readable.
    m_appKey = new ElidedLabel({}, Qt::ElideMiddle, m_identity);
    m_appKey->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_appKey, StyleColor::Secondary);

    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(tagSpacing);
    nameLine->addWidget(m_name);
    for (RowTag *tag : {m_trustedTag, m_missingTag, m_reviewTag})
        nameLine->addWidget(tag, 0, Qt::AlignVCenter);
    // The stretch keeps the tags next to the name instead of spreading them across the line.
    nameLine->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addLayout(nameLine);
    texts->addWidget(m_appKey);
    auto *identity = new QHBoxLayout(m_identity);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(rowSpacing);
    identity->addWidget(m_icon, 0, Qt::AlignVCenter);
    identity->addLayout(texts, 1);

    m_disable = borderedButton(tr("Disable"), u"minus.circle"_s, StyleColor::Red, this);
    m_removeInSettings =
        borderedButton(tr("Remove in Settings"), u"arrow.up.forward.app"_s, StyleColor::Primary, this);
    connect(m_disable, &QPushButton::clicked, this, &AppLinkRow::onDisable);
    connect(m_removeInSettings, &QPushButton::clicked, this, &AppLinkRow::onRemoveInSettings);

    // Only the identity stretches. The buttons and the chevron keep their natural width at the
    // trailing edge.
    rowLayout()->addWidget(m_identity, 1);
    rowLayout()->addWidget(m_disable, 0, Qt::AlignVCenter);
    rowLayout()->addWidget(m_removeInSettings, 0, Qt::AlignVCenter);
    addChevron();
    // The constructor created the widgets empty, and this first refresh fills them.
    refresh();
}

void AppLinkRow::setGrant(const Grant &grant)
{
    m_grant = grant;
    refresh();
}

void AppLinkRow::refresh()
{
    // The raw identifier is used for the trust lookup. Only the shown text is escaped.
    const QString appKey = m_grant.app.bestIdentifier();
    const QString shownKey = InvisibleCharacters::escaped(appKey);
    const QString name = InvisibleCharacters::escaped(m_grant.app.bestDisplayName());
    const bool trusted = m_model.isTrusted(appKey);
    const bool missing = m_model.isMissingAppOrFile(m_grant);
    const bool needsReview = m_model.permissionNeedsReview(m_grant);
    // The row shows exactly one of the two buttons: Disable when the permission can be disabled
    // here, otherwise a button that opens Settings.
    const bool canDisable = canDisablePermission(m_model, m_grant);

    m_icon->setPath(m_grant.app.path);
    m_name->setText(name);
    m_name->setElideMode(appNameElideMode(m_grant.app));
    m_appKey->setText(shownKey);
    m_trustedTag->setVisible(trusted);
    m_missingTag->setVisible(missing);
    m_reviewTag->setVisible(needsReview);
    m_disable->setVisible(canDisable);
    m_removeInSettings->setVisible(!canDisable);

    // The value is the shown key followed by the flags that are set, in a fixed order. For
    // example, a trusted app that needs review gives "<key>, trusted, needs review".
    Accessibility::setElement(m_identity, name, accessibilityValue(shownKey, trusted, missing, needsReview));
    Accessibility::setHint(this, missing ? tr("Opens this app. Permission records for apps no longer "
                                              "installed can be hidden in Settings.")
                                         : tr("Opens this app"));
    setDestinationName(name);
}

QList<RowTag *> AppLinkRow::shownTags() const
{
    QList<RowTag *> tags;
    for (RowTag *tag : {m_trustedTag, m_missingTag, m_reviewTag}) {
        // `isVisibleTo(this)` judges each tag by the row's own settings. The result is correct
        // even while the row itself is hidden.
        if (tag->isVisibleTo(this))
            tags.append(tag);
    }
    return tags;
}

QString AppLinkRow::accessibilityValue(const QString &appKey, bool trusted, bool missing, bool needsReview)
{
    QString value = appKey;
    if (trusted)
        value += u", trusted"_s;
    if (missing)
        value += u", not installed"_s;
    if (needsReview)
        value += u", needs review"_s;
    return value;
}

void AppLinkRow::onDisable()
{
    // Disabling does not happen here. It only asks the user to confirm a reset of this grant's
    // permission.
    askForConfirmation(m_model, m_grant, PendingGrantAction::Kind::resetPermission);
}

void AppLinkRow::onRemoveInSettings()
{
    // Settings is opened for the grant's service, not for the app.
    m_model.openPermissionSettings(m_grant.service);
}
