#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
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

// The same folder gives the same name whichever way its path is written.
QString canonicalFolder(const QString &dataFolder)
{
    const QFileInfo info(dataFolder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// What trying the data folder's lock came to.
struct Locking
{
    enum class State {
        taken,         ///< this copy holds the lock
        heldByAnother, ///< a process that runs holds it
        notOpened,     ///< the folder cannot be opened: `problem` says why
        notLocked      ///< the folder is open but cannot be locked: `problem` says why
    };
    State state = State::notOpened;
    int descriptor = -1; ///< the folder, open, when taken
    QString problem;
};

// Takes the lock on the data folder itself, or finds that a process holds it. The lock is the system's
// (flock): it belongs to the open folder, never to a process id that may be dead, reused or planted, and
// ends with its holder. Anyone who may write in the folder may put a link, a FIFO or a new file at any
// name in it, between two starts or during one; the folder itself stays the one object every copy locks.
// A link in the folder's path is followed, as the program's own reads and writes follow it, so the folder
// locked is the one written to. Reading the folder is enough, so a read-only folder is guarded too.
Locking lockFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return {Locking::State::notOpened, -1, qt_error_string(errno)};
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return {Locking::State::taken, descriptor, {}};
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK)
        return {Locking::State::heldByAnother, -1, {}};
    return {Locking::State::notLocked, -1, qt_error_string(error)};
}

// Why a copy runs though nothing keeps another from its folder, for the user.
QString unguardedMessage(const QString &folder, const Locking &locking)
{
    const QString shown = QDir::toNativeSeparators(folder);
    QString failed;
    if (!QFileInfo(folder).isDir())
        failed = u"cannot create the data folder %1"_s.arg(shown);
    else if (locking.state == Locking::State::notOpened)
        failed = u"cannot open the data folder %1 (%2)"_s.arg(shown, locking.problem);
    else
        failed = u"cannot lock the data folder %1 (%2)"_s.arg(shown, locking.problem);
    return failed + u", so another copy of Tessivo could use the same data at the same time"_s;
}

// Opens the lock file with `access`, or gives -1. Only a regular file with no other name is the program's:
// a link, FIFO or folder in its place, or another file's second name, is neither read nor written, and
// the open does not wait, whatever is there. Never emptied here: the holder does that once it holds the
// folder.
int openLockFile(const QString &path, int access)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (descriptor < 0)
        return -1;
    struct stat opened = {};
    if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1)
        return descriptor;
    ::close(descriptor);
    return -1;
}

// What the lock file says of this process: its id, its program's name and the machine's, one a line: the
// layout QLockFile reads, which earlier versions of this program locked with.
QByteArray lockFileContent()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

// Who the lock file at `path` names as the folder's holder, for messages only: nothing decides on it.
QString holderNamedIn(const QString &path)
{
    const int descriptor = openLockFile(path, O_RDONLY);
    if (descriptor < 0)
        return u"another process"_s;
    char content[64] = {};
    const ssize_t size = ::pread(descriptor, content, sizeof content, 0);
    ::close(descriptor);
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
    if (m_namingDescriptor >= 0) {
        // Emptied while the folder is still held, so the file names no one who has ended.
        (void)::ftruncate(m_namingDescriptor, 0);
        ::close(m_namingDescriptor);
        m_namingDescriptor = -1;
    }
    if (m_folderDescriptor >= 0) {
        ::close(m_folderDescriptor); // drops the lock
        m_folderDescriptor = -1;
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
    const Locking locking = lockFolder(m_dataFolder);
    QString unguarded;
    switch (locking.state) {
    case Locking::State::heldByAnother:
        return handOver();
    case Locking::State::notOpened:
    case Locking::State::notLocked:
        // A folder this copy cannot open or lock keeps nothing it could lose; the copy runs unguarded,
        // unless the bus finds a copy that runs on it.
        unguarded = unguardedMessage(m_dataFolder, locking);
        break;
    case Locking::State::taken:
        m_folderDescriptor = locking.descriptor;
        nameHolder();
        break;
    }
    const auto withUnguarded = [&unguarded](const QString &message) {
        return unguarded.isEmpty() ? message : unguarded + u"; "_s + message;
    };
    if (!m_bus.isConnected())
        return {Outcome::first,
                withUnguarded(u"no session bus: another start of Tessivo on the same data cannot "
                              u"hand over to this one"_s)};
    const std::optional<QString> refused = registerOnBus();
    if (!refused)
        return {Outcome::first, unguarded};
    if (refused->isEmpty()) {
        // The folder's name is held by a copy that runs: one whose folder was moved away, say, after it
        // took it, so that this one found a new folder at the path. It still writes by that path; two
        // copies must never write there at once.
        release();
        return handOver();
    }
    return {Outcome::first,
            withUnguarded(u"cannot register %1 on the session bus (%2): another start of Tessivo on the same "
                          u"data cannot hand over to this one"_s.arg(serviceName(m_dataFolder), *refused))};
}

void SingleInstance::nameHolder()
{
    // Only now, with the folder held, is the lock file this copy's to write. Where it cannot be (a folder
    // that may not be written, a full disk, something else in its place) it names no one, which only
    // messages miss.
    m_namingDescriptor = openLockFile(lockFilePath(m_dataFolder), O_RDWR | O_CREAT);
    if (m_namingDescriptor >= 0) {
        const QByteArray content = lockFileContent();
        if (::ftruncate(m_namingDescriptor, 0) == 0)
            (void)!::pwrite(m_namingDescriptor, content.constData(), size_t(content.size()), 0);
    }
}

std::optional<QString> SingleInstance::registerOnBus()
{
    const QString name = serviceName(m_dataFolder);
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        const QString error = m_bus.lastError().message();
        return error.isEmpty() ? u"the object path %1 is taken on this connection"_s.arg(objectPath) : error;
    }
    if (m_bus.registerService(name)) {
        m_serviceName = name;
        return std::nullopt;
    }
    const QString error = m_bus.lastError().message();
    m_bus.unregisterObject(objectPath);
    // A name taken is no error of the bus: the request is only not granted.
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(name);
    if (owner.isValid() && !owner.value().isEmpty() && owner.value() != m_bus.baseService())
        return QString();
    return error.isEmpty() ? u"the bus did not grant the name"_s : error;
}

SingleInstance::Start SingleInstance::handOver()
{
    const QString folder = QDir::toNativeSeparators(m_dataFolder);
    const auto failed = [&](const QString &reason) {
        // Read only now, by when a copy that has just taken the folder has named itself in the file. A copy
        // whose folder was moved away names itself in that folder; the bus knows it by its name.
        QString holder = holderNamedIn(lockFilePath(m_dataFolder));
        if (const QDBusReply<uint> pid = m_bus.isConnected()
                                             ? m_bus.interface()->servicePid(serviceName(m_dataFolder))
                                             : QDBusReply<uint>();
            holder == u"another process"_s && pid.isValid() && pid.value() > 0)
            holder = u"process %1"_s.arg(pid.value());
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
