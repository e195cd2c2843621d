#include "DumpCommands.h"

#include "core/TCCScanner.h"
#include "platform/MachOCodeSigning.h"
#include "platform/RegisteredApplications.h"
#include "platform/SystemRoot.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int runPermissions(const SystemRoot &root, const QStringList &arguments)
{
    const std::optional<QStringList> anchors = codeSigningAnchors(
        arguments, "usage: tessivo-dump permissions [--code-signing-anchors SHA256[,SHA256...]]\n");
    if (!anchors)
        return 2;
    // The options the application uses: both databases, locationd's list and the user's notification
    // preferences, denied records included.
    const TCCScannerOptions options{TCCDatabasePaths::defaults(root.homeDirectory()),
                                    TCCDatabasePaths::locationDefaults(),
                                    TCCDatabasePaths::notificationDefaults(root.homeDirectory()), true};
    const RegisteredApplications locator(root);
    const MachOCodeSigning signing(root, *anchors);
    TCCScanner scanner(options, root, locator, &signing);
    const ScanResult result = scanner.scan();

    // The grants follow, each with its keys; the rest of the result is encoded without them.
    ScanResult rest = result;
    rest.grants.clear();
    QJsonObject json = rest.toJson();
    QJsonArray grants;
    for (const Grant &grant : result.grants) {
        QJsonObject object = grant.toJson();
        object.insert(u"journalKey"_s, grant.journalKey());
        object.insert(u"id"_s, grant.id());
        grants.append(object);
    }
    json.insert(u"grants"_s, grants);
    printJson(json);
    return 0;
}

} // namespace

DumpCommand permissionsCommand()
{
    return {u"permissions"_s, u"the permission scan: grants of the TCC databases, Location and Notifications"_s,
            runPermissions};
}
