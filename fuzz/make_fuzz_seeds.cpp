// Writes a starting corpus for one fuzz target into a folder: small valid inputs of each kind, made
// by the same code that writes or signs them elsewhere (the stores, libplist, the test signer).
#include "FuzzSupport.h"

#include "MachOSigner.h"
#include "PlistBuilders.h"
#include "TestSigningAuthority.h"

#include "core/InstalledAppScanStore.h"
#include "core/JournalStore.h"
#include "core/NotificationPrefsReader.h"
#include "core/ScanSnapshotStore.h"
#include "platform/ByteSource.h"
#include "platform/EmbeddedSignature.h"
#include "platform/MachOFile.h"
#include "platform/Plist.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Seeds = QList<std::pair<QString, QByteArray>>;

// Shapes that make one object stand for several or write a count at its widest: a SuperBlob whose primary
// and alternate CodeDirectory slots all name one blob, the signature of `signedThin` claiming 2^32 - 1 blobs,
// and a universal file whose 32 architectures are all that one slice.
Seeds sharedAndWideSignatures(const QByteArray &signedThin)
{
    using PlistBuilders::bigEndian;
    const MemoryByteSource source(signedThin);
    const auto slices = MachOFile::readSlices(source);
    if (!slices || !slices->first().signatureOffset)
        return {};
    const qint64 signatureOffset = slices->first().offset + *slices->first().signatureOffset;
    const auto signature =
        SignatureBlob::parse(signedThin.mid(signatureOffset, slices->first().signatureSize));
    if (!signature)
        return {};

    constexpr quint32 embeddedSignatureMagic = 0xfade0cc0;
    const QList<quint32> directorySlots{0, 0x1000, 0x1001, 0x1002, 0x1003, 0x1004};
    const QByteArray &primary = signature->codeDirectories.first().blob;
    const qsizetype blobOffset = 12 + directorySlots.size() * 8;
    QByteArray shared = bigEndian(embeddedSignatureMagic, 4) +
                        bigEndian(quint64(blobOffset + primary.size()), 4) +
                        bigEndian(quint64(directorySlots.size()), 4);
    for (const quint32 slot : directorySlots)
        shared += bigEndian(slot, 4) + bigEndian(quint64(blobOffset), 4);
    shared += primary;

    QByteArray wideCount = signedThin;
    wideCount.replace(signatureOffset + 8, 4, bigEndian(0xffffffff, 4));

    constexpr int architectures = 32;
    constexpr qsizetype entrySize = 20;
    QByteArray universal = MachOSigner::universal({signedThin});
    const QByteArray entry = universal.mid(8, entrySize);
    if (qFromBigEndian<quint32>(entry.constData() + 8) < 8 + architectures * entrySize)
        return {};
    universal.replace(4, 4, bigEndian(architectures, 4));
    for (int index = 1; index < architectures; ++index)
        universal.replace(8 + index * entrySize, entrySize, entry);
    return {{u"shared-directories"_s, shared},
            {u"wide-blob-count"_s, wideCount},
            {u"one-slice-32-times"_s, universal}};
}

Seeds codeSignatureSeeds()
{
    using MachOSigner::Architecture;
    const TestSigningAuthority authority;
    MachOSigner::Options adhoc;
    adhoc.identifier = u"com.example.seed"_s;
    adhoc.infoPlist = "<plist/>";
    MachOSigner::Options developerId = adhoc;
    developerId.teamIdentifier = u"TEAM123456"_s;
    developerId.identity = authority.developerId(u"Seed"_s, u"TEAM123456"_s);
    MachOSigner::Options sha256 = developerId;
    sha256.hashTypes = {CodeHashType::Sha256};
    // Small code so that the fuzzer spends its time on the structures, not on hashing.
    const QByteArray code(600, 'c');
    const QByteArray signedThin =
        MachOSigner::sign(MachOSigner::executable(Architecture::Arm64, code), sha256);
    const Seeds seeds{
        {u"unsigned"_s, MachOSigner::executable(Architecture::Arm64, code)},
        {u"adhoc64"_s, MachOSigner::sign(MachOSigner::executable(Architecture::Arm64, code), adhoc)},
        {u"adhoc32"_s, MachOSigner::sign(MachOSigner::executable(Architecture::I386, code), adhoc)},
        {u"developerid"_s, MachOSigner::sign(MachOSigner::executable(Architecture::X86_64, code), developerId)},
        {u"sha256"_s, signedThin},
        {u"universal"_s,
         MachOSigner::sign(MachOSigner::universal({MachOSigner::executable(Architecture::X86_64, code),
                                                   MachOSigner::executable(Architecture::Arm64, code)}),
                           adhoc)},
    };
    return seeds + sharedAndWideSignatures(signedThin);
}

// Each shape the readers take, in both formats.
Seeds propertyListSeeds()
{
    const QVariantMap clients{
        {u"com.example.maps"_s, QVariantMap{{u"BundleId"_s, u"com.example.maps"_s},
                                             {u"Authorized"_s, true},
                                             {u"Registered"_s, u"2024-01-01"_s}}},
        {u"/usr/local/bin/tool"_s, QVariantMap{{u"Executable"_s, u"/usr/local/bin/tool"_s}, {u"Authorization"_s, 4}}},
        {u"com.example.keyonly"_s, QVariantMap{{u"Authorized"_s, u"yes"_s}, {u"Authorization"_s, 2}}},
        {u"not a client"_s, 7},
    };
    const QVariantMap notificationPrefs{
        {u"apps"_s,
         QVariantList{
             QVariantMap{{u"bundle-id"_s, u"com.example.chat"_s},
                         {u"flags"_s, NotificationFlags::allowed | NotificationFlags::alerts | NotificationFlags::badge}},
             QVariantMap{{u"bundle-id"_s, u"_SYSTEM_CENTER_:com.apple.x"_s}, {u"flags"_s, NotificationFlags::allowed}},
             QVariantMap{{u"bundle-id"_s, u"com.example.real"_s}, {u"flags"_s, 33554448.0}},
         }},
    };
    const QVariantMap info{
        {u"CFBundleIdentifier"_s, u"com.example.fuzz"_s},
        {u"CFBundleExecutable"_s, u"Fuzz"_s},
        {u"CFBundleName"_s, u"Fuzz"_s},
        {u"CFBundleDisplayName"_s, u"Fuzz Extension"_s},
        {u"NSExtension"_s, QVariantMap{{u"NSExtensionPointIdentifier"_s, u"com.apple.share-services"_s}}},
        {u"EXAppExtensionAttributes"_s, QVariantMap{{u"EXExtensionPointIdentifier"_s, u"com.apple.fskit.fsmodule"_s}}},
        {u"NSDockTilePlugIn"_s, u"Tile.docktileplugin"_s},
        {u"TQAppStoreMode"_s, true},
    };
    const QVariantMap quickActions{
        {u"FinderActive"_s, QVariantMap{{u"APPEXTENSION-com.example.Resize"_s, false},
                                         {u"com.apple.finder.TrimQuickAction"_s, true}}},
        {u"FinderOrdering"_s, QVariantMap{{u"com.example.OnlyOrdered"_s, 1}}},
    };
    const QVariantMap everyType{
        {u"date"_s, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)},
        {u"data"_s, QByteArray("\x00\x01\x02", 3)},
        {u"real"_s, -2.5},
        {u"negative"_s, qint64(-1)},
        {u"big"_s, qint64(1) << 62},
        {u"nested"_s, QVariantList{QVariantList{QVariantMap{{u"x"_s, QVariantList{}}}}, u""_s}},
    };
    Seeds seeds;
    const QList<std::pair<QString, QVariant>> values{
        {u"clients"_s, clients}, {u"ncprefs"_s, notificationPrefs}, {u"info"_s, info},
        {u"quickactions"_s, quickActions}, {u"types"_s, everyType}, {u"array"_s, QVariantList{clients}},
    };
    for (const auto &[name, value] : values) {
        seeds.append({name + u".xml"_s, Plist::toXml(value)});
        seeds.append({name + u".bin"_s, Plist::toBinary(value)});
    }
    // Nesting at the readers' limit of 512 arrays and one past it, where the lists are refused unparsed:
    // plain, with counts written wider than eight bytes, and with closing tags that the library does not
    // take as closing (in comments, processing instructions, a DOCTYPE's subset, quoted attributes).
    for (const int depth : {512, 513}) {
        seeds.append({u"nested%1.xml"_s.arg(depth), PlistBuilders::nestedArraysXml(depth)});
        seeds.append({u"nested%1.bin"_s.arg(depth), PlistBuilders::nestedArraysBinary(depth)});
        seeds.append({u"wide-counts%1.bin"_s.arg(depth), PlistBuilders::wideCountChain(depth)});
        seeds.append({u"comments%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array>", "<!-- </array> -->")});
        seeds.append({u"instructions%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array>", "<?hide </array> ?>")});
        seeds.append({u"doctype%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array>", "<!DOCTYPE plist [ </array> ]>")});
        seeds.append({u"attributes%1.xml"_s.arg(depth),
                      PlistBuilders::xmlArrays(depth, "<array a=\"></array>\">", {})});
    }
    // Objects shared by reference, a few hundred bytes that the library would copy out into 2^40 values,
    // and a count written as a 16-byte integer on a dictionary whose UTF-16 key holds a NUL character.
    seeds.append({u"doubled-arrays.bin"_s, PlistBuilders::doubledArrays(40)});
    seeds.append({u"doubled-dictionaries.bin"_s, PlistBuilders::doubledDictionaries(40)});
    seeds.append({u"shared10.bin"_s, PlistBuilders::doubledArrays(10)});
    seeds.append({u"wide-count-nul-key.bin"_s,
                  PlistBuilders::wideCountDictionary(QByteArray("\x62\0a\0\0", 5))});
    seeds.append({u"wide-count.bin"_s, PlistBuilders::wideCountDictionary("\x51k")});
    // What the library's XML reader takes besides elements.
    seeds.append({u"forms.xml"_s,
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY x \"]\"> ]><?hint \"?>\"?><!-- top -->"
                  "<plist version=\"1.0\"><dict id=\"a>b\"><key>a</key><array ><string>&lt;b&gt; &#x41;"
                  "<![CDATA[& \"c\"]]><!-- in text --></string><true /><integer>3</integer></array >"
                  "<key>e</key><dict/></dict></plist>"});
    return seeds;
}

Seeds pluginkitSeeds()
{
    return {
        {u"listing"_s,
         "+    com.example.Share(1.2)\t6E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-01 00:00:00 +0000\t"
         "/Applications/Host.app/Contents/PlugIns/Share.appex\n"
         "-    com.example.Sync(2.0)\t7E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-02 10:00:00 +0000\t"
         "/Applications/Host.app/Contents/PlugIns/Sync.appex\n"
         "     com.example.Files(1.0)\t8E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-03 10:00:00 +0000\t"
         "/Users/fuzz/Applications/Tool.app/Contents/PlugIns/Files.appex\n"
         "!    com.apple.quicklook.Preview(1)\t9E8F1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B\t2024-01-04 10:00:00 +0000\t"
         "/Library/QuickLook/Preview.appex\n"},
        {u"short"_s, "+    com.example.Short(1)\tUUID\t/Applications/Short.app/Contents/PlugIns/Short.appex\n"},
        {u"bundle"_s, "+    com.example.Bundle(1)\tUUID\tdate\t/Library/Bundles/Thing.bundle\r\n\n"},
    };
}

Seeds systemExtensionSeeds()
{
    return {
        {u"listing"_s,
         "2 extension(s)\n"
         "--- com.apple.system_extension.network_extension\n"
         "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
         "*\t*\tABCDE12345\tcom.example.vpn (1.0/1)\tExample VPN\t[activated enabled]\n"
         "\t\tABCDE12345\tcom.example.filter (2.0/3)\t\t[terminated waiting to uninstall on reboot]\n"
         "--- com.apple.system_extension.cmio\n"
         "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
         "*\t*\tFGHIJ67890\tcom.example.camera (3.1/7)\tVirtual Camera\t[activated enabled]\n"
         "--- com.apple.system_extension.driver_extension\n"
         "*\t\tKLMNO11111\tcom.example.driver\tDriver\t[activated disabled]\n"
         "--- com.apple.system_extension.unknown\n"
         "*\t*\tPQRST22222\tcom.example.other (1/1)\tOther\t[activated enabled]\n"},
        {u"empty"_s, "0 extension(s)\n"},
    };
}

// What the stores themselves write, read back from a scratch folder.
QByteArray written(const std::function<void(const QString &folder)> &save, const QString &fileName)
{
    QTemporaryDir dir;
    save(dir.path());
    QFile file(dir.filePath(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Seeds journalSeeds()
{
    const ScanResult scan = FuzzSupport::scanOfOneGrant();
    const QByteArray entries = written(
        [&](const QString &folder) {
            JournalStore store(folder, SystemRoot());
            Grant other = scan.grants.first();
            other.service = u"kTCCServiceAppleEvents"_s;
            other.automationTarget = AppIdentity{u"Mail"_s, u"com.apple.mail"_s, std::nullopt};
            store.upsertEntry(scan.grants.first(), u"Video calls ✓"_s, JournalStatus::ReviewLater,
                              QDateTime::fromSecsSinceEpoch(1710000000, Qt::UTC));
            store.upsertEntry(other, u"line one\nline two"_s, JournalStatus::Expected, std::nullopt);
        },
        u"Journal.json"_s);
    return {{u"entries"_s, entries}, {u"empty"_s, "[]"}};
}

Seeds lastScanSeeds()
{
    ScanResult scan = FuzzSupport::scanOfOneGrant();
    Grant gone = scan.grants.first();
    gone.client = u"com.example.gone"_s;
    gone.app.path.reset();
    scan.grants.append(gone);
    const QByteArray baseline = written(
        [&](const QString &folder) { ScanSnapshotStore(folder, SystemRoot()).saveBaseline(scan); },
        u"LastScan.json"_s);
    const auto withField = [&](const QByteArray &field) {
        return QByteArray(baseline).insert(1, field + ',');
    };
    // Beside the file itself: nesting far past what the JSON reader takes, numbers wider than 64 bits, a
    // key holding a NUL character, a key given twice, and comments (which JSON has not) among the closing
    // brackets.
    return {
        {u"baseline"_s, baseline},
        {u"nested"_s,
         withField("\"nested\": " + QByteArray("[").repeated(2000) + QByteArray("]").repeated(2000))},
        {u"wide-numbers"_s, withField("\"version\": 18446744073709551616123, \"scannedAt\": 1e400")},
        {u"nul-key"_s, withField("\"gr\\u0000ants\": []")},
        {u"repeated-key"_s, withField("\"grants\": [{}]")},
        {u"comments"_s, QByteArray(baseline).replace("]", "/* ] } */]")},
    };
}

Seeds installedAppsSeeds()
{
    using Trust = CodeSignature::Trust;
    const QList<InstalledApp> apps{
        {u"Signed"_s, u"com.example.signed"_s, u"/Applications/Signed.app"_s,
         CodeSignature{Trust::developerID, u"Example"_s, u"team:TEAM123456|identifier:com.example.signed"_s,
                       std::nullopt, std::nullopt}},
        {u"Plain"_s, std::nullopt, u"/Applications/Plain.app"_s,
         CodeSignature{Trust::unsigned_, std::nullopt, u"executable:00ff"_s, std::nullopt, std::nullopt}},
        {u"Gone"_s, u"com.example.gone"_s, u"/Applications/Gone.app"_s,
         CodeSignature{Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::couldNotOpen,
                       u"No code exists at this path."_s}},
    };
    const QByteArray cache = written(
        [&](const QString &folder) {
            InstalledAppScanStore store(folder + u"/InstalledApps.json"_s, SystemRoot());
            (void)store.save(apps);
        },
        u"InstalledApps.json"_s);
    return {{u"apps"_s, cache}};
}

} // namespace

int main(int argc, char **argv)
{
    const QHash<QString, std::function<Seeds()>> targets{
        {u"code_signature"_s, codeSignatureSeeds},
        {u"property_list"_s, propertyListSeeds},
        {u"pluginkit_output"_s, pluginkitSeeds},
        {u"systemextensions_output"_s, systemExtensionSeeds},
        {u"journal"_s, journalSeeds},
        {u"last_scan"_s, lastScanSeeds},
        {u"installed_apps"_s, installedAppsSeeds},
    };
    const QString target = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!targets.contains(target)) {
        QStringList names = targets.keys();
        names.sort();
        QTextStream(stderr) << "usage: make_fuzz_seeds TARGET FOLDER   (TARGET: " << names.join(u", "_s) << ")\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    for (const auto &[name, content] : targets.value(target)()) {
        QFile file(folder + u'/' + name);
        if (content.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 1;
    }
    return 0;
}
