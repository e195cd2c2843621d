#include "SqliteFiles.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SqliteFiles {

namespace {

using OpenCall = int (*)(const char *, int, int);

// The error a refused file fails with: also what opening a socket gives, and nothing else SQLite opens.
constexpr int refusalError = ENXIO;

OpenCall systemOpen = nullptr;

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

} // namespace

void openRegularFilesOnly()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Every unix VFS ("unix", "unix-excl", "unix-dotfile", ...) shares one table of system calls.
        sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (systemOpen)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting));
    });
}

bool refusedIrregularFile(sqlite3 *connection)
{
    return connection && (sqlite3_errcode(connection) & 0xff) == SQLITE_CANTOPEN &&
           sqlite3_system_errno(connection) == refusalError;
}

} // namespace SqliteFiles
