#pragma once

#include "model/SidebarItem.h"

#include <QWidget>

class AppModel;
class QListWidget;

/// The page list on the leading side of the full workspace: the pages of this edition in the sections
/// "Audit", "Review" and "Reference", the shown page selected. Picking a row sets `AppModel::viewMode`.
class SidebarView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fixedWidth = 200;

    explicit SidebarView(AppModel &model, QWidget *parent = nullptr);

    /// Selects the row of the shown page (none for the overview) without writing the model.
    void refresh();

    [[nodiscard]] QListWidget *list() const { return m_list; }
    /// The row selected for `viewMode`: "Review" stands for both review pages; the overview has none.
    [[nodiscard]] static std::optional<SidebarItem> selectedRow(SidebarItem viewMode);

private:
    void onRowSelected();

    AppModel &m_model;
    QListWidget *m_list = nullptr;
};
