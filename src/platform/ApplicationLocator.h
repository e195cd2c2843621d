#pragma once

#include <QString>

#include <optional>

/// The platform's lookup of an installed application by bundle identifier.
class ApplicationLocator
{
public:
    virtual ~ApplicationLocator() = default;
    /// The logical path of the application registered for `bundleIdentifier`, if the system knows one.
    [[nodiscard]] virtual std::optional<QString> applicationPath(const QString &bundleIdentifier) const = 0;
};
