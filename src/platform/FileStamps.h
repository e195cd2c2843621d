#pragma once

#include "SystemRoot.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>

/// How some files and folders looked when they were recorded, so that a later look can tell cheaply
/// whether any of them changed: a folder by the names it holds, anything else by its identity, size and
/// times, a path where nothing is by the error of looking; a path that leads through a link also by where
/// the link leads. Lets a reader keep what it drew from them for as long as they stay as they were. Not
/// thread-safe.
class FileStamps final
{
public:
    enum class Kind {
        Entry,  ///< the entry itself: added, removed, replaced or written to
        Listing ///< the names in a folder: an entry added, removed or renamed there
    };

    /// How one path looked at one moment.
    struct Stamp
    {
        /// An entry's device, inode, mode, size and modification and change times.
        using Status = std::array<qint64, 8>;

        QByteArray localPath; ///< where the path led when it was looked at
        Kind kind = Kind::Entry;
        bool throughLink = false; ///< a link on the way led elsewhere than the path itself names
        int error = 0;    ///< the system's error of looking (errno); 0 when the path could be looked at
        Status status{};  ///< of an entry that could be looked at
        QByteArray names; ///< a digest of a folder's names, for a listing that could be looked at

        /// Whether something could be looked at there.
        [[nodiscard]] bool found() const { return error == 0; }
    };

    explicit FileStamps(SystemRoot root);

    /// How the logical path on `root` looks now. Take it before reading what it stands for, so that a change
    /// made while that is read shows later.
    [[nodiscard]] static Stamp take(const SystemRoot &root, const QString &logicalPath,
                                    Kind kind = Kind::Entry);

    /// Records the logical path as it is now; a path recorded before keeps its first stamp. Record before
    /// reading what the stamp stands for, so that a change made while it is read shows later.
    void record(const QString &logicalPath, Kind kind = Kind::Entry);
    /// Records a stamp taken before the bytes drawn from the path were read (by whoever read them first);
    /// a path recorded before keeps its first stamp.
    void record(const QString &logicalPath, const Stamp &stamp);
    /// Whether any recorded path now looks otherwise than when it was recorded.
    [[nodiscard]] bool changed() const;
    void clear();
    [[nodiscard]] qsizetype size() const { return m_stamps.size(); }

private:
    /// Looks at `stamp`'s local path again, as its kind says, and fills in what is seen there.
    static void look(Stamp &stamp);

    SystemRoot m_root;
    QHash<QString, Stamp> m_stamps;
};
