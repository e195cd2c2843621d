/*
 * Opens files through a raw descriptor, so that the type test and the read refer to the same file
 * object, and then hands the descriptor to QFile. Reading grows a buffer from the size the file
 * reports, never beyond `maxSize` + 1 bytes. The `Result` variants reduce the structured failures
 * to their text.
 */
#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace RegularFile {

namespace {

tl::unexpected<OpenFailure> systemFailure(int error)
{
    // Errors other than these four keep the kind `Other`, with the system's text.
    OpenFailure::Kind kind = OpenFailure::Kind::Other;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        kind = OpenFailure::Kind::NotFound;
        break;
    case EACCES:
    case EPERM:
        kind = OpenFailure::Kind::NotPermitted;
        break;
    default:
        break;
    }
    return tl::unexpected(OpenFailure{kind, qt_error_string(error)});
}

} // namespace

tl::expected<void, OpenFailure> open(QFile &file, QIODevice::OpenMode extraModes)
{
    // Opened without blocking and tested on the open descriptor, so nothing swapped in between a
    // type test and the open can make the caller wait for a writer.
    const int descriptor =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return systemFailure(errno);
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0) {
        // `errno` is saved before `close`, which may overwrite it.
        const int error = errno;
        ::close(descriptor);
        return systemFailure(error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return tl::unexpected(OpenFailure{S_ISDIR(status.st_mode) ? OpenFailure::Kind::Folder
                                                                  : OpenFailure::Kind::NotRegular,
                                          u"Not a regular file"_s});
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    // Non-blocking mode is cleared, so later reads wait for data the way reads of a regular file
    // normally do.
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(descriptor);
        return systemFailure(error);
    }
    // With AutoCloseHandle, QFile takes over closing the descriptor once it is open. If the open
    // fails, the descriptor is closed here.
    if (!file.open(descriptor, QIODevice::ReadOnly | extraModes, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return tl::unexpected(OpenFailure{OpenFailure::Kind::Other, file.errorString()});
    }
    return {};
}

Result<void> openForReading(QFile &file, QIODevice::OpenMode extraModes)
{
    if (const tl::expected<void, OpenFailure> opened = open(file, extraModes); !opened)
        return failure(opened.error().message);
    return {};
}

tl::expected<QByteArray, ReadFailure> read(QFile &file, qint64 maxSize)
{
    const auto tooLarge = [](qint64 size) { return tl::unexpected(ReadFailure{size, {}}); };
    // The bytes from the current position to the reported end: a size of 1000 at position 200
    // gives 800.
    const qint64 expected = file.size() - file.pos();
    if (expected > maxSize)
        return tooLarge(expected);
    // Room for one byte more than the file promised, to notice one that grows while it is read.
    QByteArray data(expected + 1, Qt::Uninitialized);
    // `filled` counts the bytes actually read; it can pass `expected` if the file grows.
    qint64 filled = 0;
    for (;;) {
        // A full buffer means the file gave at least as much as promised. Past `maxSize` it fails;
        // otherwise the buffer doubles, capped at `maxSize` + 1. With `maxSize` 100 and 10 bytes
        // promised, the buffer grows from 11 to 22, 44, 88 and then 101, and 101 bytes read fails.
        if (filled == data.size()) {
            if (filled > maxSize)
                return tooLarge(filled);
            data.resize(std::min(maxSize + 1, filled * 2));
        }
        const qint64 read = file.read(data.data() + filled, data.size() - filled);
        if (read < 0)
            return tl::unexpected(ReadFailure{std::nullopt, file.errorString()});
        // A read of 0 is end of file.
        if (read == 0)
            break;
        filled += read;
    }
    data.truncate(filled);
    return data;
}

Result<QByteArray> readAll(QFile &file, qint64 maxSize)
{
    tl::expected<QByteArray, ReadFailure> data = read(file, maxSize);
    if (data)
        return std::move(*data);
    // No size means the read itself failed, so the system's reason is passed on.
    if (!data.error().tooLargeSize)
        return failure(data.error().message);
    // Whole MiB, rounded down: a 16 MiB bound reads "16", and a bound below 1 MiB reads "0".
    return failure(u"The file is larger than %1 MB, far more than a file of its kind holds."_s.arg(
        maxSize / (1024 * 1024)));
}

} // namespace RegularFile
