#include "app/ApplicationServices.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/UserSettings.h"
#include "model/AppModel.h"
#include "platform/UserDefaults.h"
#include "views/frame/MessageDialog.h"

#include "Fifos.h"
#include "FileOpenCounter.h"
#include "FileSizeLimit.h"
#include "FixtureRoot.h"
#include "LocalFiles.h"
#include "SessionBusStandIns.h"
#include "StoredSettings.h"
#include "UnprivilegedRights.h"

#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <cerrno>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A later copy asks over the bus and waits for the answer, which this thread's event loop gives: it
// starts on a thread of its own, with a connection of its own.
QFuture<SingleInstance::Start> startElsewhere(const QString &address, const QString &connectionName,
                                              const QString &dataFolder)
{
    return QtConcurrent::run([address, connectionName, dataFolder] {
        SingleInstance::Start start;
        {
            SingleInstance later(dataFolder, QDBusConnection::connectToBus(address, connectionName));
            start = later.start();
        }
        QDBusConnection::disconnectFromBus(connectionName);
        return start;
    });
}

// What a lock file holds for the process `pid` of this machine.
QByteArray lockContent(qint64 pid)
{
    return QByteArray::number(pid) + "\ntessivo\n" + QSysInfo::machineHostName().toUtf8() + "\n";
}

// A process id that no process has any more.
qint64 deadProcessId()
{
    QProcess gone;
    gone.start(u"true"_s);
    if (!gone.waitForStarted())
        qFatal("cannot run true");
    const qint64 pid = gone.processId();
    if (!gone.waitForFinished())
        qFatal("true does not end");
    return pid;
}

// The lock a copy leaves when it is killed: its process id, which no process has any more.
void writeLockOfADeadCopy(const QString &folder)
{
    writeLocalFile(SingleInstance::lockFilePath(folder), lockContent(deadProcessId()));
}

// What a copy says when it runs though nothing keeps another from the folder, after what `failed` (with
// "%1" for the folder); nothing when `failed` is empty.
QString unguardedStart(const QString &folder, const QString &failed)
{
    if (failed.isEmpty())
        return {};
    return failed.arg(folder) + u", so another copy of Tessivo could use the same data at the same time"_s;
}

// Whether a process holds the folder at `path` locked, as a copy that runs holds its data folder: trying
// the lock fails while one does.
bool lockIsHeld(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

// The process id the lock file names first.
qint64 processIdNamedIn(const QString &lockFile)
{
    return readLocalFile(lockFile).split('\n').constFirst().toLongLong();
}

// A process that lives until the object ends and holds nothing: a copy of sleep named as the program is.
class ProcessCalledTessivo final
{
public:
    explicit ProcessCalledTessivo(const QString &folder)
    {
        const QString copy = QDir(folder).filePath(u"tessivo"_s);
        if (!QFile::copy(QStandardPaths::findExecutable(u"sleep"_s), copy))
            qFatal("cannot copy sleep");
        m_process.start(copy, {u"1000"_s});
        if (!m_process.waitForStarted())
            qFatal("cannot run the copy of sleep");
    }
    ~ProcessCalledTessivo()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    ProcessCalledTessivo(const ProcessCalledTessivo &) = delete;
    ProcessCalledTessivo &operator=(const ProcessCalledTessivo &) = delete;

    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    [[nodiscard]] bool runs() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// What stands at the path of the lock that QSettings takes to write the settings file.
enum class SettingsLock {
    fifo,
    linkToNowhere,
    hugeFile,
    heldByALiveCopy,
    fifoBesideALockLeftByACopyThatEnded,
    leftByACopyThatEnded
};

// What stands at the lock file's path.
enum class Planted {
    nothing,
    liveProcessCalledTessivo,
    linkToAnotherFile,
    fifo,
    folder,
    hardLinkToAnotherFile
};

// The kind of thing at `path`, a link not followed: whether there is one, a link, a folder, a regular file.
std::tuple<bool, bool, bool, bool> kindAt(const QString &path)
{
    const QFileInfo info(path);
    return {info.exists() || info.isSymLink(), info.isSymLink(), info.isDir(), info.isFile()};
}

// A data folder in a temporary one, and beside it a file that names a process, for links to name.
struct PlantedFolder final
{
    PlantedFolder()
    {
        writeLocalFile(other, otherContent);
        QVERIFY(QDir().mkpath(folder));
    }

    /// Puts `what` at the lock file's path in place of what is there; whether it could.
    [[nodiscard]] bool plant(Planted what)
    {
        const QByteArray path = QFile::encodeName(lockFile);
        if (::unlink(path.constData()) != 0 && errno != ENOENT && ::rmdir(path.constData()) != 0)
            return false;
        bool made = true;
        switch (what) {
        case Planted::nothing:
            break;
        case Planted::liveProcessCalledTessivo:
            impostor.emplace(dir.path());
            writeLocalFile(lockFile, lockContent(impostor->processId()));
            break;
        case Planted::linkToAnotherFile:
            made = QFile::link(other, lockFile);
            break;
        case Planted::fifo:
            made = makeFifo(lockFile);
            break;
        case Planted::folder:
            made = QDir().mkpath(lockFile);
            break;
        case Planted::hardLinkToAnotherFile:
            made = ::link(QFile::encodeName(other).constData(), path.constData()) == 0;
            break;
        }
        planted = kindAt(lockFile);
        return made && !QTest::currentTestFailed();
    }

    /// Whether what was planted is still there, of the same kind, and the file beside it as it was.
    [[nodiscard]] bool leftAlone() const
    {
        return kindAt(lockFile) == planted && readLocalFile(other) == otherContent;
    }

    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Tessivo Full"_s);
    const QString lockFile = SingleInstance::lockFilePath(folder);
    const QString other = dir.filePath(u"notes.txt"_s);
    const QByteArray otherContent = lockContent(deadProcessId());
    std::optional<ProcessCalledTessivo> impostor;
    std::tuple<bool, bool, bool, bool> planted; ///< the kind of what plant() put there
};

// The settings file of a fixture tree, by its path on the Mac.
QString settingsLogicalPath(const FixtureRoot &fixture)
{
    return fixture.home() + u"/Library/Preferences/Tessivo.ini"_s;
}

// What the window tells of the settings file of the fixture tree: `told` with "%1" the file by its path on
// the Mac and, where it has one, "%2" the tree's root.
QString noticeOn(const FixtureRoot &fixture, const QString &told)
{
    const QString notice = told.arg(settingsLogicalPath(fixture));
    return notice.contains(u"%2"_s) ? notice.arg(fixture.root().rootDirectory()) : notice;
}

// The program's services on the fixture tree, as the program makes them there, with its data in
// `dataFolder` and no session bus.
std::unique_ptr<ApplicationServices> programOn(const FixtureRoot &fixture, const QString &dataFolder)
{
    const Result<StartOptions> options = StartOptions::fromArguments(
        {u"tessivo"_s, u"--system-root"_s, fixture.root().rootDirectory(), u"--home"_s, fixture.home()});
    if (!options)
        qFatal("the options of the fixture tree are refused");
    return std::make_unique<ApplicationServices>(
        *options, ApplicationSession{userDefaultsFor(fixture.root()), dataFolder,
                                     QDBusConnection(u"tessivo-no-bus"_s), QUrl()});
}

// The desktop's configuration folders, the user's and the system's, in temporary ones while it lives, with
// the program's names set: where the settings go on this machine's own root.
struct DesktopConfig final
{
    DesktopConfig()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.path()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system.path()));
        // QSettings takes the folders once a process, when it is first made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
        QCoreApplication::setOrganizationName(u"Tessivo"_s);
        QCoreApplication::setApplicationName(u"Tessivo"_s);
    }
    ~DesktopConfig()
    {
        qputenv("XDG_CONFIG_HOME", oldHome);
        qputenv("XDG_CONFIG_DIRS", oldDirs);
        QCoreApplication::setOrganizationName(oldOrganization);
        QCoreApplication::setApplicationName(oldApplication);
    }
    DesktopConfig(const DesktopConfig &) = delete;
    DesktopConfig &operator=(const DesktopConfig &) = delete;

    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    const QString oldOrganization = QCoreApplication::organizationName();
    const QString oldApplication = QCoreApplication::applicationName();
    QTemporaryDir user;
    QTemporaryDir system;
};

// Where a symbolic link put in place of the settings file leads.
enum class SettingsLink {
    intoDotfiles,      // a file in a folder of the user's own, in the root
    chainIntoDotfiles, // a link there, which leads to that file
    outOfTheRoot,      // a file of this machine that the root does not hold
    toNoFile,          // a name in that folder where there is no file
    toDevZero,
};

// What is put in place of the settings file, or of its folder, in a tree.
enum class SettingsReplacement {
    hugeFile,
    fifo,
    linkOutOfTheTree,
    linkWithinTheTree,
    linkToDevZero,
    linkToNowhere,
    folderLinkOutOfTheTree,
};

// What keeps the settings file from being written for a while, in a tree.
enum class SettingsObstacle {
    lockNamingThisProcess, // a crashed copy's, its process id now this one's
    unwritableToTheUser,
    folderUnwritableToTheUser, // the file may be written, but nothing made beside it
    folderThatIsAFile,
    fullDisk,
};

// What a data folder is like where a copy may write nothing.
enum class Unwritable { onAFullDisk, readOnly, unreadable, missing };

const QString journal = uR"([
    {
        "createdAt": "2026-01-02T03:04:05Z",
        "key": "kTCCServiceCamera|us.zoom.xos|0",
        "note": "Needed for calls",
        "status": "expected",
        "updatedAt": "2026-01-02T03:04:05Z"
    }
]
)"_s;

} // namespace

Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(SettingsReplacement)
Q_DECLARE_METATYPE(SettingsLink)
Q_DECLARE_METATYPE(SettingsObstacle)
Q_DECLARE_METATYPE(Unwritable)

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void laterCopyHandsOverToTheOneHoldingTheFolder();
    void copiesOnOtherFoldersRunSideBySide();
    void folderMovedAwayLetsNoSecondCopyRun_data();
    void folderMovedAwayLetsNoSecondCopyRun();
    void lockOfACrashedCopyIsTakenOver();
    void startWhereNothingCanBeWritten_data();
    void startWhereNothingCanBeWritten();
    void lockFileThatNoProcessHoldsIsNoRunningCopy_data();
    void lockFileThatNoProcessHoldsIsNoRunningCopy();
    void lockFileSwappedWhileACopyRunsLetsNoSecondCopyIn_data();
    void lockFileSwappedWhileACopyRunsLetsNoSecondCopyIn();
    void childProcessesDoNotKeepTheLock();
    void copiesStartingTogetherRunOnlyOne_data();
    void copiesStartingTogetherRunOnlyOne();
    void holderThatDoesNotAnswerEndsTheLaterCopy_data();
    void holderThatDoesNotAnswerEndsTheLaterCopy();
    void runningHolderWhoseProcessIdNamesNoProcessKeepsItsLock();
    void secondStartOfTheProgramEndsAndTheFirstKeepsItsNotes();
    void unreachableDataFolderEndsTheStart_data();
    void unreachableDataFolderEndsTheStart();
    void settingsFileThatIsAFifoHoldsNoStart();
    void oversizedSettingsFileIsNotRead();
    void oversizedDesktopSettingsFileIsNotRead_data();
    void oversizedDesktopSettingsFileIsNotRead();
    void settingsFileReplacedWhileRunningIsNotRead_data();
    void settingsFileReplacedWhileRunningIsNotRead();
    void settingsFolderSwappedAfterTheCheckLeadsNothingOut_data();
    void settingsFolderSwappedAfterTheCheckLeadsNothingOut();
    void linkedSettingsFileIsFollowedInsideTheRoot_data();
    void linkedSettingsFileIsFollowedInsideTheRoot();
    void settingsLockThatCannotBeTakenAtOnceIsNotWaitedOn_data();
    void settingsLockThatCannotBeTakenAtOnceIsNotWaitedOn();
    void settingsHeldInMemoryAreWrittenOnceTheFileCanBe_data();
    void settingsHeldInMemoryAreWrittenOnceTheFileCanBe();

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    QString m_address;
};

void tst_SingleInstance::initTestCase()
{
    m_bus = std::make_unique<PrivateSessionBus>();
    if (m_bus->address().isEmpty())
        QSKIP("dbus-daemon is not available");
    m_address = m_bus->address();
}

void tst_SingleInstance::cleanupTestCase()
{
    m_bus.reset();
}

void tst_SingleInstance::laterCopyHandsOverToTheOneHoldingTheFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Library/Application Support/Tessivo Full"_s);
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"first"_s);
    int activations = 0;
    {
        SingleInstance first(folder, bus);
        first.setActivationHandler([&activations] { ++activations; });
        const SingleInstance::Start start = first.start();
        QCOMPARE(start.outcome, SingleInstance::Outcome::first);
        QCOMPARE(start.message, QString());
        QVERIFY(QFileInfo::exists(SingleInstance::lockFilePath(folder)));

        // The same folder, written another way, is the same folder, through a link too.
        const QString otherSpelling = dir.filePath(u"Library/Application Support/../Application Support/"
                                                   u"Tessivo Full/"_s);
        const QString link = dir.filePath(u"Tessivo Full"_s);
        QVERIFY(QFile::link(folder, link));
        for (const QString &path : {folder, otherSpelling, link}) {
            const int before = activations;
            QFuture<SingleInstance::Start> later = startElsewhere(m_address, u"later"_s, path);
            QTRY_VERIFY(later.isFinished());
            QCOMPARE(later.result().outcome, SingleInstance::Outcome::handedOver);
            QCOMPARE(activations, before + 1);
        }
        QVERIFY(lockIsHeld(folder)); // still the first copy's
    }
    // Ended, the first copy leaves the folder to the next, and its lock file names no one.
    QVERIFY(!bus.interface()->isServiceRegistered(SingleInstance::serviceName(folder)).value());
    QCOMPARE(readLocalFile(SingleInstance::lockFilePath(folder)), QByteArray());
    SingleInstance next(folder, bus);
    QCOMPARE(next.start().outcome, SingleInstance::Outcome::first);
    QDBusConnection::disconnectFromBus(u"first"_s);
}

void tst_SingleInstance::copiesOnOtherFoldersRunSideBySide()
{
    QTemporaryDir dir;
    const QString home1 = dir.filePath(u"Users/one/Library/Application Support/Tessivo Full"_s);
    const QString home2 = dir.filePath(u"Users/two/Library/Application Support/Tessivo Full"_s);
    QVERIFY(SingleInstance::serviceName(home1) != SingleInstance::serviceName(home2));
    QDBusConnection bus1 = QDBusConnection::connectToBus(m_address, u"one"_s);
    QDBusConnection bus2 = QDBusConnection::connectToBus(m_address, u"two"_s);
    {
        SingleInstance one(home1, bus1);
        SingleInstance two(home2, bus2);
        QCOMPARE(one.start().outcome, SingleInstance::Outcome::first);
        QCOMPARE(two.start().outcome, SingleInstance::Outcome::first);
        QVERIFY(bus1.interface()->isServiceRegistered(SingleInstance::serviceName(home1)).value());
        QVERIFY(bus1.interface()->isServiceRegistered(SingleInstance::serviceName(home2)).value());
    }
    QDBusConnection::disconnectFromBus(u"one"_s);
    QDBusConnection::disconnectFromBus(u"two"_s);
}

void tst_SingleInstance::folderMovedAwayLetsNoSecondCopyRun_data()
{
    QTest::addColumn<bool>("answers"); // whether the copy holding the bus name answers over it
    QTest::addRow("holder that answers") << true;
    QTest::addRow("holder that does not answer") << false;
}

void tst_SingleInstance::folderMovedAwayLetsNoSecondCopyRun()
{
    // A copy runs; its folder is moved away, so a later start finds none at the path, makes a new one and
    // can lock it. The first copy still writes by that path, and answers under the name made from it.
    QFETCH(bool, answers);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Tessivo Full"_s);
    const QString moved = dir.filePath(u"Tessivo Full moved"_s);
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"moved"_s);
    int activations = 0;
    {
        std::optional<SingleInstance> first;
        if (answers) {
            first.emplace(folder, bus);
            first->setActivationHandler([&activations] { ++activations; });
            QCOMPARE(first->start().outcome, SingleInstance::Outcome::first);
        } else {
            // Holds the name and answers no call.
            QVERIFY(bus.registerService(SingleInstance::serviceName(folder)));
        }
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().rename(folder, moved));

        QFuture<SingleInstance::Start> later = startElsewhere(m_address, u"later"_s, folder);
        QTRY_VERIFY(later.isFinished());
        const SingleInstance::Start start = later.result();
        if (answers) {
            QCOMPARE(start.outcome, SingleInstance::Outcome::handedOver);
            QCOMPARE(start.message, QString());
            QCOMPARE(activations, 1);
            QVERIFY(lockIsHeld(moved));
        } else {
            QCOMPARE(start.outcome, SingleInstance::Outcome::unreachable);
            const QString said =
                u"Tessivo is already running on %1 (process %2) but cannot be reached over the session bus: "_s
                    .arg(folder)
                    .arg(QCoreApplication::applicationPid());
            QVERIFY2(start.message.startsWith(said), qPrintable(start.message));
        }
        // The later copy gave up the new folder and names no one in it.
        QVERIFY(!lockIsHeld(folder));
        QCOMPARE(readLocalFile(SingleInstance::lockFilePath(folder)), QByteArray());
        QVERIFY(bus.interface()->serviceOwner(SingleInstance::serviceName(folder)).value() ==
                bus.baseService());
        if (!answers)
            QVERIFY(bus.unregisterService(SingleInstance::serviceName(folder)));
    }
    QDBusConnection::disconnectFromBus(u"moved"_s);
}

void tst_SingleInstance::lockOfACrashedCopyIsTakenOver()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    writeLockOfADeadCopy(folder);

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"afterCrash"_s);
    {
        SingleInstance copy(folder, bus);
        const SingleInstance::Start start = copy.start();
        QCOMPARE(start.outcome, SingleInstance::Outcome::first);
        qint64 pid = 0;
        QString host, application;
        QVERIFY(QLockFile(SingleInstance::lockFilePath(folder)).getLockInfo(&pid, &host, &application));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }
    QDBusConnection::disconnectFromBus(u"afterCrash"_s);
}

void tst_SingleInstance::startWhereNothingCanBeWritten_data()
{
    QTest::addColumn<Unwritable>("folderState");
    QTest::addColumn<bool>("crashedCopysLock");
    QTest::addColumn<QString>(
        "failed"); // what failed, so the copy runs unguarded; empty where it holds the folder
    QTest::addRow("full disk") << Unwritable::onAFullDisk << true << QString();
    QTest::addRow("folder that may not be written") << Unwritable::readOnly << true << QString();
    QTest::addRow("folder that may not be written, with no lock file")
        << Unwritable::readOnly << false << QString();
    QTest::addRow("folder that may not be read")
        << Unwritable::unreadable << false << u"cannot open the data folder %1 (Permission denied)"_s;
    QTest::addRow("folder that cannot be created")
        << Unwritable::missing << false << u"cannot create the data folder %1"_s;
}

void tst_SingleInstance::startWhereNothingCanBeWritten()
{
    // A folder that can be read can be locked whether or not anything can be written in it, and a crashed
    // copy's lock file must not pass for a copy that runs and does not answer. Where the folder cannot be
    // opened, the copy runs and says so.
    QFETCH(Unwritable, folderState);
    QFETCH(bool, crashedCopysLock);
    QFETCH(QString, failed);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Tessivo Full"_s);
    if (folderState != Unwritable::missing)
        QVERIFY(QDir().mkpath(folder));
    if (crashedCopysLock)
        writeLockOfADeadCopy(folder);
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ExeGroup | QFile::ExeOther));
    const QFileDevice::Permissions writable = QFile::permissions(folder);
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, writable); });
    if (folderState == Unwritable::readOnly) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    } else if (folderState == Unwritable::unreadable) {
        QVERIFY(QFile::setPermissions(folder, QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    }

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"cannotWrite"_s);
    SingleInstance::Start start;
    bool held = false;
    {
        std::optional<FileSizeLimit> full;
        std::optional<UnprivilegedRights> rights;
        if (folderState == Unwritable::onAFullDisk) {
            full.emplace(0);
            QVERIFY(full->holds());
        } else {
            rights.emplace();
            if (!rights->holds())
                QSKIP("cannot give up root rights here");
        }
        SingleInstance copy(folder, bus);
        start = copy.start();
        held = lockIsHeld(folder);
    }
    QDBusConnection::disconnectFromBus(u"cannotWrite"_s);
    QCOMPARE(start.outcome, SingleInstance::Outcome::first);
    QCOMPARE(held, failed.isEmpty());
    QCOMPARE(start.message, unguardedStart(folder, failed));
}

void tst_SingleInstance::lockFileThatNoProcessHoldsIsNoRunningCopy_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("named"); // whether the copy that runs names itself in the lock file
    QTest::addRow("naming a live process called tessivo") << Planted::liveProcessCalledTessivo << true;
    QTest::addRow("symbolic link to another file") << Planted::linkToAnotherFile << false;
    QTest::addRow("FIFO") << Planted::fifo << false;
    QTest::addRow("folder") << Planted::folder << false;
    QTest::addRow("hard link to another file") << Planted::hardLinkToAnotherFile << false;
}

void tst_SingleInstance::lockFileThatNoProcessHoldsIsNoRunningCopy()
{
    // Anyone may put something at the lock file's path. It neither keeps a copy out nor lets a second one
    // in: this copy holds the folder, neither waits on what is there nor writes through it, and leaves it
    // where it is; a later copy hands over to it.
    QFETCH(Planted, planted);
    QFETCH(bool, named);
    PlantedFolder fixture;
    QVERIFY(fixture.plant(planted));

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"planted"_s);
    int activations = 0;
    {
        SingleInstance copy(fixture.folder, bus);
        copy.setActivationHandler([&activations] { ++activations; });
        FifoGuard guard(fixture.lockFile);
        const SingleInstance::Start start = copy.start();
        QCOMPARE(start.outcome, SingleInstance::Outcome::first);
        QCOMPARE(start.message, QString());
        QVERIFY(lockIsHeld(fixture.folder));
        QFuture<SingleInstance::Start> later = startElsewhere(m_address, u"plantedLater"_s, fixture.folder);
        QTRY_VERIFY(later.isFinished());
        QVERIFY2(!guard.end(), "a start waited on the FIFO");
        QCOMPARE(later.result().outcome, SingleInstance::Outcome::handedOver);
        QCOMPARE(activations, 1);
        if (named)
            QCOMPARE(processIdNamedIn(fixture.lockFile), QCoreApplication::applicationPid());
        if (fixture.impostor)
            QVERIFY(fixture.impostor->runs());
    }
    QDBusConnection::disconnectFromBus(u"planted"_s);
    QVERIFY(fixture.leftAlone());
}

void tst_SingleInstance::lockFileSwappedWhileACopyRunsLetsNoSecondCopyIn_data()
{
    QTest::addColumn<Planted>("swappedFor");
    QTest::addRow("removed") << Planted::nothing;
    QTest::addRow("new file naming a live process called tessivo") << Planted::liveProcessCalledTessivo;
    QTest::addRow("symbolic link to another file") << Planted::linkToAnotherFile;
    QTest::addRow("FIFO") << Planted::fifo;
    QTest::addRow("folder") << Planted::folder;
}

void tst_SingleInstance::lockFileSwappedWhileACopyRunsLetsNoSecondCopyIn()
{
    // Whoever may write in the data folder may replace the lock file while a copy runs. The next start
    // still finds the folder held and hands over, and what replaced the file is left as it is.
    QFETCH(Planted, swappedFor);
    PlantedFolder fixture;
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"swapped"_s);
    int activations = 0;
    {
        SingleInstance first(fixture.folder, bus);
        first.setActivationHandler([&activations] { ++activations; });
        QCOMPARE(first.start().outcome, SingleInstance::Outcome::first);
        QCOMPARE(processIdNamedIn(fixture.lockFile), QCoreApplication::applicationPid());
        QVERIFY(fixture.plant(swappedFor));

        FifoGuard guard(fixture.lockFile);
        QFuture<SingleInstance::Start> later = startElsewhere(m_address, u"swappedLater"_s, fixture.folder);
        QTRY_VERIFY(later.isFinished());
        QVERIFY2(!guard.end(), "a start waited on the FIFO");
        QCOMPARE(later.result().outcome, SingleInstance::Outcome::handedOver);
        QCOMPARE(activations, 1);
    }
    QDBusConnection::disconnectFromBus(u"swapped"_s);
    QVERIFY(fixture.leftAlone());
    if (fixture.impostor) // not emptied by the copy that ended: it was never that copy's
        QCOMPARE(processIdNamedIn(fixture.lockFile), fixture.impostor->processId());
}

void tst_SingleInstance::childProcessesDoNotKeepTheLock()
{
    // The program runs tools; one still running after the copy ended must not hold the folder for it.
    QTemporaryDir dir;
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"withChild"_s);
    SingleInstance copy(dir.path(), bus);
    QCOMPARE(copy.start().outcome, SingleInstance::Outcome::first);
    QProcess child;
    child.start(QStandardPaths::findExecutable(u"sleep"_s), {u"1000"_s});
    QVERIFY(child.waitForStarted());
    const auto endChild = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished();
    });
    QVERIFY(lockIsHeld(dir.path()));
    copy.release();
    QVERIFY(!lockIsHeld(dir.path()));
    QDBusConnection::disconnectFromBus(u"withChild"_s);
}

void tst_SingleInstance::copiesStartingTogetherRunOnlyOne_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("named"); // whether the copy that runs names itself in the lock file
    QTest::addRow("new folder") << Planted::nothing << true;
    QTest::addRow("lock naming a live process called tessivo") << Planted::liveProcessCalledTessivo << true;
    QTest::addRow("lock file that is a symbolic link to another file") << Planted::linkToAnotherFile << false;
}

void tst_SingleInstance::copiesStartingTogetherRunOnlyOne()
{
    // Several processes start on one folder at the same moment, round after round. The copy that runs in a
    // round is killed at its end, so the next round starts after a crash, on the lock file it left.
    constexpr int rounds = 4;
    constexpr int copiesPerRound = 4;
    QFETCH(Planted, planted);
    QFETCH(bool, named);
    PlantedFolder fixture;
    QVERIFY(fixture.plant(planted));
    const QString &folder = fixture.folder;
    const QString &lockFile = fixture.lockFile;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    QDBusConnection watcher = QDBusConnection::connectToBus(m_address, u"together"_s);
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"together"_s); });

    struct Copy
    {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QByteArray output;
        // Its lines so far, the last one complete.
        QList<QByteArray> lines()
        {
            output += process->readAllStandardOutput();
            QList<QByteArray> complete = output.split('\n');
            complete.removeLast();
            return complete;
        }
    };
    for (int round = 0; round < rounds; ++round) {
        std::vector<Copy> copies(copiesPerRound);
        const auto endAll = qScopeGuard([&copies] {
            for (Copy &copy : copies) {
                copy.process->kill();
                copy.process->waitForFinished();
            }
        });
        for (Copy &copy : copies) {
            copy.process->setProcessEnvironment(environment);
            copy.process->start(u"" SINGLE_INSTANCE_STARTER ""_s, {folder});
        }
        const auto allSaid = [&copies](qsizetype lineCount) {
            return std::all_of(copies.begin(), copies.end(),
                               [lineCount](Copy &copy) { return copy.lines().size() >= lineCount; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allSaid(1), 30'000); // all ready
        for (Copy &copy : copies)
            copy.process->write("go\n");
        QTRY_VERIFY_WITH_TIMEOUT(allSaid(2), 30'000);

        // One runs; every other hands over to it, or names it, where it could name itself, as the copy it
        // cannot reach.
        std::vector<Copy *> running;
        for (Copy &copy : copies) {
            if (copy.lines().at(1).startsWith("first\t"))
                running.push_back(&copy);
        }
        QCOMPARE(running.size(), size_t(1));
        Copy &first = *running.front();
        QCOMPARE(first.lines().at(1), QByteArray("first\t"));
        const qint64 firstProcess = first.process->processId();
        const QByteArray holder =
            named ? "(process " + QByteArray::number(firstProcess) + ")" : QByteArray("(another process)");
        int handedOver = 0;
        for (Copy &copy : copies) {
            if (&copy == &first)
                continue;
            QTRY_COMPARE_WITH_TIMEOUT(copy.process->state(), QProcess::NotRunning, 30'000);
            const QByteArray said = copy.lines().at(1);
            if (said == "handedOver\t") {
                QCOMPARE(copy.process->exitCode(), 0);
                ++handedOver;
            } else {
                QVERIFY2(said.startsWith("unreachable\tTessivo is already running on ") &&
                             said.contains(holder),
                         said.constData());
                QCOMPARE(copy.process->exitCode(), 1);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(first.lines().count("activated"), qsizetype(handedOver), 30'000);
        QCOMPARE(first.process->state(), QProcess::Running);
        QVERIFY(lockIsHeld(folder));
        if (named)
            QCOMPARE(processIdNamedIn(lockFile), firstProcess);

        first.process->kill();
        QVERIFY(first.process->waitForFinished());
        QVERIFY(!lockIsHeld(folder));
        QTRY_VERIFY_WITH_TIMEOUT(
            !watcher.interface()->isServiceRegistered(SingleInstance::serviceName(folder)).value(), 30'000);
    }
    if (fixture.impostor)
        QVERIFY(fixture.impostor->runs());
    if (!named)
        QVERIFY(fixture.leftAlone());
}

void tst_SingleInstance::holderThatDoesNotAnswerEndsTheLaterCopy_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("holder"); // who the later copy says holds the folder
    QTest::addRow("lock file naming the holder")
        << Planted::nothing << u"process %1"_s.arg(QCoreApplication::applicationPid());
    // The file a link names names a process too; a link is no lock file, and is not read.
    QTest::addRow("symbolic link to another file") << Planted::linkToAnotherFile << u"another process"_s;
    QTest::addRow("FIFO") << Planted::fifo << u"another process"_s;
}

void tst_SingleInstance::holderThatDoesNotAnswerEndsTheLaterCopy()
{
    QFETCH(Planted, planted);
    QFETCH(QString, holder);
    PlantedFolder fixture;
    QVERIFY(fixture.plant(planted));
    // A copy with no session bus holds the folder and answers no one.
    SingleInstance held(fixture.folder, QDBusConnection(u"no bus"_s));
    QCOMPARE(held.start().outcome, SingleInstance::Outcome::first);

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"unanswered"_s);
    {
        SingleInstance later(fixture.folder, bus);
        FifoGuard guard(fixture.lockFile);
        const SingleInstance::Start start = later.start();
        QVERIFY2(!guard.end(), "the start waited on the FIFO");
        QCOMPARE(start.outcome, SingleInstance::Outcome::unreachable);
        const QString said =
            u"Tessivo is already running on %1 (%2) but cannot be reached over the session bus: "_s.arg(
                fixture.folder, holder);
        QVERIFY2(start.message.startsWith(said), qPrintable(start.message));
        QVERIFY2(start.message.endsWith(u". Switch to that copy, or quit it, and start again."_s),
                 qPrintable(start.message));
    }
    QDBusConnection::disconnectFromBus(u"unanswered"_s);
    QVERIFY(lockIsHeld(fixture.folder)); // the holder's lock is left alone
    if (planted != Planted::nothing)
        QVERIFY(fixture.leftAlone());
}

void tst_SingleInstance::runningHolderWhoseProcessIdNamesNoProcessKeepsItsLock()
{
    // A copy in another process-id namespace (a sandbox sharing the home folder) writes an id that names no
    // process here; it still holds the folder open and locked, as one that has died does not.
    QTemporaryDir dir;
    const QString lockFile = SingleInstance::lockFilePath(dir.path());
    SingleInstance held(dir.path(), QDBusConnection(u"no bus"_s)); // answers no one
    QCOMPARE(held.start().outcome, SingleInstance::Outcome::first);
    const QByteArray content = lockContent(deadProcessId());
    {
        QFile rewritten(lockFile); // in place, as the holder writes the file it has open
        QVERIFY(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(rewritten.write(content), content.size());
    }

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"otherNamespace"_s);
    {
        SingleInstance later(dir.path(), bus);
        const SingleInstance::Start start = later.start();
        QCOMPARE(start.outcome, SingleInstance::Outcome::unreachable);
        QVERIFY2(start.message.contains(u"already running"_s), qPrintable(start.message));
    }
    QDBusConnection::disconnectFromBus(u"otherNamespace"_s);
    QVERIFY(lockIsHeld(dir.path()));
    QCOMPARE(readLocalFile(lockFile), content); // the holder's lock is left alone
}

void tst_SingleInstance::secondStartOfTheProgramEndsAndTheFirstKeepsItsNotes()
{
    FixtureRoot fixture;
    const QString dataFolder = fixture.local(fixture.home() + u"/Library/Application Support/Tessivo Full"_s);
    const QString journalPath = dataFolder + u"/Journal.json"_s;
    writeLocalFile(journalPath, journal.toUtf8());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const QStringList arguments{u"--system-root"_s, fixture.root().rootDirectory(), u"--home"_s, fixture.home()};
    const auto program = [&] {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProgram(u"" TESSIVO_EXECUTABLE ""_s);
        process->setArguments(arguments);
        return process;
    };

    std::unique_ptr<QProcess> first = program();
    first->start();
    QVERIFY(first->waitForStarted());
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"watcher"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        bus.interface()->isServiceRegistered(SingleInstance::serviceName(dataFolder)).value(), 20'000);

    std::unique_ptr<QProcess> second = program();
    second->start();
    QVERIFY2(second->waitForFinished(30'000), "the second copy keeps running");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(QString::fromUtf8(readLocalFile(journalPath)), journal);

    // Killed, the first copy leaves its lock behind; the next start takes it over and runs.
    first->kill();
    QVERIFY(first->waitForFinished());
    QVERIFY(QFileInfo::exists(SingleInstance::lockFilePath(dataFolder)));
    std::unique_ptr<QProcess> next = program();
    next->start();
    QTRY_VERIFY_WITH_TIMEOUT(
        bus.interface()->isServiceRegistered(SingleInstance::serviceName(dataFolder)).value(), 20'000);
    QCOMPARE(next->state(), QProcess::Running);
    next->kill();
    QVERIFY(next->waitForFinished());
    QDBusConnection::disconnectFromBus(u"watcher"_s);
}

void tst_SingleInstance::unreachableDataFolderEndsTheStart_data()
{
    QTest::addColumn<QString>("loop");   // the logical path that becomes a link to itself
    QTest::addColumn<QString>("reason"); // what the start says of it
    QTest::addRow("home folder") << u"/Users/tester"_s << u"“/Users/tester” is a loop of symbolic links"_s;
    QTest::addRow("data folder") << u"/Users/tester/Library/Application Support/Tessivo Full"_s
                                 << u"“/Users/tester/Library/Application Support/Tessivo Full” is a loop of "
                                    u"symbolic links"_s;
}

void tst_SingleInstance::unreachableDataFolderEndsTheStart()
{
    // What the program would write there (its lock file, baseline and app list) would land elsewhere in
    // the tree, where nothing reads it back: the start ends and says why, and writes nothing.
    QFETCH(QString, loop);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString root = dir.filePath(u"root"_s);
    const QString home = u"/Users/tester"_s;
    QVERIFY(QDir().mkpath(root + QFileInfo(loop).path()));
    QVERIFY(QFile::link(QFileInfo(loop).fileName(), root + loop));
    const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(u"" TESSIVO_EXECUTABLE ""_s, {u"--system-root"_s, root, u"--home"_s, home});
    QVERIFY2(program.waitForFinished(30'000), "the program keeps running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QStringList said = QString::fromUtf8(program.readAllStandardError()).split(u'\n');
    const QString expected =
        u"tessivo: the data folder /Users/tester/Library/Application Support/Tessivo Full cannot be reached: "
        u"%1. Tessivo keeps its notes and baseline there and saves nothing in its place: mend the path and "
        u"start again."_s.arg(reason);
    QVERIFY2(said.contains(expected), qPrintable(said.join(u'\n')));
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(root + u"/.tessivo-unresolvable-link"_s));
}

void tst_SingleInstance::settingsFileThatIsAFifoHoldsNoStart()
{
    // The settings are read before the window opens: a FIFO there would hold the start for ever.
    FixtureRoot fixture;
    const QString settingsFile = fixture.local(fixture.home() + u"/Library/Preferences/Tessivo.ini"_s);
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
    QVERIFY(makeFifo(settingsFile));
    QFuture<std::unique_ptr<UserDefaults>> made =
        QtConcurrent::run([&fixture] { return userDefaultsFor(fixture.root()); });
    QVERIFY(finishesWithoutAWriter(settingsFile, [&made] { return made.isFinished(); }));
    QCOMPARE(
        settingsFileProblem(fixture.root()),
        std::optional(u"the settings file %1 is not a regular file, so settings are kept in memory until a "
                      u"later change can write them"_s.arg(settingsLogicalPath(fixture))));
    // They work for the run, and leave the FIFO be.
    const std::unique_ptr<UserDefaults> defaults = made.takeResult();
    defaults->setValue(u"hasCompletedOnboarding"_s, true);
    QVERIFY(defaults->boolValue(u"hasCompletedOnboarding"_s));
    QVERIFY(QFileInfo(settingsFile).exists() && !QFileInfo(settingsFile).isFile());

    // A regular file, or none, is no problem.
    QVERIFY(QFile::remove(settingsFile));
    QCOMPARE(settingsFileProblem(fixture.root()), std::nullopt);
}

void tst_SingleInstance::oversizedSettingsFileIsNotRead()
{
    // Read whole, a sparse file of any size would take all memory at every start.
    FixtureRoot fixture;
    const QString settingsFile = fixture.local(fixture.home() + u"/Library/Preferences/Tessivo.ini"_s);
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
    {
        QFile huge(settingsFile);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(100) << 30));
    }
    QCOMPARE(
        settingsFileProblem(fixture.root()),
        std::optional(u"the settings file %1 holds 100 GiB, far more than settings take, so it is not read "
                      u"and settings are kept in memory until a later change can write them"_s.arg(
                          settingsLogicalPath(fixture))));
    const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(fixture.root());
    defaults->setValue(u"hasCompletedOnboarding"_s, true);
    QVERIFY(defaults->boolValue(u"hasCompletedOnboarding"_s));
    QCOMPARE(QFileInfo(settingsFile).size(), qint64(100) << 30);
}

void tst_SingleInstance::oversizedDesktopSettingsFileIsNotRead_data()
{
    // On this machine's own root QSettings reads both, whole, as it is made.
    QTest::addColumn<QString>("file"); // in the user's configuration folder
    QTest::addRow("the program's") << u"Tessivo/Tessivo.conf"_s;
    QTest::addRow("its organisation's") << u"Tessivo.conf"_s;
}

void tst_SingleInstance::oversizedDesktopSettingsFileIsNotRead()
{
    QFETCH(QString, file);
    const DesktopConfig config;
    QVERIFY(config.user.isValid() && config.system.isValid());
    QCOMPARE(settingsFileProblem(SystemRoot()), std::nullopt);

    const QString settingsFile = config.user.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
    {
        QFile huge(settingsFile);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(100) << 30));
    }
    QCOMPARE(settingsFileProblem(SystemRoot()),
             std::optional(
                 u"the settings file %1 holds 100 GiB, far more than settings take, so it is not read "
                 u"and settings are kept in memory until a later change can write them"_s.arg(settingsFile)));
    const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(SystemRoot());
    defaults->setValue(u"hasCompletedOnboarding"_s, true);
    QVERIFY(defaults->boolValue(u"hasCompletedOnboarding"_s));
    QCOMPARE(QFileInfo(settingsFile).size(), qint64(100) << 30);
}

void tst_SingleInstance::settingsFileReplacedWhileRunningIsNotRead_data()
{
    QTest::addColumn<SettingsReplacement>("replacement");
    QTest::addColumn<bool>("atStart"); // else after the first change was written
    QTest::addColumn<QString>("told"); // "%1": the settings file on the Mac
    const QString ending = u", so settings are kept in memory until a later change can write them."_s;
    const QString notRegular = u"The settings file %1 is not a regular file"_s + ending;
    const QString out = u"The settings file %1 is a symbolic link that leads out of the system root %2, and "
                        u"settings are never read or written outside it"_s +
                        ending;
    const QString elsewhere =
        u"The settings file %1 cannot be reached where it was: a symbolic link on its path now leads "
        u"elsewhere"_s +
        ending;
    QTest::addRow("a file of 256 MiB")
        << SettingsReplacement::hugeFile << false
        << u"The settings file %1 holds 256 MiB, far more than settings take, so it is not read and settings "
           u"are kept in memory until a later change can write them."_s;
    QTest::addRow("a FIFO") << SettingsReplacement::fifo << false << notRegular;
    QTest::addRow("a link out of the tree") << SettingsReplacement::linkOutOfTheTree << false << out;
    QTest::addRow("a link out of the tree, at the start")
        << SettingsReplacement::linkOutOfTheTree << true << out;
    // The file the run reads and writes is the one its path led to at the start.
    QTest::addRow("a link within the tree") << SettingsReplacement::linkWithinTheTree << false << elsewhere;
    // Resolved inside the tree, "/dev/zero" is no file; the system would follow it out.
    QTest::addRow("a link to /dev/zero") << SettingsReplacement::linkToDevZero << false << out;
    QTest::addRow("a link to /dev/zero, at the start") << SettingsReplacement::linkToDevZero << true << out;
    QTest::addRow("a link that leads nowhere")
        << SettingsReplacement::linkToNowhere << false
        << u"The settings file %1 is a symbolic link that leads to no file"_s + ending;
    QTest::addRow("its folder, a link out of the tree")
        << SettingsReplacement::folderLinkOutOfTheTree << false << elsewhere;
}

void tst_SingleInstance::settingsFileReplacedWhileRunningIsNotRead()
{
    // The file is read again, whole, before each change is written: a file put in its place after the start
    // is checked first, as at the start. QSettings would read and write through a link, wherever it leads.
    QFETCH(SettingsReplacement, replacement);
    QFETCH(bool, atStart);
    QFETCH(QString, told);
    FixtureRoot fixture;
    const QString settingsFile = fixture.local(settingsLogicalPath(fixture));
    const QString preferences = QFileInfo(settingsFile).path();
    QVERIFY(QDir().mkpath(preferences));
    // The files a link may lead to, each a user's own: out of the tree, and in it.
    QTemporaryDir outside;
    const QString outsideFolder = outside.filePath(u"Preferences"_s);
    const QString outsideFile = outsideFolder + u"/Tessivo.ini"_s;
    const QString insideFile = fixture.local(fixture.home() + u"/Documents/Tessivo.ini"_s);
    const QByteArray usersOwn = "; kept by hand\n[General]\nhideDeletedApps=true\nmine=1\n";
    writeLocalFile(outsideFile, usersOwn);
    writeLocalFile(insideFile, usersOwn);
    QString ledTo; // where the replacement leads, when somewhere
    const auto replace = [&] {
        if (replacement == SettingsReplacement::folderLinkOutOfTheTree) {
            QVERIFY(QDir(preferences).removeRecursively());
            QVERIFY(QFile::link(outsideFolder, preferences));
            ledTo = outsideFile;
            return;
        }
        QVERIFY(!QFileInfo::exists(settingsFile) || QFile::remove(settingsFile));
        switch (replacement) {
        case SettingsReplacement::hugeFile: {
            QFile huge(settingsFile);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(qint64(256) << 20));
            break;
        }
        case SettingsReplacement::fifo:
            QVERIFY(makeFifo(settingsFile));
            break;
        case SettingsReplacement::linkOutOfTheTree:
            QVERIFY(QFile::link(outsideFile, settingsFile));
            ledTo = outsideFile;
            break;
        case SettingsReplacement::linkWithinTheTree:
            QVERIFY(QFile::link(fixture.home() + u"/Documents/Tessivo.ini"_s, settingsFile));
            ledTo = insideFile;
            break;
        case SettingsReplacement::linkToDevZero:
            QVERIFY(QFile::link(u"/dev/zero"_s, settingsFile));
            ledTo = u"/dev/zero"_s;
            break;
        case SettingsReplacement::linkToNowhere:
            QVERIFY(QFile::link(u"/Users/tester/gone.ini"_s, settingsFile));
            break;
        case SettingsReplacement::folderLinkOutOfTheTree:
            break;
        }
    };
    if (atStart) {
        replace();
        if (QTest::currentTestFailed())
            return;
    }
    QTemporaryDir dataFolder;
    const std::unique_ptr<ApplicationServices> program = programOn(fixture, dataFolder.path());
    const ApplicationServices &services = *program;
    AppModel &model = services.model();
    if (!atStart) {
        model.setHideDeletedApps(true);
        QVERIFY(QFileInfo(settingsFile).isFile());
        replace();
        if (QTest::currentTestFailed())
            return;
    }
    // A link that leads nowhere leads to no file to count the opens of; what it names must not be made.
    const QString openedPath = ledTo.isEmpty() ? settingsFile : ledTo;
    {
        std::optional<FileOpenCounter> opens;
        if (replacement != SettingsReplacement::linkToNowhere)
            opens.emplace(QStringList{openedPath});
        FifoGuard guard(settingsFile);
        model.setHideDeletedApps(false);
        model.setShowAllPermissions(true);
        QVERIFY2(!guard.end(), "the change waited on the FIFO");
        if (opens)
            QCOMPARE(opens->take().value(openedPath), 0);
    }
    QCOMPARE(model.actionMessage(), std::optional(noticeOn(fixture, told)));
    // Kept for the run; nothing was read through a link.
    QVERIFY(!services.userDefaults().boolValue(AppModel::hideDeletedAppsKey()));
    QVERIFY(services.userDefaults().boolValue(AppModel::showAllPermissionsKey()));
    QVERIFY(!services.userDefaults().contains(u"mine"_s));
    // What is in the file's place, and what it leads to, stays as it was; nothing is made elsewhere in the
    // tree.
    QCOMPARE(readLocalFile(outsideFile), usersOwn);
    QCOMPARE(QDir(outsideFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Tessivo.ini"_s});
    QCOMPARE(readLocalFile(insideFile), usersOwn);
    QVERIFY(!QFileInfo(fixture.local(u"/dev"_s)).exists());
    QVERIFY(!QFileInfo(fixture.local(u"/Users/tester/gone.ini"_s)).exists());
    QVERIFY(!QFileInfo(u"/Users/tester/gone.ini"_s).exists());
    switch (replacement) {
    case SettingsReplacement::hugeFile:
        QCOMPARE(QFileInfo(settingsFile).size(), qint64(256) << 20);
        break;
    case SettingsReplacement::fifo:
        QVERIFY(QFileInfo(settingsFile).exists() && !QFileInfo(settingsFile).isFile());
        break;
    case SettingsReplacement::folderLinkOutOfTheTree:
        QVERIFY(QFileInfo(preferences).isSymLink());
        break;
    default:
        QVERIFY(QFileInfo(settingsFile).isSymLink());
        break;
    }
}

void tst_SingleInstance::settingsFolderSwappedAfterTheCheckLeadsNothingOut_data()
{
    QTest::addColumn<QString>("folder"); // below the home, put aside in the tree and linked out of it
    QTest::addColumn<bool>("atStart");   // after the check of the start's read, else of a change's write
    QTest::addRow("its folder, at a change") << u"Library/Preferences"_s << false;
    QTest::addRow("a folder above, at a change") << u"Library"_s << false;
    QTest::addRow("its folder, at the start") << u"Library/Preferences"_s << true;
    QTest::addRow("a folder above, at the start") << u"Library"_s << true;
}

void tst_SingleInstance::settingsFolderSwappedAfterTheCheckLeadsNothingOut()
{
    // The check resolves the file's path link by link inside the tree; a folder on that path swapped for a
    // link out of the tree right after it must not lead the read or the write (its lock and temporary file
    // among them) out: they stay in the folder the check reached. The next change finds the path leading
    // elsewhere, and says so.
    QFETCH(QString, folder);
    QFETCH(bool, atStart);
    FixtureRoot fixture;
    const QString settingsFile = fixture.local(settingsLogicalPath(fixture));
    writeLocalFile(settingsFile, "[General]\ninTree=1\n");
    const QString swapped = fixture.local(fixture.home() + u'/' + folder);
    const QString inside = swapped + u".aside"_s;
    // The user's own settings out of the tree, laid out as in it, where the link leads.
    QTemporaryDir outsideDir;
    const QString outside = outsideDir.filePath(QFileInfo(swapped).fileName());
    const QString outsideFile = outside + settingsFile.sliced(swapped.size());
    const QByteArray usersOwn = "[General]\nmine=1\n";
    writeLocalFile(outsideFile, usersOwn);
    const auto outsideEntries = [&outsideDir] {
        QStringList entries;
        QDirIterator found(outsideDir.path(),
                           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            entries.append(found.next().sliced(outsideDir.path().size()));
        entries.sort();
        return entries;
    };
    const QStringList before = outsideEntries();

    SettingsUserDefaults::Files files = userSettingsFiles(fixture.root());
    bool armed = atStart;
    bool swappedOut = false;
    files.check = [check = files.check, &armed, &swappedOut, swapped, inside,
                   outside](SettingsUserDefaults::Access access) {
        const std::optional<QString> problem = check(access);
        if (std::exchange(armed, false))
            swappedOut = QDir().rename(swapped, inside) && QFile::link(outside, swapped);
        return problem;
    };
    SettingsUserDefaults defaults(std::move(files));
    QStringList notices;
    defaults.setNoticeHandler([&notices](const QString &notice) { notices.append(notice); });
    if (!atStart) {
        armed = true;
        defaults.setValue(AppModel::hideDeletedAppsKey(), true);
    }
    QVERIFY(swappedOut);
    // Read and written where the check looked, now aside in the tree; nothing out of it read, made or
    // changed.
    QCOMPARE(defaults.value(u"inTree"_s).toInt(), 1);
    QVERIFY(!defaults.contains(u"mine"_s));
    QCOMPARE(outsideEntries(), before);
    QCOMPARE(readLocalFile(outsideFile), usersOwn);
    const QVariantHash stored = storedSettings(inside + settingsFile.sliced(swapped.size()));
    QCOMPARE(stored.value(u"inTree"_s), QVariant(u"1"_s));
    QCOMPARE(stored.value(AppModel::hideDeletedAppsKey()), atStart ? QVariant() : QVariant(u"true"_s));
    QCOMPARE(notices, QStringList());

    defaults.setValue(AppModel::showAllPermissionsKey(), true);
    QCOMPARE(notices,
             QStringList{u"the settings file %1 cannot be reached where it was: a symbolic link on its "
                         u"path now leads elsewhere, so settings are kept in memory until a later "
                         u"change can write them"_s.arg(settingsLogicalPath(fixture))});
    QVERIFY(defaults.keptInMemory() && defaults.boolValue(AppModel::showAllPermissionsKey()));
    QCOMPARE(outsideEntries(), before);
    QCOMPARE(readLocalFile(outsideFile), usersOwn);
}

void tst_SingleInstance::linkedSettingsFileIsFollowedInsideTheRoot_data()
{
    QTest::addColumn<bool>("onTree"); // else on this machine's own root, in the desktop's folder
    QTest::addColumn<SettingsLink>("link");
    QTest::addColumn<bool>("atStart"); // else put in place once the first change was written
    QTest::addColumn<QString>("told"); // "%1" the file as the user is told of it, "%2" the root;
                                       // empty: the link is followed
    const QString ending = u", so settings are kept in memory until a later change can write them"_s;
    const QString toNoFile = u"the settings file %1 is a symbolic link that leads to no file"_s + ending;
    QTest::addRow("tree: into a dotfiles folder") << true << SettingsLink::intoDotfiles << true << QString();
    QTest::addRow("tree: through a chain of links")
        << true << SettingsLink::chainIntoDotfiles << true << QString();
    // The run reads and writes the file its path led to at its start.
    QTest::addRow("tree: into a dotfiles folder, after the start")
        << true << SettingsLink::intoDotfiles << false
        << u"the settings file %1 cannot be reached where it was: a symbolic link on its path now leads "
           u"elsewhere"_s +
               ending;
    const QString out = u"the settings file %1 is a symbolic link that leads out of the system root %2, and "
                        u"settings are never read or written outside it"_s +
                        ending;
    QTest::addRow("tree: out of it") << true << SettingsLink::outOfTheRoot << true << out;
    QTest::addRow("tree: out of it, after the start") << true << SettingsLink::outOfTheRoot << false << out;
    QTest::addRow("tree: to no file") << true << SettingsLink::toNoFile << true << toNoFile;
    QTest::addRow("machine: into a dotfiles folder")
        << false << SettingsLink::intoDotfiles << true << QString();
    QTest::addRow("machine: into a dotfiles folder, after the start")
        << false << SettingsLink::intoDotfiles << false << QString();
    QTest::addRow("machine: through a chain of links")
        << false << SettingsLink::chainIntoDotfiles << true << QString();
    QTest::addRow("machine: to no file") << false << SettingsLink::toNoFile << true << toNoFile;
    QTest::addRow("machine: to /dev/zero") << false << SettingsLink::toDevZero << true
                                           << u"the settings file %1 is not a regular file"_s + ending;
}

void tst_SingleInstance::linkedSettingsFileIsFollowedInsideTheRoot()
{
    // A settings file kept with the user's other dotfiles, and linked to from where the program keeps it, is
    // read and written there, and stays linked. A link is resolved as every path of the program is, link by
    // link inside the root; one that leads nowhere there is refused, and the window says so from the start.
    QFETCH(bool, onTree);
    QFETCH(SettingsLink, link);
    QFETCH(bool, atStart);
    QFETCH(QString, told);
    FixtureRoot fixture;
    std::optional<DesktopConfig> config;
    QTemporaryDir machineDotfiles;
    QTemporaryDir outside;
    // The file where the program keeps its settings, and the folder of the user's own files, both local;
    // and how a link names that folder.
    QString named;
    QString dotfiles;
    QString linkedDotfiles;
    if (onTree) {
        named = fixture.local(settingsLogicalPath(fixture));
        linkedDotfiles = fixture.home() + u"/dotfiles"_s;
        dotfiles = fixture.local(linkedDotfiles);
    } else {
        config.emplace();
        named = config->user.filePath(u"Tessivo/Tessivo.conf"_s);
        dotfiles = machineDotfiles.path();
        linkedDotfiles = dotfiles;
    }
    const QString shown = onTree ? settingsLogicalPath(fixture) : named;
    const QString dotfile = dotfiles + u"/Tessivo.ini"_s;
    const QString outsideFile = outside.filePath(u"Tessivo.ini"_s);
    const QByteArray usersOwn = "[General]\nhideDeletedApps=true\nmine=1\n";
    QVERIFY(QDir().mkpath(QFileInfo(named).path()));
    writeLocalFile(dotfile, usersOwn);
    writeLocalFile(outsideFile, usersOwn);
    QString linkTarget;
    switch (link) {
    case SettingsLink::intoDotfiles:
        linkTarget = linkedDotfiles + u"/Tessivo.ini"_s;
        break;
    case SettingsLink::chainIntoDotfiles:
        QVERIFY(QFile::link(u"Tessivo.ini"_s, dotfiles + u"/current.ini"_s));
        linkTarget = linkedDotfiles + u"/current.ini"_s;
        break;
    case SettingsLink::outOfTheRoot:
        linkTarget = outsideFile;
        break;
    case SettingsLink::toNoFile:
        linkTarget = linkedDotfiles + u"/gone.ini"_s;
        break;
    case SettingsLink::toDevZero:
        linkTarget = u"/dev/zero"_s;
        break;
    }
    QString linkedTo; // the link's target, as the system reads it
    const auto makeLink = [&] {
        QVERIFY(!QFileInfo::exists(named) || QFile::remove(named));
        QVERIFY(QFile::link(linkTarget, named));
        linkedTo = QFile::symLinkTarget(named);
    };
    if (atStart)
        makeLink();
    if (QTest::currentTestFailed())
        return;

    // The program as it starts: on a tree, its services and window; on this machine's own root, its store.
    QTemporaryDir dataFolder;
    std::unique_ptr<ApplicationServices> program;
    std::unique_ptr<UserDefaults> machineStore;
    std::optional<QString> machineNotice;
    if (onTree) {
        program = programOn(fixture, dataFolder.path());
    } else {
        machineStore = userDefaultsFor(SystemRoot());
        auto *settings = dynamic_cast<SettingsUserDefaults *>(machineStore.get());
        QVERIFY(settings);
        settings->setNoticeHandler([&machineNotice](const QString &notice) { machineNotice = notice; });
    }
    UserDefaults &defaults = onTree ? program->userDefaults() : *machineStore;
    const auto notice = [&]() -> std::optional<QString> {
        if (!onTree)
            return machineNotice;
        const std::optional<QString> message = program->model().actionMessage();
        if (!message)
            return message;
        return message->left(1).toLower() + message->mid(1).chopped(1);
    };
    std::optional<QString> expected;
    if (!told.isEmpty()) {
        expected = told.arg(shown);
        if (expected->contains(u"%2"_s))
            expected = expected->arg(fixture.root().rootDirectory());
    }

    if (atStart) {
        // Before any change: the window shows it from the start.
        QCOMPARE(notice(), expected);
        if (onTree && expected) {
            MainWindow window(program->model(), program->title());
            window.show();
            const auto alert = [] {
                for (QWidget *shownWindow : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<MessageDialog *>(shownWindow);
                        dialog && dialog->isVisible())
                        return std::optional(dialog->message());
                }
                return std::optional<QString>();
            };
            QTRY_VERIFY(alert());
            QCOMPARE(alert(), program->model().actionMessage());
        }
        if (!expected) {
            // The user's own settings are read.
            QVERIFY(defaults.boolValue(AppModel::hideDeletedAppsKey()));
            QCOMPARE(defaults.value(u"mine"_s).toInt(), 1);
        }
    } else {
        defaults.setValue(AppModel::showAllPermissionsKey(), true);
        QVERIFY(QFileInfo(named).isFile() && !QFileInfo(named).isSymLink());
        makeLink();
        if (QTest::currentTestFailed())
            return;
    }
    defaults.setValue(AppModel::hideTrustedAppsKey(), true);
    QCOMPARE(notice(), expected);
    QVERIFY(defaults.boolValue(AppModel::hideTrustedAppsKey()));
    // The link stays as it was, whatever it leads to.
    QVERIFY(QFileInfo(named).isSymLink());
    QCOMPARE(QFile::symLinkTarget(named), linkedTo);
    QCOMPARE(readLocalFile(outsideFile), usersOwn);
    QVERIFY(!QFileInfo::exists(dotfiles + u"/gone.ini"_s));
    if (expected) {
        QCOMPARE(readLocalFile(dotfile), usersOwn);
        return;
    }
    // Written through the link to the user's file, the user's own key kept.
    QVariantHash stored = storedSettings(dotfile);
    QCOMPARE(stored.value(AppModel::hideTrustedAppsKey()), QVariant(u"true"_s));
    QCOMPARE(stored.value(u"mine"_s), QVariant(u"1"_s));
    // With every key removed, the link still leads to the user's file, which holds none.
    for (const QString &key : storedSettings(dotfile).keys())
        defaults.remove(key);
    QCOMPARE(notice(), std::nullopt);
    QVERIFY(QFileInfo(named).isSymLink() && QFileInfo(dotfile).isFile());
    QCOMPARE(QFile::symLinkTarget(named), linkedTo);
    QVERIFY(storedSettings(dotfile).isEmpty());
}

void tst_SingleInstance::settingsLockThatCannotBeTakenAtOnceIsNotWaitedOn_data()
{
    QTest::addColumn<SettingsLock>("lock");
    QTest::addColumn<QString>("told"); // "%1" the settings file, "%2" its lock; empty: none
    const QString notRegular =
        u"the settings file %1 cannot be locked: %2 is not a regular file, so settings are kept in memory "
        u"until a later change can write them"_s;
    QTest::addRow("a FIFO") << SettingsLock::fifo << notRegular;
    QTest::addRow("a link that leads nowhere") << SettingsLock::linkToNowhere << notRegular;
    QTest::addRow("a file of 100 GiB") << SettingsLock::hugeFile
                                       << u"the settings file %1 cannot be locked: %2 holds 100 GiB, far "
                                          u"more than a lock takes, so settings are kept in memory until a "
                                          u"later change can write them"_s;
    QTest::addRow("a lock a live copy holds")
        << SettingsLock::heldByALiveCopy
        << u"the settings file %1 is locked by another program (%2), so settings are kept in memory until a "
           u"later change can write them"_s;
    // QSettings takes a lock of its own to remove a stale one.
    QTest::addRow("a FIFO beside a stale lock")
        << SettingsLock::fifoBesideALockLeftByACopyThatEnded
        << u"the settings file %1 cannot be locked: %2.rmlock is not a regular file, so settings are kept in "
           u"memory until a later change can write them"_s;
    QTest::addRow("a stale lock") << SettingsLock::leftByACopyThatEnded << QString();
}

void tst_SingleInstance::settingsLockThatCannotBeTakenAtOnceIsNotWaitedOn()
{
    // QSettings locks the settings file before it writes a change, and waits as long as the lock seems held:
    // without end where it cannot read the lock, reading it whole each time it looks.
    QFETCH(SettingsLock, lock);
    QFETCH(QString, told);
    FixtureRoot fixture;
    const QString settingsFile = fixture.local(fixture.home() + u"/Library/Preferences/Tessivo.ini"_s);
    const QString lockFile = settingsFile + u".lock"_s;
    const std::unique_ptr<UserDefaults> defaults = userDefaultsFor(fixture.root());
    auto *settings = dynamic_cast<SettingsUserDefaults *>(defaults.get());
    QVERIFY(settings);
    QStringList refusals;
    settings->setNoticeHandler([&refusals](const QString &problem) { refusals.append(problem); });
    defaults->setValue(u"hideDeletedApps"_s, true);
    const QByteArray written = readLocalFile(settingsFile);
    QVERIFY(!written.isEmpty());

    QTemporaryDir processFolder;
    std::optional<ProcessCalledTessivo> copy;
    switch (lock) {
    case SettingsLock::fifo:
        QVERIFY(makeFifo(lockFile));
        break;
    case SettingsLock::linkToNowhere:
        QVERIFY(QFile::link(lockFile + u".gone"_s, lockFile));
        break;
    case SettingsLock::hugeFile: {
        QFile huge(lockFile);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(100) << 30));
        break;
    }
    case SettingsLock::heldByALiveCopy:
        copy.emplace(processFolder.path());
        writeLocalFile(lockFile, lockContent(copy->processId()));
        break;
    case SettingsLock::fifoBesideALockLeftByACopyThatEnded:
        writeLocalFile(lockFile, lockContent(deadProcessId()));
        QVERIFY(makeFifo(lockFile + u".rmlock"_s));
        break;
    case SettingsLock::leftByACopyThatEnded:
        writeLocalFile(lockFile, lockContent(deadProcessId()));
        break;
    }
    const std::optional<QString> problem =
        told.isEmpty() ? std::nullopt
                       : std::optional(told.arg(settingsLogicalPath(fixture),
                                                settingsLogicalPath(fixture) + u".lock"_s));
    // Found as a start looks at the settings, and before the next change is written while the program runs.
    QCOMPARE(settingsFileProblem(fixture.root()), problem);
    defaults->setValue(u"showAllPermissions"_s, true);
    QVERIFY(defaults->boolValue(u"hideDeletedApps"_s) && defaults->boolValue(u"showAllPermissions"_s));
    QCOMPARE(refusals, problem ? QStringList{*problem} : QStringList());
    QCOMPARE(settings->keptInMemory(), problem.has_value());
    if (problem) {
        QCOMPARE(readLocalFile(settingsFile), written);
        // What is at the lock's path is left as it is.
        QVERIFY(QFileInfo(lockFile).exists() || QFileInfo(lockFile).isSymLink());
    } else {
        QVERIFY(readLocalFile(settingsFile) != written);
    }
}

void tst_SingleInstance::settingsHeldInMemoryAreWrittenOnceTheFileCanBe_data()
{
    QTest::addColumn<SettingsObstacle>("obstacle");
    QTest::addColumn<QString>("told"); // "%1": the settings file on the Mac
    const QString ending = u", so settings are kept in memory until a later change can write them."_s;
    QTest::addRow("a lock naming this process")
        << SettingsObstacle::lockNamingThisProcess
        << u"The settings file %1 is locked by another program (%1.lock)"_s + ending;
    QTest::addRow("a file the user may not write")
        << SettingsObstacle::unwritableToTheUser
        << u"The settings file %1 could not be written (Permission denied)"_s + ending;
    QTest::addRow("a folder the user may not write")
        << SettingsObstacle::folderUnwritableToTheUser
        << u"The settings file %1 could not be written (its folder cannot be written: Permission denied)"_s +
               ending;
    QTest::addRow("a folder that is a file")
        << SettingsObstacle::folderThatIsAFile
        << u"The settings file %1 could not be written (Not a directory)"_s + ending;
    QTest::addRow("a full disk") << SettingsObstacle::fullDisk
                                 << u"The settings file %1 could not be written"_s + ending;
}

void tst_SingleInstance::settingsHeldInMemoryAreWrittenOnceTheFileCanBe()
{
    // A change that cannot be written is told and kept; and no refusal lasts the run: the first change that
    // finds the file usable writes every setting changed meanwhile.
    QFETCH(SettingsObstacle, obstacle);
    QFETCH(QString, told);
    FixtureRoot fixture;
    const QString settingsFile = fixture.local(settingsLogicalPath(fixture));
    const QString preferences = QFileInfo(settingsFile).path();
    QTemporaryDir dataFolder;
    const std::unique_ptr<ApplicationServices> program = programOn(fixture, dataFolder.path());
    const ApplicationServices &services = *program;
    AppModel &model = services.model();
    model.setHideDeletedApps(true);
    const QByteArray written = readLocalFile(settingsFile);
    QVERIFY(!written.isEmpty());

    std::optional<UnprivilegedRights> rights;
    std::optional<FileSizeLimit> full;
    switch (obstacle) {
    case SettingsObstacle::lockNamingThisProcess:
        // Named as this program, as a lock a crashed copy left reads once its process id is this copy's.
        writeLocalFile(settingsFile + u".lock"_s,
                       QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
                           QSysInfo::machineHostName().toUtf8() + '\n');
        break;
    case SettingsObstacle::unwritableToTheUser:
        // The user may reach the file, but neither read nor write it.
        for (QString folder = preferences; folder.startsWith(fixture.root().rootDirectory());
             folder = QFileInfo(folder).path())
            QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(settingsFile, {}));
        rights.emplace();
        if (!rights->holds())
            QSKIP("cannot give up root rights here");
        break;
    case SettingsObstacle::folderUnwritableToTheUser:
        // The process keeps its group, which owns the file and the folder.
        for (QString folder = preferences; folder.startsWith(fixture.root().rootDirectory());
             folder = QFileInfo(folder).path())
            QVERIFY(QFile::setPermissions(folder,
                                          (QFile::permissions(folder) | QFile::ExeGroup | QFile::ExeOther) &
                                              ~(QFile::WriteOther | QFile::WriteGroup)));
        QVERIFY(QFile::setPermissions(settingsFile, QFile::permissions(settingsFile) | QFile::ReadGroup |
                                                        QFile::WriteGroup | QFile::ReadOther |
                                                        QFile::WriteOther));
        rights.emplace();
        if (!rights->holds())
            QSKIP("cannot give up root rights here");
        break;
    case SettingsObstacle::folderThatIsAFile:
        QVERIFY(QDir().rename(preferences, preferences + u".aside"_s));
        writeLocalFile(preferences, "not a folder\n");
        break;
    case SettingsObstacle::fullDisk:
        full.emplace(0);
        QVERIFY(full->holds());
        break;
    }
    model.setShowAllPermissions(true);
    const std::optional<QString> toldOnce = model.actionMessage();
    // The user closes the alert; the next change, kept from the file for the same reason, brings it back no
    // more.
    model.setActionMessage(std::nullopt);
    model.setHideDeletedApps(false);
    rights.reset();
    full.reset();
    QCOMPARE(toldOnce, std::optional(told.arg(settingsLogicalPath(fixture))));
    QCOMPARE(model.actionMessage(), std::nullopt);
    // The switches show what the user chose, and the store holds it.
    QVERIFY(model.showAllPermissions() && !model.hideDeletedApps());
    QVERIFY(services.userDefaults().boolValue(AppModel::showAllPermissionsKey()));
    QVERIFY(!services.userDefaults().boolValue(AppModel::hideDeletedAppsKey()));

    switch (obstacle) {
    case SettingsObstacle::lockNamingThisProcess:
        QVERIFY(QFile::remove(settingsFile + u".lock"_s));
        break;
    case SettingsObstacle::unwritableToTheUser:
    case SettingsObstacle::folderUnwritableToTheUser:
        QVERIFY(QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::WriteOwner));
        break;
    case SettingsObstacle::folderThatIsAFile:
        QVERIFY(QFile::remove(preferences));
        QVERIFY(QDir().rename(preferences + u".aside"_s, preferences));
        break;
    case SettingsObstacle::fullDisk:
        break;
    }
    QCOMPARE(readLocalFile(settingsFile), written);
    model.setHideTrustedApps(true);
    QCOMPARE(model.actionMessage(),
             std::optional(u"The settings file %1 can be written again, and the settings changed while it "
                           u"could not were written to it."_s.arg(settingsLogicalPath(fixture))));
    // What a later start reads: every change, the ones held in memory among them.
    const QVariantHash stored = storedSettings(settingsFile);
    QCOMPARE(stored.value(AppModel::showAllPermissionsKey()), QVariant(u"true"_s));
    QCOMPARE(stored.value(AppModel::hideDeletedAppsKey()), QVariant(u"false"_s));
    QCOMPARE(stored.value(AppModel::hideTrustedAppsKey()), QVariant(u"true"_s));
    QVERIFY(!QFileInfo::exists(settingsFile + u".lock"_s));
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
