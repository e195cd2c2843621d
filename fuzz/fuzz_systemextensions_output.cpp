// libFuzzer target for the output of `systemextensionsctl list`: the listing parser directly, and the
// whole extension scan with the listing as the tool's output.
#include "FuzzSupport.h"

#include "core/ExtensionScanner.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FuzzSupport::Root root;
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    (void)ExtensionScanner::parseSystemExtensions(QString::fromUtf8(bytes));

    FuzzSupport::CannedRunner runner;
    runner.outputs.insert(u"/usr/bin/systemextensionsctl"_s, bytes);
    (void)ExtensionScanner(root.root(), runner).scan();
    return 0;
}
