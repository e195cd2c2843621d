#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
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

// Why nothing can be written in the folder: QLockFile does not tell, a file written there the same way does.
QString writeFailure(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return u"the folder cannot be created"_s;
    QTemporaryFile probe(QDir(folder).filePath(u"Tessivo.lock.XXXXXX"_s));
    if (!probe.open())
        return probe.errorString();
    if (probe.write("\n", 1) != 1 || !probe.flush())
        return probe.errorString();
    return u"the lock file could not be written"_s;
}

// The same folder gives the same name whichever way its path is written.
QString canonicalFolder(const QString &dataFolder)
{
    const QFileInfo info(dataFolder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

const QString SingleInstance::objectPath = u"/org/tessivo/Tessivo/RunningCopy"_s;

SingleInstance::SingleInstance(const QString &dataFolder, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder), m_bus(bus), m_lock(lockFilePath(dataFolder))
{
    // The lock is held for the life of the copy; only a dead holder makes it stale, never its age.
    m_lock.setStaleLockTime(0);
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
    if (m_lock.isLocked())
        m_lock.unlock();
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
    if (!m_lock.tryLock(0) && !takeOverLockOfDeadHolder()) {
        if (m_lock.error() == QLockFile::LockFailedError && !holderIsGone())
            return handOver();
        // A folder this copy cannot write to keeps nothing it could lose; the copy runs unguarded.
        return {Outcome::first,
                u"cannot write the lock file in %1 (%2), so another copy of Tessivo could use "
                u"the same data at the same time"_s.arg(QDir::toNativeSeparators(m_dataFolder),
                                                        writeFailure(m_dataFolder))};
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

namespace {

// Whether the lock's process id names a process of this machine that no longer runs.
bool holderProcessIsGone(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    // A process id names a process of this machine only.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Whether a copy that runs holds the lock file open at `descriptor`, after trying to lock it in its place:
// QLockFile keeps its file locked for as long as it holds it, also where its process id names no process here
// (another process-id namespace). Where the file system has no such locks, nothing says it is held.
bool lockedByItsHolder(int descriptor)
{
    return ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace

bool SingleInstance::holderIsGone() const
{
    if (!holderProcessIsGone(m_lock))
        return false;
    const int descriptor =
        ::open(QFile::encodeName(m_lock.fileName()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return true; // gone with its file, or not to be opened: the process id decides
    const bool held = lockedByItsHolder(descriptor);
    ::close(descriptor);
    return !held;
}

bool SingleInstance::takeOverLockOfDeadHolder()
{
    // QLockFile removes the lock of a holder that has died only once it has written a second lock file
    // beside it, which a full disk refuses: the dead holder would pass for a running copy that does not
    // answer. Removing a file needs no room. The file is removed while this copy holds it locked, and only
    // when the path still names it: no other copy can meanwhile have put its own lock there.
    if (m_lock.error() != QLockFile::LockFailedError)
        return false;
    const QByteArray path = QFile::encodeName(m_lock.fileName());
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat opened = {};
    struct stat named = {};
    const bool removed = !lockedByItsHolder(descriptor) && holderProcessIsGone(m_lock) &&
                         ::fstat(descriptor, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
                         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
                         ::unlink(path.constData()) == 0;
    ::close(descriptor);
    return removed && m_lock.tryLock(0);
}

SingleInstance::Start SingleInstance::handOver()
{
    qint64 pid = 0;
    QString host;
    QString application;
    const QString holder = m_lock.getLockInfo(&pid, &host, &application) ? u"process %1"_s.arg(pid)
                                                                          : u"another process"_s;
    const QString folder = QDir::toNativeSeparators(m_dataFolder);
    const auto failed = [&](const QString &reason) {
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
