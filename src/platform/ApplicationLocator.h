#pragma once

#include "FileStamps.h"

#include <QString>
#include <QStringList>

#include <optional>

class InfoPlistCache;

/// The platform's lookup of an installed application by bundle identifier.
class ApplicationLocator
{
public:
    virtual ~ApplicationLocator() = default;
    /// The logical path of the application registered for `bundleIdentifier`, if the system knows one.
    [[nodiscard]] virtual std::optional<QString> applicationPath(const QString &bundleIdentifier) const = 0;
    /// Every application registered for `bundleIdentifier`, the one `applicationPath` gives first; empty
    /// when the system knows none. A lookup that registers one app per identifier has no more to give.
    /// Info.plists that the lookup reads are read through `infoPlists` when given (the current scan's).
    [[nodiscard]] virtual QStringList applicationPaths(const QString &bundleIdentifier,
                                                       InfoPlistCache *infoPlists = nullptr) const
    {
        Q_UNUSED(infoPlists)
        const std::optional<QString> path = applicationPath(bundleIdentifier);
        return path ? QStringList{*path} : QStringList();
    }
    /// Brings a lookup that reads the applications once and keeps them up to date with the disk, so that
    /// an app installed, moved or removed since is looked up as it is now; whether an answer given before
    /// may now be another. `extent` says how far it looks at what it read. A live lookup has nothing to do.
    [[nodiscard]] virtual bool refresh(FileStamps::Look extent) const
    {
        Q_UNUSED(extent)
        return false;
    }
    /// Drops what a lookup that reads the applications once holds, so that the next lookup reads them
    /// afresh: for a caller whose own looks found the applications changed. A live lookup holds nothing.
    virtual void forget() const {}
};
