/*
 * Runs one tool at a time per call under the mapped system root, in a QProcess that leads its own
 * process group, and waits for it in short slices. Each pass checks the stop flag, the deadline
 * and the output cap, then drains both pipes into the Outcome so the tool never blocks on a full
 * pipe. When any stop reason comes up, the whole group is killed and the kept output is cut to the
 * cap. `stopAll` only sets an atomic flag, which `run` reads before starting and on every pass.
 */
#include "ProcessRunner.h"

#include "SystemRoot.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QProcess>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// How often a waiting run looks whether it is to stop: the most that quitting waits on a tool.
constexpr auto pollInterval = 50ms;
// How long a killed tool may take to be reaped.
constexpr auto reapTime = 5s;

QString seconds(std::chrono::milliseconds duration)
{
    // Three significant digits: 1500 ms gives "1.5", 20000 ms gives "20", 123456 ms gives "123".
    return QString::number(double(duration.count()) / 1000.0, 'g', 3);
}

/// Kills the tool and every process it started: they share the process group the tool leads.
void killGroup(QProcess &process)
{
    const qint64 pid = process.processId();
    // A negative pid sends the signal to the whole group, whose id is the tool's pid because the
    // child called setpgid(0, 0). The guard keeps a pid of 0 from turning into kill(0), which
    // would hit the caller's own group.
    if (pid > 0 && process.state() != QProcess::NotRunning)
        ::kill(-pid_t(pid), SIGKILL);
    // Waits up to `reapTime` so the killed tool is reaped before the QProcess is destroyed.
    process.waitForFinished(int(std::chrono::milliseconds(reapTime).count()));
}

} // namespace

SystemProcessRunner::SystemProcessRunner(const SystemRoot &root) : SystemProcessRunner(root, Limits{}) {}

SystemProcessRunner::SystemProcessRunner(const SystemRoot &root, Limits limits)
    : m_root(root), m_limits(limits)
{
}

void SystemProcessRunner::stopAll()
{
    m_stopping = true;
}

ProcessRunner::Outcome SystemProcessRunner::run(const QString &toolPath, const QStringList &arguments,
                                                ErrorOutput errorOutput) const
{
    Outcome outcome;
    // A relative path is refused before anything starts, so `started` stays false.
    if (!toolPath.startsWith(u'/')) {
        outcome.errorText = u"The tool path “%1” is not absolute."_s.arg(toolPath);
        return outcome;
    }
    // A run that begins after `stopAll` is refused without starting anything.
    if (m_stopping) {
        outcome.errorText = u"“%1” was not started, as the program is quitting."_s.arg(toolPath);
        return outcome;
    }
    QProcess process;
    process.setProgram(m_root.localPath(toolPath));
    process.setArguments(arguments);
    // Under the identity root, the tool inherits the program's environment unchanged.
    if (!m_root.isIdentity()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TESSIVO_SYSTEM_ROOT"_s, m_root.rootDirectory());
        environment.insert(u"TESSIVO_HOME"_s, m_root.homeDirectory());
        process.setProcessEnvironment(environment);
    }
    // Standard input is the null device, so a tool that reads input sees end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    if (errorOutput == ErrorOutput::Discard)
        process.setStandardErrorFile(QProcess::nullDevice());
    // The tool leads a process group of its own, so that stopping it stops whatever it started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // The deadline starts before `start`, so time spent starting counts against the limit.
    const QDeadlineTimer deadline(m_limits.timeLimit);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        outcome.errorText = process.errorString();
        return outcome;
    }
    outcome.started = true;

    // True once both streams together exceed the cap. With the 16 MiB default, 10 MiB of output
    // plus 7 MiB of kept error is too much.
    const auto collect = [&] {
        outcome.standardOutput += process.readAllStandardOutput();
        outcome.standardError += process.readAllStandardError();
        return outcome.standardOutput.size() + outcome.standardError.size() > m_limits.outputCap;
    };
    const auto tooMuch = [&] {
        return u"“%1” wrote more than %2 and was stopped."_s.arg(
            toolPath, QLocale::c().formattedDataSize(m_limits.outputCap, 0));
    };
    std::optional<QString> stopReason;
    while (!stopReason && process.state() != QProcess::NotRunning) {
        if (m_stopping) {
            stopReason = u"“%1” was stopped, as the program is quitting."_s.arg(toolPath);
        } else if (deadline.hasExpired()) {
            stopReason = u"“%1” did not finish within %2 seconds and was stopped."_s.arg(
                toolPath, seconds(m_limits.timeLimit));
        } else {
            // The wait is the poll interval or the time left, whichever is shorter. Rounding up
            // keeps a remainder of 0.4 ms from becoming a wait of 0 ms.
            const std::chrono::milliseconds slice = std::min<std::chrono::milliseconds>(
                pollInterval, std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
            const QDeadlineTimer sliceEnd(slice);
            // This returns at once when the tool has closed its output but runs on: then wait for its end.
            if (!process.waitForReadyRead(int(slice.count())) && process.state() != QProcess::NotRunning &&
                !sliceEnd.hasExpired())
                process.waitForFinished(int(std::max<qint64>(sliceEnd.remainingTime(), 1)));
            if (collect())
                stopReason = tooMuch();
        }
    }
    // The loop also ends when the tool exits, and bytes may still sit in the pipes then, so they
    // are drained and checked against the cap once more.
    if (!stopReason && collect())
        stopReason = tooMuch();
    if (stopReason) {
        killGroup(process);
        outcome.stopped = true;
        outcome.errorText = *stopReason;
        // Standard output keeps up to the cap and standard error gets what is left. With a 16 MiB
        // cap and 17 MiB of output, output keeps 16 MiB and error keeps nothing.
        outcome.standardOutput.truncate(m_limits.outputCap);
        outcome.standardError.truncate(m_limits.outputCap - outcome.standardOutput.size());
        return outcome;
    }
    // After a crash the exit code stays -1 and only the error text is set.
    if (process.exitStatus() == QProcess::NormalExit) {
        outcome.exitCode = process.exitCode();
    } else {
        outcome.errorText = process.errorString();
    }
    return outcome;
}
