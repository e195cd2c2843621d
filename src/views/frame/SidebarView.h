#pragma once

#include "model/SidebarItem.h"
#include "views/components/Refreshable.h"

#include <QHash>
#include <QWidget>

class AppModel;
class QListWidget;
class SidebarRow;

/// The page list on the leading side of the full workspace: the pages of the model's edition in the
/// sections "Audit", "Review" and "Reference", the shown page selected. Picking a row sets
/// `AppModel::viewMode`, and nothing else; a selection that becomes empty (a click on blank space or a
/// section title) leaves the page as it is. "App Identity" and "Review" carry a count badge while they
/// have work waiting; "Review" also a mark while the changes since the last review could not be checked.
class SidebarView final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    static constexpr int fixedWidth = 200;

    explicit SidebarView(AppModel &model, QWidget *parent = nullptr);

    /// Selects the row of the shown page (none for the overview) and updates the badges, without
    /// writing the model.
    void refresh() override;

    [[nodiscard]] QListWidget *list() const { return m_list; }
    /// The row of `page`: one accessibility element (its title, and the badge's meaning as its value);
    /// null when the page has no row in this edition.
    [[nodiscard]] QWidget *row(SidebarItem page) const;
    /// The number on the row's badge; 0 when it shows none.
    [[nodiscard]] int badgeCount(SidebarItem page) const;
    /// Whether the row marks that the changes since the last review could not be checked ("Review" does
    /// while the model has a reason).
    [[nodiscard]] bool showsChangesUnchecked(SidebarItem page) const;

    /// The row selected for `viewMode`: "Review" stands for both review pages; the overview has none.
    [[nodiscard]] static std::optional<SidebarItem> selectedRow(SidebarItem viewMode);
    /// The count a page's badge shows: the review page's waiting grants, changes and removed rows
    /// added up; the apps whose identity asks for a look; 0 for every other page.
    [[nodiscard]] static int badgeCountFor(const AppModel &model, SidebarItem page);

private:
    void onRowSelected();
    void pick(SidebarItem page);

    AppModel &m_model;
    QListWidget *m_list = nullptr;
    QHash<SidebarItem, SidebarRow *> m_rows;
};
