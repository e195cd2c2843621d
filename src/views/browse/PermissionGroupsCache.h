#pragma once

#include "model/GrantGroups.h"

#include <QObject>

#include <optional>

class AppModel;

/// The Permissions page's groups (`AppModel::filteredPermissionGroups`) and its selected group, computed
/// once after each change of the model and shared by the page's list and detail, which would otherwise
/// each build them again on every refresh. Main thread only; the model must outlive it.
class PermissionGroupsCache final : public QObject
{
    Q_OBJECT
public:
    explicit PermissionGroupsCache(AppModel &model, QObject *parent = nullptr);

    /// The filtered groups as the model builds them now.
    [[nodiscard]] const QList<PermissionGroup> &groups();
    /// The group of the stored selection among them, else the first; none when there are none.
    [[nodiscard]] std::optional<PermissionGroup> selected();

private:
    AppModel &m_model;
    std::optional<QList<PermissionGroup>> m_groups;
};
