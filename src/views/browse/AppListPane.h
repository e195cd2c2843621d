#pragma once

#include "model/GrantGroups.h"
#include "views/components/Refreshable.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppGroupList;
class AppModel;
class EmptySelection;
class QCheckBox;
class QLabel;

/// The list column of the Apps page: a bar with the "High-risk only" (not in the App Store edition) and
/// "Hide trusted" switches and the number of apps listed, then one `AppGroupRow` per group of
/// `AppModel::filteredAppGroups`, each with the app menu of its first granted grant.
///
/// Selection: the row of `AppModel::selectedAppKey` shows as selected; while no key is stored, or the stored
/// app is not listed (the filters or the search hide it, it left the list after an action), the first row
/// does: always the app the detail beside the list shows. Nothing is written until the user picks a row
/// (click, arrow keys) or clears the selection (Ctrl-click), which stores no key; a stored key that is not
/// listed stays stored, and its row shows as selected again once it is listed.
///
/// A refresh reads the groups once (`groups()` keeps them for the detail column of the same refresh)
/// and hands the list its rows, which redraws only what changed; each applied scan checks the apps'
/// files again for their icons. Writes the model only on user input.
class AppListPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit AppListPane(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;

    /// The groups listed by the last refresh, in order.
    [[nodiscard]] const QList<AppGroup> &groups() const { return m_groups; }

    /// The key the list shows as selected, and the app the detail shows: `stored` when one of `groups` has
    /// it; else the first group's; else none.
    [[nodiscard]] static std::optional<QString> selectionKey(const std::optional<QString> &stored,
                                                             const QList<AppGroup> &groups);

    /// Null in the App Store edition.
    [[nodiscard]] QCheckBox *highRiskOnlySwitch() const { return m_highRiskOnly; }
    [[nodiscard]] QCheckBox *hideTrustedSwitch() const { return m_hideTrusted; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] AppGroupList *list() const { return m_list; }
    /// "No matches.", shown in place of the list while a search finds no app.
    [[nodiscard]] EmptySelection *noMatchesMessage() const { return m_noMatches; }

private:
    void onSelectedByUser(const std::optional<QString> &appKey);

    AppModel &m_model;
    QCheckBox *m_highRiskOnly = nullptr;
    QCheckBox *m_hideTrusted = nullptr;
    QLabel *m_count = nullptr;
    AppGroupList *m_list = nullptr;
    EmptySelection *m_noMatches = nullptr;
    QList<AppGroup> m_groups;
    bool m_scanApplied = false; ///< a scan came in since the last refresh
};
