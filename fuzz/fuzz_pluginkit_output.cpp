// libFuzzer target for the output of `pluginkit -m -A -v`: every line through the line parser, and the
// whole listing through the extension scan (extension points, owners, merging) over a small root with
// a few real extension bundles.
#include "FuzzSupport.h"

#include "core/ExtensionScanner.h"
#include "platform/Plist.h"

#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {
void addBundles(const FuzzSupport::Root &made)
{
    const auto extension = [&](const QString &path, const QString &point) {
        made.write(path + u"/Contents/Info.plist"_s,
                   Plist::toXml(QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.ext"_s},
                                            {u"NSExtension"_s,
                                             QVariantMap{{u"NSExtensionPointIdentifier"_s, point}}}}));
    };
    made.write(u"/Applications/Host.app/Contents/Info.plist"_s,
               Plist::toXml(QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.host"_s},
                                        {u"CFBundleName"_s, u"Host"_s}}));
    extension(u"/Applications/Host.app/Contents/PlugIns/Share.appex"_s, u"com.apple.share-services"_s);
    extension(u"/Applications/Host.app/Contents/PlugIns/Sync.appex"_s, u"com.apple.FinderSync"_s);
    extension(u"/Library/QuickLook/Preview.appex"_s, u"com.apple.quicklook.preview"_s);
    extension(u"/Users/fuzz/Applications/Tool.app/Contents/PlugIns/Files.appex"_s,
              u"com.apple.fileprovider-nonui"_s);
}

const FuzzSupport::Root &fixture()
{
    static const FuzzSupport::Root root;
    static const bool made = (addBundles(root), true);
    (void)made;
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzSupport::Root &root = fixture();
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n'))
        (void)ExtensionScanner::parseRawLine(line);

    FuzzSupport::CannedRunner runner;
    runner.outputs.insert(u"/usr/bin/pluginkit"_s, bytes);
    (void)ExtensionScanner(root.root(), runner).scan();
    return 0;
}
