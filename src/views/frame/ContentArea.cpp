#include "views/frame/ContentArea.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppListPane.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionGroupsCache.h"
#include "views/browse/PermissionListPane.h"
#include "views/browse/SearchableListPane.h"
#include "views/components/Divider.h"
#include "views/components/ExplicitTexts.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/PermissionReviewBanner.h"
#include "views/components/PlainLabel.h"
#include "views/components/ReadingOrder.h"
#include "views/components/SearchField.h"
#include "views/components/TwoOptionToggle.h"
#include "views/extensions/ExtensionDetailPane.h"
#include "views/extensions/ExtensionListPane.h"
#include "views/frame/FDAEmptyState.h"
#include "views/frame/GlobalView.h"
#include "views/frame/PlaceholderPage.h"
#include "views/help/LearnView.h"
#include "views/identity/SecurityCheckupView.h"
#include "views/review/ReviewWorkspaceView.h"
#include "views/review/UtilityGrantView.h"
#include "views/settings/SettingsView.h"
#include "views/trusted/TrustedPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 8;
constexpr int browseHeaderSpacing = 16;

bool isBrowsePage(SidebarItem page)
{
    return page == SidebarItem::apps || page == SidebarItem::permissions;
}

/// A thin row above the page: padded, as tall as its content, as wide as the area.
QHBoxLayout *rowLayout(QWidget *row)
{
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding,
                               rowVerticalPadding);
    return layout;
}

} // namespace

ContentArea::ContentArea(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_browseHeader = new QWidget(this);
    QHBoxLayout *browse = rowLayout(m_browseHeader);
    browse->setSpacing(browseHeaderSpacing);
    browse->addWidget(plainLabel(explicitText(ExplicitText::PermissionsFeatureTitle), TextStyle::Headline,
                                 StyleColor::Primary, m_browseHeader),
                      0, Qt::AlignVCenter);
    browse->addStretch(1);
    m_browseSwitch = new TwoOptionToggle(
        SidebarItems::title(SidebarItem::permissions), SidebarItems::title(SidebarItem::apps),
        model.viewMode() == SidebarItem::apps, explicitText(ExplicitText::PermissionsBrowserLabel),
        [this] { onBrowseSwitch(); }, m_browseHeader);
    browse->addWidget(m_browseSwitch, 0, Qt::AlignVCenter);
    m_browseDivider = divider(Qt::Horizontal, this);

    m_banner = new PermissionReviewBanner(model, this);
    m_bannerDivider = divider(Qt::Horizontal, this);

    m_searchRow = new QWidget(this);
    m_searchField = new SearchField(tr("Search"), m_searchRow);
    rowLayout(m_searchRow)->addWidget(m_searchField);
    m_searchDivider = divider(Qt::Horizontal, this);
    connect(m_searchField, &SearchField::textEdited, this,
            [this](const QString &text) { m_model.setSearchText(text); });

    for (QWidget *row : {static_cast<QWidget *>(m_browseHeader), static_cast<QWidget *>(m_browseDivider),
                         static_cast<QWidget *>(m_banner), static_cast<QWidget *>(m_bannerDivider),
                         m_searchRow, static_cast<QWidget *>(m_searchDivider)}) {
        row->setVisible(false);
        m_layout->addWidget(row);
    }
    refresh();
}

bool ContentArea::needsPermissionData(SidebarItem page)
{
    switch (page) {
    case SidebarItem::apps:
    case SidebarItem::permissions:
    case SidebarItem::recentChanges:
    case SidebarItem::needsAttention:
    case SidebarItem::highRisk:
    case SidebarItem::trusted:
        return true;
    case SidebarItem::global:
    case SidebarItem::securityCheckup:
    case SidebarItem::extensions:
    case SidebarItem::learn:
    case SidebarItem::settings:
        return false;
    }
    return false;
}

std::optional<AppGroup> ContentArea::detailAppGroup(const AppModel &model)
{
    return detailAppGroup(model.selectedAppKey(), model.filteredAppGroups());
}

std::optional<AppGroup> ContentArea::detailAppGroup(const std::optional<QString> &selectedAppKey,
                                                    const QList<AppGroup> &groups)
{
    // The row the list shows as selected: one detail and one highlighted row, whatever hides the stored one.
    const std::optional<QString> key = AppListPane::selectionKey(selectedAppKey, groups);
    for (const AppGroup &group : groups) {
        if (group.id == key)
            return group;
    }
    return std::nullopt;
}

void ContentArea::refresh()
{
    // Where the keyboard is before the rows and the page change under it.
    const ReadingOrder::PageFocus focus(*this);
    const bool focusPage = std::exchange(m_focusNextPage, false);
    refreshRows();
    const PageKey key = pageKey();
    if (m_shown == key) {
        refreshIfRefreshable(m_page);
        return;
    }
    m_shown = key;
    if (m_page) {
        // Deleted later: the change may come from a click inside the old page.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = makePage(key);
    m_layout->addWidget(m_page, 1);
    if (isVisible())
        m_page->show();
    // A page opened from inside the area (a row's chevron that shows an app or a permission, the review
    // banner's "Open Review") or by Back keeps the keyboard on the page, on its main control, rather than
    // on the control before the page. A control of the area that stays on screen (the switch between the
    // Apps and Permissions pages) keeps the focus.
    focus.handTo(m_page, focusPage);
}

ContentArea::PageKey ContentArea::pageKey() const
{
    SidebarItem page = m_model.viewMode();
    // Both review modes are one page, which switches between them itself.
    if (page == SidebarItem::recentChanges)
        page = SidebarItem::needsAttention;
    return {page, needsPermissionData(page) && m_model.permissionDataNeedsFDA()};
}

void ContentArea::refreshRows()
{
    const SidebarItem page = m_model.viewMode();
    const bool recordsReadable = !m_model.permissionDataNeedsFDA();

    const bool showsBrowseHeader = recordsReadable && !m_model.isFullView() && isBrowsePage(page);
    if (showsBrowseHeader)
        m_browseSwitch->setTrailingSelected(page == SidebarItem::apps);
    showRow(m_browseHeader, m_browseDivider, showsBrowseHeader);

    bool showsBanner = false;
    if (recordsReadable && isBrowsePage(page)) {
        m_banner->refresh();
        showsBanner = m_banner->count() > 0;
    }
    showRow(m_banner, m_bannerDivider, showsBanner);

    const bool showsSearch = recordsReadable && page == SidebarItem::highRisk;
    if (showsSearch)
        m_searchField->setText(m_model.searchText());
    showRow(m_searchRow, m_searchDivider, showsSearch);
}

void ContentArea::showRow(QWidget *row, QFrame *line, bool shown)
{
    if (row->isVisibleTo(this) == shown)
        return;
    row->setVisible(shown);
    line->setVisible(shown);
}

void ContentArea::onBrowseSwitch()
{
    m_model.setSearchText(QString());
    m_model.setViewMode(m_model.viewMode() == SidebarItem::apps ? SidebarItem::permissions
                                                                : SidebarItem::apps);
}

QWidget *ContentArea::makePage(const PageKey &key)
{
    if (key.fullDiskAccessPlaceholder)
        return new FDAEmptyState(m_model, this);
    switch (key.page) {
    case SidebarItem::global:
        return makeOverviewPage();
    case SidebarItem::apps:
        return makeAppsPage();
    case SidebarItem::permissions:
        return makePermissionsPage();
    case SidebarItem::securityCheckup:
        return makeAppIdentityPage();
    case SidebarItem::extensions:
        return makeExtensionsPage();
    case SidebarItem::recentChanges:
    case SidebarItem::needsAttention:
        return makeReviewPage();
    case SidebarItem::highRisk:
        return makeHighRiskPage();
    case SidebarItem::trusted:
        return makeTrustedPage();
    case SidebarItem::learn:
        return makeLearnPage();
    case SidebarItem::settings:
        return makeSettingsPage();
    }
    return placeholder(key.page);
}

QWidget *ContentArea::makeOverviewPage()
{
    return new GlobalView(m_model, this);
}

QWidget *ContentArea::makeAppsPage()
{
    auto *apps = new AppListPane(m_model);
    // The split refreshes the list first: the detail takes the groups the list has just read.
    auto *detail = new AppDetailPane(
        m_model, [&model = m_model, apps] { return detailAppGroup(model.selectedAppKey(), apps->groups()); });
    connect(detail, &AppDetailPane::userActed, this, [&model = m_model](const QString &appKey) {
        if (model.selectedAppKey() != appKey)
            model.setSelectedAppKey(appKey);
    });
    return new ListDetailSplit(new SearchableListPane(m_model, apps), detail, this);
}

QWidget *ContentArea::makePermissionsPage()
{
    // Both columns show the same groups, built once per change of the model.
    auto *groups = new PermissionGroupsCache(m_model);
    auto *list = new SearchableListPane(m_model, new PermissionListPane(m_model, *groups));
    auto *page = new ListDetailSplit(list, new PermissionDetailPane(m_model, *groups), this);
    groups->setParent(page);
    return page;
}

QWidget *ContentArea::makeAppIdentityPage()
{
    return new SecurityCheckupView(m_model, this);
}

QWidget *ContentArea::makeExtensionsPage()
{
    if (!m_model.edition().extensionsEnabled) {
        // Without extensions the page does not exist: an empty view that moves on to the Apps page once it
        // is up, unless the user has gone elsewhere meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (m_model.viewMode() == SidebarItem::extensions)
                m_model.setViewMode(SidebarItem::apps);
        });
        return new QWidget(this);
    }
    return new ListDetailSplit(new ExtensionListPane(m_model), new ExtensionDetailPane(m_model), this);
}

QWidget *ContentArea::makeReviewPage()
{
    return new ReviewWorkspaceView(m_model, this);
}

QWidget *ContentArea::makeHighRiskPage()
{
    // The area's search row above it searches the list; the list itself has no review action.
    return new UtilityGrantView(
        m_model, [](const AppModel &model) { return model.highRiskGrants(); },
        tr("No high-risk permissions are granted."), false, std::nullopt, this);
}

QWidget *ContentArea::makeTrustedPage()
{
    return new TrustedPane(m_model, this);
}

QWidget *ContentArea::makeLearnPage()
{
    return new LearnView(m_model, m_model.edition(), this);
}

QWidget *ContentArea::makeSettingsPage()
{
    return new SettingsView(m_model, m_model.edition(), this);
}

QWidget *ContentArea::placeholder(SidebarItem item)
{
    return new PlaceholderPage(SidebarItems::title(item), SidebarItems::icon(item), this);
}

QWidget *ContentArea::placeholderPane(const QString &name, SidebarItem item)
{
    return new PlaceholderPage(name, SidebarItems::icon(item));
}
