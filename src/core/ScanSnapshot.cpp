/*
 * Hashes the snapshot records so that they can serve in QHash and QSet, folding each field into
 * the running seed in declaration order.
 */
#include "ScanSnapshot.h"

namespace {

template<typename T>
size_t hashOptional(size_t seed, const std::optional<T> &value)
{
    // The presence flag keeps an absent value apart from a present one that hashes alike.
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const GrantSnapshotEntry &entry, size_t seed)
{
    seed = qHashMulti(seed, entry.key, entry.fingerprint, entry.appName, entry.identifier, entry.permission,
                      entry.state);
    seed = hashOptional(seed, entry.lastModified);
    return hashOptional(seed, entry.appPresent);
}

size_t qHash(const ScanSnapshot &snapshot, size_t seed)
{
    seed = hashOptional(seed, snapshot.version);
    return qHashMulti(seed, snapshot.scannedAt, snapshot.grants);
}

size_t qHash(const ScanChanges &changes, size_t seed)
{
    // Each marker is hashed alone from seed 0 and the results are summed, so QHash's iteration
    // order cannot change the hash.
    size_t markers = 0;
    for (auto it = changes.markers.cbegin(); it != changes.markers.cend(); ++it)
        markers += qHashMulti(0, it.key(), it.value());
    seed = qHashMulti(seed, markers, changes.removed);
    return hashOptional(seed, changes.baselineScannedAt);
}
