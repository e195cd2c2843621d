#pragma once

#include "model/SavePanel.h"

#include <QPointer>

class QWidget;

/// The model's save panel as this platform's save dialog: a `QFileDialog`, window-modal on the window of
/// `host`, opened with `open()`. The dialog outlives this object: it answers the completion when it closes
/// and then deletes itself, so a panel may be made on the stack for one request.
class FileSavePanel final : public SavePanel
{
public:
    explicit FileSavePanel(QWidget *host);

    void ask(const Request &request, std::function<void(std::optional<QString> path)> completion) override;

private:
    QPointer<QWidget> m_host;
};
