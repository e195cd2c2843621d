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

using namespace Qt::StringLiterals;

FileStamps::FileStamps(SystemRoot root)
    : m_root(std::move(root))
{
}

void FileStamps::record(const QString &logicalPath, Kind kind)
{
    if (m_stamps.contains(logicalPath))
        return;
    // The links on the way are resolved here; a later look goes straight to where they led, and only a path
    // that led through a link resolves again, since a link pointed elsewhere puts another entry at the path.
    const QString resolved = m_root.localPath(logicalPath);
    const bool throughLink = m_root.logicalPath(resolved) != QDir::cleanPath(logicalPath);
    QByteArray local = QFile::encodeName(resolved);
    Look seen = look(local, kind);
    m_stamps.insert(logicalPath, Stamp{std::move(local), kind, std::move(seen), throughLink});
}

void FileStamps::recordInfoPlist(const QString &bundlePath)
{
    const QString contents = SystemRoot::join(bundlePath, u"Contents/Info.plist"_s);
    record(contents);
    if (m_stamps.value(contents).look.status[0] == ENOENT)
        record(SystemRoot::join(bundlePath, u"Info.plist"_s));
}

bool FileStamps::changed() const
{
    for (auto stamp = m_stamps.cbegin(); stamp != m_stamps.cend(); ++stamp) {
        if (stamp->throughLink && QFile::encodeName(m_root.localPath(stamp.key())) != stamp->localPath)
            return true;
        if (look(stamp->localPath, stamp->kind) != stamp->look)
            return true;
    }
    return false;
}

void FileStamps::clear()
{
    m_stamps.clear();
}

FileStamps::Look FileStamps::look(const QByteArray &localPath, Kind kind)
{
    Look seen;
    if (kind == Kind::Listing) {
        DIR *dir = ::opendir(localPath.constData());
        if (!dir) {
            seen.status[0] = errno;
            return seen;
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
        seen.names = digest.result();
        return seen;
    }
    struct stat status = {};
    if (::stat(localPath.constData(), &status) != 0) {
        seen.status[0] = errno;
        return seen;
    }
    seen.status = {qint64(status.st_dev),         qint64(status.st_ino),
                   qint64(status.st_mode),        qint64(status.st_size),
                   qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec),
                   qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec)};
    return seen;
}
