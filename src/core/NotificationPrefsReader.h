#pragma once

#include "core/PermissionSource.h"
#include "core/Records.h"

#include <QList>

class AppResolver;
class SystemRoot;

/// The bits of an app's "flags" in the notification preferences (bit 0 is the lowest).
namespace NotificationFlags {
inline constexpr qint64 allowed = qint64(1) << 25;          ///< notifications are allowed at all
inline constexpr qint64 alerts = qint64(1) << 4;            ///< alert style Alerts
inline constexpr qint64 banners = qint64(1) << 3;           ///< alert style Banners (without `alerts`)
inline constexpr qint64 badge = qint64(1) << 1;             ///< badges on
inline constexpr qint64 sound = qint64(1) << 2;             ///< sounds on
inline constexpr qint64 lockScreenHidden = qint64(1) << 12; ///< hidden on the lock screen
} // namespace NotificationFlags

/// The Notifications grants of the notification preferences at `path` (logical; read below `root`): one
/// "allowed" grant per app whose flags allow notifications (bit 25), the first entry of a bundle
/// identifier winning, in the order of the "apps" list. Fails only when the file cannot be read or is no
/// property list; a root or entry of another shape gives an empty list or is skipped.
/// Uses `resolver` to name the apps, so it must run inside the scan that owns the resolver.
[[nodiscard]] SourceResult<QList<Grant>> scanNotifications(const SystemRoot &root, const QString &path,
                                                           AppResolver &resolver);
