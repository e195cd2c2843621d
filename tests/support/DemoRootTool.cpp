#include "DemoRootTool.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

WrittenDemoRoot writeDemoRoot(const QString &tool, const QString &rootPath)
{
    QProcess process;
    process.start(tool, {rootPath});
    if (!process.waitForFinished(120'000))
        return {{}, u"the demo-root tool did not finish: "_s + process.errorString()};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {{}, QString::fromLocal8Bit(process.readAllStandardError())};
    QFile anchor(rootPath + u".anchor"_s);
    if (!anchor.open(QIODevice::ReadOnly))
        return {{}, u"no anchor file beside the demo root"_s};
    return {QString::fromLatin1(anchor.readAll()).trimmed(), {}};
}
