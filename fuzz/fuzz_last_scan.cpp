// libFuzzer target for the decoder of LastScan.json: the input is the baseline file, loaded and then
// compared with a small scan as the model does after every scan.
#include "FuzzSupport.h"

#include "core/ScanSnapshotStore.h"
#include "core/StoreError.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {
const QString folder = u"/Users/fuzz/Library/Application Support/Tessivo Full"_s;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FuzzSupport::Root root;
    static const ScanResult result = FuzzSupport::scanOfOneGrant();
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    ScanSnapshotStore store(root.local(folder), root.root());
    try {
        root.write(folder + u"/LastScan.json"_s, bytes);
        (void)store.load();
        (void)store.compareWithBaseline(result, [](const AppIdentity &) { return true; });
    } catch (const StoreError &error) {
        (void)error.printedForm();
    }
    return 0;
}
