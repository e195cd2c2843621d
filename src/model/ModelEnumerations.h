#pragma once

#include "core/Records.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

/// Row filter of the report's grant list. Raw values are the case names.
enum class GrantFilter {
    all,
    changes,
    missingApp,
    needsNote,
    reviewDue,
    reviewLater,
    removeSoon,
    highRisk,
};

/// Order of the report's grant list. Raw values are the case names.
enum class GrantSort {
    risk,
    recent,
    app,
    permission,
    change,
};

/// Grouping of the Extensions page. Raw values are the picker's labels ("By Extension", "By App").
enum class ExtensionGrouping {
    byExtension,
    byApp,
};

// Raw values, exact case-sensitive parsing (any other text gives none), all cases in declaration
// order, and hashing through the raw value. The id of each case is its raw value.
[[nodiscard]] QString rawValue(GrantFilter filter);
[[nodiscard]] QString rawValue(GrantSort sort);
[[nodiscard]] QString rawValue(ExtensionGrouping grouping);
[[nodiscard]] std::optional<GrantFilter> grantFilterFromRawValue(const QString &rawValue);
[[nodiscard]] std::optional<GrantSort> grantSortFromRawValue(const QString &rawValue);
[[nodiscard]] std::optional<ExtensionGrouping> extensionGroupingFromRawValue(const QString &rawValue);
[[nodiscard]] const QList<GrantFilter> &allGrantFilters();
[[nodiscard]] const QList<GrantSort> &allGrantSorts();
[[nodiscard]] const QList<ExtensionGrouping> &allExtensionGroupings();
[[nodiscard]] size_t qHash(GrantFilter filter, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(GrantSort sort, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(ExtensionGrouping grouping, size_t seed = 0) noexcept;

/// The destructive action on one grant that waits for the user's confirmation.
struct PendingGrantAction
{
    enum class Kind {
        resetPermission, ///< disable this permission for this app
        moveToTrash,     ///< move this grant's app to the Trash
    };
    Kind kind;
    Grant grant;

    /// "reset-" or "trash-" followed by the grant's id.
    [[nodiscard]] QString id() const;

    friend bool operator==(const PendingGrantAction &, const PendingGrantAction &) = default;
};

Q_DECLARE_METATYPE(GrantFilter)
Q_DECLARE_METATYPE(GrantSort)
Q_DECLARE_METATYPE(ExtensionGrouping)
Q_DECLARE_METATYPE(PendingGrantAction)
