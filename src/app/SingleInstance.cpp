#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto interfaceName = "org.tessivo.Tessivo.RunningCopy";
// A copy that holds the lock registers its name right after taking it; this covers the moment between.
constexpr int registrationWaitMilliseconds = 1000;
constexpr int retryMilliseconds = 50;
// The running copy answers from its event loop, which may be busy for a moment with its first load.
constexpr int answerTimeoutMilliseconds = 10'000;
// Times the lock file may be found replaced under a new lock before this copy gives up locking.
constexpr int lockAttempts = 8;

// The same folder gives the same name whichever way its path is written.
QString canonicalFolder(const QString &dataFolder)
{
    const QFileInfo info(dataFolder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// What trying the lock file's lock came to.
struct Locking
{
    enum class State {
        taken,         ///< this copy holds the lock
        heldByAnother, ///< a process that runs holds it
        impossible     ///< the file cannot be opened or locked: `problem` says why
    };
    State state = State::impossible;
    int descriptor = -1;   ///< open unless impossible
    bool writable = false; ///< whether this copy may write its name into the file
    QString problem;
};

Locking cannotLock(const QString &problem)
{
    return {Locking::State::impossible, -1, false, problem};
}

// Opens the lock file, creating it when missing but never emptying it: it may be another copy's, which holds
// it. A link is not followed, so nothing planted at the path makes this copy write elsewhere, and the open
// does not wait, whatever is there. A lock file this user may only read still locks.
int openLockFile(const QByteArray &path, bool *writable)
{
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0644);
    *writable = descriptor >= 0;
    if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        const int writeError = errno;
        descriptor = ::open(path.constData(), O_RDONLY | flags);
        if (descriptor < 0)
            errno = writeError; // nothing to read either: why it could not be made is what tells
    }
    return descriptor;
}

// Takes the lock on the file at `path`, or finds who holds it. The lock is the system's (flock): it belongs
// to the open file, never to a process id that may be dead, reused or planted, and ends with its holder.
Locking lockFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const QString notRegular = u"it is not a regular file"_s;
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        Locking locking;
        locking.descriptor = openLockFile(encoded, &locking.writable);
        if (locking.descriptor < 0)
            return cannotLock(errno == ELOOP || errno == EISDIR || errno == ENXIO ? notRegular
                                                                                  : qt_error_string(errno));
        const auto fail = [&](const QString &problem) {
            ::close(locking.descriptor);
            return cannotLock(problem);
        };
        struct stat opened = {};
        if (::fstat(locking.descriptor, &opened) != 0)
            return fail(qt_error_string(errno));
        if (!S_ISREG(opened.st_mode))
            return fail(notRegular);
        if (::flock(locking.descriptor, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return fail(qt_error_string(errno));
            locking.state = Locking::State::heldByAnother;
            return locking;
        }
        // Whoever removed or replaced the file meanwhile has left this lock on a file other copies do not
        // open: only the one the path names counts.
        struct stat named = {};
        if (::lstat(encoded.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            // A file with other names is someone else's too: it locks, but is not written.
            locking.writable = locking.writable && named.st_nlink == 1;
            locking.state = Locking::State::taken;
            return locking;
        }
        ::close(locking.descriptor);
    }
    return cannotLock(u"it is replaced again and again"_s);
}

// What the lock file says of this process: its id, its program's name and the machine's, one a line: the
// layout QLockFile reads, which earlier versions of this program locked with.
QByteArray lockFileContent()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

// Who the lock file at `descriptor` names as its holder, for messages only: nothing decides on it.
QString holderNamedIn(int descriptor)
{
    char content[64] = {};
    const ssize_t size = ::pread(descriptor, content, sizeof content, 0);
    if (size <= 0)
        return u"another process"_s;
    const QByteArray firstLine = QByteArray(content, int(size)).split('\n').constFirst();
    bool isNumber = false;
    const qint64 pid = firstLine.toLongLong(&isNumber);
    return isNumber && pid > 0 ? u"process %1"_s.arg(pid) : u"another process"_s;
}

} // namespace

const QString SingleInstance::objectPath = u"/org/tessivo/Tessivo/RunningCopy"_s;

SingleInstance::SingleInstance(const QString &dataFolder, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder), m_bus(bus)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    if (!m_serviceName.isEmpty()) {
        m_bus.unregisterObject(objectPath);
        m_bus.unregisterService(m_serviceName);
        m_serviceName.clear();
    }
    if (m_lockDescriptor >= 0) {
        // Emptied while still held, so the file names no one who has ended; closing it drops the lock.
        if (m_lockFileWritable)
            (void)::ftruncate(m_lockDescriptor, 0);
        ::close(m_lockDescriptor);
        m_lockDescriptor = -1;
    }
}

QString SingleInstance::serviceName(const QString &dataFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(canonicalFolder(dataFolder).toUtf8(), QCryptographicHash::Sha256);
    // A bus name element may not start with a digit.
    return u"org.tessivo.Tessivo.Folder_"_s + QString::fromLatin1(digest.toHex().left(32));
}

QString SingleInstance::lockFilePath(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(u"Tessivo.lock"_s);
}

SingleInstance::Start SingleInstance::start()
{
    QDir().mkpath(m_dataFolder);
    const Locking locking = lockFile(lockFilePath(m_dataFolder));
    switch (locking.state) {
    case Locking::State::heldByAnother: {
        const Start start = handOver(locking.descriptor);
        ::close(locking.descriptor);
        return start;
    }
    case Locking::State::impossible:
        // A folder this copy cannot lock in keeps nothing it could lose; the copy runs unguarded.
        return {Outcome::first,
                u"cannot write the lock file in %1 (%2), so another copy of Tessivo could use "
                u"the same data at the same time"_s.arg(
                    QDir::toNativeSeparators(m_dataFolder),
                    QFileInfo(m_dataFolder).isDir() ? locking.problem : u"the folder cannot be created"_s)};
    case Locking::State::taken:
        break;
    }
    m_lockDescriptor = locking.descriptor;
    m_lockFileWritable = locking.writable;
    if (m_lockFileWritable) {
        // Only now, held, is the file this copy's to write. Where the disk is full it names no one, which
        // only messages miss.
        const QByteArray content = lockFileContent();
        if (::ftruncate(m_lockDescriptor, 0) == 0)
            (void)!::pwrite(m_lockDescriptor, content.constData(), size_t(content.size()), 0);
    }
    const QString name = serviceName(m_dataFolder);
    if (!m_bus.isConnected())
        return {Outcome::first, u"no session bus: another start of Tessivo on the same data cannot hand over "
                                u"to this one"_s};
    const auto unregistered = [&] {
        return Start{Outcome::first, u"cannot register %1 on the session bus (%2): another start of Tessivo on "
                                     u"the same data cannot hand over to this one"_s.arg(
                                         name, m_bus.lastError().message())};
    };
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return unregistered();
    if (!m_bus.registerService(name)) {
        m_bus.unregisterObject(objectPath);
        return unregistered();
    }
    m_serviceName = name;
    return {};
}

SingleInstance::Start SingleInstance::handOver(int lockDescriptor)
{
    const QString folder = QDir::toNativeSeparators(m_dataFolder);
    const auto failed = [&](const QString &reason) {
        // Read only now, by when a copy that has just taken the lock has named itself in the file.
        const QString holder = holderNamedIn(lockDescriptor);
        return Start{Outcome::unreachable,
                     u"Tessivo is already running on %1 (%2) but cannot be reached over the session bus: %3. "
                     u"Switch to that copy, or quit it, and start again."_s.arg(folder, holder, reason)};
    };
    if (!m_bus.isConnected())
        return failed(u"no session bus"_s);

    const QString name = serviceName(m_dataFolder);
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPath, QString::fromLatin1(interfaceName),
                                                       u"Activate"_s);
    const QDeadlineTimer registration(registrationWaitMilliseconds);
    for (;;) {
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, answerTimeoutMilliseconds);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return {Outcome::handedOver, {}};
        const bool notYetThere = reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown);
        if (!notYetThere || registration.hasExpired())
            return failed(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
        QThread::msleep(retryMilliseconds);
    }
}

void SingleInstance::Activate()
{
    if (m_activate)
        m_activate();
}
