#pragma once

#include "catalog/ServiceCatalog.h"
#include "core/ExtensionScanner.h"
#include "core/Records.h"

#include <QList>
#include <QString>

#include <optional>

/// One app of the Apps page with the grants it holds. Identified by `id`, the app key.
struct AppGroup
{
    QString id;                  ///< the app key: bundle identifier, else path, else "(unknown)"
    QString name;                ///< the display name of the app of the group's first grant
    QString identifier;          ///< always equal to `id`
    std::optional<QString> path; ///< the app path of the group's first grant
    QList<Grant> granted;        ///< granted grants the everyday filter keeps, highest risk first
    QList<Grant> denied;         ///< the other grants the everyday filter keeps, in the same order

    /// The band of the highest risk rank among `granted`; low when there is none.
    [[nodiscard]] RiskBand highestRiskBand() const;
};

/// An app the fully-trust picker offers. Identified by `key`.
struct FullyTrustCandidate
{
    QString key;                 ///< the app key, the id of its `AppGroup`
    QString name;                ///< the group's name
    std::optional<QString> path; ///< the group's path; always present for a candidate

    friend bool operator==(const FullyTrustCandidate &, const FullyTrustCandidate &) = default;
};

/// One permission of the Permissions page with the grants that hold it. Identified by `id`.
struct PermissionGroup
{
    QString id;          ///< the TCC service
    QString displayName; ///< of the group's first grant in scan order
    QString explanation;
    RiskBand riskBand = RiskBand::Unknown;
    qint64 riskRank = 0;
    QList<Grant> grants; ///< by app name
};

/// The group of `service` among `groups`, else the first group; none when there are none.
[[nodiscard]] std::optional<PermissionGroup> selectedPermissionGroup(const QList<PermissionGroup> &groups,
                                                                     const std::optional<QString> &service);

/// One row of the Extensions page: a kind of extension, an owning app, the extensions no installed app
/// owns, or the system's own (identifiers under com.apple.).
struct ExtensionGroup
{
    QString id;       ///< "type|" + category label, "app|" + app path, "app|__unowned__" or "app|__system__"
    QString title;
    QString subtitle;
    std::optional<QString> iconPath; ///< the app whose icon the row shows; app groups only
    std::optional<QString> symbol;   ///< the row's symbol name; absent for app groups
    int order = 0;                   ///< first sort key of the groups
    QList<InstalledExtension> items; ///< in display order

    friend bool operator==(const ExtensionGroup &, const ExtensionGroup &) = default;
};

/// The symbol name of a kind of extension, by exact match of its category label.
[[nodiscard]] QString extensionTypeSymbol(const QString &typeLabel);
/// What a kind of extension does, by exact match of its category label.
[[nodiscard]] QString extensionTypeDescription(const QString &typeLabel);
