// libFuzzer target for property lists (binary and XML) as the readers take them from a Mac: the input
// is locationd's client list, the notification preferences, an extension's Info.plist and its host
// app's, and the Finder quick-action settings that `defaults export pbs -` prints, all read through
// the same code as in a scan.
#include "FuzzSupport.h"

#include "core/AppResolver.h"
#include "core/ExtensionScanner.h"
#include "core/LocationClientsReader.h"
#include "core/NotificationPrefsReader.h"
#include "platform/Bundle.h"
#include "platform/Plist.h"
#include "platform/RegisteredApplications.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
// One file serves every reader: the extension's Info.plist is also the list the sources name and the
// Info.plist of the app that holds the extension.
const QString host = u"/Applications/Host.app"_s;
const QString appex = host + u"/Contents/PlugIns/Fuzz.appex"_s;
const QString plist = appex + u"/Contents/Info.plist"_s;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FuzzSupport::Root root;
    static const RegisteredApplications locator(root.root());
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);

    (void)Plist::parse(bytes);
    root.write(plist, bytes);
    root.write(host + u"/Contents/Info.plist"_s, bytes);
    // A resolver per input: its cache would otherwise grow with every client name the fuzzer makes up.
    AppResolver resolver(root.root(), locator);
    (void)scanLocationClients(root.root(), plist, resolver);
    (void)scanNotifications(root.root(), plist, resolver);

    if (const auto bundle = Bundle::load(root.root(), appex)) {
        (void)bundle->bundleIdentifier();
        // Whatever the Info.plist names, the main executable is a file of the bundle's executable folder.
        static const QString executableFolder = appex + u"/Contents/MacOS/"_s;
        if (const std::optional<QString> executable = bundle->executablePath()) {
            const QString name = executable->mid(executableFolder.size());
            if (!executable->startsWith(executableFolder) || name.isEmpty() || name.contains(u'/')
                || name == u"."_s || name == u".."_s)
                std::abort();
        }
        (void)bundle->string(u"CFBundleName"_s);
        (void)bundle->boolean(u"TQAppStoreMode"_s);
    }
    FuzzSupport::CannedRunner runner;
    runner.outputs.insert(u"/usr/bin/defaults"_s, bytes);
    const ExtensionScanner scanner(root.root(), runner);
    (void)scanner.extensionPoint(appex);
    (void)scanner.resolveOwner(appex, u"com.example.fuzz"_s);
    (void)scanner.scanFinderQuickActions();
    return 0;
}
