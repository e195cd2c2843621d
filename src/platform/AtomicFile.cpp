#include "AtomicFile.h"

#include <QSaveFile>

#include <cerrno>
#include <optional>

#include <unistd.h>

namespace AtomicFile {

tl::expected<void, WriteFailure> replace(const QString &path, const QByteArray &bytes)
{
    // QSaveFile::commit() puts the temporary file in place even when flushing its buffer fails (Qt 6.4
    // then answers true): an empty or cut file would replace a whole one. Unbuffered, every write reaches
    // the system at once and is checked here, while cancelling still keeps the old file; a write that
    // stops short is followed by one that says why.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return tl::unexpected(WriteFailure{file.error(), file.errorString()});
    std::optional<WriteFailure> failed;
    for (qint64 written = 0; !failed && written < bytes.size();) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            failed = WriteFailure{file.error(), file.errorString()};
        else
            written += step;
    }
    // What the system has accepted may still fail to reach the disk (a network file system, a quota).
    if (!failed && ::fsync(file.handle()) != 0)
        failed = WriteFailure{QFileDevice::WriteError, qt_error_string(errno)};
    if (failed) {
        file.cancelWriting(); // the temporary file goes with `file`
        return tl::unexpected(*failed);
    }
    if (!file.commit())
        return tl::unexpected(WriteFailure{file.error(), file.errorString()});
    return {};
}

} // namespace AtomicFile
