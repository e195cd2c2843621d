// Stand-in for /usr/bin/systemextensionsctl in a demo root: "systemextensionsctl list [category]" lists the
// system extensions that the root's apps bring and that /Library/SystemExtensions holds, in the real
// tool's layout (a count line, then per category a "---" header, the column headings and one
// tab-separated line per extension).

#include "StandIn.h"

#include <QMap>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Categories are reported with this prefix; a bare name from the settings or the command line is
// compared with the prefix plus that name.
const QString categoryPrefix = u"com.apple.system_extension."_s;

// One listed extension: its full category name and its finished tab-separated output line.
struct SystemExtension
{
    QString category;
    QString line;
};

// The category the real system derives from the bundle's type and its Info.plist; the settings may
// name another.
QString categoryOf(const QString &path, const QVariantMap &info, const QVariantMap &setting)
{
    // A Category setting wins: a name containing a dot is taken as complete, otherwise the prefix
    // is added, so "cmio" becomes com.apple.system_extension.cmio.
    if (const std::optional<QString> named = StandIn::string(setting, u"Category"_s))
        return named->contains(u'.') ? *named : categoryPrefix + *named;
    // The checks run in order: a .dext path, then a CMIOExtension key, then a NetworkExtension
    // key, with endpoint_security when none matches.
    if (path.endsWith(u".dext"_s))
        return categoryPrefix + u"driver_extension"_s;
    if (info.contains(u"CMIOExtension"_s))
        return categoryPrefix + u"cmio"_s;
    if (info.contains(u"NetworkExtension"_s))
        return categoryPrefix + u"network_extension"_s;
    return categoryPrefix + u"endpoint_security"_s;
}

bool boolSetting(const QVariantMap &setting, const QString &key, bool fallback)
{
    const QVariant value = setting.value(key);
    // Only a real boolean overrides the fallback; a string such as "NO" is ignored.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QList<SystemExtension> systemExtensions(const SystemRoot &root)
{
    const QStringList folders{u"/Applications"_s, root.homeDirectory() + u"/Applications"_s,
                              u"/Library/SystemExtensions"_s};
    const QVariantMap settings = StandIn::settings(root).value(u"SystemExtensions"_s).toMap();
    QMap<QString, SystemExtension> byIdentifier;
    // Folders are walked in the listed order, and the first bundle with a given identifier wins;
    // later duplicates are skipped by the contains check.
    for (const QString &path : StandIn::findBundles(root, folders, {u".systemextension"_s, u".dext"_s})) {
        const std::optional<QVariantMap> info = StandIn::infoDictionary(root, path);
        const std::optional<QString> identifier =
            info ? StandIn::string(*info, u"CFBundleIdentifier"_s) : std::nullopt;
        if (!identifier || identifier->isEmpty() || byIdentifier.contains(*identifier))
            continue;
        // Per-extension overrides live under SystemExtensions in the settings, keyed by bundle
        // identifier; a missing entry gives an empty map, so every default applies.
        const QVariantMap setting = settings.value(*identifier).toMap();
        const bool enabled = boolSetting(setting, u"Enabled"_s, true);
        // Active defaults to the Enabled value, so a disabled extension also shows as inactive
        // unless Active is set explicitly.
        const bool active = boolSetting(setting, u"Active"_s, enabled);
        const QString team = StandIn::string(setting, u"TeamIdentifier"_s).value_or(u"-"_s);
        const QString state = StandIn::string(setting, u"State"_s)
                                  .value_or(enabled ? u"activated enabled"_s : u"activated disabled"_s);
        // Example: short version 2.1 and build 45 give "2.1/45"; missing keys default to 1.0 and
        // 1.
        const QString version = StandIn::string(*info, u"CFBundleShortVersionString"_s).value_or(u"1.0"_s) +
                                u'/' + StandIn::string(*info, u"CFBundleVersion"_s).value_or(u"1"_s);
        // The name falls through the display name, the bundle name and the executable name, and
        // finally the identifier itself.
        QString name = StandIn::string(*info, u"CFBundleDisplayName"_s)
                           .value_or(StandIn::string(*info, u"CFBundleName"_s).value_or(QString()));
        if (name.isEmpty())
            name = StandIn::string(*info, u"CFBundleExecutable"_s).value_or(*identifier);
        // The enabled and active columns hold * or stay empty, in the column order of the heading
        // line printed by main.
        const QStringList columns{enabled ? u"*"_s : QString(),
                                  active ? u"*"_s : QString(),
                                  team,
                                  *identifier + u" ("_s + version + u')',
                                  name,
                                  u'[' + state + u']'};
        byIdentifier.insert(*identifier, {categoryOf(path, *info, setting), columns.join(u'\t')});
    }
    // The values come out in identifier order, which fixes the line order within each category.
    return byIdentifier.values();
}

} // namespace

int main(int argc, char *argv[])
{
    return StandIn::run(argc, argv, [](const SystemRoot &root, const QStringList &command) {
        // Only "list" with at most one category argument is accepted; any other command exits with
        // status 1.
        if (command.value(0) != u"list"_s || command.size() > 2)
            return StandIn::fail(u"usage: systemextensionsctl list [category]\n"
                                 u"(this stand-in of a demo root supports listing only)"_s,
                                 1);
        const QString wanted = command.value(1);

        QMap<QString, QStringList> linesByCategory;
        qsizetype count = 0;
        for (const SystemExtension &extension : systemExtensions(root)) {
            // A category filter matches either the full name or the short name after the prefix,
            // such as "cmio".
            if (!wanted.isEmpty() && extension.category != wanted &&
                extension.category != categoryPrefix + wanted)
                continue;
            linesByCategory[extension.category].append(extension.line);
            ++count;
        }
        // The count covers only extensions that passed the filter; an empty result still prints "0
        // extension(s)" with no category sections.
        QString output = QString::number(count) + u" extension(s)\n"_s;
        // Categories come out in QMap key order, each with its own "---" header and column
        // headings.
        for (auto it = linesByCategory.cbegin(); it != linesByCategory.cend(); ++it) {
            output +=
                u"--- "_s + it.key() + u"\nenabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"_s;
            for (const QString &line : it.value())
                output += line + u'\n';
        }
        StandIn::writeOut(output.toUtf8());
        return 0;
    });
}
