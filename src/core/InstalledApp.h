#pragma once

#include "CodeSignature.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// One app bundle found by the installed-app scan, with its classified signature.
struct InstalledApp
{
    QString name; ///< the bundle's file name without its extension, as found on disk
    std::optional<QString> bundleID;
    QString path; ///< logical, links resolved and standardised; unique within one scan
    CodeSignature signature;

    /// Lists of installed apps are keyed by the path.
    [[nodiscard]] const QString &id() const { return path; }
    /// The app identity the user can mark as recognized: the bundle identifier (even when empty), else
    /// the path, then "|" and the identity fingerprint. Present exactly when the signature can be
    /// recognized, so a new executable of an unsigned app or another signer yields another key.
    [[nodiscard]] std::optional<QString> securityKey() const;

    /// Keys "name", "bundleID" (only when present), "path" and "signature".
    [[nodiscard]] QJsonObject toJson() const;
    /// Requires "name", "path" and "signature"; absent when the object does not decode.
    [[nodiscard]] static std::optional<InstalledApp> fromJson(const QJsonObject &object);

    friend bool operator==(const InstalledApp &, const InstalledApp &) = default;
};
size_t qHash(const InstalledApp &app, size_t seed = 0);
