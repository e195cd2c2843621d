#include "core/SqliteFiles.h"

#include <QTemporaryFile>
#include <QTest>

#include <sqlite3.h>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using SetSystemCall = int (*)(sqlite3_vfs *, const char *, sqlite3_syscall_ptr);
SetSystemCall setSystemCall = nullptr;
int descriptor = -1;
QStringList callsMade;

// Sets a system call as SQLite does, and makes the new call at once, as another thread's SQLite may the
// moment it is in place. Each call made that did its work is listed.
int setAndCall(sqlite3_vfs *vfs, const char *name, sqlite3_syscall_ptr call)
{
    const int result = setSystemCall(vfs, name, call);
    bool done = false;
    if (std::strcmp(name, "open") == 0) {
        const int opened = reinterpret_cast<int (*)(const char *, int, int)>(call)("/dev/null", O_RDONLY, 0);
        done = opened >= 0 && ::close(opened) == 0;
    } else if (std::strcmp(name, "write") == 0) {
        done = reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(call)(descriptor, "w", 1) == 1;
    } else if (std::strcmp(name, "pwrite") == 0) {
        done = reinterpret_cast<ssize_t (*)(int, const void *, size_t, off_t)>(call)(descriptor, "p", 1, 0) == 1;
    } else if (std::strcmp(name, "pwrite64") == 0) {
        done = reinterpret_cast<ssize_t (*)(int, const void *, size_t, off64_t)>(call)(descriptor, "6", 1, 0) == 1;
    }
    if (done)
        callsMade.append(QString::fromLatin1(name));
    return result;
}

} // namespace

class tst_SqliteFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacedCallsWorkFromTheMomentTheyAreInPlace();
    void boundsEndingInAnyOrderCountTheWritesMadeWhileTheyLive();
};

// Runs first in this program: the replacement is made once a process.
void tst_SqliteFiles::replacedCallsWorkFromTheMomentTheyAreInPlace()
{
    QCOMPARE(sqlite3_initialize(), SQLITE_OK);
    sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
    QVERIFY(vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall);
    QTemporaryFile file;
    QVERIFY(file.open());
    descriptor = int(file.handle());
    setSystemCall = vfs->xSetSystemCall;
    vfs->xSetSystemCall = &setAndCall;
    SqliteFiles::openRegularFilesOnly();
    vfs->xSetSystemCall = setSystemCall;
    QVERIFY2(callsMade.contains(u"open"_s), qPrintable(callsMade.join(u' ')));
    QVERIFY2(callsMade.contains(u"write"_s) || callsMade.contains(u"pwrite"_s) || callsMade.contains(u"pwrite64"_s),
             qPrintable(callsMade.join(u' ')));
}

// Two readers that live side by side hold a bound each, and may end in either order.
void tst_SqliteFiles::boundsEndingInAnyOrderCountTheWritesMadeWhileTheyLive()
{
    SqliteFiles::openRegularFilesOnly();
    sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
    QVERIFY(vfs && vfs->xGetSystemCall);
    const auto write =
        reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(vfs->xGetSystemCall(vfs, "write"));
    QVERIFY(write);
    QTemporaryFile file;
    QVERIFY(file.open());
    const int written = int(file.handle());

    auto first = std::make_unique<SqliteFiles::WriteBound>(1000);
    auto second = std::make_unique<SqliteFiles::WriteBound>(10);
    first.reset();
    QCOMPARE(write(written, "0123456789ab", 12), ssize_t(-1));
    QVERIFY(second->wasMet());
    QCOMPARE(write(written, "01234", 5), ssize_t(5));
    second.reset();
    // None lives: nothing bounds the writes, and no bound that ended is touched.
    QCOMPARE(write(written, "0123456789ab", 12), ssize_t(12));
    const SqliteFiles::WriteBound third(4);
    QCOMPARE(write(written, "01234", 5), ssize_t(-1));
    QVERIFY(third.wasMet());
}

QTEST_GUILESS_MAIN(tst_SqliteFiles)
#include "tst_SqliteFiles.moc"
