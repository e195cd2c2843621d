#pragma once

#include "model/SidebarItem.h"
#include "views/components/Refreshable.h"

#include <QWidget>

class AppModel;
class QVBoxLayout;

/// The page area of a focused page and of the full workspace: the page of `AppModel::viewMode`.
class ContentArea final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit ContentArea(AppModel &model, QWidget *parent = nullptr);

    /// Replaces the page when `viewMode` has changed since the last call; otherwise refreshes it.
    void refresh() override;

    [[nodiscard]] QWidget *page() const { return m_page; }

private:
    [[nodiscard]] QWidget *makePage(SidebarItem item);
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

    AppModel &m_model;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_page = nullptr;
    std::optional<SidebarItem> m_shown;
};
