#pragma once

#include <QString>

class QIcon;

/// The desktop's picture of a file, by logical macOS path: what the program shows beside an app. The
/// application passes this machine's source to the app icon cache; tests pass a fake that counts.
///
/// Implementations map paths under their system root. Main thread only; both calls are synchronous.
class FileIconSource
{
public:
    virtual ~FileIconSource() = default;

    /// Whether a file or folder exists at the path. Asked on every display of an icon, never cached.
    [[nodiscard]] virtual bool exists(const QString &path) const = 0;
    /// The icon of the item at the path: an app or extension bundle's own icon, else the desktop's icon
    /// for the item's type; a null icon where the desktop has none to give (the caller draws its own).
    /// May read files; callers cache the result.
    [[nodiscard]] virtual QIcon icon(const QString &path) const = 0;
};
