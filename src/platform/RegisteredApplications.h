#pragma once

#include "ApplicationLocator.h"
#include "SystemRoot.h"

#include <QHash>

#include <mutex>

/// Applications as the system registers them: the app bundles placed directly in the standard
/// Applications folders of the root (and their Utilities folders). Read once, on the first lookup;
/// where two bundles share an identifier, the first folder in that order comes first, and within a
/// folder the first name in plain order. Thread-safe.
class RegisteredApplications final : public ApplicationLocator
{
public:
    explicit RegisteredApplications(SystemRoot root);
    [[nodiscard]] std::optional<QString> applicationPath(const QString &bundleIdentifier) const override;
    [[nodiscard]] QStringList applicationPaths(const QString &bundleIdentifier,
                                               InfoPlistCache *infoPlists = nullptr) const override;

private:
    SystemRoot m_root;
    mutable std::once_flag m_loaded;
    /// Reads the registrations on the first call, through `infoPlists` when given.
    [[nodiscard]] const QHash<QString, QStringList> &registered(InfoPlistCache *infoPlists = nullptr) const;

    mutable QHash<QString, QStringList> m_paths;
};
