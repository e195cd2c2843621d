#include "SystemRoot.h"

#include "CommandLineOptions.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The target of the link at `localPath`, or the system's reason why it cannot be read.
Result<QString> readLink(const QString &localPath)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(localPath).constData(), buffer.data(), buffer.size());
    if (length < 0)
        return failure(qt_error_string(errno));
    if (length >= buffer.size())
        return failure(qt_error_string(ENAMETOOLONG));
    buffer.truncate(length);
    return QFile::decodeName(buffer);
}

// Resolves a logical path inside `root`, link by link, so that a link can never lead out of the root.
// Returns the logical path without links, or why a link on the way leads nowhere.
tl::expected<QString, SystemRoot::Unresolvable> resolveInside(const QString &root, const QString &logicalPath)
{
    using Unresolvable = SystemRoot::Unresolvable;
    QStringList pending = logicalPath.split(u'/', Qt::SkipEmptyParts);
    std::reverse(pending.begin(), pending.end());
    QStringList resolved;
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString component = pending.takeLast();
        if (component == u"."_s)
            continue;
        if (component == u".."_s) {
            if (!resolved.isEmpty())
                resolved.removeLast();
            continue;
        }
        resolved.append(component);
        const QString local = root + u'/' + resolved.join(u'/');
        const LinkStat stat = linkStat(local);
        if (!stat.exists) {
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
        if (!stat.isLink)
            continue;
        if (++hops > maxLinkHops)
            return tl::unexpected(
                Unresolvable{Unresolvable::Reason::LinkLoop, u'/' + resolved.join(u'/'), {}});
        const Result<QString> target = readLink(local);
        if (!target) {
            return tl::unexpected(Unresolvable{Unresolvable::Reason::UnreadableLink,
                                               u'/' + resolved.join(u'/'), target.error()});
        }
        resolved.removeLast();
        if (target->startsWith(u'/'))
            resolved.clear();
        QStringList targetParts = target->split(u'/', Qt::SkipEmptyParts);
        for (auto it = targetParts.crbegin(); it != targetParts.crend(); ++it)
            pending.append(*it);
    }
    return u'/' + resolved.join(u'/');
}

Result<QStringList> listLocalFolder(const QString &localPath)
{
    DIR *dir = ::opendir(QFile::encodeName(localPath).constData());
    if (!dir)
        return failure(QString::fromLocal8Bit(std::strerror(errno)));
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
    // Pre-order, like a directory enumerator: an entry, then everything below it, then its next sibling.
    const std::function<void(const QString &, const QString &)> walkFolder =
        [&](const QString &logical, const QString &local) {
            const Result<QStringList> names = listLocalFolder(local);
            if (!names) {
                if (unreadable)
                    unreadable(logical, names.error());
                return;
            }
            for (const QString &name : *names) {
                if (skipHidden && name.startsWith(u'.'))
                    continue;
                const QString childLocal = local + u'/' + name;
                struct stat info;
                if (::lstat(QFile::encodeName(childLocal).constData(), &info) != 0)
                    continue;
                WalkEntry entry;
                entry.path = join(logical, name);
                entry.isSymbolicLink = S_ISLNK(info.st_mode);
                entry.isFolder = S_ISDIR(info.st_mode);
                if (visit(entry) == WalkStep::Continue && entry.isFolder)
                    walkFolder(entry.path, childLocal);
            }
        };
    walkFolder(QDir::cleanPath(logicalRoot), localPath(logicalRoot));
}

QString SystemRoot::join(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return name.startsWith(u'/') ? QString(folder + name.mid(1)) : QString(folder + name);
    return name.startsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}
