#include "DumpCommands.h"

#include "core/ExtensionScanner.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemRoot.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

DumpCommand extensionsCommand()
{
    return {u"extensions"_s, u"the extension inventory, sorted as the Extensions page lists it"_s,
            [](const SystemRoot &root, const QStringList &) {
                const SystemProcessRunner runner(root);
                QJsonArray entries;
                for (const InstalledExtension &extension : ExtensionScanner(root, runner).scan())
                    entries.append(extension.toJson());
                printJson(entries);
                return 0;
            }};
}
