#include "SystemRoot.h"

#include "CommandLineOptions.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Matches the limit of the kernels we emulate; a longer chain is treated as a loop.
constexpr int maxLinkHops = 40;

QString loginName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? u"user"_s : user;
}

struct LinkStat
{
    bool exists = false;
    bool isLink = false;
};

LinkStat linkStat(const QString &localPath)
{
    struct stat info;
    if (::lstat(QFile::encodeName(localPath).constData(), &info) != 0)
        return {};
    return {true, S_ISLNK(info.st_mode)};
}

// An open file descriptor, closed with the object.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_descriptor = std::exchange(other.m_descriptor, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    [[nodiscard]] int get() const { return m_descriptor; }
    [[nodiscard]] bool isOpen() const { return m_descriptor >= 0; }
    void reset()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor = -1;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The target of the link `name` in the folder open as `folder`, or the system's reason why it cannot be read.
Result<QString> readLinkAt(int folder, const QByteArray &name)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(folder, name.constData(), buffer.data(), size_t(buffer.size()));
    if (length < 0)
        return failure(qt_error_string(errno));
    if (length >= buffer.size())
        return failure(qt_error_string(ENAMETOOLONG));
    buffer.truncate(length);
    return QFile::decodeName(buffer);
}

// Where a resolution stands: the folder that the names resolved so far lead to, opened a name at a time
// from the folder above and never through a link, so that a look at the next name costs the same at any
// depth (a look by the whole path would have the system walk it again from the root).
class FolderCursor
{
public:
    explicit FolderCursor(const QString &root)
        : m_root(::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        , m_at(m_root.get())
    {
    }

    /// The folder that `names` (no links among them) leads to; -1 where none can be looked into (a name on
    /// the way is no folder, or cannot be opened). Opened afresh from the root after `restart`.
    [[nodiscard]] int folder(const QStringList &names)
    {
        if (m_restart) {
            m_restart = false;
            m_opened.reset();
            m_at = m_root.get();
            for (const QString &name : names) {
                if (m_at >= 0)
                    enter(QFile::encodeName(name));
            }
        }
        return m_at;
    }
    /// Goes on into `name` of the current folder when it is a folder, no link; false otherwise, and the
    /// cursor stays where it is.
    [[nodiscard]] bool tryEnter(const QByteArray &name)
    {
        // O_PATH: going through a folder needs no right to list it, as with a lookup of the whole path.
        Descriptor next(::openat(m_at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen())
            return false;
        m_opened = std::move(next);
        m_at = m_opened.get();
        return true;
    }
    /// Stops where nothing can be looked into (after a name that is no folder).
    void block()
    {
        m_opened.reset();
        m_at = -1;
    }
    /// The names no longer lead on from the current folder (after a ".." or a link's absolute target).
    void restart() { m_restart = true; }

private:
    void enter(const QByteArray &name)
    {
        if (!tryEnter(name))
            block();
    }

    Descriptor m_root;
    Descriptor m_opened;
    int m_at = -1;
    bool m_restart = false;
};

// Resolves a logical path inside `root`, link by link, so that a link can never lead out of the root.
// Returns the logical path without links, or why a link on the way leads nowhere.
tl::expected<QString, SystemRoot::Unresolvable> resolveInside(const QString &root, const QString &logicalPath)
{
    using Unresolvable = SystemRoot::Unresolvable;
    QStringList pending = logicalPath.split(u'/', Qt::SkipEmptyParts);
    std::reverse(pending.begin(), pending.end());
    QStringList resolved;
    FolderCursor cursor(root);
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString component = pending.takeLast();
        if (component == u"."_s)
            continue;
        if (component == u".."_s) {
            if (!resolved.isEmpty()) {
                resolved.removeLast();
                cursor.restart();
            }
            continue;
        }
        const int folder = cursor.folder(resolved);
        const QByteArray name = QFile::encodeName(component);
        resolved.append(component);
        // Most names on a path are folders: one call goes on into them. Anything else is looked at.
        if (folder >= 0 && cursor.tryEnter(name))
            continue;
        struct stat info;
        if (folder < 0 || ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Nothing further down can be a link: take the rest as it stands.
            while (!pending.isEmpty()) {
                const QString rest = pending.takeLast();
                if (rest == u".."_s) {
                    if (!resolved.isEmpty())
                        resolved.removeLast();
                } else if (rest != u"."_s) {
                    resolved.append(rest);
                }
            }
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            cursor.block();
            continue;
        }
        if (++hops > maxLinkHops)
            return tl::unexpected(
                Unresolvable{Unresolvable::Reason::LinkLoop, u'/' + resolved.join(u'/'), {}});
        const Result<QString> target = readLinkAt(folder, name);
        if (!target) {
            return tl::unexpected(Unresolvable{Unresolvable::Reason::UnreadableLink,
                                               u'/' + resolved.join(u'/'), target.error()});
        }
        resolved.removeLast();
        if (target->startsWith(u'/')) {
            resolved.clear();
            cursor.restart();
        }
        QStringList targetParts = target->split(u'/', Qt::SkipEmptyParts);
        for (auto it = targetParts.crbegin(); it != targetParts.crend(); ++it)
            pending.append(*it);
    }
    return u'/' + resolved.join(u'/');
}

// The names in the folder open as `folder`, sorted; `folder` stays open where it was.
Result<QStringList> listOpenFolder(int folder)
{
    // The listing reads through a descriptor of its own, which the closing of the listing closes.
    const int listed = ::dup(folder);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        const int error = errno;
        if (listed >= 0)
            ::close(listed);
        return failure(systemError(error));
    }
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"."_s && name != u".."_s)
            names.append(name);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

Result<QStringList> listLocalFolder(const QString &localPath)
{
    const Descriptor folder(
        ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return failure(systemError(errno));
    return listOpenFolder(folder.get());
}

// How deep a walk keeps each folder open while it walks the folders below it.
constexpr int foldersKeptOpen = 32;

} // namespace

SystemRoot::SystemRoot()
    : m_root(u"/"_s)
    , m_home(QDir::cleanPath(QDir::homePath()))
{
}

SystemRoot::SystemRoot(const QString &rootDirectory, const QString &homeDirectory)
{
    const QFileInfo info(rootDirectory.isEmpty() ? u"/"_s : rootDirectory);
    const QString canonical = info.canonicalFilePath();
    m_root = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    m_home = QDir::cleanPath(homeDirectory);
    if (m_home.isEmpty() || m_home == u"."_s)
        m_home = isIdentity() ? QDir::cleanPath(QDir::homePath()) : u"/Users/"_s + loginName();
}

SystemRoot SystemRoot::fromArguments(const QStringList &arguments)
{
    QString root = CommandLineOptions::value(arguments, u"--system-root"_s).value_or(QString());
    if (root.isEmpty())
        root = qEnvironmentVariable("TESSIVO_SYSTEM_ROOT");
    QString home = CommandLineOptions::value(arguments, u"--home"_s).value_or(QString());
    if (home.isEmpty())
        home = qEnvironmentVariable("TESSIVO_HOME");
    return SystemRoot(root.isEmpty() ? u"/"_s : root, home);
}

QStringList SystemRoot::withoutRootOptions(const QStringList &arguments)
{
    return CommandLineOptions::without(arguments, {u"--system-root"_s, u"--home"_s});
}

QString SystemRoot::localPath(const QString &logicalPath) const
{
    // An endless chain of links reaches nothing; a path inside the root that cannot exist says so.
    return resolvedLocalPath(logicalPath).value_or(m_root + u"/.tessivo-unresolvable-link/"_s);
}

std::optional<QString> SystemRoot::resolvedLocalPath(const QString &logicalPath) const
{
    const tl::expected<QString, Unresolvable> local = resolution(logicalPath);
    return local ? std::optional(*local) : std::nullopt;
}

tl::expected<QString, SystemRoot::Unresolvable> SystemRoot::resolution(const QString &logicalPath) const
{
    if (isIdentity())
        return QDir::cleanPath(logicalPath.startsWith(u'/') ? logicalPath : u'/' + logicalPath);
    const tl::expected<QString, Unresolvable> resolved = resolveInside(m_root, logicalPath);
    if (!resolved)
        return resolved;
    return *resolved == u"/"_s ? m_root : m_root + *resolved;
}

QString SystemRoot::Unresolvable::message() const
{
    if (reason == Reason::LinkLoop)
        return u"“%1” is a loop of symbolic links"_s.arg(link);
    return u"the symbolic link “%1” cannot be read (%2)"_s.arg(link, error);
}

std::optional<QString> SystemRoot::logicalPath(const QString &localPath) const
{
    const QString clean = QDir::cleanPath(localPath);
    if (isIdentity())
        return clean;
    if (clean == m_root)
        return u"/"_s;
    if (clean.startsWith(m_root + u'/'))
        return clean.mid(m_root.size());
    return std::nullopt;
}

QString SystemRoot::canonicalPath(const QString &logicalPath) const
{
    if (isIdentity()) {
        const QString clean = localPath(logicalPath);
        const QString canonical = QFileInfo(clean).canonicalFilePath();
        return canonical.isEmpty() ? clean : canonical;
    }
    const tl::expected<QString, Unresolvable> resolved = resolveInside(m_root, logicalPath);
    return resolved ? *resolved : QDir::cleanPath(u'/' + logicalPath);
}

bool SystemRoot::exists(const QString &logicalPath) const
{
    return QFileInfo::exists(localPath(logicalPath));
}

bool SystemRoot::isFolder(const QString &logicalPath) const
{
    return QFileInfo(localPath(logicalPath)).isDir();
}

SystemRoot::Entry SystemRoot::entryAt(const QString &logicalPath) const
{
    const tl::expected<QString, Unresolvable> local = resolution(logicalPath);
    if (!local)
        return local.error().reason == Unresolvable::Reason::LinkLoop ? Entry::LinkLoop
                                                                      : Entry::UnreadableLink;
    struct stat info;
    if (::stat(QFile::encodeName(*local).constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other;
    switch (errno) {
    case ELOOP: // the system's own resolution, where the root is "/"
        return Entry::LinkLoop;
    case ENOENT:
    case ENOTDIR:
        return isSymbolicLink(logicalPath) ? Entry::DanglingLink : Entry::Nothing;
    default:
        return Entry::Other;
    }
}

bool SystemRoot::isSymbolicLink(const QString &logicalPath) const
{
    QString clean = QDir::cleanPath(logicalPath);
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash <= 0 && clean.startsWith(u'/') && clean.size() == 1)
        return false;
    // Resolve the folder only, so the entry itself is looked at.
    const QString folder = slash <= 0 ? u"/"_s : clean.left(slash);
    const QString local = join(localPath(folder), clean.mid(slash + 1));
    return linkStat(local).isLink;
}

Result<QStringList> SystemRoot::listFolder(const QString &logicalPath) const
{
    return listLocalFolder(localPath(logicalPath));
}

Result<QByteArray> SystemRoot::readFile(const QString &logicalPath, qint64 maxSize) const
{
    return readLocalFile(localPath(logicalPath), logicalPath, maxSize);
}

Result<QByteArray> SystemRoot::readLocalFile(const QString &local, const QString &logicalPath, qint64 maxSize)
{
    if (QFileInfo(local).isDir())
        return failure(u"“%1” is a folder."_s.arg(logicalPath));
    // A FIFO or device would block the reader or never end.
    QFile file(local);
    if (const Result<void> opened = RegularFile::openForReading(file); !opened)
        return failure(opened.error());
    return RegularFile::readAll(file, maxSize);
}

void SystemRoot::walk(const QString &logicalRoot, const std::function<WalkStep(const WalkEntry &)> &visit,
                      bool skipHidden,
                      const std::function<void(const QString &, const QString &)> &unreadable) const
{
    const auto report = [&unreadable](const QString &logical, const QString &error) {
        if (unreadable)
            unreadable(logical, error);
    };
    const QString start = QDir::cleanPath(logicalRoot);
    const QString startLocal = localPath(logicalRoot);
    // Pre-order, like a directory enumerator: an entry, then everything below it, then its next sibling.
    // Each folder is opened from the one above it and looked into through its descriptor, never through a
    // link, and never by a path that the system would walk again from the root for each entry; O_DIRECTORY
    // opens no FIFO.
    const std::function<void(const QString &, Descriptor, int)> walkFolder =
        [&](const QString &logical, Descriptor folder, int depth) {
            const Result<QStringList> names = listOpenFolder(folder.get());
            if (!names) {
                report(logical, names.error());
                return;
            }
            struct stat identity = {};
            for (const QString &name : *names) {
                if (skipHidden && name.startsWith(u'.'))
                    continue;
                if (!folder.isOpen()) {
                    // Given back while the walk went deeper: opened again by its path, which is still this
                    // folder's unless it was moved or replaced meanwhile.
                    folder = Descriptor(
                        ::open(QFile::encodeName(join(startLocal, logical.mid(start.size()))).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    struct stat now = {};
                    if (!folder.isOpen() || ::fstat(folder.get(), &now) != 0 ||
                        now.st_dev != identity.st_dev || now.st_ino != identity.st_ino) {
                        report(logical, systemError(folder.isOpen() ? ENOENT : errno));
                        return;
                    }
                }
                const QByteArray localName = QFile::encodeName(name);
                struct stat info;
                if (::fstatat(folder.get(), localName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                WalkEntry entry;
                entry.path = join(logical, name);
                entry.isSymbolicLink = S_ISLNK(info.st_mode);
                entry.isFolder = S_ISDIR(info.st_mode);
                entry.folder = folder.get();
                if (visit(entry) != WalkStep::Continue || !entry.isFolder)
                    continue;
                Descriptor child(::openat(folder.get(), localName.constData(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!child.isOpen()) {
                    report(entry.path, systemError(errno));
                    continue;
                }
                // Deep down, each folder gives its descriptor back while the walk is below it, so that a walk
                // to any depth holds few.
                if (depth >= foldersKeptOpen) {
                    if (::fstat(folder.get(), &identity) != 0) {
                        report(logical, systemError(errno));
                        return;
                    }
                    folder.reset();
                }
                walkFolder(entry.path, std::move(child), depth + 1);
            }
        };
    Descriptor folder(::open(QFile::encodeName(startLocal).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        report(start, systemError(errno));
        return;
    }
    walkFolder(start, std::move(folder), 0);
}

QString SystemRoot::join(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return name.startsWith(u'/') ? QString(folder + name.mid(1)) : QString(folder + name);
    return name.startsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}
