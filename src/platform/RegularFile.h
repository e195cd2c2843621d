#pragma once

#include "Result.h"

#include <QIODevice>

class QFile;

namespace RegularFile {

/// Opens `file` (its name set, not yet open) for reading when it names a regular file, links followed.
/// Never waits the way a plain open of a FIFO or device does. Fails, with the system's reason or
/// "Not a regular file", for anything else. `extraModes` are added to ReadOnly (Unbuffered, say).
[[nodiscard]] Result<void> openForReading(QFile &file, QIODevice::OpenMode extraModes = {});

} // namespace RegularFile
