#include "DumpCommands.h"

#include "core/InstalledAppsScanner.h"
#include "platform/SystemRoot.h"
#include "platform/UnavailableCodeSigning.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

DumpCommand dumpAppsCommand()
{
    return {u"apps"_s, u"the installed-app scan: apps with their signatures, and folder issues"_s,
            [](const SystemRoot &root, const QStringList &) {
                // Signatures cannot be read here yet: every app shows as unreadable.
                const UnavailableCodeSigning signing;
                QJsonArray issues;
                const QList<InstalledApp> apps = InstalledAppsScanner::scanConcurrently(
                    root, signing, InstalledAppsScanner::defaultDirectories(root), 4, {},
                    [&](const QList<InstalledAppsScanner::DiscoveryIssue> &found) {
                        for (const InstalledAppsScanner::DiscoveryIssue &issue : found)
                            issues.append(QJsonObject{{u"path"_s, issue.path}, {u"message"_s, issue.message}});
                    });
                QJsonArray list;
                for (const InstalledApp &app : apps)
                    list.append(app.toJson());
                printJson(QJsonObject{{u"apps"_s, list}, {u"issues"_s, issues}});
                return 0;
            }};
}
