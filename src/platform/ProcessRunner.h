#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <optional>

class SystemRoot;

/// Runs a system tool by its absolute macOS path, never through a shell.
class ProcessRunner
{
public:
    struct Outcome
    {
        bool started = false;       ///< false when the tool could not be started at all
        int exitCode = -1;          ///< the tool's exit status; -1 when it crashed, was stopped or did not start
        QByteArray standardOutput;  ///< what the tool wrote to its standard output (up to the cap)
        QString errorText;          ///< why it did not start, was stopped or did not exit normally
        QByteArray standardError;   ///< what the tool wrote to standard error, when it was kept
        bool stopped = false;       ///< killed before its end: time limit, output cap or quitting

        /// Whether the tool ran to its own end, so that its output is whole (whatever its exit status).
        [[nodiscard]] bool ranToItsEnd() const { return started && !stopped; }
    };

    /// What becomes of a tool's standard error: dropped as it comes, or kept whole in the outcome.
    enum class ErrorOutput { Discard, Keep };

    virtual ~ProcessRunner() = default;
    /// Blocks until the tool exits or is stopped. Standard output is read to its end; standard error is
    /// discarded as it comes, or read to its end alongside when kept, so a tool can never block on a
    /// full pipe. Safe to call from several threads at once.
    [[nodiscard]] virtual Outcome run(const QString &toolPath, const QStringList &arguments,
                                      ErrorOutput errorOutput = ErrorOutput::Discard) const = 0;
};

/// Runs the tool found at the path mapped under the system root.
///
/// A tool that runs past the time limit, or writes more than the output cap, is killed with every process
/// it started, and the run is stopped: its output is not whole. Under a root other than "/", the tool's
/// environment also carries TESSIVO_SYSTEM_ROOT and TESSIVO_HOME, so that the stand-ins of a demo root
/// serve the same root and home as the program that runs them.
class SystemProcessRunner final : public ProcessRunner
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit = std::chrono::seconds(20);
    static constexpr qsizetype defaultOutputCap = 16 * 1024 * 1024;

    struct Limits
    {
        std::chrono::milliseconds timeLimit = defaultTimeLimit;
        qsizetype outputCap = defaultOutputCap; ///< bytes of standard output and kept standard error
    };

    explicit SystemProcessRunner(const SystemRoot &root);
    SystemProcessRunner(const SystemRoot &root, Limits limits);
    [[nodiscard]] Outcome run(const QString &toolPath, const QStringList &arguments,
                              ErrorOutput errorOutput = ErrorOutput::Discard) const override;

    /// Stops every tool running now, within a moment, and every later run before it starts: for quitting,
    /// which then never waits on a tool. Any thread.
    void stopAll();

private:
    const SystemRoot &m_root;
    const Limits m_limits;
    std::atomic<bool> m_stopping = false;
};
