#include "ProcessRunner.h"

#include "SystemRoot.h"

#include <QProcess>

using namespace Qt::StringLiterals;

SystemProcessRunner::SystemProcessRunner(const SystemRoot &root)
    : m_root(root)
{
}

ProcessRunner::Outcome SystemProcessRunner::run(const QString &toolPath, const QStringList &arguments,
                                                ErrorOutput errorOutput) const
{
    Outcome outcome;
    if (!toolPath.startsWith(u'/')) {
        outcome.errorText = u"The tool path “%1” is not absolute."_s.arg(toolPath);
        return outcome;
    }
    QProcess process;
    process.setProgram(m_root.localPath(toolPath));
    process.setArguments(arguments);
    if (!m_root.isIdentity()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TESSIVO_SYSTEM_ROOT"_s, m_root.rootDirectory());
        environment.insert(u"TESSIVO_HOME"_s, m_root.homeDirectory());
        process.setProcessEnvironment(environment);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    if (errorOutput == ErrorOutput::Discard)
        process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        outcome.errorText = process.errorString();
        return outcome;
    }
    outcome.started = true;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        outcome.standardOutput += process.readAllStandardOutput();
        outcome.standardError += process.readAllStandardError();
    }
    outcome.standardOutput += process.readAllStandardOutput();
    outcome.standardError += process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) {
        outcome.exitCode = process.exitCode();
    } else {
        outcome.errorText = process.errorString();
    }
    return outcome;
}
