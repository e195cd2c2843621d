#pragma once

#include <QString>

#include <optional>

class QWidget;

/// The icon of an app, `side` pixels square; the placeholder when there is no app.
[[nodiscard]] QWidget *appIconView(const std::optional<QString> &appPath, int side, QWidget *parent);
