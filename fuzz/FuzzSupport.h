#pragma once

// Shared by the fuzz targets: a system root in a temporary folder and a process runner that answers
// with canned output, so that the readers run exactly as they do on a Mac's files and tools.

#include "core/Records.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemRoot.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

/// Keeps Qt's warnings (a file name with a NUL character in it, say) out of the fuzzer's output;
/// a fatal message still ends the run.
inline void quietQtWarnings()
{
    static const bool installed = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(message));
                std::abort();
            }
        });
        return true;
    }();
    (void)installed;
}

/// A root for the whole run; what a target writes into it stays inside its temporary folder.
class Root
{
public:
    Root() : m_root(m_dir.path(), QStringLiteral("/Users/fuzz"))
    {
        quietQtWarnings();
        if (!m_dir.isValid())
            std::abort();
    }
    [[nodiscard]] const SystemRoot &root() const { return m_root; }
    [[nodiscard]] QString local(const QString &logicalPath) const { return m_dir.path() + logicalPath; }

    /// Replaces the file at the logical path (making its folders).
    void write(const QString &logicalPath, const QByteArray &content) const
    {
        const QString path = local(logicalPath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            std::abort();
    }

private:
    QTemporaryDir m_dir;
    SystemRoot m_root;
};

/// Answers every tool with the output set for its path; a tool without output does not start.
class CannedRunner final : public ProcessRunner
{
public:
    QHash<QString, QByteArray> outputs;

    [[nodiscard]] Outcome run(const QString &toolPath, const QStringList &, ErrorOutput) const override
    {
        const auto output = outputs.constFind(toolPath);
        if (output == outputs.cend())
            return {};
        return Outcome{true, 0, *output, QString(), QByteArray()};
    }
};

/// A scan with one granted Camera permission, for comparisons with a baseline.
inline ScanResult scanOfOneGrant()
{
    Grant grant;
    grant.sourceDatabase = QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db");
    grant.service = QStringLiteral("kTCCServiceCamera");
    grant.permission = QStringLiteral("Camera");
    grant.state = QStringLiteral("allowed");
    grant.client = QStringLiteral("com.example.camera");
    grant.app.bundleIdentifier = grant.client;
    grant.app.path = QStringLiteral("/Applications/Camera.app");
    ScanResult result;
    result.grants = {grant};
    return result;
}

inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzSupport
