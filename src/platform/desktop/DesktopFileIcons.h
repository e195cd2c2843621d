#pragma once

#include "platform/FileIconSource.h"
#include "platform/SystemRoot.h"

#include <QIcon>

class Bundle;

/// This machine's file icons: an app or extension bundle shows its own icon (the image file its
/// Info.plist names in its Resources folder, "CFBundleIconFile" before "CFBundleIconName", ".icns"
/// added to a name without an extension); a bundle without a readable one shows the desktop's
/// application icon, or none (a null icon) when the desktop's icon theme has no such icon; any other item
/// the desktop's icon for its type.
///
/// Needs a running QApplication (the desktop's type icons come from its style and icon theme).
class DesktopFileIcons final : public FileIconSource
{
public:
    explicit DesktopFileIcons(SystemRoot root);

    [[nodiscard]] bool exists(const QString &path) const override;
    [[nodiscard]] QIcon icon(const QString &path) const override;

    /// The bundle's own icon alone; a null icon when it has none that decodes. A name from the
    /// Info.plist that is not a plain file name is ignored.
    [[nodiscard]] QIcon bundleIcon(const QString &path) const;

private:
    [[nodiscard]] QIcon ownIcon(const Bundle &bundle) const;

    SystemRoot m_root;
};
