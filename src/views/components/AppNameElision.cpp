#include "views/components/AppNameElision.h"

#include "core/Records.h"
#include "model/GrantGroups.h"

Qt::TextElideMode appNameElideMode(const AppIdentity &app)
{
    return app.displayName ? Qt::ElideRight : Qt::ElideMiddle;
}

Qt::TextElideMode appNameElideMode(const AppGroup &group)
{
    return appNameElideMode(group.name, group.identifier, group.path);
}

Qt::TextElideMode appNameElideMode(const QString &name, const QString &identifier,
                                   const std::optional<QString> &path)
{
    return name == identifier || (path && name == *path) ? Qt::ElideMiddle : Qt::ElideRight;
}
