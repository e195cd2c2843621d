#pragma once

#include <QIODevice>

class QFile;

namespace RegularFile {

/// Opens `file` (its name set, not yet open) for reading when it names a regular file, links followed.
/// Never waits the way a plain open of a FIFO or device does; false for anything but a regular file
/// and when it cannot be opened. `extraModes` are added to ReadOnly (Unbuffered, say).
[[nodiscard]] bool openForReading(QFile &file, QIODevice::OpenMode extraModes = {});

} // namespace RegularFile
