// Stand-in for /usr/bin/pluginkit in a demo root: lists the extension bundles of the root the way the
// real tool's match mode does ("pluginkit -m [-A] [-v] [-p point,...] [-i identifier]").

#include "StandIn.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One registered extension bundle: its identifier and version from Info.plist, its path in the
// root and the extension point it serves.
struct PlugIn
{
    QString identifier;
    QString version;
    QString path;
    QString point;
};

// Parsed command line; points collects every -p value split on commas, and an empty identifier
// means no -i filter.
struct Options
{
    bool match = false;
    bool allVersions = false;
    bool verbose = false;
    QStringList points;
    QString identifier;
};

// Where the real registry finds plug-ins: apps, the system's and the user's libraries.
QStringList searchFolders(const SystemRoot &root)
{
    return {u"/Applications"_s,
            u"/System/Applications"_s,
            u"/System/Library"_s,
            u"/Library"_s,
            root.homeDirectory() + u"/Applications"_s,
            root.homeDirectory() + u"/Library"_s};
}

std::optional<QString> extensionPointOf(const QVariantMap &info)
{
    // NSExtension is checked before EXAppExtensionAttributes, so a bundle declaring both reports
    // the NSExtension point; a missing dictionary converts to an empty map and is passed over.
    for (const auto &[dictionary, key] :
         {std::pair{u"NSExtension"_s, u"NSExtensionPointIdentifier"_s},
          std::pair{u"EXAppExtensionAttributes"_s, u"EXExtensionPointIdentifier"_s}}) {
        if (auto point = StandIn::string(info.value(dictionary).toMap(), key))
            return point;
    }
    return std::nullopt;
}

QList<PlugIn> registeredPlugIns(const SystemRoot &root)
{
    QList<PlugIn> plugIns;
    for (const QString &path : StandIn::findBundles(root, searchFolders(root), {u".appex"_s})) {
        const std::optional<QVariantMap> info = StandIn::infoDictionary(root, path);
        if (!info)
            continue;
        const std::optional<QString> identifier = StandIn::string(*info, u"CFBundleIdentifier"_s);
        const std::optional<QString> point = extensionPointOf(*info);
        // A bundle is skipped when it lacks an Info dictionary, a non-empty identifier or an
        // extension point.
        if (!identifier || identifier->isEmpty() || !point)
            continue;
        // The version prefers CFBundleShortVersionString, then CFBundleVersion, else empty; an
        // empty version drops the parenthesised part from the listing.
        const QString version =
            StandIn::string(*info, u"CFBundleShortVersionString"_s)
                .value_or(StandIn::string(*info, u"CFBundleVersion"_s).value_or(QString()));
        plugIns.append({*identifier, version, path, *point});
    }
    // Sorting by identifier then path keeps copies of one plug-in adjacent and in a fixed order,
    // which decides which copy is shown when -A is absent.
    std::sort(plugIns.begin(), plugIns.end(), [](const PlugIn &a, const PlugIn &b) {
        return std::tie(a.identifier, a.path) < std::tie(b.identifier, b.path);
    });
    return plugIns;
}

// The user's election: "+" to use, "-" to ignore, a blank column when the user made none.
QString electionMark(const QVariantMap &elections, const QString &identifier)
{
    const QVariant election = elections.value(identifier);
    // A boolean election maps to + or -, a one-character string is used as given, and anything
    // else, including no entry, leaves a blank.
    if (election.typeId() == QMetaType::Bool)
        return election.toBool() ? u"+"_s : u"-"_s;
    const QString mark = election.toString();
    return mark.size() == 1 ? mark : u" "_s;
}

QString line(const SystemRoot &root, const PlugIn &plugIn, const QString &mark, bool verbose)
{
    QString text = mark + u"    "_s + plugIn.identifier;
    if (!plugIn.version.isEmpty())
        text += u'(' + plugIn.version + u')';
    if (verbose) {
        // The fixed namespace makes the version-5 UUID depend only on the bundle path, so a bundle
        // gets the same UUID on every run.
        static const QUuid registryNamespace(u"6f1d0c52-8a4e-4d57-9e38-1f8c5a2b7d40"_s);
        const QString uuid =
            QUuid::createUuidV5(registryNamespace, plugIn.path).toString(QUuid::WithoutBraces);
        // The registration time is the UTC modification time of Contents/Info.plist, falling back
        // to the bundle folder when that file is absent, as in a flat bundle.
        const QFileInfo infoFile(root.localPath(plugIn.path + u"/Contents/Info.plist"_s));
        const QDateTime registered =
            (infoFile.exists() ? infoFile : QFileInfo(root.localPath(plugIn.path))).lastModified().toUTC();
        // Verbose mode appends tab-separated columns: the upper-case UUID, the time with a fixed
        // +0000 offset, then the path.
        text += u'\t' + uuid.toUpper() + u'\t' + registered.toString(u"yyyy-MM-dd HH:mm:ss"_s) +
                u" +0000\t"_s + plugIn.path;
    }
    return text + u'\n';
}

std::optional<Options> parseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Every argument must be a short-option cluster such as "-mAv"; a bare word, a lone "-" or
        // a long option makes the whole command a usage error.
        if (!argument.startsWith(u'-') || argument.size() < 2 || argument.startsWith(u"--"_s))
            return std::nullopt;
        for (qsizetype c = 1; c < argument.size(); ++c) {
            switch (argument.at(c).unicode()) {
            case u'm':
                options.match = true;
                break;
            case u'A':
                options.allVersions = true;
                break;
            case u'v':
                options.verbose = true;
                break;
            // -D is accepted and has no effect.
            case u'D':
                break;
            case u'p':
            case u'i': {
                // -p and -i take the next argument as their value, so they must end their cluster:
                // "-vp point" works, while "-pv point" and a trailing -p with no value are
                // rejected.
                if (c != argument.size() - 1 || i + 1 >= arguments.size())
                    return std::nullopt;
                const QString value = arguments.at(++i);
                if (argument.at(c) == u'p')
                    options.points += value.split(u',', Qt::SkipEmptyParts);
                else
                    options.identifier = value;
                break;
            }
            default:
                return std::nullopt;
            }
        }
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    return StandIn::run(argc, argv, [](const SystemRoot &root, const QStringList &command) {
        const std::optional<Options> options = parseOptions(command);
        // Match mode is the only one supported, so a command without -m is a usage error with
        // status 64.
        if (!options || !options->match)
            return StandIn::fail(u"usage: pluginkit -m [-A] [-v] [-p extension-point,...] [-i identifier]"_s,
                                 64);

        // Elections come from the PlugInElections dictionary of the root's settings, keyed by
        // plug-in identifier.
        const QVariantMap elections = StandIn::settings(root).value(u"PlugInElections"_s).toMap();
        QSet<QString> listed;
        QString output;
        for (const PlugIn &plugIn : registeredPlugIns(root)) {
            if (!options->points.isEmpty() && !options->points.contains(plugIn.point))
                continue;
            if (!options->identifier.isEmpty() && plugIn.identifier != options->identifier)
                continue;
            // Without -A only one version of each plug-in is shown.
            if (!options->allVersions && listed.contains(plugIn.identifier))
                continue;
            // The identifier is recorded only after both filters pass, so a copy that was filtered
            // out does not hide a later copy.
            listed.insert(plugIn.identifier);
            output += line(root, plugIn, electionMark(elections, plugIn.identifier), options->verbose);
        }
        // The whole listing is written at once; when nothing matches, the output is empty and the
        // status is still 0.
        StandIn::writeOut(output.toUtf8());
        return 0;
    });
}
