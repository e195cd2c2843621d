#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <tl/expected.hpp>

namespace AtomicFile {

/// Why a file could not be replaced; the file at the path is then the one that was there before.
struct WriteFailure
{
    QFileDevice::FileError error = QFileDevice::WriteError;
    QString message; ///< the system's reason ("No space left on device")
};

/// Replaces the file at `path` with `bytes` through a temporary file beside it that takes its place only
/// when every byte is written, flushed and synced: a reader sees the old file or the whole new one, and a
/// full disk or a quota leaves the old one as it was. The folder must exist.
[[nodiscard]] tl::expected<void, WriteFailure> replace(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
