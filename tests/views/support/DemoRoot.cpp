#include "views/support/DemoRoot.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace ViewsTest {

std::optional<QString> makeDemoRoot(const QString &tool, const QString &path)
{
    QProcess process;
    process.start(tool, {path});
    if (!process.waitForFinished(120'000))
        return u"the demo root was not made in two minutes: "_s + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError());
    return std::nullopt;
}

} // namespace ViewsTest
