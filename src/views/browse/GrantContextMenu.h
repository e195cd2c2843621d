#pragma once

#include "core/Records.h"
#include "model/ModelEnumerations.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppModel;
class QMenu;
class QWidget;

// The context menus of the browsing rows: the grant menu of a row that stands for an app holding a
// permission, the app menu of an app row and the permission menu of a permission row.
//
// Each menu is built afresh from the model whenever it is opened, so an item whose condition fails is
// absent rather than disabled (only "Fully trusted ✓" is shown disabled). Items that would change a
// permission or a file only select the grant and set the model's pending action; the confirmation
// dialog carries them out. Opening System Settings, revealing and copying happen at once.

/// Adds the grant menu's items to `menu`: "Disable Permission…", "Open in Privacy Settings", "Show in
/// Finder", a divider, "Copy Details for Support", and with advanced actions a divider and "Move App/File
/// to Trash…".
void fillGrantContextMenu(QMenu &menu, AppModel &model, const Grant &grant);
/// Adds the app menu's items for the app of `grant` (the app row's first granted grant): one of
/// "Fully trusted ✓", "Remove Trusted mark" and "Mark as Trusted", a divider, "Show in Finder", "Copy App
/// Details for Support", and with advanced actions a divider and "Move App to Trash…". No items without
/// a grant.
void fillAppContextMenu(QMenu &menu, AppModel &model, const std::optional<Grant> &grant);
/// Adds the permission menu's items, without dividers: "Disable Permission…" for a granted grant,
/// "Open in Privacy Settings" for `service`, "Copy Details for Support" when a grant is given.
void fillPermissionContextMenu(QMenu &menu, AppModel &model, const QString &service,
                               const std::optional<Grant> &grant);

/// Whether the grant's permission can be disabled from here: the reset tool covers it and the app is
/// still on this Mac.
[[nodiscard]] bool canDisablePermission(const AppModel &model, const Grant &grant);
/// Selects the grant and sets the model's pending action; the confirmation dialog asks, clears it and
/// performs it. The selection stays when the user cancels.
void askForConfirmation(AppModel &model, const Grant &grant, PendingGrantAction::Kind kind);

/// What "Copy App Details for Support" copies: "App: ", "Identifier: " (the app key) and, when the app
/// has a path, "Location: " lines, joined by line feeds, none after the last.
[[nodiscard]] QString appSupportDetails(const Grant &grant);

// Giving a row its menu: the row opens it on a context-menu request without blocking, at the pointer for a
// right click, at the middle of the row for the menu key or Shift+F10 while the focus is in the row. A row
// calls the function again on every refresh with its current values; the menu is then built from those.
// The model must outlive the row.

void grantContextMenu(QWidget *row, AppModel &model, const Grant &grant);
void appContextMenu(QWidget *row, AppModel &model, const std::optional<Grant> &grant);
void permissionContextMenu(QWidget *row, AppModel &model, const QString &service,
                           const std::optional<Grant> &grant);
/// Gives `row` the menu that `fill` adds its items to, in the same way: built afresh on each opening.
void rowContextMenu(QWidget *row, std::function<void(QMenu &)> fill);

/// The menu `row` would open now (unparented, not shown); null when the row has none. An empty menu is
/// never opened.
[[nodiscard]] std::unique_ptr<QMenu> buildContextMenu(QWidget *row);
