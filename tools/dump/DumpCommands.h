#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

/// `permissions [--code-signing-anchors SHA256[,SHA256...]]`: the scan result of the permission sources
/// with the application's default options; bundles that declare one identifier are told apart by
/// signatures anchored on Apple's roots or the given ones.
DumpCommand permissionsCommand();

/// `apps [--code-signing-anchors SHA256[,SHA256...]]`: the installed-app scan of the root's Applications
/// folders, signatures read from the Mach-O files and anchored on Apple's roots or the given ones.
DumpCommand dumpAppsCommand();

/// `report [--code-signing-anchors SHA256[,SHA256...]]`: the model's Markdown report after its first scan.
DumpCommand reportCommand();

/// The anchors that `--code-signing-anchors` names in `arguments` (Apple's roots without it) when the
/// arguments hold nothing else; otherwise prints the fault and `usage` to standard error and gives none.
std::optional<QStringList> codeSigningAnchors(const QStringList &arguments, const char *usage);

/// Prints a JSON value, pretty-printed, to standard output.
void printJson(const QJsonValue &value);
