// The app bundles of the demo root and what they bring: app extensions, a Dock tile plug-in, Spotlight
// importers, system extensions, the Finder quick-action settings and the stand-ins' settings; for a large
// root, the bundles of the made-up apps besides.

#include "DemoContent.h"
#include "DemoIcon.h"
#include "DemoSigner.h"
#include "DemoTree.h"

#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

enum class Folder { Applications, HomeApplications };

struct AppSpec
{
    Folder folder;
    const char16_t *name; ///< the bundle's file name without ".app"
    const char16_t *identifier;
    const char16_t *executable;
    const char16_t *version;
    const char16_t *category; ///< LSApplicationCategoryType
    DemoSigning signing;
    const char16_t *vendor = u""; ///< the signer's name where the signing kind has one
    const char16_t *team = u"";
    quint32 iconColour = 0; ///< 0: the bundle has no icon file
    bool universal = false;
    DemoIcon::Glyph glyph = DemoIcon::Glyph::Globe;
};

const AppSpec apps[] = {
    {Folder::Applications, u"Driftwood Browser", u"com.driftwood.browser", u"Driftwood", u"121.0.3",
     u"public.app-category.productivity", DemoSigning::DeveloperID, u"Driftwood Software Ltd", u"D7RFT3WQ92",
     0xff2f7fd8, true, DemoIcon::Glyph::Globe},
    {Folder::Applications, u"Parley", u"com.parleyhq.mac", u"Parley", u"4.12.1",
     u"public.app-category.social-networking", DemoSigning::AppStore, u"", u"PRLYHQ6T2M", 0xff7b4fd6, false,
     DemoIcon::Glyph::Bubble},
    {Folder::Applications, u"Framecast", u"io.framecast.recorder", u"Framecast", u"3.2.0",
     u"public.app-category.video", DemoSigning::DeveloperID, u"Framecast Labs", u"F4CSTL8B2Q", 0xffe0493c,
     false, DemoIcon::Glyph::Camera},
    {Folder::Applications, u"Keyvault", u"com.example.keyvault", u"Keyvault", u"8.10.4",
     u"public.app-category.productivity", DemoSigning::DeveloperID, u"Example Keyvault Inc.", u"KV2EXAMPL9",
     0xff1f9d66, true, DemoIcon::Glyph::Key},
    {Folder::Applications, u"Meetly", u"com.meetly.desktop", u"Meetly", u"6.0.2",
     u"public.app-category.business", DemoSigning::Broken, u"Meetly Communications", u"MTLY8C2R4D",
     0xff2d8cff, false, DemoIcon::Glyph::People},
    {Folder::Applications, u"Photon Studio", u"com.photonlabs.studio", u"Photon Studio", u"2.4",
     u"public.app-category.photography", DemoSigning::AppStore, u"", u"PHTN5L4B7S", 0xfff0a020, false,
     DemoIcon::Glyph::Aperture},
    {Folder::Applications, u"Notewise", u"com.notewise.mac", u"Notewise", u"1.9 (412)",
     u"public.app-category.productivity", DemoSigning::TestFlight, u"", u"NTWS3Q8P1K", 0xfff5c842, false,
     DemoIcon::Glyph::Note},
    {Folder::Applications, u"Stratus Drive", u"com.example.stratusdrive", u"Stratus Drive", u"24.3.1",
     u"public.app-category.productivity", DemoSigning::DeveloperID, u"Stratus Cloud Storage", u"STR8CLD5X1",
     0xff3aa6e8, false, DemoIcon::Glyph::Cloud},
    {Folder::Applications, u"Tunnelguard VPN", u"net.tunnelguard.client", u"Tunnelguard", u"5.1.0",
     u"public.app-category.utilities", DemoSigning::DeveloperID, u"Tunnelguard AB", u"TGVPN7Q3ZK", 0xff26374d,
     false, DemoIcon::Glyph::Shield},
    {Folder::Applications, u"Disk Helper", u"com.example.diskhelper", u"Disk Helper", u"14.4",
     u"public.app-category.utilities", DemoSigning::Apple, u"", u"", 0xff8e8e93, false,
     DemoIcon::Glyph::Disk},
    {Folder::HomeApplications, u"Quillpad", u"org.quillpad.editor", u"Quillpad", u"0.9.7",
     u"public.app-category.developer-tools", DemoSigning::Unsigned},
    {Folder::HomeApplications, u"Shellbox", u"org.shellbox.terminal", u"Shellbox", u"2.3.1",
     u"public.app-category.developer-tools", DemoSigning::Other, u"Shellbox Project Code Signing", u"",
     0xff222222, true, DemoIcon::Glyph::Prompt},
    {Folder::HomeApplications, u"Clipstack", u"com.example.clipstack", u"Clipstack", u"1.4.2",
     u"public.app-category.productivity", DemoSigning::AdHoc},
    {Folder::HomeApplications, u"Loopback Synth", u"com.example.loopbacksynth", u"Loopback Synth", u"3.0.1",
     u"public.app-category.music", DemoSigning::DeveloperID, u"Loopback Audio GmbH", u"LPBK4UD10X",
     0xffd64f8c, false, DemoIcon::Glyph::Wave},
    {Folder::HomeApplications, u"Hearthside Cards", u"com.example.hearthside", u"Hearthside Cards", u"1.22",
     u"public.app-category.card-games", DemoSigning::AppStore, u"", u"HRTH7C4D2S", 0xffb5562b, false,
     DemoIcon::Glyph::Cards},
};

/// An app extension of one of the apps above.
struct AppexSpec
{
    const char16_t *appName;
    const char16_t *bundleName; ///< without ".appex"
    const char16_t *identifier;
    const char16_t *point;
    const char16_t *displayName;
    bool extensionKit = false; ///< declared the newer way, in Contents/Extensions
};

const AppexSpec appexes[] = {
    {u"Driftwood Browser", u"Share with Driftwood", u"com.driftwood.browser.share",
     u"com.apple.share-services", u"Share with Driftwood"},
    {u"Keyvault", u"Keyvault AutoFill", u"com.example.keyvault.autofill", u"com.apple.ui-services",
     u"Keyvault AutoFill"},
    {u"Keyvault", u"Keyvault Finder Action", u"com.example.keyvault.EncryptQuickAction",
     u"com.apple.services", u"Encrypt with Keyvault"},
    {u"Photon Studio", u"Photon Edit", u"com.photonlabs.studio.edit", u"com.apple.photo-editing",
     u"Photon Edit"},
    {u"Photon Studio", u"Photon Preview", u"com.photonlabs.studio.preview", u"com.apple.quicklook.preview",
     u"Photon RAW Preview"},
    {u"Notewise", u"Notewise Quick Look", u"com.notewise.mac.quicklook", u"com.apple.quicklook.preview",
     u"Notewise Preview"},
    {u"Stratus Drive", u"Stratus File Provider", u"com.example.stratusdrive.fileprovider",
     u"com.apple.fileprovider-nonui", u"Stratus Drive"},
    {u"Stratus Drive", u"Stratus Finder Sync", u"com.example.stratusdrive.findersync",
     u"com.apple.FinderSync", u"Stratus Drive Badges"},
    {u"Tunnelguard VPN", u"Tunnelguard Tunnel", u"net.tunnelguard.client.tunnel",
     u"com.apple.networkextension.packet-tunnel", u"Tunnelguard Tunnel"},
    {u"Loopback Synth", u"Loopback Synth AU", u"com.example.loopbacksynth.audiounit", u"com.apple.AudioUnit",
     u"Loopback Synth", true},
    // An extension point the inventory does not list.
    {u"Parley", u"Parley Widgets", u"com.parleyhq.mac.widgets", u"com.apple.widgetkit-extension",
     u"Parley Widgets"},
};

/// A system extension inside an app; `kindKey` ("NetworkExtension", "CMIOExtension") tells its kind.
struct SystemExtensionSpec
{
    const char16_t *appName;
    const char16_t *identifier;
    const char16_t *name;
    const char16_t *kindKey;
};

const SystemExtensionSpec systemExtensions[] = {
    {u"Tunnelguard VPN", u"net.tunnelguard.client.network", u"Tunnelguard Network Extension",
     u"NetworkExtension"},
    {u"Framecast", u"io.framecast.recorder.camera", u"Framecast Virtual Camera", u"CMIOExtension"},
};

QString applicationsFolder(const DemoTree &tree, Folder folder)
{
    return folder == Folder::Applications ? u"/Applications"_s : tree.home() + u"/Applications"_s;
}

const AppSpec &app(const QString &name)
{
    for (const AppSpec &spec : apps) {
        if (name == QString::fromUtf16(spec.name))
            return spec;
    }
    throw DemoRootError(u"no demo app named "_s + name);
}

QString appPath(const DemoTree &tree, const AppSpec &spec)
{
    return applicationsFolder(tree, spec.folder) + u'/' + QString::fromUtf16(spec.name) + u".app"_s;
}

// A minimal thin arm64 Mach-O header padded to one page, for bundles that must carry a binary but are
// never signed (the signature classification does not read them).
QByteArray plainExecutable()
{
    QByteArray bytes(4096, '\0');
    const quint32 header[] = {0xfeedfacf, 0x0100000c, 0, 2 /* MH_EXECUTE */, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(header); ++i) {
        for (int b = 0; b < 4; ++b)
            bytes[qsizetype(i * 4 + size_t(b))] = char((header[i] >> (8 * b)) & 0xff);
    }
    return bytes;
}

QByteArray executableBytes(const DemoSigner *signer, bool universal)
{
    return signer ? signer->executable(universal) : plainExecutable();
}

void writeBundleExecutable(const DemoTree &tree, const QString &bundlePath, const QString &executable,
                           const QByteArray &bytes)
{
    tree.writeFile(bundlePath + u"/Contents/MacOS/"_s + executable, bytes, true);
}

QVariantMap baseInfo(const QString &identifier, const QString &name, const QString &executable,
                     const QString &version, const QString &packageType)
{
    const QString shortVersion = version.section(u' ', 0, 0);
    const QString build = version.contains(u'(') ? version.section(u'(', 1).chopped(1) : shortVersion;
    return {{u"CFBundleIdentifier"_s, identifier},           {u"CFBundleName"_s, name},
            {u"CFBundleExecutable"_s, executable},           {u"CFBundlePackageType"_s, packageType},
            {u"CFBundleShortVersionString"_s, shortVersion}, {u"CFBundleVersion"_s, build},
            {u"CFBundleInfoDictionaryVersion"_s, u"6.0"_s},  {u"CFBundleDevelopmentRegion"_s, u"en"_s},
            {u"LSMinimumSystemVersion"_s, u"12.0"_s}};
}

void writeApp(const DemoTree &tree, const AppSpec &spec, const DemoSigner *signer)
{
    const QString path = appPath(tree, spec);
    const QString name = QString::fromUtf16(spec.name);
    const QString executable = QString::fromUtf16(spec.executable);
    QVariantMap info = baseInfo(QString::fromUtf16(spec.identifier), name, executable,
                                QString::fromUtf16(spec.version), u"APPL"_s);
    info.insert(u"LSApplicationCategoryType"_s, QString::fromUtf16(spec.category));
    info.insert(u"NSHumanReadableCopyright"_s,
                QString(u"© 2024 "_s + (*spec.vendor ? QString::fromUtf16(spec.vendor) : name)));
    info.insert(u"NSPrincipalClass"_s, u"NSApplication"_s);
    if (spec.iconColour != 0) {
        info.insert(u"CFBundleIconFile"_s, u"AppIcon"_s);
        tree.writeFile(path + u"/Contents/Resources/AppIcon.icns"_s,
                       DemoIcon::icns(spec.iconColour, spec.glyph));
    }
    if (name == u"Parley"_s)
        info.insert(u"NSDockTilePlugIn"_s, u"ParleyDockTile.docktileplugin"_s);
    tree.writeXmlPlist(path + u"/Contents/Info.plist"_s, info);
    tree.writeFile(path + u"/Contents/PkgInfo"_s, "APPL????");
    writeBundleExecutable(tree, path, executable, executableBytes(signer, spec.universal));
}

QString generatedAppPath(const DemoContent::GeneratedApp &app)
{
    return u"/Applications/"_s + app.name + u".app"_s;
}

QString generatedExecutable(const DemoContent::GeneratedApp &app)
{
    return QString(app.name).remove(u' ');
}

void writeGeneratedApp(const DemoTree &tree, const DemoContent::GeneratedApp &app, const DemoSigner *signer)
{
    const QString path = generatedAppPath(app);
    QVariantMap info = baseInfo(app.identifier, app.name, generatedExecutable(app), u"1.0"_s, u"APPL"_s);
    info.insert(u"LSApplicationCategoryType"_s, u"public.app-category.productivity"_s);
    if (app.iconColour != 0) {
        info.insert(u"CFBundleIconFile"_s, u"AppIcon"_s);
        tree.writeFile(path + u"/Contents/Resources/AppIcon.icns"_s,
                       DemoIcon::icns(app.iconColour, app.glyph));
    }
    tree.writeXmlPlist(path + u"/Contents/Info.plist"_s, info);
    tree.writeFile(path + u"/Contents/PkgInfo"_s, "APPL????");
    writeBundleExecutable(tree, path, generatedExecutable(app), executableBytes(signer, false));
}

void writeAppex(const DemoTree &tree, const AppexSpec &spec)
{
    const AppSpec &owner = app(QString::fromUtf16(spec.appName));
    const QString folder = spec.extensionKit ? u"/Contents/Extensions/"_s : u"/Contents/PlugIns/"_s;
    const QString path = appPath(tree, owner) + folder + QString::fromUtf16(spec.bundleName) + u".appex"_s;
    const QString executable = QString::fromUtf16(spec.bundleName).remove(u' ');
    QVariantMap info = baseInfo(QString::fromUtf16(spec.identifier), QString::fromUtf16(spec.bundleName),
                                executable, QString::fromUtf16(owner.version), u"XPC!"_s);
    info.insert(u"CFBundleDisplayName"_s, QString::fromUtf16(spec.displayName));
    if (spec.extensionKit) {
        info.insert(u"EXAppExtensionAttributes"_s,
                    QVariantMap{{u"EXExtensionPointIdentifier"_s, QString::fromUtf16(spec.point)}});
    } else {
        info.insert(u"NSExtension"_s,
                    QVariantMap{{u"NSExtensionPointIdentifier"_s, QString::fromUtf16(spec.point)},
                                {u"NSExtensionPrincipalClass"_s, QString(executable + u"Extension"_s)}});
    }
    tree.writeXmlPlist(path + u"/Contents/Info.plist"_s, info);
    writeBundleExecutable(tree, path, executable, plainExecutable());
}

void writeSystemExtension(const DemoTree &tree, const SystemExtensionSpec &spec)
{
    const AppSpec &owner = app(QString::fromUtf16(spec.appName));
    const QString identifier = QString::fromUtf16(spec.identifier);
    const QString path =
        appPath(tree, owner) + u"/Contents/Library/SystemExtensions/"_s + identifier + u".systemextension"_s;
    const QString executable = identifier;
    QVariantMap info = baseInfo(identifier, QString::fromUtf16(spec.name), executable,
                                QString::fromUtf16(owner.version), u"SYSX"_s);
    info.insert(
        QString::fromUtf16(spec.kindKey),
        QVariantMap{{u"NEMachServiceName"_s, QString(QString::fromUtf16(owner.team) + u'.' + identifier)}});
    tree.writeXmlPlist(path + u"/Contents/Info.plist"_s, info);
    writeBundleExecutable(tree, path, executable, plainExecutable());
}

// A driver whose app is gone: only the system's copy in /Library/SystemExtensions remains. DriverKit
// bundles are flat.
void writeDriverExtension(const DemoTree &tree)
{
    const QString identifier = u"com.example.padlink.driver"_s;
    const QString path =
        u"/Library/SystemExtensions/5B0E6C1D-3F2A-4E8B-9C47-A1D2E3F40516/"_s + identifier + u".dext"_s;
    QVariantMap info = baseInfo(identifier, u"PadLink Driver"_s, identifier, u"2.1.0"_s, u"DEXT"_s);
    info.insert(u"IOKitPersonalities"_s,
                QVariantMap{{u"PadLinkDriver"_s, QVariantMap{{u"IOClass"_s, u"IOUserService"_s},
                                                             {u"IOUserClass"_s, u"PadLinkDriver"_s}}}});
    tree.writeXmlPlist(path + u"/Info.plist"_s, info);
    tree.writeFile(path + u'/' + identifier, plainExecutable(), true);
}

void writeDockTilePlugIn(const DemoTree &tree)
{
    const QString path =
        appPath(tree, app(u"Parley"_s)) + u"/Contents/PlugIns/ParleyDockTile.docktileplugin"_s;
    QVariantMap info = baseInfo(u"com.parleyhq.mac.docktile"_s, u"ParleyDockTile"_s, u"ParleyDockTile"_s,
                                u"4.12.1"_s, u"BNDL"_s);
    info.insert(u"NSPrincipalClass"_s, u"PRLDockTilePlugIn"_s);
    tree.writeXmlPlist(path + u"/Contents/Info.plist"_s, info);
    writeBundleExecutable(tree, path, u"ParleyDockTile"_s, plainExecutable());
}

void writeImporter(const DemoTree &tree, const QString &path, const QString &identifier, const QString &name,
                   const QStringList &contentTypes)
{
    const QString executable = QFileInfo(path).completeBaseName().remove(u' ');
    QVariantMap info = baseInfo(identifier, name, executable, u"1.0"_s, u"BNDL"_s);
    info.insert(u"CFBundleDocumentTypes"_s,
                QVariantList{QVariantMap{{u"CFBundleTypeRole"_s, u"MDImporter"_s},
                                         {u"LSItemContentTypes"_s, contentTypes}}});
    tree.writeXmlPlist(path + u"/Contents/Info.plist"_s, info);
    writeBundleExecutable(tree, path, executable, plainExecutable());
}

void writeSpotlightImporters(const DemoTree &tree)
{
    writeImporter(
        tree, appPath(tree, app(u"Photon Studio"_s)) + u"/Contents/Library/Spotlight/PhotonRAW.mdimporter"_s,
        u"com.photonlabs.studio.mdimporter"_s, u"PhotonRAW"_s, {u"com.photonlabs.raw"_s});
    writeImporter(tree, u"/Library/Spotlight/VectorSketch.mdimporter"_s,
                  u"com.example.vectorsketch.mdimporter"_s, u"VectorSketch Importer"_s,
                  {u"com.example.vectorsketch.document"_s});
    writeImporter(tree, tree.home() + u"/Library/Spotlight/Markdown Notes.mdimporter"_s,
                  u"com.example.markdownnotes.mdimporter"_s, u"Markdown Notes Importer"_s,
                  {u"net.daringfireball.markdown"_s});
}

// The user's services settings, where Finder keeps which quick actions show.
void writeFinderQuickActions(const DemoTree &tree)
{
    const QString keyvaultAction = u"APPEXTENSION-com.example.keyvault.EncryptQuickAction"_s;
    const QString createPdf = u"com.apple.finder.CreatePDFQuickAction"_s;
    const QString rotate = u"com.apple.finder.RotateQuickAction"_s;
    const QString markup = u"com.apple.finder.MarkupQuickAction"_s;
    const QVariantMap settings{
        {u"FinderActive"_s, QVariantMap{{keyvaultAction, true}, {createPdf, true}, {rotate, false}}},
        {u"FinderOrdering"_s, QVariantMap{{keyvaultAction, 0}, {createPdf, 1}, {rotate, 2}, {markup, 3}}},
        {u"NSServicesStatus"_s, QVariantMap()},
    };
    tree.writeBinaryPlist(tree.home() + u"/Library/Preferences/pbs.plist"_s, settings);
}

// What the stand-ins cannot derive from the bundles: the user's plug-in elections and the state of the
// system extensions.
void writeStandInSettings(const DemoTree &tree)
{
    const QVariantMap settings{
        {u"PlugInElections"_s, QVariantMap{{u"com.driftwood.browser.share"_s, u"+"_s},
                                           {u"com.photonlabs.studio.edit"_s, u"+"_s},
                                           {u"com.notewise.mac.quicklook"_s, u"-"_s}}},
        {u"SystemExtensions"_s,
         QVariantMap{
             {u"net.tunnelguard.client.network"_s, QVariantMap{{u"TeamIdentifier"_s, u"TGVPN7Q3ZK"_s}}},
             {u"io.framecast.recorder.camera"_s, QVariantMap{{u"TeamIdentifier"_s, u"F4CSTL8B2Q"_s}}},
             {u"com.example.padlink.driver"_s,
              QVariantMap{{u"TeamIdentifier"_s, u"PDLNK22X7M"_s},
                          {u"Enabled"_s, false},
                          {u"State"_s, u"terminated waiting to uninstall on reboot"_s}}}}},
    };
    tree.writeXmlPlist(u"/etc/tessivo-standins.plist"_s, settings);
}

} // namespace

namespace DemoContent {

int fixedAppCount()
{
    return int(std::size(apps));
}

void writeApps(const DemoTree &tree, const DemoSigner *signer, const QList<GeneratedApp> &generated)
{
    // Both folders exist on every Mac, even when empty.
    tree.makeFolder(u"/Applications"_s);
    tree.makeFolder(tree.home() + u"/Applications"_s);
    for (const AppSpec &spec : apps)
        writeApp(tree, spec, signer);
    for (const GeneratedApp &app : generated)
        writeGeneratedApp(tree, app, signer);
    for (const AppexSpec &spec : appexes)
        writeAppex(tree, spec);
    for (const SystemExtensionSpec &spec : systemExtensions)
        writeSystemExtension(tree, spec);
    writeDriverExtension(tree);
    writeDockTilePlugIn(tree);
    writeSpotlightImporters(tree);
    writeFinderQuickActions(tree);
    writeStandInSettings(tree);

    // Signing last: the signature binds each app's final Info.plist.
    if (signer) {
        for (const AppSpec &spec : apps) {
            const QString path = appPath(tree, spec);
            signer->signBundle(tree.local(path), QString::fromUtf16(spec.executable),
                               QString::fromUtf16(spec.identifier), spec.signing,
                               QString::fromUtf16(spec.vendor), QString::fromUtf16(spec.team));
            tree.stamp(path + u"/Contents/MacOS/"_s + QString::fromUtf16(spec.executable));
        }
        for (const GeneratedApp &app : generated) {
            const QString path = generatedAppPath(app);
            signer->signBundle(tree.local(path), generatedExecutable(app), app.identifier, app.signing,
                               app.vendor, app.team);
            tree.stamp(path + u"/Contents/MacOS/"_s + generatedExecutable(app));
        }
    }
}

void installStandIns(const DemoTree &tree, const QStringList &executables)
{
    for (const QString &executable : executables)
        tree.copyExecutable(executable, u"/usr/bin/"_s + QFileInfo(executable).fileName());
}

} // namespace DemoContent
