#pragma once

#include "FileStamps.h"
#include "Result.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

/// The Info.plists that one scan reads, each read from disk once however many of the scan's readers ask
/// for it (the system's application lookup, the resolver, the signature check, the extension inventory), so
/// that they also all see the same bytes. A scan makes its own and lets it go when it ends: the next scan
/// reads the files as they are then. Thread-safe.
class InfoPlistCache final
{
public:
    /// What was read at one path.
    struct Entry
    {
        /// How the file looked just before it was read, so that a reader that keeps what it drew from these
        /// bytes can tell when they are no longer what the file holds, however long ago they were read, as
        /// far as a stamp tells (not of every write through a shared mapping).
        FileStamps::Stamp stamp;
        Result<QByteArray> bytes;
        /// The top-level "CFBundleIdentifier" string of those bytes, as `Bundle::identifier` reports it.
        std::optional<QString> bundleIdentifier;
    };

    /// File content held at most, all entries together. Real Info.plists are kilobytes, so this holds
    /// those of thousands of apps; planted large ones beyond it are read again when asked, rather than held
    /// for the length of the scan.
    static constexpr qint64 maxHeldBytes = qint64(64) << 20;

    /// The entry for the logical path `logicalPath`: the one made before, else what `read` makes now
    /// (outside the lock, so that readers of other files need not wait), kept while within `maxHeldBytes`.
    [[nodiscard]] Entry entry(const QString &logicalPath, const std::function<Entry()> &read);

private:
    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    qint64 m_heldBytes = 0;
};
