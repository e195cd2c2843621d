#pragma once

#include <QString>

#include <optional>

/// The reset tool's name of a TCC service (the identifier without "kTCCService"); absent for the
/// services the tool cannot reset, among them Location and the notification pseudo-service.
[[nodiscard]] std::optional<QString> tccutilServiceName(const QString &service);

/// Whether a text may be handed to the reset tool as a bundle identifier: not empty, only ASCII
/// letters, digits, ".", "-" and "_", and not beginning with "-" (which the tool would read as an
/// option).
[[nodiscard]] bool isPlausibleBundleIdentifier(const QString &text);

/// The Privacy & Security anchor of a service's pane; "Privacy" for a service without one.
[[nodiscard]] QString privacySettingsAnchor(const QString &service);

/// A grant's state as the detail and the support details show it: each word's first letter upper case,
/// the rest lower case ("allowed" gives "Allowed", "unknown(5)" gives "Unknown(5)"); words are separated
/// by white space.
[[nodiscard]] QString capitalizedWords(const QString &text);
