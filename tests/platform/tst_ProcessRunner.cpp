/*
 * Tests SystemProcessRunner by writing shell scripts to the logical path /usr/bin/tool in a
 * FixtureRoot. Each script runs through the root with a time limit and an output cap of 64 KiB.
 * The outcome's fields tell whether the tool started, ran to its end or was stopped, and carry its
 * exit code, its output and the error text. stopAll is called from the test thread while a run
 * blocks on a worker thread, and no run starts after it.
 */
#include "FixtureRoot.h"

#include "platform/ProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <chrono>


using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const auto tool = u"/usr/bin/tool"_s;

// 64 * 1024 = 65536 bytes, the "64 KiB" in the flood message.
constexpr qsizetype outputCap = 64 * 1024;

/// Whether the process is gone: not there, or a zombie that no parent has reaped yet.
bool isGone(qint64 pid)
{
    // A process with no stat entry left counts as gone.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The command name sits in parentheses and may contain ")" itself, so the last one ends it.
    // Two bytes further on, past the space, comes the state letter, "Z" for a zombie.
    const qsizetype nameEnd = fields.lastIndexOf(')');
    return nameEnd < 0 || fields.mid(nameEnd + 2, 1) == "Z";
}

} // namespace

class tst_ProcessRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolsThatEndAreReadWhole();
    void stoppedTools_data();
    void stoppedTools();
    void stopAllEndsRunningToolsAndStartsNoMore();
};

void tst_ProcessRunner::toolsThatEndAreReadWhole()
{
    // Within the limits, a tool's exit status and every byte it wrote come back, error output kept.
    FixtureRoot fixture;
    fixture.writeFile(tool, "#!/bin/sh\nprintf 'out'\nprintf 'err' >&2\nexit 3\n");
    // Owner read and execute permissions are all the script needs to run.
    QVERIFY(QFile::setPermissions(fixture.local(tool), QFile::ReadOwner | QFile::ExeOwner));
    const SystemProcessRunner runner(fixture.root(), {std::chrono::seconds(60), outputCap});
    const ProcessRunner::Outcome outcome = runner.run(tool, {}, ProcessRunner::ErrorOutput::Keep);
    QVERIFY(outcome.ranToItsEnd());
    QCOMPARE(outcome.exitCode, 3);
    QCOMPARE(outcome.standardOutput, QByteArray("out"));
    QCOMPARE(outcome.standardError, QByteArray("err"));
    QVERIFY(outcome.errorText.isEmpty());
}

void tst_ProcessRunner::stoppedTools_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("timeLimit"); // milliseconds
    QTest::addColumn<bool>("keepErrors");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qsizetype>("outputSize");
    // A limit of 300 milliseconds shows as 0.3 seconds in the message.
    const QString late = u"“/usr/bin/tool” did not finish within 0.3 seconds and was stopped."_s;
    const QString flood = u"“/usr/bin/tool” wrote more than 64 KiB and was stopped."_s;
    QTest::addRow("never ends") << QByteArray("sleep 5\n") << 300 << false << late << qsizetype(0);
    // Nothing more to read, yet still running.
    QTest::addRow("closes its output, never ends")
        << QByteArray("exec >&-\nsleep 5\n") << 300 << false << late << qsizetype(0);
    // The cap, not the (generous) time limit, stops these.
    QTest::addRow("floods its output")
        << QByteArray("exec head -c 20000000 /dev/zero\n") << 60000 << false << flood << qsizetype(64 * 1024);
    // With error output kept, its bytes count toward the same cap, so the tool is stopped although
    // nothing reaches standard output.
    QTest::addRow("floods kept error output")
        << QByteArray("exec head -c 20000000 /dev/zero >&2\n") << 60000 << true << flood << qsizetype(0);
}

void tst_ProcessRunner::stoppedTools()
{
    QFETCH(QByteArray, script);
    QFETCH(int, timeLimit);
    QFETCH(bool, keepErrors);
    QFETCH(QString, reason);
    QFETCH(qsizetype, outputSize);
    FixtureRoot fixture;
    fixture.writeFile(tool, "#!/bin/sh\n" + script);
    QVERIFY(QFile::setPermissions(fixture.local(tool), QFile::ReadOwner | QFile::ExeOwner));
    const SystemProcessRunner runner(fixture.root(), {std::chrono::milliseconds(timeLimit), outputCap});

    const ProcessRunner::Outcome outcome = runner.run(
        tool, {}, keepErrors ? ProcessRunner::ErrorOutput::Keep : ProcessRunner::ErrorOutput::Discard);
    QVERIFY(outcome.started);
    QVERIFY(outcome.stopped);
    QVERIFY(!outcome.ranToItsEnd());
    // A stopped tool reports -1 in place of an exit code.
    QCOMPARE(outcome.exitCode, -1);
    QCOMPARE(outcome.errorText, reason);
    QCOMPARE(outcome.standardOutput.size(), outputSize);
    // Output and kept error output together never pass the cap.
    QVERIFY(outcome.standardOutput.size() + outcome.standardError.size() <= outputCap);
}

void tst_ProcessRunner::stopAllEndsRunningToolsAndStartsNoMore()
{
    // The tool starts a child that would outlive it, and waits for it.
    FixtureRoot fixture;
    const QString pidFile = fixture.local(u"/child.pid"_s);
    fixture.writeFile(tool, "#!/bin/sh\nsleep 30 &\necho $! > '" + pidFile.toUtf8() + "'\nwait\n");
    QVERIFY(QFile::setPermissions(fixture.local(tool), QFile::ReadOwner | QFile::ExeOwner));
    // A time limit the test never reaches: only the stop ends the tool.
    SystemProcessRunner runner(fixture.root(), {std::chrono::hours(1), outputCap});

    ProcessRunner::Outcome outcome;
    // outcome is written on the worker thread and read here only once wait has returned.
    QThread *worker = QThread::create([&] { outcome = runner.run(tool, {}); });
    worker->start();
    // The pid file has content once the child runs, so the script is inside wait when stopAll is
    // called.
    QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
    runner.stopAll();
    QVERIFY(worker->wait(std::chrono::milliseconds(10s).count()));
    delete worker;
    QVERIFY(outcome.stopped);
    QCOMPARE(outcome.errorText, u"“/usr/bin/tool” was stopped, as the program is quitting."_s);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 child = file.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    // The background child must end too, not only the script that started it.
    QTRY_VERIFY(isGone(child));

    QVERIFY(QFile::remove(pidFile));
    // A run after stopAll is refused before the script starts, so the removed pid file is not
    // written again.
    const ProcessRunner::Outcome later = runner.run(tool, {});
    QVERIFY(!later.started);
    QVERIFY(!QFile::exists(pidFile));
    QCOMPARE(later.errorText, u"“/usr/bin/tool” was not started, as the program is quitting."_s);
}

QTEST_GUILESS_MAIN(tst_ProcessRunner)
#include "tst_ProcessRunner.moc"
