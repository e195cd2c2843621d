#include "Bundle.h"

#include "BoundedText.h"
#include "FileStamps.h"
#include "InfoPlistCache.h"
#include "Plist.h"
#include "SystemRoot.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

InfoPlistCache::Entry readEntry(const SystemRoot &root, const QString &infoPlistPath)
{
    InfoPlistCache::Entry entry;
    entry.stamp = FileStamps::take(root, infoPlistPath);
    // Where the stamp's links led: they are resolved once for both.
    entry.bytes = SystemRoot::readLocalFile(QFile::decodeName(entry.stamp.localPath), infoPlistPath,
                                            Bundle::maxInfoPlistSize);
    if (entry.bytes)
        entry.bundleIdentifier =
            BoundedText::bounded(Plist::topLevelString(*entry.bytes, "CFBundleIdentifier"));
    return entry;
}

// The Info.plist at `infoPlistPath`, from the scan's cache when there is one.
InfoPlistCache::Entry infoPlist(const SystemRoot &root, const QString &infoPlistPath,
                                InfoPlistCache *infoPlists)
{
    if (!infoPlists)
        return readEntry(root, infoPlistPath);
    return infoPlists->entry(infoPlistPath, [&] { return readEntry(root, infoPlistPath); });
}

} // namespace

Result<QByteArray> Bundle::readInfoPlist(const SystemRoot &root, const QString &logicalPath,
                                         InfoPlistCache *infoPlists)
{
    if (!infoPlists)
        return root.readFile(logicalPath, maxInfoPlistSize);
    return infoPlist(root, logicalPath, infoPlists).bytes;
}

tl::expected<Bundle, Bundle::Failure> Bundle::load(const SystemRoot &root, const QString &logicalPath,
                                                   InfoPlistCache *infoPlists)
{
    if (!root.isFolder(logicalPath))
        return tl::unexpected(Failure{Error::NotAFolder, u"“%1” is not a bundle."_s.arg(logicalPath)});

    Bundle bundle;
    bundle.m_path = logicalPath;
    const QString contentsPlist = SystemRoot::join(logicalPath, u"Contents/Info.plist"_s);
    const QString flatPlist = SystemRoot::join(logicalPath, u"Info.plist"_s);
    if (root.exists(contentsPlist)) {
        bundle.m_infoPlistPath = contentsPlist;
    } else if (root.exists(flatPlist)) {
        bundle.m_infoPlistPath = flatPlist;
        bundle.m_contentsLayout = false;
    } else {
        return tl::unexpected(Failure{Error::NoInfoPlist, u"“%1” has no Info.plist."_s.arg(logicalPath)});
    }

    const Result<QByteArray> data = readInfoPlist(root, bundle.m_infoPlistPath, infoPlists);
    if (!data)
        return tl::unexpected(Failure{Error::BadInfoPlist, data.error()});
    const Result<QVariant> parsed = Plist::parse(*data);
    if (!parsed)
        return tl::unexpected(Failure{Error::BadInfoPlist, parsed.error()});
    if (parsed->typeId() != QMetaType::QVariantMap)
        return tl::unexpected(
            Failure{Error::BadInfoPlist, u"The Info.plist of “%1” is not a dictionary."_s.arg(logicalPath)});
    bundle.m_infoPlistData = *data;
    bundle.m_info = parsed->toMap();
    return bundle;
}

std::optional<QString> Bundle::identifier(const SystemRoot &root, const QString &logicalPath,
                                          InfoPlistCache *infoPlists, FileStamps *stamps)
{
    // Each Info.plist is read once here, also without the scan's cache, so that a stamp recorded stands for
    // the very bytes the answer comes from.
    InfoPlistCache ownInfoPlists;
    InfoPlistCache *read = infoPlists ? infoPlists : &ownInfoPlists;
    // The usual layout first, and only the one entry: a file read at "Contents/Info.plist" settles that the
    // bundle is a folder of that layout, so `load` would read the same bytes. Anything else takes its route.
    const QString contentsPlist = SystemRoot::join(logicalPath, u"Contents/Info.plist"_s);
    const InfoPlistCache::Entry entry = infoPlist(root, contentsPlist, read);
    if (stamps)
        stamps->record(contentsPlist, entry.stamp);
    if (entry.bytes)
        return entry.bundleIdentifier;
    // `load` turns to the flat Info.plist wherever "Contents/Info.plist" is not found, whatever the reason
    // (nothing there, or "Contents" a file).
    if (stamps && !entry.stamp.found()) {
        const QString flatPlist = SystemRoot::join(logicalPath, u"Info.plist"_s);
        stamps->record(flatPlist, infoPlist(root, flatPlist, read).stamp);
    }
    const auto bundle = load(root, logicalPath, read);
    return bundle ? bundle->bundleIdentifier() : std::nullopt;
}

std::optional<QString> Bundle::string(const QString &key) const
{
    const QVariant value = m_info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> Bundle::boolean(const QString &key) const
{
    const QVariant value = m_info.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> Bundle::bundleIdentifier() const
{
    return BoundedText::bounded(string(u"CFBundleIdentifier"_s));
}

std::optional<QString> Bundle::executablePath() const
{
    // A name such as "../../../../etc/shadow" would have the signature check read any file it can.
    const std::optional<QString> name = string(u"CFBundleExecutable"_s);
    if (!name || !isPlainFileName(*name))
        return std::nullopt;
    const QString folder = m_contentsLayout ? u"Contents/MacOS"_s : QString();
    return SystemRoot::join(folder.isEmpty() ? m_path : SystemRoot::join(m_path, folder), *name);
}

std::optional<QString> Bundle::executableLocalPath(const SystemRoot &root) const
{
    const std::optional<QString> executable = executablePath();
    if (!executable)
        return std::nullopt;
    // A link in the executable's place could lead, as such a name would, to any file the program may read.
    const QString canonical = root.canonicalPath(*executable);
    if (!canonical.startsWith(root.canonicalPath(m_path) + u'/'))
        return std::nullopt;
    // The path checked, as it stands: resolving the links again (or leaving them to the system at the open)
    // would follow one pointed elsewhere since.
    return root.isIdentity() ? canonical : root.rootDirectory() + canonical;
}

bool Bundle::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(u'\0')) && name != u"."_s
           && name != u".."_s;
}

QString displayNameAtPath(const QString &logicalPath)
{
    QString path = logicalPath;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.isEmpty())
        return path;
    if (name.endsWith(u".app"_s) && name.size() > 4)
        name.chop(4);
    return name;
}
