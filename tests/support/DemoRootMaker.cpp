#include "DemoRootMaker.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

Result<MadeDemoRoot> makeDemoRoot(const QString &toolPath, const QString &folder, const QStringList &options)
{
    const QString path = QDir(folder).filePath(u"root"_s);
    QProcess tool;
    tool.start(toolPath, options + QStringList{path});
    if (!tool.waitForFinished(120'000))
        return failure(u"the demo root tool did not finish: "_s + tool.errorString());
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return failure(QString::fromUtf8(tool.readAllStandardError()));
    QFile anchor(path + u".anchor"_s);
    if (!anchor.open(QIODevice::ReadOnly))
        return failure(u"no anchor file beside the demo root"_s);
    return MadeDemoRoot{path, QString::fromLatin1(anchor.readAll()).trimmed()};
}
