#pragma once

#include "catalog/ServiceCatalog.h"
#include "model/GrantGroups.h"
#include "views/components/Refreshable.h"

#include <QWidget>

#include <optional>

class AppModel;
class PermissionGroupsCache;
class PermissionGroupRow;
class QCheckBox;
class QListWidget;

/// The list column of the Permissions page: the "Hide trusted" filter, then the permissions that the
/// visible apps hold (`AppModel::filteredPermissionGroups`), one row each, in four risk sections ("High
/// risk", "Medium risk", "Lower risk", "Unrecognized"), and in the App Store edition a footer on the
/// edition's coverage.
///
/// A band without permissions shows its section with a single "None" only while the search text is
/// empty (not even a blank) in the direct-download edition; otherwise it shows nothing. Section titles
/// and "None" cannot be selected. The selected row is the one of `AppModel::selectedPermissionGroup`: the
/// stored service while it is listed, else the first listed permission. Only the user's choices write
/// the model (the checkbox, the selection, the footer's "Details"); a refresh updates the rows in place
/// and rebuilds none that stays.
class PermissionListPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    /// `groups` is shared with the other column of the page and must outlive the pane.
    PermissionListPane(AppModel &model, PermissionGroupsCache &groups, QWidget *parent = nullptr);

    void refresh() override;

    [[nodiscard]] QCheckBox *hideTrustedSwitch() const { return m_hideTrusted; }
    [[nodiscard]] QListWidget *list() const { return m_list; }
    /// The App Store edition's coverage footer; null in the direct-download edition.
    [[nodiscard]] QWidget *footer() const { return m_footer; }
    /// The row of `service`, while it is listed.
    [[nodiscard]] PermissionGroupRow *row(const QString &service) const;
    /// The service whose row shows as selected; none while no row does.
    [[nodiscard]] std::optional<QString> selectedService() const;

    /// "High risk", "Medium risk", "Lower risk", "Unrecognized".
    [[nodiscard]] static QString sectionTitle(RiskBand band);

private:
    /// One line of the list: a section title, a section's "None", or a permission's row.
    struct Line
    {
        enum class Kind { title, none, group };
        Kind kind;
        RiskBand band;
        QString service; ///< for a permission's row

        [[nodiscard]] QString key() const;
    };

    [[nodiscard]] QList<Line> lines(const QList<PermissionGroup> &groups) const;
    /// Inserts the line at `position`, with its row drawn by a widget; `group` is the row's permission.
    void insertLine(int position, const Line &line, const PermissionGroup *group);
    void applyLines(const QList<Line> &lines, const QList<PermissionGroup> &groups);
    void applySelection(const std::optional<QString> &service);
    void updateRowLooks();
    void onSelectionChanged();
    [[nodiscard]] QWidget *makeFooter();

    AppModel &m_model;
    PermissionGroupsCache &m_groups;
    QCheckBox *m_hideTrusted = nullptr;
    QListWidget *m_list = nullptr;
    QWidget *m_footer = nullptr;
    /// Set while a refresh changes the list's selection, which is then not the user's choice.
    bool m_applyingSelection = false;
};
