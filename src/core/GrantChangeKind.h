#pragma once

#include <QHash>
#include <QString>

#include <optional>

/// How a grant differs from the reviewed baseline. The raw values are the case names in lower camel
/// case ("appRemoved").
enum class GrantChangeKind {
    New,        ///< no baseline row has the grant's key
    Changed,    ///< the state differs and the change is not a turn-off
    AppRemoved, ///< the app existed at the baseline and does not exist now
    Disabled,   ///< "allowed" or "limited" at the baseline, "denied" now
};

[[nodiscard]] constexpr size_t qHash(GrantChangeKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

/// "new", "changed", "appRemoved" or "disabled".
[[nodiscard]] QString rawValue(GrantChangeKind kind);
/// "New", "Changed", "App removed" or "Turned off", translated in the "GrantChangeKind" context.
[[nodiscard]] QString displayName(GrantChangeKind kind);
/// Exact match of a raw value; any other text gives no kind.
[[nodiscard]] std::optional<GrantChangeKind> grantChangeKindFromRawValue(const QString &rawValue);
