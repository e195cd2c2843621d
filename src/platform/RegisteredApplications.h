#pragma once

#include "ApplicationLocator.h"
#include "FileStamps.h"
#include "SystemRoot.h"

#include <QHash>

#include <mutex>

/// Applications as the system registers them: the app bundles placed directly in the standard
/// Applications folders of the root (and their Utilities folders). Read on the first lookup and kept until
/// `refresh` finds those folders or the Info.plists read changed since they were read (or `forget`); where
/// two bundles share an identifier, the first folder in that order comes first, and within a folder the
/// first name in plain order. Thread-safe.
class RegisteredApplications final : public ApplicationLocator
{
public:
    explicit RegisteredApplications(SystemRoot root);
    [[nodiscard]] std::optional<QString> applicationPath(const QString &bundleIdentifier) const override;
    [[nodiscard]] QStringList applicationPaths(const QString &bundleIdentifier,
                                               InfoPlistCache *infoPlists = nullptr) const override;
    /// Lists the folders again and looks at each bundle's Info.plist (without reading it), as far as
    /// `extent` says: where anything changed, the registrations are read afresh on the next lookup.
    [[nodiscard]] bool refresh(FileStamps::Look extent) const override;
    void forget() const override;

private:
    /// Drops the registrations and their stamps; the caller holds `m_lock`.
    void unload() const;
    /// Reads the registrations unless they are read; the caller holds `m_lock`.
    void load(InfoPlistCache *infoPlists) const;

    SystemRoot m_root;
    mutable std::mutex m_lock;
    // Guarded by m_lock.
    mutable bool m_loaded = false;
    mutable FileStamps m_stamps;
    mutable QHash<QString, QStringList> m_paths;
};
