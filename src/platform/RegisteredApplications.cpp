/*
 * Builds, on the first lookup and under `m_lock`, a map from bundle identifier to app paths by
 * listing each standard folder and asking `Bundle` for each app's identifier. Each folder listing
 * and each bundle read leaves a stamp in `m_stamps`. `refresh` compares those stamps and drops
 * everything when they differ, and `forget` drops it without comparing. The next lookup then reads
 * afresh.
 */
#include "RegisteredApplications.h"

#include "Bundle.h"

using namespace Qt::StringLiterals;

RegisteredApplications::RegisteredApplications(SystemRoot root)
    : m_root(std::move(root))
    , m_stamps(m_root)
{
}

void RegisteredApplications::load(InfoPlistCache *infoPlists) const
{
    if (m_loaded)
        return;
    // Set before reading, so a folder that cannot be listed leaves the rest loaded instead of
    // forcing a re-read on every lookup.
    m_loaded = true;
    const QStringList folders{u"/Applications"_s, u"/Applications/Utilities"_s, u"/System/Applications"_s,
                              u"/System/Applications/Utilities"_s,
                              SystemRoot::join(m_root.homeDirectory(), u"Applications"_s)};
    for (const QString &folder : folders) {
        // Recorded even when the listing below fails, so the folder stays among those `refresh`
        // looks at.
        m_stamps.record(folder, FileStamps::Kind::Listing);
        const Result<QStringList> names = m_root.listFolder(folder);
        if (!names)
            continue;
        for (const QString &name : *names) {
            // Only visible entries ending in ".app" count.
            if (!name.endsWith(u".app"_s) || name.startsWith(u'.'))
                continue;
            const QString path = SystemRoot::join(folder, name);
            // The stamps are those of the bytes read, which the scan's cache may have read some time ago.
            if (const std::optional<QString> identifier =
                    Bundle::identifier(m_root, path, infoPlists, &m_stamps))
                m_paths[*identifier].append(path);
        }
    }
}

std::optional<QString> RegisteredApplications::applicationPath(const QString &bundleIdentifier) const
{
    const QStringList paths = applicationPaths(bundleIdentifier);
    if (paths.isEmpty())
        return std::nullopt;
    // The first path comes from the earliest folder in the load order.
    return paths.first();
}

QStringList RegisteredApplications::applicationPaths(const QString &bundleIdentifier,
                                                     InfoPlistCache *infoPlists) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    load(infoPlists);
    return m_paths.value(bundleIdentifier);
}

bool RegisteredApplications::refresh(FileStamps::Look extent) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Nothing answered yet: the first lookup reads the folders as they are then.
    if (!m_loaded || !m_stamps.changed(extent))
        return false;
    unload();
    return true;
}

void RegisteredApplications::forget() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    unload();
}

// Only called with `m_lock` held. Clearing the stamps together with the map keeps `refresh` from
// comparing against bundles that are no longer listed.
void RegisteredApplications::unload() const
{
    m_loaded = false;
    m_stamps.clear();
    m_paths.clear();
}
