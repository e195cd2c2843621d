#include "app/UserSettings.h"

#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Real settings hold a few hundred bytes; QSettings reads its file whole, so a far larger one (a sparse file
// of terabytes costs no disk) would take every start down.
constexpr qint64 maxSettingsFileSize = qint64(16) << 20;

// What each message that holds the settings in memory ends with.
constexpr QStringView keptInMemory = u"settings are kept in memory until a later change can write them";

// A settings file: the path QSettings reads and writes it by on this machine (on a tree, where its links
// lead inside the tree), and the path the user is told, the Mac's.
struct SettingsFile
{
    QString local;
    QString shown;
};

QString settingsFolderLogicalPath(const SystemRoot &root)
{
    return SystemRoot::join(root.homeDirectory(), u"Library/Preferences"_s);
}

QString settingsFileLogicalPath(const SystemRoot &root)
{
    return SystemRoot::join(settingsFolderLogicalPath(root), u"Tessivo.ini"_s);
}

// The local path of the settings file's own name: its folder's links resolved inside the tree, not its own.
QString namedSettingsFile(const SystemRoot &root)
{
    return SystemRoot::join(root.localPath(settingsFolderLogicalPath(root)), u"Tessivo.ini"_s);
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
QList<SettingsFile> desktopSettingsFiles()
{
    const QString organization = QCoreApplication::organizationName().isEmpty()
                                     ? u"Unknown Organization"_s
                                     : QCoreApplication::organizationName();
    QList<SettingsFile> files;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString application =
            folder + u'/' + organization + u'/' + QCoreApplication::applicationName() + u".conf"_s;
        const QString organizations = folder + u'/' + organization + u".conf"_s;
        files.append({application, application});
        files.append({organizations, organizations});
    }
    return files;
}

// Whether the entry at the local `path` itself (not what it leads to) is a symbolic link.
bool isLink(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Why the local settings `file` is not to be read; nothing there is no problem. QSettings reads its file as
// it is made, by path, and through a link: what the link leads to is looked at, for a FIFO there would hold
// the start until someone writes to it, and /dev/zero would never end.
std::optional<QString> unreadableSettingsFile(const SettingsFile &file)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(file.local).constData(), &status) != 0) {
        const int error = errno;
        if (!isLink(file.local))
            return std::nullopt;
        if (error == ELOOP) {
            return u"the settings file %1 is a symbolic link that leads round in a loop, so %2"_s.arg(
                file.shown, keptInMemory);
        }
        return u"the settings file %1 is a symbolic link that leads to no file, so %2"_s.arg(file.shown,
                                                                                             keptInMemory);
    }
    if (!S_ISREG(status.st_mode))
        return u"the settings file %1 is not a regular file, so %2"_s.arg(file.shown, keptInMemory);
    if (status.st_size > maxSettingsFileSize) {
        return u"the settings file %1 holds %2, far more than settings take, so it is not read and %3"_s.arg(
            file.shown, QLocale::c().formattedDataSize(status.st_size, 0), keptInMemory);
    }
    return std::nullopt;
}

// Why QSettings could not lock the local settings `file` at once, as it does before it writes a change. It
// waits without end for a lock that seems held, reading the lock file whole each time it looks, and a lock
// it cannot read (a FIFO, a link that leads nowhere) seems held for ever; so do the locks it takes to remove
// a stale one ("Tessivo.ini.lock.rmlock", and so on).
std::optional<QString> unlockableSettingsFile(const SettingsFile &file)
{
    const QString lock = file.local + u".lock"_s;
    for (QString path = lock;; path += u".rmlock"_s) {
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            if (path == lock)
                return std::nullopt;
            break;
        }
        const QString shownPath = file.shown + path.sliced(file.local.size());
        if (!S_ISREG(status.st_mode)) {
            return u"the settings file %1 cannot be locked: %2 is not a regular file, so %3"_s.arg(
                file.shown, shownPath, keptInMemory);
        }
        if (status.st_size > maxSettingsFileSize) {
            return u"the settings file %1 cannot be locked: %2 holds %3, far more than a lock takes, so %4"_s
                .arg(file.shown, shownPath, QLocale::c().formattedDataSize(status.st_size, 0), keptInMemory);
        }
    }
    // A lock left by a program that ended is removed here, as QSettings would.
    QLockFile probe(lock);
    if (probe.tryLock(0) || probe.error() != QLockFile::LockFailedError)
        return std::nullopt; // QSettings, failing to lock, says so at once
    return u"the settings file %1 is locked by another program (%2.lock), so %3"_s.arg(file.shown, file.shown,
                                                                                       keptInMemory);
}

// Why the local settings `files` are not to be used: one is not to be read, or the first, which QSettings
// writes, cannot be locked at once.
std::optional<QString> unusableSettingsFiles(const QList<SettingsFile> &files)
{
    for (const SettingsFile &file : files) {
        if (std::optional<QString> problem = unreadableSettingsFile(file))
            return problem;
    }
    return files.isEmpty() ? std::nullopt : unlockableSettingsFile(files.first());
}

// A descriptor of `descriptor`'s file under a number that no settings folder of this process had before:
// QSettings keeps what it read of a file, by its path, for the whole process, and reads it again only
// where its size or time changed, so a number used again would give another folder's file the same path.
int unusedDescriptorNumber(int descriptor)
{
    static std::mutex lock;
    static int next = 0;
    const std::lock_guard guard(lock);
    const int number = ::fcntl(descriptor, F_DUPFD_CLOEXEC, next);
    if (number >= 0)
        next = number + 1;
    return number;
}

// The folder of a tree's settings file, held open. QSettings is given the file by a path through the
// descriptor ("/proc/self/fd/N/Tessivo.ini"): it reads the file, locks it, and writes it whole beside it
// before the rename that puts it in place, all in the folder the last check reached, name by name from the
// root without following a link, whatever is put on the folder's path since; a folder swapped for a link
// out of the tree after the check leads nothing out. Where the system gives descriptors no such path, the
// file's own path is used, as for a file on "/".
class SettingsFolder final
{
public:
    /// `local`: the settings file, the links on its path resolved inside the root at the start.
    SettingsFolder(const SystemRoot &root, const QString &local)
        : m_root(QFile::encodeName(root.rootDirectory()))
    {
        const QFileInfo file(local);
        for (const QString &name :
             root.logicalPath(file.path()).value_or(QString()).split(u'/', Qt::SkipEmptyParts))
            m_names.append(QFile::encodeName(name));
        // What no file is in: a path through it is of nothing there to read, and QSettings can make nothing
        // under it to write.
        m_nothing = ::open("/dev/null", O_PATH | O_CLOEXEC);
        m_held = m_nothing < 0 ? -1 : unusedDescriptorNumber(m_nothing);
        const QByteArray through = "/proc/self/fd/" + QByteArray::number(m_held);
        struct stat viaPath = {};
        struct stat held = {};
        if (m_held >= 0 && (::stat(through.constData(), &viaPath) != 0 || ::fstat(m_held, &held) != 0 ||
                            viaPath.st_dev != held.st_dev || viaPath.st_ino != held.st_ino)) {
            ::close(m_held);
            m_held = -1;
        }
        m_file = m_held < 0 ? local : QFile::decodeName(through) + u'/' + file.fileName();
    }
    ~SettingsFolder()
    {
        for (const int descriptor : {m_held, m_nothing}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
    SettingsFolder(const SettingsFolder &) = delete;
    SettingsFolder &operator=(const SettingsFolder &) = delete;

    /// The path QSettings reads and writes the file by.
    [[nodiscard]] const QString &file() const { return m_file; }

    /// What `reach` found on the folder's path.
    enum class Reached {
        folder,
        noFolder, ///< nothing, or something else than a folder: the file's path leads to no file
        link,     ///< a symbolic link, put there since the path was resolved
    };
    /// Holds the folder at its path now, reached from the root one name at a time, and made where it is
    /// missing when `makeMissing`; without one, holds nothing.
    Reached reach(bool makeMissing)
    {
        if (m_held < 0)
            return Reached::folder;
        int at = ::open(m_root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (const QByteArray &name : std::as_const(m_names)) {
            if (at < 0)
                break;
            int next = ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT && makeMissing &&
                (::mkdirat(at, name.constData(), 0777) == 0 || errno == EEXIST))
                next = ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                struct stat status = {};
                const bool link = ::fstatat(at, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                                  S_ISLNK(status.st_mode);
                ::close(at);
                holdNothing();
                return link ? Reached::link : Reached::noFolder;
            }
            ::close(at);
            at = next;
        }
        if (at < 0 || ::dup3(at, m_held, O_CLOEXEC) < 0) {
            if (at >= 0)
                ::close(at);
            holdNothing();
            return Reached::noFolder;
        }
        ::close(at);
        return Reached::folder;
    }

private:
    void holdNothing() { ::dup3(m_nothing, m_held, O_CLOEXEC); }

    QByteArray m_root;
    QList<QByteArray> m_names; ///< the folders from the root down to the file's
    int m_nothing = -1;
    int m_held = -1; ///< the number the path names; -1 where there is no such path
    QString m_file;
};

// The folder of the settings file `local` of `root`, one for the stores made on it in this process, which so
// give QSettings one path for it, and see each other's changes as QSettings shares a file among the settings
// that name it.
std::shared_ptr<SettingsFolder> settingsFolderFor(const SystemRoot &root, const QString &local)
{
    static std::mutex lock;
    static QHash<QString, std::weak_ptr<SettingsFolder>> folders;
    const std::lock_guard guard(lock);
    folders.removeIf([](const auto &folder) { return folder.value().expired(); });
    std::weak_ptr<SettingsFolder> &known = folders[root.rootDirectory() + u'\n' + local];
    std::shared_ptr<SettingsFolder> folder = known.lock();
    if (!folder) {
        folder = std::make_shared<SettingsFolder>(root, local);
        known = folder;
    }
    return folder;
}

// What the user is told where the settings file's path resolves elsewhere than at the start.
QString reachedElsewhere(const QString &logical)
{
    return u"the settings file %1 cannot be reached where it was: a symbolic link on its path now leads "
           u"elsewhere, so %2"_s.arg(logical, keptInMemory);
}

// Why the settings file of the tree is not to be used: besides what `unusableSettingsFiles` finds, it
// cannot be reached; it is a link that, resolved link by link inside the tree, leads to no file (out of the
// tree, say, where the system would follow it); or it leads elsewhere than to `local`, where it led when the
// program started, the file QSettings reads and writes. Its folder is reached again, for `access`, as what
// `unusableSettingsFiles` looks at.
std::optional<QString> unusableTreeSettingsFile(const SystemRoot &root, const QString &local,
                                                SettingsFolder &folder, SettingsUserDefaults::Access access)
{
    const QString logical = settingsFileLogicalPath(root);
    if (const std::optional<QString> problem = unresolvable(root, logical))
        return u"the settings file %1 cannot be reached: %2, so %3"_s.arg(logical, *problem, keptInMemory);
    const QString now = root.localPath(logical);
    const QString named = namedSettingsFile(root);
    if (isLink(named) && !QFileInfo::exists(now)) {
        const QString followed = QFileInfo(named).canonicalFilePath();
        if (!followed.isEmpty() && !root.logicalPath(followed)) {
            return u"the settings file %1 is a symbolic link that leads out of the system root %2, and "
                   u"settings are never read or written outside it, so %3"_s.arg(
                       logical, root.rootDirectory(), keptInMemory);
        }
        return u"the settings file %1 is a symbolic link that leads to no file, so %2"_s.arg(logical,
                                                                                             keptInMemory);
    }
    if (now != local)
        return reachedElsewhere(logical);
    if (folder.reach(access == SettingsUserDefaults::Access::write) == SettingsFolder::Reached::link)
        return reachedElsewhere(logical);
    return unusableSettingsFiles({{folder.file(), logical}});
}

// The system's reason why the local `file` (what a link there leads to) cannot be read and written, or why a
// folder QSettings writes in cannot be: the file's, where it makes the file and its lock, and, through a
// link, the folder of what the link leads to, where the file is written whole before it takes the file's
// place. None where it sees none (a full disk, say).
std::optional<QString> accessProblem(const QString &file)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(file).constData(), R_OK | W_OK, AT_EACCESS) != 0 &&
        errno != ENOENT)
        return qt_error_string(errno);
    const QString target = QFileInfo(file).canonicalFilePath();
    const QString folder = QFileInfo(file).path();
    for (const QString &written : {folder, target.isEmpty() ? folder : QFileInfo(target).path()}) {
        if (::faccessat(AT_FDCWD, QFile::encodeName(written).constData(), W_OK | X_OK, AT_EACCESS) == 0)
            continue;
        const QString reason = qt_error_string(errno);
        if (target.isEmpty())
            return reason;
        return written == folder ? u"its folder cannot be written: %1"_s.arg(reason)
                                 : u"the folder its link leads to cannot be written: %1"_s.arg(reason);
    }
    return std::nullopt;
}

SettingsUserDefaults::Files settingsFiles(const SettingsFile &written,
                                          std::function<std::unique_ptr<QSettings>()> open,
                                          SettingsUserDefaults::FileCheck check,
                                          std::function<bool()> ownsFile)
{
    auto failureText = [written](SettingsUserDefaults::Failure failure) {
        if (failure == SettingsUserDefaults::Failure::malformed) {
            return u"the settings file %1 is not in the form settings are written in, so it is not written "
                   u"over and %2"_s.arg(written.shown, keptInMemory);
        }
        const std::optional<QString> reason = accessProblem(written.local);
        const QString because = reason ? u" (%1)"_s.arg(*reason) : QString();
        return u"the settings file %1 could not be written%2, so %3"_s.arg(written.shown, because,
                                                                           keptInMemory);
    };
    return {std::move(open), std::move(check), std::move(failureText),
            u"the settings file %1 can be written again, and the settings changed while it could not were "
            u"written to it"_s.arg(written.shown),
            std::move(ownsFile)};
}

} // namespace

SettingsUserDefaults::Files userSettingsFiles(const SystemRoot &root)
{
    // QSettings reads a file that changed again, whole, before it writes a change: the same check
    // comes first each time. The files are those it was made with, by the paths it keeps. Settings reached
    // through a link are written through it, and the link stays.
    if (root.isIdentity()) {
        const QList<SettingsFile> files = desktopSettingsFiles();
        return settingsFiles(
            files.first(), [] { return std::make_unique<QSettings>(); },
            [files](SettingsUserDefaults::Access) { return unusableSettingsFiles(files); },
            [written = files.first().local] { return !isLink(written); });
    }
    // On a tree QSettings is given the file its links lead to inside the tree, for it would follow them as
    // this machine's own, out of the tree, and by a path through its folder as the last check reached it.
    // A path that leads nowhere gives a path that is never used.
    const QString logical = settingsFileLogicalPath(root);
    const SettingsFile file{root.localPath(logical), logical};
    const std::shared_ptr<SettingsFolder> folder = settingsFolderFor(root, file.local);
    return settingsFiles(
        file, [folder] { return std::make_unique<QSettings>(folder->file(), QSettings::IniFormat); },
        [root, local = file.local, folder](SettingsUserDefaults::Access access) {
            return unusableTreeSettingsFile(root, local, *folder, access);
        },
        [root] { return !isLink(namedSettingsFile(root)); });
}

std::unique_ptr<UserDefaults> userDefaultsFor(const SystemRoot &root)
{
    return std::make_unique<SettingsUserDefaults>(userSettingsFiles(root));
}

std::optional<QString> settingsFileProblem(const SystemRoot &root)
{
    if (root.isIdentity())
        return unusableSettingsFiles(desktopSettingsFiles());
    const QString local = root.localPath(settingsFileLogicalPath(root));
    SettingsFolder folder(root, local);
    return unusableTreeSettingsFile(root, local, folder, SettingsUserDefaults::Access::read);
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
