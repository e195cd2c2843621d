#include "app/UserSettings.h"

#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Real settings hold a few hundred bytes; QSettings reads its file whole, so a far larger one (a sparse file
// of terabytes costs no disk) would take every start down.
constexpr qint64 maxSettingsFileSize = qint64(16) << 20;

QString settingsFileLogicalPath(const SystemRoot &root)
{
    return SystemRoot::join(root.homeDirectory(), u"Library/Preferences/Tessivo.ini"_s);
}

QString settingsFile(const SystemRoot &root)
{
    return root.localPath(settingsFileLogicalPath(root));
}

QString dataFolderLogicalPath(const SystemRoot &root)
{
    return SystemRoot::join(root.homeDirectory(), u"Library/Application Support/Tessivo Full"_s);
}

// Why a path of the tree leads nowhere: a link on the way that loops or cannot be read. On "/" the system
// follows the links itself, and a loop shows when the path is looked at.
std::optional<QString> unresolvable(const SystemRoot &root, const QString &logicalPath)
{
    const tl::expected<QString, SystemRoot::Unresolvable> local = root.resolution(logicalPath);
    if (!local)
        return local.error().message();
    if (root.entryAt(logicalPath) == SystemRoot::Entry::LinkLoop)
        return u"a symbolic link on its path leads round in a loop"_s;
    return std::nullopt;
}

// The files QSettings reads whole on this machine's own root: the application's and the organisation's, in
// each of the desktop's configuration folders, the user's first.
QStringList desktopSettingsFiles()
{
    const QString organization = QCoreApplication::organizationName().isEmpty()
                                     ? u"Unknown Organization"_s
                                     : QCoreApplication::organizationName();
    QStringList files;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files.append(folder + u'/' + organization + u'/' + QCoreApplication::applicationName() + u".conf"_s);
        files.append(folder + u'/' + organization + u".conf"_s);
    }
    return files;
}

// Why the local settings `file` is not to be read; nothing there is no problem. QSettings reads its file as
// it is made, by path: a FIFO there would hold the start until someone writes to it.
std::optional<QString> unreadableSettingsFile(const QString &file)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode))
        return u"the settings file %1 is not a regular file, so settings are kept for this run only"_s.arg(
            file);
    if (status.st_size > maxSettingsFileSize) {
        return u"the settings file %1 holds %2, far more than settings take, so it is not read and settings "
               u"are kept for this run only"_s.arg(file, QLocale::c().formattedDataSize(status.st_size, 0));
    }
    return std::nullopt;
}

// Why QSettings could not lock the local settings `file` at once, as it does before it writes a change. It
// waits without end for a lock that seems held, reading the lock file whole each time it looks, and a lock
// it cannot read (a FIFO, a link that leads nowhere) seems held for ever; so do the locks it takes to remove
// a stale one ("Tessivo.ini.lock.rmlock", and so on).
std::optional<QString> unlockableSettingsFile(const QString &file)
{
    const QString lock = file + u".lock"_s;
    for (QString path = lock;; path += u".rmlock"_s) {
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            if (path == lock)
                return std::nullopt;
            break;
        }
        if (!S_ISREG(status.st_mode)) {
            return u"the settings file %1 cannot be locked: %2 is not a regular file, so settings are kept "
                   u"for this run only"_s.arg(file, path);
        }
        if (status.st_size > maxSettingsFileSize) {
            return u"the settings file %1 cannot be locked: %2 holds %3, far more than a lock takes, so "
                   u"settings are kept for this run only"_s.arg(
                       file, path, QLocale::c().formattedDataSize(status.st_size, 0));
        }
    }
    // A lock left by a program that ended is removed here, as QSettings would.
    QLockFile probe(lock);
    if (probe.tryLock(0) || probe.error() != QLockFile::LockFailedError)
        return std::nullopt; // QSettings, failing to lock, says so at once
    return u"the settings file %1 is locked by another program (%2), so settings are kept for this run only"_s
        .arg(file, lock);
}

// Why the local settings `files` are not to be used: one is not to be read, or the first, which QSettings
// writes, cannot be locked at once.
std::optional<QString> unusableSettingsFiles(const QStringList &files)
{
    for (const QString &file : files) {
        if (std::optional<QString> problem = unreadableSettingsFile(file))
            return problem;
    }
    return files.isEmpty() ? std::nullopt : unlockableSettingsFile(files.first());
}

} // namespace

std::unique_ptr<UserDefaults> userDefaultsFor(const SystemRoot &root)
{
    if (settingsFileProblem(root))
        return std::make_unique<MemoryUserDefaults>();
    // QSettings reads a file that changed again, whole, before it writes a change: the same check
    // comes first each time. The files are those it was made with, by the paths it keeps.
    if (root.isIdentity()) {
        return std::make_unique<SettingsUserDefaults>(
            std::make_unique<QSettings>(),
            [files = desktopSettingsFiles()] { return unusableSettingsFiles(files); });
    }
    const QString file = settingsFile(root);
    return std::make_unique<SettingsUserDefaults>(std::make_unique<QSettings>(file, QSettings::IniFormat),
                                                  [file] { return unusableSettingsFiles({file}); });
}

std::optional<QString> settingsFileProblem(const SystemRoot &root)
{
    if (root.isIdentity())
        return unusableSettingsFiles(desktopSettingsFiles());
    if (const std::optional<QString> problem = unresolvable(root, settingsFileLogicalPath(root))) {
        return u"the settings file %1 cannot be reached: %2, so settings are kept for this run only"_s.arg(
            settingsFileLogicalPath(root), *problem);
    }
    return unusableSettingsFiles({settingsFile(root)});
}

QString dataFolderFor(const SystemRoot &root)
{
    return root.localPath(dataFolderLogicalPath(root));
}

std::optional<QString> dataFolderProblem(const SystemRoot &root)
{
    const QString folder = dataFolderLogicalPath(root);
    if (const std::optional<QString> problem = unresolvable(root, folder)) {
        return u"the data folder %1 cannot be reached: %2. Tessivo keeps its notes and baseline there and "
               u"saves nothing in its place: mend the path and start again."_s.arg(folder, *problem);
    }
    return std::nullopt;
}
