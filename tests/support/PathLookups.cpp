// Stands in front of the C library's functions that take a path, counts the names in it, and calls the
// library's own.

#include "PathLookups.h"

#include <atomic>
#include <cstdarg>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Running total of names across every counted path, shared by all threads. Relaxed ordering is
// enough because only the sum is ever read.
std::atomic<qint64> names{0};

// A name starts at each non-slash character that opens the path or follows a slash: "/usr/lib/x"
// counts 3, "a//b" counts 2, and "/" or a null path counts 0.
void count(const char *path)
{
    qint64 found = 0;
    for (const char *at = path; at && *at; ++at) {
        if (*at != '/' && (at == path || at[-1] == '/'))
            ++found;
    }
    names.fetch_add(found, std::memory_order_relaxed);
}

// RTLD_NEXT finds the next definition of `name` after this one in symbol lookup order, which is
// the C library's function that these definitions stand in front of.
template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The mode argument of open and openat, present only where the flags create a file.
mode_t modeOf(int flags, va_list arguments)
{
    // In glibc, O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared and a plain
    // O_DIRECTORY open reads no mode. The mode travels through the variadic arguments as an int.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

// Returns the total counted so far by any thread, including lookups made before the test began
// measuring.
qint64 namesLookedUp()
{
    return names.load();
}

extern "C" {

int open(const char *path, int flags, ...)
{
    // Each wrapper resolves its library function once, on its first call, through a function-local
    // static.
    static const auto system = next<int (*)(const char *, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    count(path);
    // The mode is passed on even when the flags take none; it is then 0 and goes unused.
    return system(path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    static const auto system = next<int (*)(int, const char *, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    count(path);
    // A path relative to `folder` counts only its own names, not the names in the folder's path.
    return system(folder, path, flags, mode);
}

DIR *opendir(const char *path)
{
    static const auto system = next<DIR *(*)(const char *)>("opendir");
    count(path);
    return system(path);
}

// The stat family keeps the library's noexcept declarations so these definitions match the
// declarations in the headers.
int stat(const char *__restrict path, struct stat *__restrict status) noexcept
{
    static const auto system = next<int (*)(const char *, struct stat *)>("stat");
    count(path);
    return system(path, status);
}

int lstat(const char *__restrict path, struct stat *__restrict status) noexcept
{
    static const auto system = next<int (*)(const char *, struct stat *)>("lstat");
    count(path);
    return system(path, status);
}

int fstatat(int folder, const char *__restrict path, struct stat *__restrict status, int flags) noexcept
{
    static const auto system = next<int (*)(int, const char *, struct stat *, int)>("fstatat");
    count(path);
    return system(folder, path, status, flags);
}

int statx(int folder, const char *__restrict path, int flags, unsigned int mask,
          struct statx *__restrict status) noexcept
{
    static const auto system = next<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    count(path);
    return system(folder, path, flags, mask, status);
}

ssize_t readlink(const char *__restrict path, char *__restrict buffer, size_t size) noexcept
{
    static const auto system = next<ssize_t (*)(const char *, char *, size_t)>("readlink");
    count(path);
    return system(path, buffer, size);
}

ssize_t readlinkat(int folder, const char *__restrict path, char *__restrict buffer, size_t size) noexcept
{
    static const auto system = next<ssize_t (*)(int, const char *, char *, size_t)>("readlinkat");
    count(path);
    return system(folder, path, buffer, size);
}

} // extern "C"
