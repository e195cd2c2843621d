#pragma once

#include <QString>

/// The system symbol that stands for a TCC service: exact, case-sensitive match of the identifier
/// ("kTCCServiceCamera" gives "camera"); "lock.shield" for any identifier without one of its own,
/// "Notifications" included.
[[nodiscard]] QString permissionIconName(const QString &service);
