#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

/// A server that a test starts for itself (a message bus, an X display) and that tells on its standard
/// output when it is ready. Ended with the object by SIGTERM, so that it removes what it made (its socket,
/// its lock), and waited for; ended the same way by the system when the test process dies first (killed at
/// a timeout, say), rather than left running.
class TestDaemon final
{
public:
    /// Starts `program` with `arguments` and waits for the first line it writes; `readyLine` is empty when
    /// it could not be started or ended before writing one (what it wrote on its error output is then in
    /// `errorOutput`).
    TestDaemon(const QString &program, const QStringList &arguments);
    ~TestDaemon();
    TestDaemon(const TestDaemon &) = delete;
    TestDaemon &operator=(const TestDaemon &) = delete;

    [[nodiscard]] QString readyLine() const { return m_readyLine; }
    [[nodiscard]] QByteArray errorOutput() const { return m_errorOutput; }

private:
    QProcess m_process;
    QString m_readyLine;
    QByteArray m_errorOutput;
};
