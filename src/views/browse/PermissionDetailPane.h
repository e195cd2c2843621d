#pragma once

#include "model/GrantGroups.h"
#include "views/components/Refreshable.h"

#include <QWidget>

#include <optional>

class AppLinkRow;
class AppModel;
class PermissionGroupsCache;
class EmptySelection;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class LazyRowColumn;
class RiskBadge;
class SectionLabel;
class SymbolView;

/// The detail column of the Permissions page: the permission of `AppModel::selectedPermissionGroup`
/// with its symbol, name, explanation and risk badge, a button to its System Settings pane, and one
/// `AppLinkRow` per app that holds it (those the search left), each leading to the app on the Apps page
/// and carrying the grant menu. "Select a permission" while the list is empty.
///
/// A refresh updates everything in place: rows are built only while in view, and kept by grant while
/// their grant stays listed, so the scroll position, focus and hover survive; the focus in a detail that
/// moves on to another permission passes to the list beside it. Only the rows' buttons, the
/// settings button and a click on a row write the model. The model must outlive the pane.
class PermissionDetailPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    /// `groups` is shared with the other column of the page and must outlive the pane.
    PermissionDetailPane(AppModel &model, PermissionGroupsCache &groups, QWidget *parent = nullptr);

    void refresh() override;

    /// The service shown; none while "Select a permission" is.
    [[nodiscard]] std::optional<QString> shownService() const { return m_service; }
    [[nodiscard]] EmptySelection *emptySelection() const { return m_empty; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QPushButton *settingsButton() const { return m_settings; }
    [[nodiscard]] SectionLabel *countLabel() const { return m_countLabel; }
    /// The grants whose rows are listed, top to bottom.
    [[nodiscard]] const QList<Grant> &grants() const { return m_grants; }
    /// The rows built now, top to bottom: those in view and a few beyond.
    [[nodiscard]] QList<AppLinkRow *> rows() const;

    /// "1 app with this permission", "<n> apps with this permission".
    [[nodiscard]] static QString countText(qsizetype count);

private:
    void showGroup(const PermissionGroup &group);
    void applyRows(const QList<Grant> &grants);
    [[nodiscard]] QWidget *makeRow(int index);
    void updateRow(QWidget *row, int index);

    AppModel &m_model;
    PermissionGroupsCache &m_groups;
    std::optional<QString> m_service;
    QStackedLayout *m_stack = nullptr;
    EmptySelection *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    SymbolView *m_symbol = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_explanation = nullptr;
    RiskBadge *m_badge = nullptr;
    QPushButton *m_settings = nullptr;
    SectionLabel *m_countLabel = nullptr;
    LazyRowColumn *m_rowColumn = nullptr;
    QList<Grant> m_grants;
};
