#pragma once

#include "SystemRoot.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

/// How some files and folders looked when they were recorded, so that a later look can tell cheaply
/// whether any of them changed: a folder by the names it holds, anything else by its identity, size and
/// times, a path where nothing is by the error of looking; a path that leads through a link also by where
/// the link leads. Lets a reader keep what it drew from them for as long as they stay as they were.
///
/// From the first `changed` after a path was recorded on, it asks the system to tell of changes to the
/// folders on that path (inotify) where it can, so that looking again costs nothing while nothing changed; a
/// path it cannot have watched (through a link, on a file system changed also where this system does not see
/// it, or beyond the watches it allows itself) is looked at again on each `changed`. Where something is
/// mounted or unmounted, every path is looked at and watched afresh. Changes the system does not tell of even
/// so (a write through a hard link kept in another folder, or the first through a shared mapping) are seen by
/// a `changed` that looks at everything. A later write through that mapping, to a page written since it last
/// went to disk, changes no time and shows in no stamp: only reading the file again tells of it. Not
/// thread-safe.
class FileStamps final
{
public:
    enum class Kind {
        /// The entry itself: added, removed or replaced, and a file written to or given other attributes;
        /// not what a folder holds (a listing of it tells that)
        Entry,
        Listing ///< the names in a folder: an entry added, removed or renamed there
    };

    /// How far a `changed` looks.
    enum class Look {
        Watched,   ///< takes the system's word for the paths it watches; looks at the others again
        Everything ///< looks at every recorded path again, as a fresh start would read it
    };

    /// How one path looked at one moment.
    struct Stamp
    {
        /// An entry's device, inode, mode, size and modification and change times.
        using Status = std::array<qint64, 8>;

        QByteArray localPath; ///< where the path led when it was looked at
        Kind kind = Kind::Entry;
        bool throughLink = false; ///< a link on the way led elsewhere than the path itself names
        /// The links on the way were resolved inside the root, so none lies on `localPath`: one found there
        /// later means the path now leads elsewhere, and is looked at as the link itself, never followed.
        bool linksResolved = false;
        int error = 0; ///< the system's error of looking (errno); 0 when the path could be looked at
        /// Of an entry that could be looked at; of a listing, the folder's device, inode and mode only.
        Status status{};
        QByteArray names; ///< a digest of a folder's names, for a listing that could be looked at

        /// Whether something could be looked at there.
        [[nodiscard]] bool found() const { return error == 0; }
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    /// Folders watched at most by one set of stamps: some two per app bundle recorded, and never more than
    /// a 48th of what the system allows the user, so that the three sets a scan keeps (the application
    /// lookup's, the resolver's and its index's) take at most a sixteenth together (each watch also keeps its
    /// folder in the kernel's memory). Paths beyond are looked at again on each `changed`.
    static constexpr qsizetype maxWatchedFolders = 8192;

    /// Whether the system tells of every change to a folder on a file system of this type (statfs's
    /// f_type): not on one that another machine, a server in user space or a layer beneath also changes.
    [[nodiscard]] static bool toldOfEveryChange(quint32 fileSystemType);

    explicit FileStamps(SystemRoot root, qsizetype maxWatched = maxWatchedFolders);
    ~FileStamps();
    FileStamps(const FileStamps &) = delete;
    FileStamps &operator=(const FileStamps &) = delete;

    /// How the logical path on `root` looks now. Take it before reading what it stands for, so that a change
    /// made while that is read shows later.
    [[nodiscard]] static Stamp take(const SystemRoot &root, const QString &logicalPath,
                                    Kind kind = Kind::Entry);
    /// As `take` for the entry `name` of the folder at `folderPath`, whose stamp `folder` was taken a moment
    /// ago, and always the stamp `take` gives now: where the folder is still the one stamped, at the local
    /// path it was found at with no link on the way, and the entry is no link, the folder's resolution
    /// serves again, so that a walk down a tree resolves each folder once rather than each path again from
    /// the root. Otherwise (a link there, a folder replaced or moved since) the path is resolved afresh, as
    /// `take` resolves it, and the folder's own stamp tells of the change. `folderDescriptor`, a descriptor
    /// of the folder open at hand (a walk's `WalkEntry::folder`), spares opening it by its path where it is
    /// still the stamped folder there; it stays open.
    [[nodiscard]] static Stamp takeChild(const SystemRoot &root, const QString &folderPath,
                                         const Stamp &folder, const QString &name, Kind kind = Kind::Entry,
                                         int folderDescriptor = -1);

    /// Records the logical path as it is now; a path recorded before keeps its first stamp. Record before
    /// reading what the stamp stands for, so that a change made while it is read shows later.
    void record(const QString &logicalPath, Kind kind = Kind::Entry);
    /// Records a stamp taken before the bytes drawn from the path were read (by whoever read them first);
    /// a path recorded before keeps its first stamp.
    void record(const QString &logicalPath, const Stamp &stamp);
    /// Whether any recorded path now looks otherwise than when it was recorded, looking as far as
    /// `extent` says.
    [[nodiscard]] bool changed(Look extent = Look::Watched);
    void clear();
    [[nodiscard]] qsizetype size() const { return m_stamps.size(); }
    /// How many recorded paths the last `changed` left to be looked at again on each (for tests and
    /// diagnostics).
    [[nodiscard]] qsizetype lookedAtEachTime() const { return m_looked.size(); }

private:
    /// A folder the system tells of changes in: the names in it that recorded paths go through or end at,
    /// and whether any name added or removed there counts (a listing of it was recorded).
    struct Watch
    {
        QSet<QByteArray> names;
        bool listing = false;
    };

    /// Looks at `stamp`'s local path again, as its kind says, and fills in what is seen there.
    static void look(Stamp &stamp);
    /// As `look`, at `path` taken from the folder open as `folder` (AT_FDCWD: from the working folder).
    static void lookAt(Stamp &stamp, int folder, const char *path);
    /// Watches the paths recorded since the last call, and looks at those that no watch covers (at every
    /// path where `extent` says so): whether any of them looks otherwise than recorded.
    bool lookedOtherwise(Look extent);
    /// Has the system tell of every change that could make `stamp`'s path look otherwise; false where that
    /// cannot be had, and the path must be looked at again instead.
    bool watch(const Stamp &stamp);
    enum class FolderWatch {
        Added,      ///< the folder is watched
        NotAFolder, ///< nothing is there, or a file
        Unwatchable ///< a link, or no watch to be had
    };
    /// Watches the local folder `folder` unless it is watched; `watched` is then its watch.
    FolderWatch watchFolder(const QByteArray &folder, Watch *&watched);
    /// Reads what the system told since the last call; whether any of it bears on a recorded path.
    bool drainWatchEvents();
    /// Whether something was mounted or unmounted since the watches were set or this was last asked; the
    /// watches may then be on folders that no longer stand at their paths.
    bool mountsChanged();
    void closeWatches();

    SystemRoot m_root;
    QByteArray m_rootFolder; ///< the root's local folder, where watching starts
    qsizetype m_maxWatched;
    QHash<QString, Stamp> m_stamps;
    /// The paths recorded since the last `changed`, to be watched then.
    QStringList m_unwatched;
    /// The recorded paths that no watch covers, looked at again on each `changed`.
    QSet<QString> m_looked;
    int m_inotify = -1;
    bool m_inotifyFailed = false;
    int m_mounts = -1; ///< the mount table, open while there are watches, which tells when it changes
    QHash<int, Watch> m_watches;             ///< by watch descriptor
    QHash<QByteArray, int> m_watchedFolders; ///< watch descriptors by local folder
    bool m_seenChanged = false;              ///< a change was seen since the stamps were recorded
};
