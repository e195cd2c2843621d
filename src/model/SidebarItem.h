#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

/// The pages of the window, in declaration order. `global` is the overview, `securityCheckup` the
/// App Identity page; `recentChanges` and `needsAttention` are the two modes of the review workspace.
enum class SidebarItem {
    global,
    apps,
    permissions,
    securityCheckup,
    extensions,
    recentChanges,
    needsAttention,
    highRisk,
    trusted,
    learn,
    settings,
};

/// Hashes the raw value text, as the page's identity is its raw value.
[[nodiscard]] size_t qHash(SidebarItem item, size_t seed = 0) noexcept;

namespace SidebarItems {

/// All eleven pages in declaration order.
[[nodiscard]] const QList<SidebarItem> &allCases();
/// The case name ("securityCheckup"); also the page's id.
[[nodiscard]] QString rawValue(SidebarItem item);
/// Exact, case-sensitive match of a raw value; any other text gives no page.
[[nodiscard]] std::optional<SidebarItem> fromRawValue(const QString &rawValue);
/// The page's name as shown verbatim ("App Identity"); not translated.
[[nodiscard]] QString title(SidebarItem item);
/// The symbol name of the page's icon ("checkmark.shield").
[[nodiscard]] QString icon(SidebarItem item);

/// The pages the edition of these switches offers, in the order offered: the App Store edition drops
/// `highRisk` and puts `global` and `securityCheckup` first; `extensions` goes when they are disabled.
[[nodiscard]] QList<SidebarItem> visibleCases(bool appStoreMode, bool extensionsEnabled);
/// The pages this edition offers (`AppConfig`), computed afresh on every call.
[[nodiscard]] QList<SidebarItem> visibleCases();

} // namespace SidebarItems

Q_DECLARE_METATYPE(SidebarItem)
