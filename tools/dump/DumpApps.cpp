#include "DumpCommands.h"

#include "core/InstalledAppsScanner.h"
#include "platform/MachOCodeSigning.h"
#include "platform/SystemRoot.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int runApps(const SystemRoot &root, const QStringList &arguments)
{
    const std::optional<QStringList> anchors = codeSigningAnchors(
        arguments, "usage: tessivo-dump apps [--code-signing-anchors SHA256[,SHA256...]]\n");
    if (!anchors)
        return 2;
    const MachOCodeSigning signing(root, *anchors);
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
}

} // namespace

DumpCommand dumpAppsCommand()
{
    return {u"apps"_s,
            u"the installed-app scan: apps with their signatures (anchored on Apple's roots, or on "
            u"--code-signing-anchors), and folder issues"_s,
            runApps};
}
