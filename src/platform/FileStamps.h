#pragma once

#include "SystemRoot.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>

/// How some files and folders looked when they were recorded, so that a later look can tell cheaply
/// whether any of them changed: a folder by the names it holds, anything else by its identity, size and
/// times, a path where nothing is as empty; a path that leads through a link also by where the link leads.
/// Lets a reader keep what it drew from them for as long as they stay as they were. Not thread-safe.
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
    /// Records what the identifier of the bundle at `bundlePath` is read from: its "Contents/Info.plist",
    /// and where there is none its flat "Info.plist" too.
    void recordInfoPlist(const QString &bundlePath);
    /// Whether any recorded path now looks otherwise than when it was recorded.
    [[nodiscard]] bool changed() const;
    void clear();
    [[nodiscard]] qsizetype size() const { return m_stamps.size(); }

private:
    /// An entry by its device, inode, mode, size and modification and change times (or the error of
    /// looking, alone); a folder's names by their digest, in `names`.
    using Status = std::array<qint64, 8>;
    struct Look
    {
        Status status{};
        QByteArray names;
        friend bool operator==(const Look &, const Look &) = default;
    };
    struct Stamp
    {
        QByteArray localPath;
        Kind kind;
        Look look;
        bool throughLink = false; ///< a link on the way led elsewhere than the path itself names
    };
    [[nodiscard]] static Look look(const QByteArray &localPath, Kind kind);

    SystemRoot m_root;
    QHash<QString, Stamp> m_stamps;
};
