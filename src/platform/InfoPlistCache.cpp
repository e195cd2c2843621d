#include "InfoPlistCache.h"

#include <QMutexLocker>

InfoPlistCache::Entry InfoPlistCache::entry(const QString &logicalPath, const std::function<Entry()> &read)
{
    {
        const QMutexLocker locker(&m_mutex);
        const auto known = m_entries.constFind(logicalPath);
        if (known != m_entries.cend())
            return *known;
    }
    Entry made = read();
    const qint64 size = made.bytes ? made.bytes->size() : 0;
    const QMutexLocker locker(&m_mutex);
    // Another reader of the same file may have been quicker: its entry is the one the scan goes on with.
    const auto known = m_entries.constFind(logicalPath);
    if (known != m_entries.cend())
        return *known;
    if (size <= maxHeldBytes - m_heldBytes) {
        m_heldBytes += size;
        m_entries.insert(logicalPath, made);
    }
    return made;
}
