#include "FileStamps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

bool looksAlike(const FileStamps::Stamp &a, const FileStamps::Stamp &b)
{
    return a.error == b.error && a.status == b.status && a.names == b.names;
}

} // namespace

FileStamps::FileStamps(SystemRoot root)
    : m_root(std::move(root))
{
}

FileStamps::Stamp FileStamps::take(const SystemRoot &root, const QString &logicalPath, Kind kind)
{
    // The links on the way are resolved here; a later look goes straight to where they led, and only a path
    // that led through a link resolves again, since a link pointed elsewhere puts another entry at the path.
    const QString resolved = root.localPath(logicalPath);
    Stamp stamp;
    stamp.localPath = QFile::encodeName(resolved);
    stamp.kind = kind;
    stamp.throughLink = root.logicalPath(resolved) != QDir::cleanPath(logicalPath);
    look(stamp);
    return stamp;
}

void FileStamps::record(const QString &logicalPath, Kind kind)
{
    if (!m_stamps.contains(logicalPath))
        m_stamps.insert(logicalPath, take(m_root, logicalPath, kind));
}

void FileStamps::record(const QString &logicalPath, const Stamp &stamp)
{
    if (!m_stamps.contains(logicalPath))
        m_stamps.insert(logicalPath, stamp);
}

bool FileStamps::changed() const
{
    for (auto stamp = m_stamps.cbegin(); stamp != m_stamps.cend(); ++stamp) {
        if (stamp->throughLink && QFile::encodeName(m_root.localPath(stamp.key())) != stamp->localPath)
            return true;
        Stamp now = *stamp;
        look(now);
        if (!looksAlike(now, *stamp))
            return true;
    }
    return false;
}

void FileStamps::clear()
{
    m_stamps.clear();
}

void FileStamps::look(Stamp &stamp)
{
    stamp.error = 0;
    stamp.status = {};
    stamp.names.clear();
    if (stamp.kind == Kind::Listing) {
        DIR *dir = ::opendir(stamp.localPath.constData());
        if (!dir) {
            stamp.error = errno;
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
        return;
    }
    struct stat status = {};
    if (::stat(stamp.localPath.constData(), &status) != 0) {
        stamp.error = errno;
        return;
    }
    stamp.status = {qint64(status.st_dev),         qint64(status.st_ino),
                    qint64(status.st_mode),        qint64(status.st_size),
                    qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec),
                    qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec)};
}
