// libFuzzer target for the decoder of InstalledApps.json: the input is the cache file, loaded as the
// model does at start-up.
#include "FuzzSupport.h"

#include "core/InstalledAppScanStore.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FuzzSupport::Root root;
    const QString file = u"/Users/fuzz/Library/Application Support/Tessivo Full/InstalledApps.json"_s;
    root.write(file, FuzzSupport::bytesOf(data, size));
    const InstalledAppScanStore store(root.local(file), root.root());
    if (const auto loaded = store.load(); loaded && *loaded) {
        for (const InstalledApp &app : (*loaded)->apps) {
            (void)app.securityKey();
            (void)app.signature.canBeRecognized();
        }
    }
    return 0;
}
