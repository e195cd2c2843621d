#pragma once

#include "SystemRoot.h"

#include <QByteArray>
#include <QHash>
#include <QString>

/// How some files and folders looked when they were recorded, so that a later look can tell cheaply
/// whether any of them changed: a folder by the names it holds, anything else by its identity, size and
/// times, a path where nothing is as empty. Lets a reader keep what it drew from them for as long as they
/// stay as they were. Not thread-safe.
class FileStamps final
{
public:
    enum class Kind {
        Entry,  ///< the entry itself: added, removed, replaced or written to
        Listing ///< the names in a folder: an entry added, removed or renamed there
    };

    explicit FileStamps(SystemRoot root);

    /// Records the logical path as it is now; a path recorded before keeps its first stamp. Record before
    /// reading what the stamp stands for, so that a change made while it is read shows later.
    void record(const QString &logicalPath, Kind kind = Kind::Entry);
    /// Whether any recorded path now looks otherwise than when it was recorded.
    [[nodiscard]] bool changed() const;
    void clear();
    [[nodiscard]] qsizetype size() const { return m_stamps.size(); }

private:
    struct Stamp
    {
        QByteArray localPath;
        Kind kind;
        QByteArray look;
    };
    [[nodiscard]] static QByteArray look(const QByteArray &localPath, Kind kind);

    SystemRoot m_root;
    QHash<QString, Stamp> m_stamps;
};
