#include "app/SingleInstance.h"
#include "app/UserSettings.h"
#include "platform/UserDefaults.h"

#include "Fifos.h"
#include "FileSizeLimit.h"
#include "FixtureRoot.h"
#include "LocalFiles.h"
#include "SessionBusStandIns.h"
#include "UnprivilegedRights.h"

#include <QDBusConnectionInterface>
#include <QSysInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <memory>
#include <optional>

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

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void laterCopyHandsOverToTheOneHoldingTheFolder();
    void copiesOnOtherFoldersRunSideBySide();
    void lockOfACrashedCopyIsTakenOver();
    void lockOfACrashedCopyWhereNothingCanBeWritten_data();
    void lockOfACrashedCopyWhereNothingCanBeWritten();
    void holderThatDoesNotAnswerEndsTheLaterCopy();
    void runningHolderWhoseProcessIdNamesNoProcessKeepsItsLock();
    void secondStartOfTheProgramEndsAndTheFirstKeepsItsNotes();
    void settingsFileThatIsAFifoHoldsNoStart();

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

        // The same folder, written another way, is the same folder.
        const QString otherSpelling = dir.filePath(u"Library/Application Support/../Application Support/"
                                                   u"Tessivo Full/"_s);
        for (const QString &path : {folder, otherSpelling}) {
            const int before = activations;
            QFuture<SingleInstance::Start> later = startElsewhere(m_address, u"later"_s, path);
            QTRY_VERIFY(later.isFinished());
            QCOMPARE(later.result().outcome, SingleInstance::Outcome::handedOver);
            QCOMPARE(activations, before + 1);
        }
        QLockFile other(SingleInstance::lockFilePath(folder));
        QVERIFY(!other.tryLock(0)); // the lock is still the first copy's
    }
    // Ended, the first copy leaves the folder to the next.
    QVERIFY(!bus.interface()->isServiceRegistered(SingleInstance::serviceName(folder)).value());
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

void tst_SingleInstance::lockOfACrashedCopyWhereNothingCanBeWritten_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::addRow("full disk") << true << u"File too large"_s;
    QTest::addRow("folder that may not be written") << false << u"Permission denied"_s;
}

void tst_SingleInstance::lockOfACrashedCopyWhereNothingCanBeWritten()
{
    // QLockFile takes over a dead copy's lock only after writing a second lock file beside it. Where that
    // cannot be written, the dead copy must not pass for one that runs and does not answer.
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Tessivo Full"_s);
    writeLockOfADeadCopy(folder);
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ExeGroup | QFile::ExeOther));
    const QFileDevice::Permissions writable = QFile::permissions(folder);
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, writable); });
    if (!fullDisk) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    }

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"cannotWrite"_s);
    SingleInstance::Start start;
    {
        std::optional<FileSizeLimit> full;
        std::optional<UnprivilegedRights> rights;
        if (fullDisk) {
            full.emplace(0);
            QVERIFY(full->holds());
        } else {
            rights.emplace();
            if (!rights->holds())
                QSKIP("cannot give up root rights here");
        }
        SingleInstance copy(folder, bus);
        start = copy.start();
    }
    QDBusConnection::disconnectFromBus(u"cannotWrite"_s);
    QCOMPARE(start.outcome, SingleInstance::Outcome::first);
    QCOMPARE(start.message,
             u"cannot write the lock file in %1 (%2), so another copy of Tessivo could use the same "
             u"data at the same time"_s.arg(folder, reason));
}

void tst_SingleInstance::holderThatDoesNotAnswerEndsTheLaterCopy()
{
    QTemporaryDir dir;
    QLockFile held(SingleInstance::lockFilePath(dir.path()));
    QVERIFY(held.tryLock(0)); // this process is alive, and answers for no copy

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, u"unanswered"_s);
    {
        SingleInstance later(dir.path(), bus);
        const SingleInstance::Start start = later.start();
        QCOMPARE(start.outcome, SingleInstance::Outcome::unreachable);
        QVERIFY2(start.message.contains(u"already running"_s), qPrintable(start.message));
        QVERIFY2(start.message.contains(u"process %1"_s.arg(QCoreApplication::applicationPid())),
                 qPrintable(start.message));
    }
    QVERIFY(held.isLocked()); // the holder's lock is left alone
    QDBusConnection::disconnectFromBus(u"unanswered"_s);
}

void tst_SingleInstance::runningHolderWhoseProcessIdNamesNoProcessKeepsItsLock()
{
    // A copy in another process-id namespace (a sandbox sharing the home folder) writes an id that names no
    // process here; it still holds its lock file open and locked, as one that has died does not.
    QTemporaryDir dir;
    const QString lockFile = SingleInstance::lockFilePath(dir.path());
    QLockFile held(lockFile);
    QVERIFY(held.tryLock(0));
    const QByteArray content = lockContent(deadProcessId());
    {
        QFile rewritten(lockFile); // in place: the holder keeps the file it has open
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
    QVERIFY(held.isLocked());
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
    QCOMPARE(settingsFileProblem(fixture.root()),
             std::optional(
                 u"the settings file %1 is not a regular file, so settings are kept for this run only"_s.arg(
                     settingsFile)));
    // They work for the run, and leave the FIFO be.
    const std::unique_ptr<UserDefaults> defaults = made.takeResult();
    defaults->setValue(u"hasCompletedOnboarding"_s, true);
    QVERIFY(defaults->boolValue(u"hasCompletedOnboarding"_s));
    QVERIFY(QFileInfo(settingsFile).exists() && !QFileInfo(settingsFile).isFile());

    // A regular file, or none, is no problem.
    QVERIFY(QFile::remove(settingsFile));
    QCOMPARE(settingsFileProblem(fixture.root()), std::nullopt);
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
