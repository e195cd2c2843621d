#pragma once

#include "model/SidebarItem.h"

#include <QWidget>

class AppModel;
class QVBoxLayout;

/// The page area of a focused page and of the full workspace: the page of `AppModel::viewMode`.
class ContentArea final : public QWidget
{
    Q_OBJECT
public:
    explicit ContentArea(AppModel &model, QWidget *parent = nullptr);

    /// Replaces the page when `viewMode` has changed since the last call.
    void refresh();

    [[nodiscard]] QWidget *page() const { return m_page; }

private:
    [[nodiscard]] QWidget *makePage(SidebarItem item);

    AppModel &m_model;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_page = nullptr;
    std::optional<SidebarItem> m_shown;
};
