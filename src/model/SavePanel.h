#pragma once

#include <QString>

#include <functional>
#include <optional>

/// Asks the user where to save a file: the view's save dialog, seen from the model, which shows none.
class SavePanel
{
public:
    struct Request
    {
        QString title;
        QString message;
        QString proposedFileName;
        bool canCreateDirectories = true;
        QString fileExtension; ///< the one kind of file offered, by extension without the dot
    };

    virtual ~SavePanel() = default;
    /// Shows the dialog and calls `completion` on the main thread when it closes: with the chosen local
    /// file path, or with none when the user cancelled. May return before the dialog has closed.
    virtual void ask(const Request &request, std::function<void(std::optional<QString> path)> completion) = 0;
};
