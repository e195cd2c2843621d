#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class SystemRoot;

/// Runs a system tool by its absolute macOS path, never through a shell.
class ProcessRunner
{
public:
    struct Outcome
    {
        bool started = false;       ///< false when the tool could not be started at all
        int exitCode = -1;          ///< the tool's exit status; -1 when it crashed or did not start
        QByteArray standardOutput;  ///< everything the tool wrote to its standard output
        QString errorText;          ///< why it did not start or did not exit normally
        QByteArray standardError;   ///< what the tool wrote to standard error, when it was kept
    };

    /// What becomes of a tool's standard error: dropped as it comes, or kept whole in the outcome.
    enum class ErrorOutput { Discard, Keep };

    virtual ~ProcessRunner() = default;
    /// Blocks until the tool exits. Standard output is read to its end; standard error is discarded
    /// as it comes, or read to its end alongside when kept, so a tool can never block on a full pipe.
    /// There is no time-out.
    [[nodiscard]] virtual Outcome run(const QString &toolPath, const QStringList &arguments,
                                      ErrorOutput errorOutput = ErrorOutput::Discard) const = 0;
};

/// Runs the tool found at the path mapped under the system root.
///
/// Under a root other than "/", the tool's environment also carries TESSIVO_SYSTEM_ROOT and TESSIVO_HOME,
/// so that the stand-ins of a demo root serve the same root and home as the program that runs them.
class SystemProcessRunner final : public ProcessRunner
{
public:
    explicit SystemProcessRunner(const SystemRoot &root);
    [[nodiscard]] Outcome run(const QString &toolPath, const QStringList &arguments,
                              ErrorOutput errorOutput = ErrorOutput::Discard) const override;

private:
    const SystemRoot &m_root;
};
