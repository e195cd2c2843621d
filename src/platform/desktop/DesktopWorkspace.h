#pragma once

#include "platform/SystemRoot.h"
#include "platform/Workspace.h"

#include <QDBusConnection>

/// The desktop session's workspace: addresses through the desktop's handlers, the file manager over
/// D-Bus (org.freedesktop.FileManager1), the Trash through `QFile::moveToTrash` and the clipboard of
/// the running `QGuiApplication` (none without one).
///
/// Logical paths are mapped under the system root; the last part of a path is never followed as a
/// link, so the entry itself is revealed or trashed. Main thread only.
class DesktopWorkspace final : public Workspace
{
public:
    DesktopWorkspace(SystemRoot root, const QDBusConnection &sessionBus);

    /// A file address opens when the file exists; another address only when the desktop has a handler
    /// for its scheme.
    [[nodiscard]] bool openUrl(const QUrl &url) override;
    /// Asks the file manager to show the item selected, else opens the folder that holds it.
    bool revealInFileManager(const QString &path) override;
    [[nodiscard]] std::optional<QString> moveToTrash(const QString &path) override;
    void copyToClipboard(const QString &text) override;
    [[nodiscard]] std::optional<QString> runningApplicationPath() const override;

private:
    /// The local path of the entry itself: its folder mapped under the root, then its name.
    [[nodiscard]] QString entryPath(const QString &path) const;

    SystemRoot m_root;
    QDBusConnection m_bus;
};
