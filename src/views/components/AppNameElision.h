#pragma once

#include <QString>
#include <Qt>

#include <optional>

struct AppGroup;
struct AppIdentity;

/// Where an app's name is shortened when it does not fit. A display name loses its end. A bundle
/// identifier or a path shown in its place (the app has no display name) loses its middle instead: such
/// names often share a long head ("com.apple.locationd.bundle-/System/…"), and only the kept tail tells
/// two of them apart.
[[nodiscard]] Qt::TextElideMode appNameElideMode(const AppIdentity &app);
[[nodiscard]] Qt::TextElideMode appNameElideMode(const AppGroup &group);
/// The same for a name known only as text: it stands for an identifier when it equals `identifier` or
/// `path`.
[[nodiscard]] Qt::TextElideMode appNameElideMode(const QString &name, const QString &identifier,
                                                 const std::optional<QString> &path = std::nullopt);
