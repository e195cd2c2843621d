#pragma once

#include "model/SidebarItem.h"
#include "views/components/Refreshable.h"

#include <QWidget>

#include <optional>

class AppModel;
struct AppGroup;
class PermissionReviewBanner;
class QFrame;
class QVBoxLayout;
class SearchField;
class TwoOptionToggle;

/// The page area of a focused page and of the full workspace: up to three thin rows above the page of
/// `AppModel::viewMode`, then the page.
///
/// The rows: the browse header that switches between the Apps and Permissions pages (focused page only),
/// the review banner above those two pages while granted permissions need review, and the search row of
/// the High risk page. While the permission records cannot be read for want of Full Disk Access
/// (`AppModel::permissionDataNeedsFDA`), no row shows and the pages that need those records give way to
/// `FDAEmptyState`.
///
/// Keeps nothing of the model: a refresh updates the rows in place and rebuilds the page only when the
/// page itself changes (another page, or the Full Disk Access placeholder coming or going); otherwise
/// the page refreshes itself. When the focus was in the area and the change took it away (the page was
/// opened from inside the one it replaces, or from a row above it that goes), the new page's main control
/// takes it: its list, else its first control. Writes the model only from the user's clicks and typing, and
/// once for a page that does not exist in this build (Extensions without extensions: the Apps page
/// instead).
class ContentArea final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit ContentArea(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;
    /// Gives the focus to the main control of the next page the area shows, wherever the focus is then
    /// (the page opened by a Back button beside the area); the next refresh that shows no other page lets
    /// this go.
    void focusNextPage() { m_focusNextPage = true; }

    [[nodiscard]] QWidget *page() const { return m_page; }
    /// The browse header ("App Permissions" and the Permissions/Apps switch); hidden when it does not show.
    [[nodiscard]] QWidget *browseHeader() const { return m_browseHeader; }
    [[nodiscard]] TwoOptionToggle *browseSwitch() const { return m_browseSwitch; }
    [[nodiscard]] PermissionReviewBanner *reviewBanner() const { return m_banner; }
    /// The search row of the High risk page; hidden on every other page.
    [[nodiscard]] QWidget *searchRow() const { return m_searchRow; }
    [[nodiscard]] SearchField *searchField() const { return m_searchField; }

    /// Whether the page shows permission records and so gives way to the Full Disk Access placeholder
    /// while those cannot be read: Apps, Permissions, both Review modes, High risk and Trusted.
    [[nodiscard]] static bool needsPermissionData(SidebarItem page);
    /// The app group the Apps page's detail column shows: the one of `selectedAppKey` among
    /// `filteredAppGroups`, else the first listed one, else none: the row the list shows as selected. Never
    /// writes the selection.
    [[nodiscard]] static std::optional<AppGroup> detailAppGroup(const AppModel &model);
    /// The same rule on groups already read from `filteredAppGroups`.
    [[nodiscard]] static std::optional<AppGroup> detailAppGroup(const std::optional<QString> &selectedAppKey,
                                                                const QList<AppGroup> &groups);

private:
    /// What the page slot holds; the page is rebuilt only when this changes.
    struct PageKey
    {
        SidebarItem page;
        bool fullDiskAccessPlaceholder;
        friend bool operator==(const PageKey &, const PageKey &) = default;
    };
    [[nodiscard]] PageKey pageKey() const;
    void refreshRows();
    void showRow(QWidget *row, QFrame *line, bool shown);
    void onBrowseSwitch();

    [[nodiscard]] QWidget *makePage(const PageKey &key);
    // One factory per page, each returning the page's widget, parented to the area.
    [[nodiscard]] QWidget *makeOverviewPage();
    [[nodiscard]] QWidget *makeAppsPage();
    [[nodiscard]] QWidget *makePermissionsPage();
    [[nodiscard]] QWidget *makeAppIdentityPage();
    [[nodiscard]] QWidget *makeExtensionsPage();
    [[nodiscard]] QWidget *makeReviewPage();
    [[nodiscard]] QWidget *makeHighRiskPage();
    [[nodiscard]] QWidget *makeTrustedPage();
    [[nodiscard]] QWidget *makeLearnPage();
    [[nodiscard]] QWidget *makeSettingsPage();
    [[nodiscard]] QWidget *placeholder(SidebarItem item);
    [[nodiscard]] QWidget *placeholderPane(const QString &name, SidebarItem item);

    AppModel &m_model;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_browseHeader = nullptr;
    QFrame *m_browseDivider = nullptr;
    TwoOptionToggle *m_browseSwitch = nullptr;
    PermissionReviewBanner *m_banner = nullptr;
    QFrame *m_bannerDivider = nullptr;
    QWidget *m_searchRow = nullptr;
    QFrame *m_searchDivider = nullptr;
    SearchField *m_searchField = nullptr;
    QWidget *m_page = nullptr;
    std::optional<PageKey> m_shown;
    bool m_focusNextPage = false;
};
