#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>

class SystemRoot;

/// One subcommand of tessivo-dump: prints what one part of the program sees on a root.
struct DumpCommand
{
    QString name;
    QString summary;
    /// Writes its output to standard output; returns the process exit code.
    std::function<int(const SystemRoot &root, const QStringList &arguments)> run;
};

/// `extensions`: the extension inventory as a JSON array.
DumpCommand extensionsCommand();

/// Every subcommand, in the order the usage text lists them.
QList<DumpCommand> dumpCommands();

/// `permissions`: the scan result of the permission sources with the application's default options.
DumpCommand permissionsCommand();

/// `apps [--code-signing-anchors SHA256[,SHA256...]]`: the installed-app scan of the root's Applications
/// folders, signatures read from the Mach-O files and anchored on Apple's roots or the given ones.
DumpCommand dumpAppsCommand();

/// `report`: the model's Markdown report after its first scan.
DumpCommand reportCommand();

/// Prints a JSON value, pretty-printed, to standard output.
void printJson(const QJsonValue &value);
