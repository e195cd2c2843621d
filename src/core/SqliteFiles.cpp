#include "SqliteFiles.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SqliteFiles {

/// The count of the writes that SQLite makes on each thread against the bounds that live there.
struct WriteCounting
{
    /// Whether `bytes` more may be written on this thread; counts them against every bound that lives.
    static bool spend(unsigned long long bytes);
};

namespace {

using OpenCall = int (*)(const char *, int, int);

// The error a refused file fails with: also what opening a socket gives, and nothing else SQLite opens.
constexpr int refusalError = ENXIO;

OpenCall systemOpen = nullptr;

using WriteCall = ssize_t (*)(int, const void *, size_t);
using PositionedWriteCall = ssize_t (*)(int, const void *, size_t, off_t);
using PositionedWrite64Call = ssize_t (*)(int, const void *, size_t, off64_t);
WriteCall systemWrite = nullptr;
PositionedWriteCall systemPwrite = nullptr;
PositionedWrite64Call systemPwrite64 = nullptr;

// The innermost (latest) bound of the thread's writes that lives; none on a thread that has none.
thread_local WriteBound *currentWriteBound = nullptr;

// The devices SQLite itself opens: /dev/null, to fill a standard descriptor that is closed, and
// /dev/urandom, to seed its random numbers (its temporary files' names among them).
bool isOwnDevice(const char *path)
{
    return std::strcmp(path, "/dev/null") == 0 || std::strcmp(path, "/dev/urandom") == 0;
}

// In SQLite's place of open(2). O_NONBLOCK keeps a FIFO from holding the open, and the test is made on
// the opened descriptor, so nothing swapped in after it can slip past.
int openWithoutWaiting(const char *path, int flags, int mode)
{
    const int descriptor = systemOpen(path, flags | O_NONBLOCK, mode);
    if (descriptor < 0)
        return descriptor;
    struct stat status = {};
    bool accepted =
        ::fstat(descriptor, &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) ||
                                              (S_ISCHR(status.st_mode) && isOwnDevice(path)));
    if (accepted && (flags & O_NONBLOCK) == 0) {
        const int descriptorFlags = ::fcntl(descriptor, F_GETFL);
        accepted = descriptorFlags >= 0 && ::fcntl(descriptor, F_SETFL, descriptorFlags & ~O_NONBLOCK) == 0;
    }
    if (!accepted) {
        ::close(descriptor);
        errno = refusalError;
        return -1;
    }
    return descriptor;
}

// Refuses a write past a bound, as a full disk refuses it.
ssize_t refusedWrite()
{
    errno = ENOSPC;
    return -1;
}

// In SQLite's place of write(2), pwrite(2) and pwrite64(2).
ssize_t boundedWrite(int descriptor, const void *bytes, size_t size)
{
    return WriteCounting::spend(size) ? systemWrite(descriptor, bytes, size) : refusedWrite();
}

ssize_t boundedPwrite(int descriptor, const void *bytes, size_t size, off_t offset)
{
    return WriteCounting::spend(size) ? systemPwrite(descriptor, bytes, size, offset) : refusedWrite();
}

ssize_t boundedPwrite64(int descriptor, const void *bytes, size_t size, off64_t offset)
{
    return WriteCounting::spend(size) ? systemPwrite64(descriptor, bytes, size, offset) : refusedWrite();
}

// Puts `replacement` in the place of the system call `name` of `vfs`, where it has one, and keeps what
// was there in `system`. That is kept first: another thread's SQLite may call the replacement, which calls
// `system`, the moment it is in place.
template<typename Call>
void replaceSystemCall(sqlite3_vfs *vfs, const char *name, Call replacement, Call &system)
{
    system = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
    if (system)
        vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement));
}

} // namespace

bool WriteCounting::spend(unsigned long long bytes)
{
    for (WriteBound *bound = currentWriteBound; bound; bound = bound->m_outer) {
        if (bytes > static_cast<unsigned long long>(bound->m_left)) {
            bound->m_met = true;
            return false;
        }
    }
    for (WriteBound *bound = currentWriteBound; bound; bound = bound->m_outer)
        bound->m_left -= static_cast<long long>(bytes);
    return true;
}

WriteBound::WriteBound(long long bytes) : m_left(bytes < 0 ? 0 : bytes), m_outer(currentWriteBound)
{
    if (m_outer)
        m_outer->m_inner = this;
    currentWriteBound = this;
}

WriteBound::~WriteBound()
{
    // Two readers that live side by side may end in either order: each bound leaves the chain where it is.
    if (m_inner)
        m_inner->m_outer = m_outer;
    else
        currentWriteBound = m_outer;
    if (m_outer)
        m_outer->m_inner = m_inner;
}

void openRegularFilesOnly()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Every unix VFS ("unix", "unix-excl", "unix-dotfile", ...) shares one table of system calls.
        sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        replaceSystemCall(vfs, "open", &openWithoutWaiting, systemOpen);
        // Which of the three SQLite writes with depends on how it was built; each one it has is bounded.
        replaceSystemCall(vfs, "write", &boundedWrite, systemWrite);
        replaceSystemCall(vfs, "pwrite", &boundedPwrite, systemPwrite);
        replaceSystemCall(vfs, "pwrite64", &boundedPwrite64, systemPwrite64);
    });
}

bool refusedIrregularFile(sqlite3 *connection)
{
    return connection && (sqlite3_errcode(connection) & 0xff) == SQLITE_CANTOPEN &&
           sqlite3_system_errno(connection) == refusalError;
}

} // namespace SqliteFiles
