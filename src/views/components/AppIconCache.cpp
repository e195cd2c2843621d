#include "views/components/AppIconCache.h"

#include "platform/FileIconSource.h"

namespace {
AppIconCache *currentCache = nullptr;
}

AppIconCache::AppIconCache(const FileIconSource &source) : m_source(source), m_previous(currentCache)
{
    currentCache = this;
}

AppIconCache::~AppIconCache()
{
    if (currentCache == this)
        currentCache = m_previous;
}

AppIconCache *AppIconCache::current()
{
    return currentCache;
}

std::optional<QIcon> AppIconCache::icon(const std::optional<QString> &path)
{
    // Existence first, every time: a deleted app shows the placeholder although its icon stays stored.
    if (!path || !m_source.exists(*path))
        return std::nullopt;
    auto stored = m_icons.constFind(*path);
    if (stored == m_icons.cend())
        stored = m_icons.insert(*path, m_source.icon(*path));
    return *stored;
}
