#include "DesktopFileIcons.h"

#include "platform/Bundle.h"

#include <QBuffer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

/// The most of an icon file that is read: a real one holds a few megabytes; one that claims more (a sparse
/// file of terabytes costs no disk) would be read whole into memory.
constexpr qint64 maxIconFileSize = qint64(32) << 20;

/// Every image of the icon file at the logical path. Read as a regular file only: a FIFO in its place
/// would hold the window until someone writes to it.
QIcon iconFile(const SystemRoot &root, const QString &logicalPath)
{
    Result<QByteArray> data = root.readFile(logicalPath, maxIconFileSize);
    if (!data)
        return {};
    QBuffer buffer(&*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QIcon icon;
    for (bool more = true; more;) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        icon.addPixmap(QPixmap::fromImage(image));
        more = reader.jumpToNextImage();
    }
    return icon;
}

} // namespace

DesktopFileIcons::DesktopFileIcons(SystemRoot root) : m_root(std::move(root)) {}

bool DesktopFileIcons::exists(const QString &path) const
{
    return m_root.exists(path);
}

QIcon DesktopFileIcons::bundleIcon(const QString &path) const
{
    const auto bundle = Bundle::load(m_root, path);
    return bundle ? ownIcon(*bundle) : QIcon();
}

QIcon DesktopFileIcons::ownIcon(const Bundle &bundle) const
{
    // "Contents/Resources" beside the Info.plist of an app; the top folder of a flat bundle.
    const QString plistFolder = QFileInfo(bundle.infoPlistPath()).path();
    const QString resources = QFileInfo(plistFolder).fileName() == u"Contents"_s
                                  ? SystemRoot::join(plistFolder, u"Resources"_s)
                                  : plistFolder;
    for (const QString &key : {u"CFBundleIconFile"_s, u"CFBundleIconName"_s}) {
        // A name in the Resources folder only: it must not lead anywhere else.
        const std::optional<QString> name = bundle.string(key);
        if (!name || !Bundle::isPlainFileName(*name))
            continue;
        const QString file = QFileInfo(*name).suffix().isEmpty() ? *name + u".icns"_s : *name;
        const QIcon icon = iconFile(m_root, SystemRoot::join(resources, file));
        // A file that does not decode adds no image to the icon.
        if (!icon.availableSizes().isEmpty())
            return icon;
    }
    return {};
}

QIcon DesktopFileIcons::icon(const QString &path) const
{
    const QFileIconProvider provider;
    const QFileInfo local(m_root.localPath(path));
    if (local.isDir()) {
        if (const auto bundle = Bundle::load(m_root, path)) {
            if (QIcon own = ownIcon(*bundle); !own.isNull())
                return own;
            // Never the type icon, which is a folder's: without the theme's application icon, none, and
            // the view draws its own application symbol.
            const QIcon application = QIcon::fromTheme(u"application-x-executable"_s);
            return application.isNull() || application.availableSizes().isEmpty() ? QIcon() : application;
        }
    }
    return provider.icon(local);
}
