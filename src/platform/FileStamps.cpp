#include "FileStamps.h"

#include <QCryptographicHash>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

FileStamps::FileStamps(SystemRoot root)
    : m_root(std::move(root))
{
}

void FileStamps::record(const QString &logicalPath, Kind kind)
{
    if (m_stamps.contains(logicalPath))
        return;
    // The links on the way are resolved once, here; a later look goes straight to where they led.
    QByteArray local = QFile::encodeName(m_root.localPath(logicalPath));
    QByteArray seen = look(local, kind);
    m_stamps.insert(logicalPath, Stamp{std::move(local), kind, std::move(seen)});
}

bool FileStamps::changed() const
{
    return std::any_of(m_stamps.cbegin(), m_stamps.cend(),
                       [](const Stamp &stamp) { return look(stamp.localPath, stamp.kind) != stamp.look; });
}

void FileStamps::clear()
{
    m_stamps.clear();
}

QByteArray FileStamps::look(const QByteArray &localPath, Kind kind)
{
    if (kind == Kind::Listing) {
        DIR *dir = ::opendir(localPath.constData());
        if (!dir)
            return QByteArray::number(errno);
        std::vector<std::string> names;
        while (const dirent *entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
        // The order in which a folder lists its names may change while the names stay the same.
        std::sort(names.begin(), names.end());
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (const std::string &name : names)
            digest.addData(QByteArrayView(name.c_str(), qsizetype(name.size() + 1)));
        return digest.result();
    }
    struct stat status = {};
    if (::stat(localPath.constData(), &status) != 0)
        return QByteArray::number(errno);
    const qint64 values[] = {qint64(status.st_dev),          qint64(status.st_ino),
                             qint64(status.st_mode),         qint64(status.st_size),
                             qint64(status.st_mtim.tv_sec),  qint64(status.st_mtim.tv_nsec),
                             qint64(status.st_ctim.tv_sec),  qint64(status.st_ctim.tv_nsec)};
    return QByteArray(reinterpret_cast<const char *>(values), sizeof values);
}
