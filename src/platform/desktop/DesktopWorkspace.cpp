/*
 * Carries out desktop requests for addresses, files and the clipboard. entryPath turns a logical
 * path into a local one by mapping only the folder under the system root and appending the name,
 * so the final entry is acted on and not the target of a link there. An address goes to
 * QDesktopServices only after a check that something can open it. Reveal tries the file manager's
 * D-Bus interface first and falls back to opening the folder that holds the item.
 */
#include "DesktopWorkspace.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const auto fileManagerService = u"org.freedesktop.FileManager1"_s;
const auto fileManagerPath = u"/org/freedesktop/FileManager1"_s;
constexpr int fileManagerTimeoutMs = 5000;

/// Whether the desktop names an application for addresses of the scheme (xdg-mime's answer).
bool hasSchemeHandler(const QString &scheme)
{
    // These schemes are taken to have a handler on every desktop, which skips starting the
    // xdg-mime process.
    static const QStringList everyDesktop{u"http"_s, u"https"_s, u"mailto"_s};
    if (everyDesktop.contains(scheme))
        return true;
    const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(xdgMime, {u"query"_s, u"default"_s, u"x-scheme-handler/"_s + scheme});
    // A failed start, a crash or a non-zero exit counts as no handler.
    if (!query.waitForFinished(-1) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    // An empty answer means xdg-mime knows no default application for the scheme.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

DesktopWorkspace::DesktopWorkspace(SystemRoot root, const QDBusConnection &sessionBus)
    : m_root(std::move(root)), m_bus(sessionBus)
{
}

QString DesktopWorkspace::entryPath(const QString &path) const
{
    const QFileInfo logical(path);
    // For /Applications/A.app, only /Applications is mapped under the root and "/A.app" is
    // appended unresolved.
    return m_root.localPath(logical.path()) + u'/' + logical.fileName();
}

bool DesktopWorkspace::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (url.isLocalFile()) {
        if (!QFileInfo::exists(url.toLocalFile()))
            return false;
    } else if (!hasSchemeHandler(url.scheme())) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::revealInFileManager(const QString &path)
{
    const QString local = entryPath(path);
    if (m_bus.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(fileManagerService, fileManagerPath, fileManagerService, u"ShowItems"_s);
        // ShowItems takes a list of file URIs and a startup id, which is left empty here.
        call << QStringList{QUrl::fromLocalFile(local).toString()} << QString();
        // An error reply, or no reply within five seconds, falls through to opening the folder.
        if (m_bus.call(call, QDBus::Block, fileManagerTimeoutMs).type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // Opening the folder, never the item: an app bundle or a program must not start.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(local).path()));
}

std::optional<QString> DesktopWorkspace::moveToTrash(const QString &path)
{
    QFile file(entryPath(path));
    if (!file.moveToTrash())
        return file.errorString();
    return std::nullopt;
}

void DesktopWorkspace::copyToClipboard(const QString &text)
{
    // Without a QGuiApplication there is no clipboard, and the text is dropped.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text);
}

std::optional<QString> DesktopWorkspace::runningApplicationPath() const
{
    // The executable's local path is mapped back to a logical one, which is absent when it lies
    // outside the root.
    return m_root.logicalPath(QCoreApplication::applicationFilePath());
}
