#pragma once

#include <QVariantMap>

#include <optional>

/// The two build switches that choose the edition, read from the application's own Info.plist (a
/// resource of the executable at `infoPlistResource`, with the keys "TQAppStoreMode" and
/// "TQExtensionsEnabled").
namespace AppConfig {

struct Switches
{
    bool appStoreMode = false;
    bool extensionsEnabled = true;
    friend bool operator==(const Switches &, const Switches &) = default;
};

/// ":/Info.plist".
[[nodiscard]] QString infoPlistResource();
/// The application's own Info.plist, read from the resource at each call; empty when the resource is
/// missing or unreadable.
[[nodiscard]] QVariantMap infoDictionary();
/// The text under `key`; none when the key is absent or its value is not a text.
[[nodiscard]] std::optional<QString> infoText(const QVariantMap &info, const QString &key);

/// The switches an Info.plist dictionary gives: a key that is absent or not a boolean gives the
/// default (App Store mode off, extensions on), and App Store mode always turns extensions off.
[[nodiscard]] Switches fromInfoDictionary(const QVariantMap &info);

/// Read once from the resource, on first use from any thread, then fixed for the process. A missing
/// or unreadable resource gives the defaults.
[[nodiscard]] bool appStoreMode();
[[nodiscard]] bool extensionsEnabled();

} // namespace AppConfig
