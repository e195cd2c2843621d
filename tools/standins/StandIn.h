#pragma once

#include "platform/SystemRoot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

/// What the system-tool stand-ins of a demo root share: finding the root they serve, their settings
/// file and the bundles of the root.
namespace StandIn {

/// The settings file of a root that the stand-ins read (a property list dictionary).
inline constexpr char16_t settingsPath[] = u"/etc/tessivo-standins.plist";
/// The most of a property list that a stand-in reads, its settings or a domain's preferences: real ones
/// hold kilobytes.
inline constexpr qint64 maxPropertyListSize = qint64(32) << 20;

/// The root and home that the tool serves: `--system-root` and `--home`, else TESSIVO_SYSTEM_ROOT and
/// TESSIVO_HOME, else the root whose "usr/bin" holds the tool (as started: argv[0] when it is absolute,
/// so a copy or a link in a root serves that root). `arguments` are the program's own, argv[0] first.
/// Absent when none of these names a root.
[[nodiscard]] std::optional<SystemRoot> servedRoot(const QStringList &arguments);

/// The settings dictionary of the root; empty when the file is missing or no dictionary.
[[nodiscard]] QVariantMap settings(const SystemRoot &root);

/// Bundle folders below `folders` whose names end with one of `suffixes`, in walk order; the walk does
/// not enter the bundles it finds.
[[nodiscard]] QStringList findBundles(const SystemRoot &root, const QStringList &folders,
                                      const QStringList &suffixes);

/// The Info.plist dictionary of a bundle ("Contents/Info.plist" or a flat "Info.plist").
[[nodiscard]] std::optional<QVariantMap> infoDictionary(const SystemRoot &root, const QString &bundlePath);

/// A string value; absent when missing or not a string.
[[nodiscard]] std::optional<QString> string(const QVariantMap &map, const QString &key);

/// The `main` of a stand-in: finds the root it serves (or fails with status 64) and calls `body` with it
/// and the command-line arguments left once the program name and the root options are taken out.
int run(int argc, char *argv[],
        const std::function<int(const SystemRoot &root, const QStringList &command)> &body);

void writeOut(const QByteArray &bytes);
/// Prints "<tool>: <message>" to standard error and returns `exitCode`.
int fail(const QString &message, int exitCode);

} // namespace StandIn
