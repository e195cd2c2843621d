#pragma once

#include "core/PermissionSource.h"
#include "core/Records.h"

#include <QList>
#include <QVariantMap>

class AppResolver;
class SystemRoot;

/// "allowed", "denied" or "unknown" for one client dictionary of locationd's client list: "Authorized"
/// (boolean or integer) decides first, then "Authorization" (3 or 4 allowed, 0 unknown, any other
/// value denied); without either, "unknown".
[[nodiscard]] QString locationState(const QVariantMap &client);

/// The Location grants of locationd's client list at `path` (logical; read below `root`), one per client
/// dictionary, in key order, every state included. Fails only when the file cannot be read or is no
/// property list; a root or entry of another shape gives an empty list or is skipped.
/// Uses `resolver` to name the apps, so it must run inside the scan that owns the resolver.
[[nodiscard]] SourceResult<QList<Grant>> scanLocationClients(const SystemRoot &root, const QString &path,
                                                             AppResolver &resolver);
