#include "TestDaemon.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// How long a daemon has to end on SIGTERM before it is killed.
constexpr int stopMilliseconds = 10'000;

} // namespace

TestDaemon::TestDaemon(const QString &program, const QStringList &arguments)
{
    const pid_t test = ::getpid();
    m_process.setChildProcessModifier([test] {
        // Left running after the test died, a daemon would keep its socket and its display number for good.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != test) // the test died before that line
            ::_exit(1);
    });
    m_process.start(program, arguments);
    if (!m_process.waitForStarted())
        return;
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead()) {
            m_errorOutput = m_process.readAllStandardError();
            return;
        }
    }
    m_readyLine = QString::fromUtf8(m_process.readLine()).trimmed();
}

TestDaemon::~TestDaemon()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(stopMilliseconds)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
