#include "views/browse/PermissionGroupsCache.h"

#include "model/AppModel.h"

PermissionGroupsCache::PermissionGroupsCache(AppModel &model, QObject *parent)
    : QObject(parent), m_model(model)
{
    // Every published change is followed by `changed()`; nothing else changes what the groups are made of.
    connect(&model, &AppModel::changed, this, [this] { m_groups.reset(); });
}

const QList<PermissionGroup> &PermissionGroupsCache::groups()
{
    if (!m_groups)
        m_groups = m_model.filteredPermissionGroups();
    return *m_groups;
}

std::optional<PermissionGroup> PermissionGroupsCache::selected()
{
    return selectedPermissionGroup(groups(), m_model.selectedPermissionService());
}
