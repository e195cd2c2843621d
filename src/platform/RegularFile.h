#pragma once

#include "Result.h"

#include <QIODevice>
#include <QString>

#include <optional>

#include <tl/expected.hpp>

class QFile;

namespace RegularFile {

/// Why a file could not be opened, told apart by the system's error of the call that failed.
struct OpenFailure
{
    enum class Kind {
        NotFound,     ///< nothing at the path, or a part of it is no folder
        NotPermitted, ///< the file, or a folder on the way to it, may not be read or entered
        Folder,       ///< a folder is at the path
        NotRegular,   ///< a FIFO, device or socket is at the path
        Other,
    };
    Kind kind = Kind::Other;
    QString message; ///< the system's reason, or "Not a regular file"
};

/// Opens `file` (its name set, not yet open) for reading when it names a regular file, links followed.
/// Never waits the way a plain open of a FIFO or device does. `extraModes` are added to ReadOnly
/// (Unbuffered, say).
[[nodiscard]] tl::expected<void, OpenFailure> open(QFile &file, QIODevice::OpenMode extraModes = {});

/// As `open`, with only the reason's text on failure.
[[nodiscard]] Result<void> openForReading(QFile &file, QIODevice::OpenMode extraModes = {});

/// Why `read` gave no content.
struct ReadFailure
{
    /// The bytes the file holds (at least), when that is more than the bound; none when reading failed.
    std::optional<qint64> tooLargeSize;
    QString message; ///< the system's reason, for a failed read
};

/// The rest of an open file, failing for a file of more than `maxSize` bytes: a larger one is refused by
/// its size, unread, and never more than `maxSize` + 1 bytes are held, whatever the file does meanwhile
/// (a sparse file of terabytes costs no disk, so its size says nothing of who made it).
[[nodiscard]] tl::expected<QByteArray, ReadFailure> read(QFile &file, qint64 maxSize);

/// As `read`, with only a text on failure.
[[nodiscard]] Result<QByteArray> readAll(QFile &file, qint64 maxSize);

} // namespace RegularFile
