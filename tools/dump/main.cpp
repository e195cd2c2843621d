#include "DumpCommands.h"

#include "platform/MachOCodeSigning.h"
#include "platform/SystemRoot.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

void printJson(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    std::fputs(document.toJson(QJsonDocument::Indented).constData(), stdout);
}

std::optional<QStringList> codeSigningAnchors(const QStringList &arguments, const char *usage)
{
    const Result<QStringList> anchors = MachOCodeSigning::anchorsFromArguments(arguments);
    if (anchors && MachOCodeSigning::withoutAnchorsOption(arguments).isEmpty())
        return *anchors;
    if (!anchors)
        std::fputs(qPrintable(anchors.error() + u'\n'), stderr);
    std::fputs(usage, stderr);
    return std::nullopt;
}

QList<DumpCommand> dumpCommands()
{
    return {permissionsCommand(), dumpAppsCommand(), extensionsCommand(), reportCommand()};
}

namespace {

int usage()
{
    QString text = u"usage: tessivo-dump [--system-root DIR] [--home /Users/NAME] COMMAND\n\ncommands:\n"_s;
    for (const DumpCommand &command : dumpCommands())
        text += u"  "_s + command.name.leftJustified(12) + command.summary + u'\n';
    std::fputs(qPrintable(text), stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const SystemRoot root = SystemRoot::fromArguments(arguments);

    const QStringList rest = SystemRoot::withoutRootOptions(arguments);
    if (rest.isEmpty())
        return usage();
    for (const DumpCommand &command : dumpCommands()) {
        if (command.name == rest.first())
            return command.run(root, rest.mid(1));
    }
    return usage();
}
