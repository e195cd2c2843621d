#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// The Mac file system the program reads, seen through one root folder.
///
/// Every path that records, files and ids hold is the logical macOS path ("/Applications/Foo.app");
/// only file access maps it under the root. On a Mac the root is "/"; elsewhere tests and the demo
/// point it at a fixture tree. Symbolic links are resolved inside the root: an absolute link target
/// means a path below the root, and ".." never climbs above it, so nothing can lead out of the tree.
/// A value type, cheap to copy and safe to use from any thread.
class SystemRoot final
{
public:
    /// The real Mac: root "/" and the user's own home folder.
    SystemRoot();
    /// `rootDirectory` is a folder of this machine; `homeDirectory` the logical home ("/Users/NAME").
    SystemRoot(const QString &rootDirectory, const QString &homeDirectory);

    /// The root and home named by `--system-root DIR` and `--home /Users/NAME` in `arguments`, else by
    /// TESSIVO_SYSTEM_ROOT and TESSIVO_HOME. Without a home, the user's real home when the root is
    /// "/", else "/Users/" and the login name.
    [[nodiscard]] static SystemRoot fromArguments(const QStringList &arguments);
    /// `arguments` without the root and home options (and their values) that `fromArguments` reads.
    [[nodiscard]] static QStringList withoutRootOptions(const QStringList &arguments);

    [[nodiscard]] QString rootDirectory() const { return m_root; }
    /// The logical home folder, without a trailing "/".
    [[nodiscard]] QString homeDirectory() const { return m_home; }
    [[nodiscard]] bool isIdentity() const { return m_root == QLatin1String("/"); }

    /// The local path of a logical path, with links resolved inside the root. A relative path is
    /// taken from the logical "/".
    [[nodiscard]] QString localPath(const QString &logicalPath) const;
    /// As `localPath`, but absent when a chain of links never ends or a link cannot be read (where
    /// `localPath` gives a path inside the root that cannot exist).
    [[nodiscard]] std::optional<QString> resolvedLocalPath(const QString &logicalPath) const;
    /// Why a logical path leads to no local path.
    struct Unresolvable
    {
        enum class Reason {
            LinkLoop,       ///< a chain of symbolic links that never ends
            UnreadableLink, ///< the system could not read a link's target
        };
        Reason reason = Reason::LinkLoop;
        QString link;  ///< the logical path of the link where resolving stopped
        QString error; ///< the system's reason, for an unreadable link
        /// For the user: "“/Users/a” is a loop of symbolic links", or which link cannot be read and why.
        [[nodiscard]] QString message() const;
    };
    /// As `resolvedLocalPath`, saying why when there is no local path. On "/" the system resolves links
    /// itself, when the path is used.
    [[nodiscard]] tl::expected<QString, Unresolvable> resolution(const QString &logicalPath) const;
    /// The logical path of a local path below the root; absent when it is outside the root.
    [[nodiscard]] std::optional<QString> logicalPath(const QString &localPath) const;
    /// The logical path with "." and ".." removed and every link resolved inside the root.
    [[nodiscard]] QString canonicalPath(const QString &logicalPath) const;

    [[nodiscard]] bool exists(const QString &logicalPath) const;
    [[nodiscard]] bool isFolder(const QString &logicalPath) const;

    /// What a logical path leads to, links followed inside the root.
    enum class Entry {
        Nothing,        ///< no entry there (or a folder on the way is missing)
        DanglingLink,   ///< a symbolic link whose chain ends where nothing is
        LinkLoop,       ///< a chain of symbolic links that never ends
        UnreadableLink, ///< a symbolic link on the way whose target the system could not read
        Folder,
        Other, ///< a file of any kind, or an entry that cannot be looked at (opening it says why)
    };
    [[nodiscard]] Entry entryAt(const QString &logicalPath) const;
    /// Whether the entry itself (not what it points to) is a symbolic link.
    [[nodiscard]] bool isSymbolicLink(const QString &logicalPath) const;
    /// The names in a folder, hidden ones included, sorted by name; a failure when it cannot be listed.
    [[nodiscard]] Result<QStringList> listFolder(const QString &logicalPath) const;
    /// The whole content of a file; a failure for a file larger than `maxSize` (see `RegularFile::readAll`),
    /// which the caller sets far above what a file of its kind holds.
    [[nodiscard]] Result<QByteArray> readFile(const QString &logicalPath, qint64 maxSize) const;
    /// As `readFile`, for the local path that `localPath` gave for `logicalPath` a moment ago.
    [[nodiscard]] static Result<QByteArray> readLocalFile(const QString &localPath,
                                                          const QString &logicalPath, qint64 maxSize);

    enum class WalkStep { Continue, SkipDescendants };
    struct WalkEntry
    {
        QString path;  ///< logical path
        bool isFolder = false;
        bool isSymbolicLink = false;
        /// The folder holding the entry, open while the visitor runs: for looks relative to it, never to be
        /// closed or kept.
        int folder = -1;
    };
    /// Visits every entry below `logicalRoot` depth first, in name order, hidden ones (".name") only
    /// when `skipHidden` is false. Folders are entered unless
    /// the visitor answers `SkipDescendants`; links are reported but never followed into. Folders that
    /// cannot be listed, or that were moved away while the walk was below them, are passed to `unreadable`
    /// (when given) and the walk goes on. Each entry costs the same looks at any depth, and the walk holds
    /// a few dozen folders open at most.
    void walk(const QString &logicalRoot, const std::function<WalkStep(const WalkEntry &)> &visit,
              bool skipHidden = true,
              const std::function<void(const QString &path, const QString &error)> &unreadable = {}) const;

    /// Joins a logical folder and a relative part with exactly one "/".
    [[nodiscard]] static QString join(const QString &folder, const QString &name);

private:
    QString m_root;
    QString m_home;
};
