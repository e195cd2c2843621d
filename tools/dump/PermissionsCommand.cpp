#include "DumpCommands.h"

#include "core/TCCScanner.h"
#include "platform/MachOCodeSigning.h"
#include "platform/RegisteredApplications.h"
#include "platform/SystemRoot.h"

#include <QJsonArray>
#include <QJsonDocument>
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
    if (result.grants.isEmpty()) {
        json.insert(u"grants"_s, QJsonArray());
        printJson(json);
        return 0;
    }
    // The text of the whole object, written a grant at a time, so that a scan of many long grants is never
    // held as one document: the rest around a stand-in, then each grant's own text indented to its place.
    const QString standIn = u"grants follow"_s;
    json.insert(u"grants"_s, QJsonArray{standIn});
    const QByteArray around = QJsonDocument(json).toJson(QJsonDocument::Indented);
    const QByteArray standInLine = "        \"" + standIn.toUtf8() + "\"\n";
    const qsizetype at = around.indexOf(standInLine, around.indexOf("\n    \"grants\": [\n"));
    std::fwrite(around.constData(), 1, size_t(at), stdout);
    for (qsizetype i = 0; i < result.grants.size(); ++i) {
        const Grant &grant = result.grants.at(i);
        QJsonObject object = grant.toJson();
        object.insert(u"journalKey"_s, grant.journalKey());
        object.insert(u"id"_s, grant.id());
        const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
        QByteArray indented;
        indented.reserve(text.size() + text.count('\n') * 8 + 2);
        // Every line of the text ends with a newline; the last one's is where the comma goes.
        for (qsizetype start = 0; start < text.size();) {
            const qsizetype end = text.indexOf('\n', start);
            if (start > 0)
                indented.append('\n');
            indented.append("        ").append(QByteArrayView(text).sliced(start, end - start));
            start = end + 1;
        }
        indented.append(i + 1 < result.grants.size() ? ",\n" : "\n");
        std::fwrite(indented.constData(), 1, size_t(indented.size()), stdout);
    }
    const QByteArrayView after = QByteArrayView(around).sliced(at + standInLine.size());
    std::fwrite(after.data(), 1, size_t(after.size()), stdout);
    return 0;
}

} // namespace

DumpCommand permissionsCommand()
{
    return {u"permissions"_s, u"the permission scan: grants of the TCC databases, Location and Notifications"_s,
            runPermissions};
}
