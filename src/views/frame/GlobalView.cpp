#include "views/frame/GlobalView.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/ExplicitTexts.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/Symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int maximumColumnWidth = 640;
constexpr int verdictSymbolSize = 30;

const QString separator = u" \u00B7 "_s;
/// The words of every place that counts changes while they could not be checked.
const QString changesUncheckedText = u"Changes since your last review couldn't be checked"_s;

/// A count followed directly by its text: "3 apps checked".
QString counted(int count, const QString &text)
{
    return QString::number(count) + text;
}

/// The plural "s" the overview appends itself: none for exactly one.
QString pluralS(int count)
{
    return count == 1 ? QString() : u"s"_s;
}

/// A text with its one-item form: "1 app needs a closer look", else "3 apps need a closer look".
QString oneOrMany(int count, const QString &one, const QString &many)
{
    return count == 1 ? one : counted(count, many);
}

/// A card over the permission data: locked without access, else attention when it counts anything.
GlobalCardState permissionDataCardState(bool noAccess, int count)
{
    if (noAccess)
        return GlobalCardState::locked;
    return count >= 1 ? GlobalCardState::attention : GlobalCardState::normal;
}

QVBoxLayout *stack(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

/// `column` as wide as the page allows up to its maximum width, centred.
QHBoxLayout *centred(QWidget *column)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The column takes nearly all the width until its maximum; the rest goes to both sides alike.
    row->addStretch(1);
    row->addWidget(column, 1000);
    row->addStretch(1);
    return row;
}

} // namespace

OverviewInputs OverviewInputs::of(const AppModel &model)
{
    OverviewInputs inputs;
    inputs.isScanningApps = model.isScanningApps();
    inputs.hasScannedApps = model.hasScannedApps();
    inputs.look = static_cast<int>(model.appsNeedingLook().size());
    inputs.unable = static_cast<int>(model.appsUnableToCheck().size());
    inputs.apps = static_cast<int>(model.installedApps().size());
    inputs.scanned = model.scannedAppCount();
    inputs.attention = static_cast<int>(model.permissionAttentionCount());
    inputs.changes = GlobalView::changeCount(model);
    inputs.groups = static_cast<int>(model.appGroups().size());
    inputs.noAccess = model.permissionDataNeedsFDA();
    // Without access the page says already that changes are not tracked.
    if (!inputs.noAccess)
        inputs.changesUnchecked = model.changesUncheckedReason();
    if (const std::optional<QDateTime> &baseline = model.baselineDate())
        inputs.baseline = baseline->toLocalTime().date();
    inputs.appStoreMode = model.edition().appStoreMode;
    return inputs;
}

int GlobalView::changeCount(const AppModel &model)
{
    return static_cast<int>(model.changeMarkers().size() + model.removedGrants().size());
}

bool GlobalView::needsAttention(const OverviewInputs &in)
{
    if (in.checking())
        return false;
    return in.look >= 1 || in.unable >= 1 || in.changes >= 1 || in.changesUnchecked || in.attention >= 1;
}

QString GlobalView::verdictHeadline(const OverviewInputs &in)
{
    if (in.checking())
        return u"Checking this Mac…"_s;
    if (in.look >= 1)
        return oneOrMany(in.look, u"1 app needs a closer look"_s, u" apps need a closer look"_s);
    if (in.unable >= 1)
        return oneOrMany(in.unable, u"1 app identity check is incomplete"_s,
                         u" app identity checks are incomplete"_s);
    if (in.changes >= 1)
        return oneOrMany(in.changes, u"1 permission changed since your last review"_s,
                         u" permissions changed since your last review"_s);
    if (in.changesUnchecked)
        return changesUncheckedText;
    if (in.attention >= 1)
        return oneOrMany(in.attention, u"1 app permission needs your review"_s,
                         u" app permissions need your review"_s);
    if (in.noAccess)
        return u"No app identity warnings"_s;
    return u"Nothing needs your attention"_s;
}

QString GlobalView::verdictDetail(const OverviewInputs &in)
{
    if (in.checking()) {
        return in.scanned == 0
                   ? u"Verifying who signed apps in Applications."_s
                   : oneOrMany(in.scanned, u"1 app checked so far."_s, u" apps checked so far."_s);
    }
    const bool identityProblem = in.look >= 1 || in.unable >= 1;
    QStringList parts{oneOrMany(in.apps, u"1 app checked"_s, u" apps checked"_s)};
    if (in.look >= 1 && in.unable >= 1)
        parts << oneOrMany(in.unable, u"1 identity check incomplete"_s, u" identity checks incomplete"_s);
    if (identityProblem && in.changes >= 1)
        parts << oneOrMany(in.changes, u"1 permission change"_s, u" permission changes"_s);
    if (identityProblem && in.changesUnchecked)
        parts << u"changes couldn't be checked"_s;
    if ((identityProblem || in.changes >= 1 || in.changesUnchecked) && in.attention >= 1)
        parts << oneOrMany(in.attention, u"1 app permission needs review"_s,
                           u" app permissions need review"_s);
    if (in.noAccess) {
        parts << u"permissions not visible yet"_s;
    } else if (!needsAttention(in)) {
        parts << (in.baseline ? u"no changes since "_s + shortMonthDay(*in.baseline)
                              : u"no permission changes"_s);
    }
    return parts.join(separator);
}

OverviewVerdict GlobalView::verdict(const OverviewInputs &in)
{
    OverviewVerdict result;
    const bool attention = needsAttention(in);
    if (in.checking())
        result.symbol = u"circle.dashed"_s;
    else if (attention)
        result.symbol = u"exclamationmark.triangle.fill"_s;
    else
        result.symbol = u"checkmark.circle.fill"_s;
    if (attention)
        result.color = StyleColor::Orange;
    else if (in.checking() || in.noAccess)
        result.color = StyleColor::Secondary;
    else
        result.color = StyleColor::Green;
    result.headline = verdictHeadline(in);
    result.detail = verdictDetail(in);
    result.showsDetail = in.checking() || !attention;
    return result;
}

GlobalCardSpec GlobalView::trustCard(const OverviewInputs &in)
{
    GlobalCardSpec card;
    card.icon = u"checkmark.shield"_s;
    card.title = u"App Identity"_s;
    card.state = !in.checking() && (in.look >= 1 || in.unable >= 1) ? GlobalCardState::attention
                                                                    : GlobalCardState::normal;
    if (in.checking()) {
        card.status = u"Checking your apps…"_s;
    } else if (in.look >= 1 && in.unable >= 1) {
        card.status = counted(in.look, u" app"_s) + pluralS(in.look) + u" need"_s +
                      (in.look == 1 ? u"s"_s : QString()) + u" review"_s + separator +
                      counted(in.unable, u" check"_s) + pluralS(in.unable) + u" incomplete"_s;
    } else if (in.unable >= 1) {
        card.status =
            oneOrMany(in.unable, u"1 identity check incomplete"_s, u" identity checks incomplete"_s);
    } else if (in.look == 0) {
        card.status = u"No identity warnings"_s;
    } else {
        card.status = oneOrMany(in.look, u"1 app needs a look"_s, u" apps need a look"_s);
    }
    card.detail =
        in.checking()
            ? u"Checking whether each readable app has a valid code signature and an identifiable signer."_s
            : u"Flags apps whose developer or signature macOS can't verify. Useful for spotting "
              u"unfamiliar software, not proof of safety."_s;
    return card;
}

bool GlobalView::isTrustCardEnabled(const OverviewInputs &in)
{
    return !(in.checking() && in.apps == 0);
}

GlobalCardSpec GlobalView::permissionsCard(const OverviewInputs &in)
{
    GlobalCardSpec card;
    card.icon = u"lock.shield"_s;
    card.title = explicitText(ExplicitText::PermissionsFeatureTitle);
    card.state = permissionDataCardState(in.noAccess, in.attention);
    if (in.noAccess) {
        card.status = u"Grant Full Disk Access to see this"_s;
    } else if (in.attention >= 1) {
        card.status =
            oneOrMany(in.attention, u"1 app permission needs review"_s, u" app permissions need review"_s);
    } else if (in.groups == 1) {
        card.status = u"1 app holds permissions"_s;
    } else {
        card.status = counted(in.groups, u" apps hold "_s) +
                      (in.appStoreMode ? u"system-level "_s : QString()) + u"permissions"_s;
    }
    card.detail = in.noAccess
                      ? u"Needed to read the user and system permission databases. Tessivo Full does not "
                        u"inspect your personal files."_s
                      : explicitText(ExplicitText::PermissionsSummary);
    return card;
}

GlobalCardSpec GlobalView::changesCard(const OverviewInputs &in)
{
    GlobalCardSpec card;
    card.icon = u"clock.arrow.circlepath"_s;
    card.title = u"Changes"_s;
    card.state = permissionDataCardState(in.noAccess, in.changes);
    if (in.noAccess) {
        card.status = u"Not tracking yet"_s;
    } else if (in.changesUnchecked) {
        card.state = GlobalCardState::attention;
        card.status = changesUncheckedText;
    } else if (in.changes == 0) {
        card.status = u"No changes since your last review"_s;
    } else {
        card.status =
            oneOrMany(in.changes, u"1 change since your last review"_s, u" changes since your last review"_s);
    }
    const QString appearHere = u"New, changed, and turned-off permissions appear here."_s;
    if (in.noAccess)
        card.detail = u"Change tracking starts once Full Disk Access is granted."_s;
    else if (in.changesUnchecked)
        card.detail = *in.changesUnchecked;
    else if (in.baseline)
        card.detail = u"Tracking since "_s + shortMonthDay(*in.baseline) + u". "_s + appearHere;
    else
        card.detail = appearHere;
    return card;
}

QString GlobalView::shortMonthDay(const QDate &date)
{
    return QLocale().toString(date, u"MMM d"_s);
}

GlobalView::GlobalView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(40, 24, 40, 0);
    page->setSpacing(0);
    page->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addLayout(centred(makeVerdict()));
    page->addSpacing(22);
    page->addLayout(centred(makeCards()));
    page->addSpacing(16);
    page->addWidget(makeLinks(), 0, Qt::AlignHCenter);
    page->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    refresh();
    // The first card is where the keyboard starts, but Qt gives no focus to a disabled one: until the first
    // app is found, the focus the page is handed goes to the next card. Every key and click of the
    // application counts, a sheet's included.
    if (!m_trustCard->isEnabled()) {
        m_awaitingFirstCard = true;
        qApp->installEventFilter(this);
    }
}

QWidget *GlobalView::makeVerdict()
{
    m_verdict = new QWidget(this);
    m_verdict->setMaximumWidth(maximumColumnWidth);
    QVBoxLayout *column = stack(m_verdict, 7);
    m_symbol = new SymbolView({}, {}, verdictSymbolSize, m_verdict);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_headline = plainLabel({}, TextStyle::Title2, QFont::DemiBold, StyleColor::Primary, m_verdict);
    m_detail = plainLabel({}, TextStyle::Subheadline, StyleColor::Secondary, m_verdict);
    for (QLabel *label : {m_headline, m_detail}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    Accessibility::setElement(m_verdict, {}, {}, QAccessible::Heading);
    Accessibility::setHint(m_verdict, tr("Summary. Continue to the cards to open details."));
    return m_verdict;
}

QWidget *GlobalView::makeCards()
{
    auto *cards = new QWidget(this);
    cards->setMaximumWidth(maximumColumnWidth);
    QVBoxLayout *column = stack(cards, 12);
    m_trustCard = new GlobalCard({}, cards);
    m_permissionsCard = new GlobalCard({}, cards);
    m_changesCard = new GlobalCard({}, cards);
    column->addWidget(m_trustCard);
    column->addWidget(m_permissionsCard);
    column->addWidget(m_changesCard);
    const auto opens = [this](GlobalCard *card, SidebarItem destination) {
        connect(card, &GlobalCard::clicked, this,
                [this, destination] { m_model.openDestination(destination, SidebarItem::global); });
    };
    opens(m_trustCard, SidebarItem::securityCheckup);
    opens(m_permissionsCard, SidebarItem::permissions);
    opens(m_changesCard, SidebarItem::recentChanges);
    return cards;
}

QWidget *GlobalView::makeLinks()
{
    auto *links = new QWidget(this);
    auto *row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    m_fullViewLink = linkButton(tr("Open Full View"), u"sidebar.left"_s, TextStyle::Callout, links);
    quickHoverHelp(m_fullViewLink, u"Open the full audit workspace"_s, QuickHoverHelpPlacement::Below);
    m_coverageLink = linkButton(tr("What it can see & how it stays private"), u"checkmark.shield"_s,
                                TextStyle::Callout, links);
    m_settingsLink = linkButton(tr("Settings"), u"gearshape"_s, TextStyle::Callout, links);
    for (QPushButton *link : {m_fullViewLink, m_coverageLink, m_settingsLink})
        row->addWidget(link, 0, Qt::AlignVCenter);
    connect(m_fullViewLink, &QPushButton::clicked, this, &GlobalView::onOpenFullView);
    connect(m_coverageLink, &QPushButton::clicked, this, [this] { m_model.setIsShowingCoverage(true); });
    connect(m_settingsLink, &QPushButton::clicked, this,
            [this] { m_model.openDestination(SidebarItem::settings, SidebarItem::global); });
    return links;
}

void GlobalView::refresh()
{
    const OverviewInputs inputs = OverviewInputs::of(m_model);
    const OverviewVerdict shown = verdict(inputs);
    m_symbol->setName(shown.symbol);
    m_symbol->setColor(Style::color(shown.color, palette()));
    if (m_headline->text() != shown.headline)
        m_headline->setText(shown.headline);
    if (m_detail->text() != shown.detail)
        m_detail->setText(shown.detail);
    m_detail->setVisible(shown.showsDetail);
    if (m_verdict->accessibleName() != shown.headline)
        m_verdict->setAccessibleName(shown.headline);
    Accessibility::setValue(m_verdict, shown.detail);

    m_trustCard->setSpec(trustCard(inputs));
    m_trustCard->setEnabled(isTrustCardEnabled(inputs));
    m_permissionsCard->setSpec(permissionsCard(inputs));
    m_changesCard->setSpec(changesCard(inputs));
    focusFirstCardWhenEnabled();
}

void GlobalView::focusFirstCardWhenEnabled()
{
    if (!m_awaitingFirstCard || !m_trustCard->isEnabled())
        return;
    stopAwaitingFirstCard();
    // Only the focus the page was handed moves: one taken elsewhere (the full workspace's sidebar) stays.
    const QWidget *focus = window()->focusWidget();
    if (isVisible() && (!focus || isAncestorOf(focus)))
        m_trustCard->setFocus(Qt::OtherFocusReason);
}

void GlobalView::stopAwaitingFirstCard()
{
    m_awaitingFirstCard = false;
    qApp->removeEventFilter(this);
}

bool GlobalView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // A shortcut's key comes as an override alone.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        stopAwaitingFirstCard();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void GlobalView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Later on the main thread, not inside the show: the check only starts, and starts only once.
    QTimer::singleShot(0, this, [this] { m_model.scanInstalledApps(false); });
}

void GlobalView::onOpenFullView()
{
    m_model.setFocusedReturnDestination(SidebarItem::global);
    m_model.setViewMode(SidebarItem::securityCheckup);
    m_model.setIsFullView(true);
}
