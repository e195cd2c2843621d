#pragma once

#include <QString>
#include <QUrl>

#include <optional>

/// What the desktop offers the program for files and addresses: opening an address, showing a file in
/// the file manager, moving a file to the Trash and the clipboard.
///
/// Paths are logical macOS paths; an implementation maps them under its system root. Main thread only.
class Workspace
{
public:
    virtual ~Workspace() = default;

    /// Opens the address with the application the desktop chooses; false when nothing could open it.
    [[nodiscard]] virtual bool openUrl(const QUrl &url) = 0;
    /// Shows the item selected in the file manager, or else its folder; never opens or runs the item.
    /// False when neither could be shown.
    virtual bool revealInFileManager(const QString &path) = 0;
    /// Moves the item to the Trash; the error's description when that failed.
    [[nodiscard]] virtual std::optional<QString> moveToTrash(const QString &path) = 0;
    /// Replaces the clipboard's content with the plain text.
    virtual void copyToClipboard(const QString &text) = 0;
    /// The logical path of the running application's own bundle (or program), to keep the user from
    /// moving it to the Trash; absent when it lies outside the system root.
    [[nodiscard]] virtual std::optional<QString> runningApplicationPath() const = 0;
};
