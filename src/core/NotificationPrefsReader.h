#pragma once

#include "core/PermissionSource.h"
#include "core/Records.h"

#include <QList>

class AppResolver;
class SystemRoot;

/// The Notifications grants of the notification preferences at `path` (logical; read below `root`): one
/// "allowed" grant per app whose flags allow notifications (bit 25), the first entry of a bundle
/// identifier winning, in the order of the "apps" list. Fails only when the file cannot be read or is no
/// property list; a root or entry of another shape gives an empty list or is skipped.
/// Uses `resolver` to name the apps, so it must run inside the scan that owns the resolver.
[[nodiscard]] SourceResult<QList<Grant>> scanNotifications(const SystemRoot &root, const QString &path,
                                                           AppResolver &resolver);
