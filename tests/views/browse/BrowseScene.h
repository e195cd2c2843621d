#pragma once

#include "views/support/ViewScene.h"

#include <QString>

#include <optional>

class AppDetailPane;
class AppGroupList;
class AppListPane;

/// A grant of the app `name` ("com.example.<name>", at `path`, else at "/Applications/<name>.app") for
/// `service`, shown as the service's name without its prefix.
[[nodiscard]] Grant appGrant(const QString &name, const QString &service, qint64 riskRank,
                             const QString &state = QStringLiteral("allowed"),
                             const std::optional<QString> &path = std::nullopt);

/// The app key of the app `name` of `appGrant`.
[[nodiscard]] QString appKey(const QString &name);

/// The Apps page of a `ViewScene`: its list and detail, and clicks on its rows.
struct AppsPage
{
    const ViewScene &scene;

    [[nodiscard]] AppListPane *listPane() const;
    [[nodiscard]] AppGroupList *list() const;
    [[nodiscard]] AppDetailPane *detail() const;
    /// Clicks the row of `key` through the window; false when it is not listed or not on screen.
    [[nodiscard]] bool clickRow(const QString &key, Qt::KeyboardModifiers modifiers = {}) const;
};
