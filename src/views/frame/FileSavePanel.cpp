#include "views/frame/FileSavePanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

using namespace Qt::StringLiterals;

FileSavePanel::FileSavePanel(QWidget *host) : m_host(host) {}

void FileSavePanel::ask(const Request &request, std::function<void(std::optional<QString> path)> completion)
{
    QWidget *window = m_host ? m_host->window() : nullptr;
    if (window)
        window->activateWindow();
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    if (!request.fileExtension.isEmpty()) {
        const QString pattern = u"*."_s + request.fileExtension;
        dialog->setNameFilter(request.fileExtension == u"md"_s
                                  ? QCoreApplication::translate("FileSavePanel", "Markdown (%1)").arg(pattern)
                                  : pattern);
        dialog->setDefaultSuffix(request.fileExtension);
    }
    // A file dialog has no message line; assistive technology still reads it.
    dialog->setAccessibleDescription(request.message);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    dialog->setDirectory(folder);
    dialog->selectFile(request.proposedFileName);

    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) {
            completion(std::nullopt);
            return;
        }
        completion(chosen.first());
    });
    dialog->open();
}
