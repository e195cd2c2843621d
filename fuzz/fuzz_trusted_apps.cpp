// libFuzzer target for the decoder of the stored trusted apps (JSON in the user defaults): the input is
// the stored value. What it decodes to must survive being stored again unchanged, as the model stores
// the list after every change of trust.
#include "FuzzSupport.h"

#include "model/AppModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSupport::quietQtWarnings();
    const AppModel::TrustedApps apps = AppModel::decodeTrustedApps(FuzzSupport::bytesOf(data, size));
    const QByteArray stored = AppModel::encodeTrustedApps(apps);
    if (AppModel::decodeTrustedApps(stored) != apps || AppModel::encodeTrustedApps(apps) != stored) {
        std::fprintf(stderr, "the trusted apps changed when stored again: %s\n", stored.constData());
        std::abort();
    }
    return 0;
}
