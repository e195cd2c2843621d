#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

/// One permission of the catalogue: what the TCC databases call it, what the user sees, how risky it is
/// and what it allows. A plain value; entries for uncatalogued services carry `unknownRiskRank`.
struct ServiceInfo
{
    QString tccName;     ///< "kTCCServiceCamera"; the notification pseudo-service is "Notifications"
    QString displayName; ///< the permission's name in the user interface
    qint64 riskRank = unknownRiskRank; ///< 0 to 100 (higher is riskier), or `unknownRiskRank`
    QString explanation;               ///< one sentence saying what the permission allows

    static constexpr qint64 unknownRiskRank = -1;

    /// The identity of an entry is its service name.
    [[nodiscard]] QString id() const { return tccName; }

    /// An object whose keys are the field names.
    [[nodiscard]] QJsonObject toJson() const;
    /// Absent when a key is missing or has the wrong type (the rank must be a whole number that fits).
    [[nodiscard]] static std::optional<ServiceInfo> fromJson(const QJsonObject &object);

    friend bool operator==(const ServiceInfo &, const ServiceInfo &) = default;
};

/// Combines all four fields, like equality.
[[nodiscard]] size_t qHash(const ServiceInfo &info, size_t seed = 0) noexcept;

/// How risky a permission is, coarsely; badges, groups and the report use it.
/// The raw values are the lower-case case names.
enum class RiskBand {
    High,
    Medium,
    Low,
    Unknown,
};

[[nodiscard]] constexpr size_t qHash(RiskBand band, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(band), seed);
}

/// Negative ranks are Unknown; 80 and above High, 45 to 79 Medium, 0 to 44 Low.
[[nodiscard]] RiskBand riskBandFromRank(qint64 riskRank);
/// Exact match of a raw value ("high", ...); any other text, such as "High", gives no band.
[[nodiscard]] std::optional<RiskBand> riskBandFromRawValue(const QString &rawValue);
/// "high", "medium", "low" or "unknown".
[[nodiscard]] QString rawValue(RiskBand band);
/// "High", "Medium", "Low" or "Unknown", translated in the "RiskBand" context.
[[nodiscard]] QString displayName(RiskBand band);

// The three catalogue constants are built once, on first use, safely from any thread, and never change.

/// The 47 catalogued services in catalogue order.
[[nodiscard]] const QList<ServiceInfo> &tessivoKnownServices();
/// Service name to catalogue entry; where a name repeated, the first entry would win.
[[nodiscard]] const QHash<QString, ServiceInfo> &tessivoServiceIndex();
/// Names of the services that have a pane of their own in the System Settings privacy pages.
[[nodiscard]] const QSet<QString> &tessivoPaneBackedServices();

/// The catalogue entry of `service` (exact, case-sensitive match), or, for a service the catalogue does
/// not know, an entry with a name made from the identifier, `unknownRiskRank` and a generic explanation.
/// Never fails; thread-safe.
[[nodiscard]] ServiceInfo tessivoServiceInfo(const QString &service);

/// A readable name made from a service identifier: the "kTCCService" and then "SystemPolicy" prefixes
/// dropped and words split before capitals ("kTCCServiceBluetoothWhileInUse" gives
/// "Bluetooth While In Use"). An identifier that is nothing but those prefixes comes back unchanged.
[[nodiscard]] QString humanizedServiceName(const QString &service);
