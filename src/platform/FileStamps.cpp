#include "FileStamps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// What may change a recorded path in a watched folder: a name there added, removed, moved, written to or
// given other attributes, and the folder itself moved or removed. Only a folder itself is watched, never
// where a link leads.
constexpr uint32_t watchedEvents = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                   IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// Names added to or removed from a folder.
constexpr uint32_t namesChanged = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The watched folder itself is gone from its place, or the system dropped what it had to tell.
constexpr uint32_t watchLost = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT | IN_Q_OVERFLOW;

// File systems changed also where this system's watches never hear of it: by other machines (network and
// cluster file systems), by a server in user space (FUSE, which sshfs and virtiofs are), or in a layer
// beneath (stacked ones). Values of statfs's f_type.
constexpr std::array<quint32, 20> changedElsewhere{
    NFS_SUPER_MAGIC,   SMB_SUPER_MAGIC,  CIFS_SUPER_MAGIC,      SMB2_SUPER_MAGIC,     NCP_SUPER_MAGIC,
    AFS_SUPER_MAGIC,   AFS_FS_MAGIC,     CEPH_SUPER_MAGIC,      CODA_SUPER_MAGIC,     V9FS_MAGIC,
    OCFS2_SUPER_MAGIC, FUSE_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC, ECRYPTFS_SUPER_MAGIC,
    0x01161970, // GFS2
    0x0BD00BD0, // Lustre
    0x47504653, // GPFS
    0x20030528, // OrangeFS
    0x786F4256, // VirtualBox shared folders
    0x61756673, // aufs
};

// At most this part of the watches the system allows the user, for all the stamps a scan keeps together.
constexpr qsizetype shareOfUserWatches = 16;
// The sets of stamps a scan keeps: the application lookup's, the resolver's and its index of bundles'.
constexpr qsizetype setsOfStamps = 3;

bool looksAlike(const FileStamps::Stamp &a, const FileStamps::Stamp &b)
{
    return a.error == b.error && a.status == b.status && a.names == b.names;
}

// A stamp of the logical path, not looked at yet.
FileStamps::Stamp unlooked(const SystemRoot &root, const QString &logicalPath, FileStamps::Kind kind)
{
    // The links on the way are resolved here; a later look goes straight to where they led, and only a path
    // that led through a link resolves again, since a link pointed elsewhere puts another entry at the path.
    const QString resolved = root.localPath(logicalPath);
    FileStamps::Stamp stamp;
    stamp.localPath = QFile::encodeName(resolved);
    stamp.kind = kind;
    stamp.throughLink = root.logicalPath(resolved) != QDir::cleanPath(logicalPath);
    // On "/" the system resolves the links when the path is looked at.
    stamp.linksResolved = !root.isIdentity();
    return stamp;
}

bool isLink(const QByteArray &localPath)
{
    struct stat status = {};
    return ::lstat(localPath.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Whether the folder open as `descriptor` is the one of a found stamp whose links were resolved, at the
// stamp's local path and reached with no link on the way.
bool isStampedFolder(int descriptor, const FileStamps::Stamp &folder)
{
    struct stat status = {};
    // The system's own path of what is open holds no link: it is the stamped one only where no folder on the
    // way was replaced by a link, moved or removed since.
    QByteArray where(folder.localPath.size() + 1, Qt::Uninitialized);
    const ssize_t length =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(descriptor)).constData(), where.data(),
                   size_t(where.size()));
    return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) &&
           qint64(status.st_dev) == folder.status[0] && qint64(status.st_ino) == folder.status[1] &&
           length == folder.localPath.size() && QByteArrayView(where.constData(), length) == folder.localPath;
}

// The folder of a found stamp whose links were resolved, opened to look into it, where it still is the one
// stamped and reached with no link on the way; -1 otherwise.
int openStampedFolder(const FileStamps::Stamp &folder)
{
    const int opened = ::open(folder.localPath.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened >= 0 && !isStampedFolder(opened, folder)) {
        ::close(opened);
        return -1;
    }
    return opened;
}

// The sets a scan keeps take at most a sixteenth of the watches the system allows this user together,
// which leaves most of the share to the user's other programs, also where the system allows only some
// thousands.
qsizetype withinTheUsersShare(qsizetype wanted)
{
    static const qsizetype share = [] {
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
        bool read = false;
        const qlonglong watches =
            limit.open(QIODevice::ReadOnly) ? limit.readLine(32).trimmed().toLongLong(&read) : 0;
        return read && watches > 0 ? qsizetype(watches / (shareOfUserWatches * setsOfStamps))
                                   : FileStamps::maxWatchedFolders;
    }();
    return std::min(wanted, share);
}

} // namespace

FileStamps::FileStamps(SystemRoot root, qsizetype maxWatched)
    : m_root(std::move(root))
    , m_rootFolder(QFile::encodeName(m_root.rootDirectory()))
    , m_maxWatched(withinTheUsersShare(maxWatched))
{
    if (m_rootFolder.endsWith('/'))
        m_rootFolder.chop(1);
}

FileStamps::~FileStamps()
{
    closeWatches();
}

FileStamps::Stamp FileStamps::take(const SystemRoot &root, const QString &logicalPath, Kind kind)
{
    Stamp stamp = unlooked(root, logicalPath, kind);
    look(stamp);
    return stamp;
}

FileStamps::Stamp FileStamps::takeChild(const SystemRoot &root, const QString &folderPath,
                                        const Stamp &folder, const QString &name, Kind kind,
                                        int folderDescriptor)
{
    const QString logicalPath = SystemRoot::join(folderPath, name);
    // On "/" resolving costs no look at all; a name that is no plain one has the whole path resolved, and so
    // has a folder reached through a link, which may lead elsewhere by now.
    if (root.isIdentity() || !folder.linksResolved || folder.throughLink || !folder.found() ||
        name.isEmpty() || name == u'.' || name == QLatin1String("..") || name.contains(u'/'))
        return take(root, logicalPath, kind);
    // The descriptor given serves where it still is the stamped folder: that costs no walk of the path.
    const bool given = folderDescriptor >= 0 && isStampedFolder(folderDescriptor, folder);
    const int opened = given ? folderDescriptor : openStampedFolder(folder);
    if (opened < 0)
        return take(root, logicalPath, kind);
    const auto close = qScopeGuard([given, opened] {
        if (!given)
            ::close(opened);
    });
    const QByteArray localName = QFile::encodeName(name);
    struct stat status = {};
    // A link leads wherever its target says, which only a resolution inside the root may follow.
    if (::fstatat(opened, localName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
        return take(root, logicalPath, kind);
    Stamp stamp;
    stamp.localPath = folder.localPath + '/' + localName;
    stamp.kind = kind;
    stamp.linksResolved = true;
    // Looked at in the folder just found to be the stamped one, whatever takes its place meanwhile.
    lookAt(stamp, opened, localName.constData());
    return stamp;
}

void FileStamps::record(const QString &logicalPath, Kind kind)
{
    if (!m_stamps.contains(logicalPath))
        record(logicalPath, take(m_root, logicalPath, kind));
}

void FileStamps::record(const QString &logicalPath, const Stamp &stamp)
{
    if (m_stamps.contains(logicalPath))
        return;
    m_stamps.insert(logicalPath, stamp);
    // Watched from the next look on, which keeps the watches' cost out of the scan that reads the files.
    m_unwatched.append(logicalPath);
}

bool FileStamps::toldOfEveryChange(quint32 fileSystemType)
{
    return std::find(changedElsewhere.cbegin(), changedElsewhere.cend(), fileSystemType) ==
           changedElsewhere.cend();
}

bool FileStamps::changed(Look extent)
{
    if (!m_seenChanged)
        m_seenChanged = drainWatchEvents() || lookedOtherwise(extent);
    return m_seenChanged;
}

bool FileStamps::lookedOtherwise(Look extent)
{
    if (mountsChanged()) {
        // A folder mounted over one on a recorded path hides it and its watch: each path is watched afresh,
        // and looked at once more.
        closeWatches();
        m_looked.clear();
        m_unwatched = m_stamps.keys();
    }
    const auto otherwise = [this](const QString &path) {
        const Stamp &stamp = m_stamps[path];
        if (stamp.throughLink && QFile::encodeName(m_root.localPath(path)) != stamp.localPath)
            return true;
        Stamp now = stamp;
        look(now);
        return !looksAlike(now, stamp);
    };
    // The paths recorded since the last look are watched from now on where they can be, and looked at once
    // more after that: nobody told of a change before the watch.
    while (!m_unwatched.isEmpty()) {
        const QString path = m_unwatched.takeLast();
        if (!watch(m_stamps[path]))
            m_looked.insert(path);
        else if (otherwise(path))
            return true;
    }
    if (extent == Look::Everything)
        return std::any_of(m_stamps.keyBegin(), m_stamps.keyEnd(), otherwise);
    return std::any_of(m_looked.cbegin(), m_looked.cend(), otherwise);
}

void FileStamps::clear()
{
    closeWatches();
    m_stamps.clear();
    m_unwatched.clear();
    m_looked.clear();
    m_seenChanged = false;
    m_inotifyFailed = false;
}

void FileStamps::look(Stamp &stamp)
{
    lookAt(stamp, AT_FDCWD, stamp.localPath.constData());
}

void FileStamps::lookAt(Stamp &stamp, int folder, const char *path)
{
    stamp.error = 0;
    stamp.status = {};
    stamp.names.clear();
    struct stat status = {};
    if (stamp.kind == Kind::Listing) {
        const int opened = ::openat(
            folder, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (stamp.linksResolved ? O_NOFOLLOW : 0));
        if (opened < 0) {
            stamp.error = errno;
            return;
        }
        DIR *dir = ::fstat(opened, &status) == 0 ? ::fdopendir(opened) : nullptr;
        if (!dir) {
            stamp.error = errno;
            ::close(opened);
            return;
        }
        std::vector<std::string> names;
        while (const dirent *entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
        // The order in which a folder lists its names may change while the names stay the same.
        std::sort(names.begin(), names.end());
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (const std::string &name : names)
            digest.addData(QByteArrayView(name.c_str(), qsizetype(name.size() + 1)));
        stamp.names = digest.result();
        // Another folder put in its place is another listing, whatever names it holds; its times change with
        // every name written in it, which the names tell where it matters.
        stamp.status = {qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_mode)};
        return;
    }
    if (::fstatat(folder, path, &status, stamp.linksResolved ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        stamp.error = errno;
        return;
    }
    stamp.status = {qint64(status.st_dev),         qint64(status.st_ino),
                    qint64(status.st_mode),        qint64(status.st_size),
                    qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec),
                    qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec)};
}

bool FileStamps::watch(const Stamp &stamp)
{
    // A path through a link changes also where the link is, which no watch on the way it led covers.
    const QByteArray &path = stamp.localPath;
    if (stamp.throughLink || !path.startsWith(QByteArray(m_rootFolder + '/')))
        return false;
    const QList<QByteArray> parts = path.mid(m_rootFolder.size() + 1).split('/');
    // Each folder on the way, from the root down, is watched for the name the path goes on with there: that
    // entry added, removed, replaced or written to shows in it.
    QByteArray folder = m_rootFolder.isEmpty() ? QByteArray("/") : m_rootFolder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        Watch *watched = nullptr;
        switch (watchFolder(folder, watched)) {
        case FolderWatch::Added:
            watched->names.insert(parts.at(i));
            break;
        case FolderWatch::NotAFolder:
            // Nothing there, or a file: the folder above tells when that changes.
            return i > 0;
        case FolderWatch::Unwatchable:
            return false;
        }
        folder = (folder == "/" ? QByteArray() : folder) + '/' + parts.at(i);
    }
    if (stamp.kind == Kind::Listing) {
        Watch *watched = nullptr;
        switch (watchFolder(folder, watched)) {
        case FolderWatch::Added:
            watched->listing = true;
            return true;
        case FolderWatch::NotAFolder:
            return true;
        case FolderWatch::Unwatchable:
            return false;
        }
    }
    // A look at the entry follows a link there to where it leads, which no watch here covers.
    return !isLink(folder);
}

FileStamps::FolderWatch FileStamps::watchFolder(const QByteArray &folder, Watch *&watched)
{
    if (const auto known = m_watchedFolders.constFind(folder); known != m_watchedFolders.cend()) {
        watched = &m_watches[*known];
        return FolderWatch::Added;
    }
    if (m_inotify < 0) {
        if (m_inotifyFailed)
            return FolderWatch::Unwatchable;
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0) {
            // No watch to be had (the user's share is used up, say): every path is looked at instead.
            m_inotifyFailed = true;
            return FolderWatch::Unwatchable;
        }
        // Without the mount table (no /proc), a mount over a watched folder is seen at the next look at
        // everything.
        m_mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    }
    if (m_watches.size() >= m_maxWatched)
        return FolderWatch::Unwatchable;
    struct statfs fileSystem = {};
    if (::statfs(folder.constData(), &fileSystem) == 0 && !toldOfEveryChange(quint32(fileSystem.f_type)))
        return FolderWatch::Unwatchable;
    const int descriptor = ::inotify_add_watch(m_inotify, folder.constData(), watchedEvents);
    if (descriptor < 0) {
        if (errno == ENOENT || (errno == ENOTDIR && !isLink(folder)))
            return FolderWatch::NotAFolder;
        return FolderWatch::Unwatchable;
    }
    m_watchedFolders.insert(folder, descriptor);
    watched = &m_watches[descriptor];
    return FolderWatch::Added;
}

bool FileStamps::drainWatchEvents()
{
    if (m_inotify < 0)
        return false;
    bool seen = false;
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0 && errno != EAGAIN)
            return true; // what the system had to tell is lost
        if (length <= 0)
            return seen;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (seen)
                continue; // the rest is read only to empty the queue
            const auto watched = m_watches.constFind(event->wd);
            if ((event->mask & watchLost) || watched == m_watches.cend() || event->len == 0) {
                seen = true;
                continue;
            }
            const QByteArray name(event->name);
            seen = (watched->listing && (event->mask & namesChanged)) || watched->names.contains(name);
        }
    }
}

bool FileStamps::mountsChanged()
{
    if (m_mounts < 0)
        return false;
    // The mount table tells of a change once, to the next poll after it.
    pollfd mounts = {m_mounts, POLLPRI, 0};
    return ::poll(&mounts, 1, 0) > 0 && (mounts.revents & (POLLPRI | POLLERR));
}

void FileStamps::closeWatches()
{
    // Closing the instance removes its watches.
    if (m_inotify >= 0)
        ::close(m_inotify);
    m_inotify = -1;
    if (m_mounts >= 0)
        ::close(m_mounts);
    m_mounts = -1;
    m_watches.clear();
    m_watchedFolders.clear();
}
