#include "DumpCommands.h"

#include "core/TCCScanner.h"
#include "platform/RegisteredApplications.h"
#include "platform/SystemRoot.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int runPermissions(const SystemRoot &root, const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        std::fputs("usage: tessivo-dump permissions\n", stderr);
        return 2;
    }
    // The options the application uses: both databases, locationd's list and the user's notification
    // preferences, denied records included.
    const TCCScannerOptions options{TCCDatabasePaths::defaults(root.homeDirectory()),
                                    TCCDatabasePaths::locationDefaults(),
                                    TCCDatabasePaths::notificationDefaults(root.homeDirectory()), true};
    const RegisteredApplications locator(root);
    TCCScanner scanner(options, root, locator);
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
