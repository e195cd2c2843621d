/*
 * Builds the list of installed extensions from five sources: pluginkit's listing of app
 * extensions, systemextensionsctl's listing of system extensions, apps in the two Applications
 * folders whose Info.plist declares a Dock tile plug-in, the Finder quick-action settings exported
 * by defaults, and Spotlight importers. `inventory` reads the sources in that order into one hash
 * keyed by "type label|owner", so a later source replaces an earlier entry with the same key, and
 * then sorts the result by type order and display name. Tools run through `runTool`, which turns a
 * failed start, a stop, text that is not UTF-8 or an abnormal exit into a problem text; a source's
 * problem is recorded and the other sources still run. All sources of one inventory read their
 * Info.plists through one shared `InfoPlistCache`.
 */
#include "ExtensionScanner.h"

#include "RecordJson.h"

#include "platform/BoundedText.h"
#include "platform/Bundle.h"
#include "platform/InfoPlistCache.h"
#include "platform/Plist.h"
#include "platform/ProcessRunner.h"
#include "platform/TextOrder.h"

#include <QMap>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Absolute paths, so the tools run do not depend on the search path.
const QString pluginkitPath = u"/usr/bin/pluginkit"_s;
const QString systemExtensionsCtlPath = u"/usr/bin/systemextensionsctl"_s;
const QString defaultsPath = u"/usr/bin/defaults"_s;

const QString dockTilesLabel = u"Dock Tiles"_s;
// These order values share one scale with the categories below: Actions 1, Camera 2, Dock Tiles 3,
// Driver 4, File Providers 5, File System 6, Finder 7, Network 8, Photos 9, Quick Look 10, Sharing
// 11, Spotlight 12, Audio 13. The scale fixes where each group appears in the sorted inventory.
constexpr int dockTilesOrder = 3;
const QString finderLabel = u"Finder"_s;
constexpr int finderOrder = 7;
const QString spotlightLabel = u"Spotlight"_s;
constexpr int spotlightOrder = 12;
const QString fileProvidersLabel = u"File Providers"_s;

// Strips only spaces and tabs, unlike `QString::trimmed`. For example, "\t /A.appex \t" becomes
// "/A.appex".
QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// The part after the last ".", or the whole text without one.
QString lastDotPart(const QString &text)
{
    // `lastIndexOf` returns -1 when there is no dot, so `mid(0)` keeps the whole text. For
    // example, "com.example.Tool" gives "Tool".
    return text.mid(text.lastIndexOf(u'.') + 1);
}

QString fileName(const QString &path)
{
    // "/a/b.mdimporter" gives "b.mdimporter"; a path without "/" is returned whole.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot must come after the first character, so ".hidden" stays whole, while
    // "Foo.mdimporter" gives "Foo".
    return dot > 0 ? name.left(dot) : name;
}

QString appDisplayName(const QString &appPath)
{
    QString name = displayNameAtPath(appPath);
    // "Tool.app" is shown as "Tool".
    if (name.endsWith(u".app"_s))
        name.chop(4);
    return name;
}

std::optional<QString> stringValue(const QVariantMap &map, const QString &key)
{
    // Only values of string type count; a number or array under the key gives no value rather than
    // a converted text. A string kept is passed through `BoundedText::bounded`.
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return BoundedText::bounded(value.toString());
}

QVariantMap mapValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // A missing or non-dictionary value reads as an empty map, so absent Finder settings yield no
    // entries instead of an error.
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

std::optional<QString> stringInMap(const QVariantMap &map, const QString &mapKey, const QString &key)
{
    const QVariant inner = map.value(mapKey);
    if (inner.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return stringValue(inner.toMap(), key);
}

QStringList nonEmptyLines(const QString &text)
{
    // Wholly empty lines are dropped, so "\n\n" gives none; lines of spaces are kept.
    return text.split(u'\n', Qt::SkipEmptyParts);
}

QString quoted(const QString &tool)
{
    // Wraps the tool path in curly quotes for the problem texts.
    return u"\u201C"_s + tool + u"\u201D"_s;
}

/// Why a tool's source is missing when the tool printed text of which nothing could be read.
QString unreadableOutput(const QString &tool)
{
    return u"%1 printed nothing that could be read."_s.arg(quoted(tool));
}

/// Whether a listing of `systemextensionsctl list` has the lines every listing has: a count line at least,
/// also where there is no extension.
bool isSystemExtensionsListing(const QStringList &lines)
{
    // One marker line is enough: a listing of only "0 extension(s)" passes.
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(u"---"_s) || line.startsWith(u"enabled"_s) || line.endsWith(u"extension(s)"_s);
    });
}

} // namespace

QJsonObject InstalledExtension::toJson() const
{
    QJsonObject object{
        {u"id"_s, id},
        {u"extensionBundleID"_s, extensionBundleID},
        {u"displayName"_s, displayName},
        {u"typeLabel"_s, typeLabel},
        {u"typeOrder"_s, typeOrder},
        {u"isEnabled"_s, isEnabled},
        {u"appexPath"_s, appexPath},
    };
    // Parent keys are written only when present.
    RecordJson::putOptional(object, u"parentAppPath"_s, parentAppPath);
    RecordJson::putOptional(object, u"parentBundleID"_s, parentBundleID);
    return object;
}

size_t qHash(const InstalledExtension &extension, size_t seed)
{
    // Each optional field adds its presence flag next to its value, so an absent parent and an
    // empty one hash differently.
    return qHashMulti(seed, extension.id, extension.extensionBundleID, extension.displayName,
                      extension.typeLabel, extension.typeOrder, extension.parentAppPath.has_value(),
                      extension.parentAppPath.value_or(QString()), extension.parentBundleID.has_value(),
                      extension.parentBundleID.value_or(QString()), extension.isEnabled, extension.appexPath);
}

ExtensionScanner::ExtensionScanner(SystemRoot root, const ProcessRunner &runner)
    : m_root(std::move(root)), m_runner(runner)
{
}

const QHash<QString, ExtensionScanner::Category> &ExtensionScanner::appexCategories()
{
    // Built once, on the first call. Several extension points share one category: the five
    // network-extension points all give "Network Extensions" with order 8, so `addPlugIns` merges
    // them under one key per owner.
    static const QHash<QString, Category> categories = [] {
        const Category actions{u"Actions"_s, 1};
        const Category fileProviders{fileProvidersLabel, 5};
        const Category network{u"Network Extensions"_s, 8};
        const Category audio{u"Audio Plug-ins"_s, 13};
        return QHash<QString, Category>{
            {u"com.apple.services"_s, actions},
            {u"com.apple.ui-services"_s, actions},
            {u"com.apple.fileprovider-nonui"_s, fileProviders},
            {u"com.apple.fileprovider-actionsui"_s, fileProviders},
            {u"com.apple.FinderSync"_s, fileProviders},
            {u"com.apple.fskit.fsmodule"_s, {u"File System Extensions"_s, 6}},
            {u"com.apple.share-services"_s, {u"Sharing"_s, 11}},
            {u"com.apple.photo-editing"_s, {u"Photos Editing"_s, 9}},
            {u"com.apple.quicklook.preview"_s, {u"Quick Look"_s, 10}},
            {u"com.apple.networkextension.packet-tunnel"_s, network},
            {u"com.apple.networkextension.app-proxy"_s, network},
            {u"com.apple.networkextension.filter-data"_s, network},
            {u"com.apple.networkextension.filter-packet"_s, network},
            {u"com.apple.networkextension.dns-proxy"_s, network},
            {u"com.apple.AudioUnit"_s, audio},
            {u"com.apple.AudioUnit-UI"_s, audio},
        };
    }();
    return categories;
}

const QSet<QString> &ExtensionScanner::appsOnlyCategories()
{
    // Extensions of these categories are listed only when they come from one of the Applications
    // folders.
    static const QSet<QString> labels{u"Quick Look"_s};
    return labels;
}

const QHash<QString, ExtensionScanner::Category> &ExtensionScanner::systemCategories()
{
    // Each key is matched as a substring of the "---" header lines in the systemextensionsctl
    // listing.
    static const QHash<QString, Category> categories{
        {u"driver_extension"_s, {u"Driver Extensions"_s, 4}},
        {u"cmio"_s, {u"Camera Extensions"_s, 2}},
        {u"network_extension"_s, {u"Network Extensions"_s, 8}},
    };
    return categories;
}

QList<InstalledExtension> ExtensionScanner::scan() const
{
    // Drops the problems and reads Info.plists through a cache that lasts only for this call.
    return inventory().extensions;
}

ExtensionScanner::Inventory ExtensionScanner::inventory(InfoPlistCache *infoPlists) const
{
    InfoPlistCache ownInfoPlists;
    // Without a caller's cache, a local one serves this inventory and is discarded at the end of
    // the call.
    InfoPlistCache &scanInfoPlists = infoPlists ? *infoPlists : ownInfoPlists;
    Inventory inventory;
    const auto note = [&inventory](const QString &source, const std::optional<QString> &problem) {
        if (problem)
            inventory.problems.append(SourceProblem{source, *problem});
    };
    QHash<QString, InstalledExtension> entries;
    // Plug-ins go in first, so an entry from a later source with the same key replaces theirs.
    note(u"Plug-in extensions"_s, addPlugIns(entries, scanInfoPlists));

    QList<InstalledExtension> later;
    ToolRun systemListing = runTool(systemExtensionsCtlPath, {u"list"_s});
    // Output may come with a problem, for example after an abnormal exit, and is still parsed.
    if (systemListing.output) {
        const QStringList lines = nonEmptyLines(*systemListing.output);
        // Marked unreadable only when nothing else went wrong and some line was printed. In that
        // case no line begins with "---", so the parse that follows yields nothing.
        if (!systemListing.problem && !lines.isEmpty() && !isSystemExtensionsListing(lines))
            systemListing.problem = unreadableOutput(systemExtensionsCtlPath);
        later += parseSystemExtensions(*systemListing.output);
    }
    note(u"System extensions"_s, systemListing.problem);
    later += scanDockTiles(&scanInfoPlists);
    std::optional<QString> finderProblem;
    later += finderQuickActions(finderProblem);
    note(u"Finder quick actions"_s, finderProblem);
    later += scanSpotlightImporters(&scanInfoPlists);
    for (InstalledExtension &entry : later)
        entries.insert(entry.id, std::move(entry));

    // Ties keep the order of their keys, so the same inventory always reads the same.
    QMap<QString, InstalledExtension> byKey;
    // QHash iteration order is not fixed, so the entries pass through a key-ordered map before the
    // stable sort.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        byKey.insert(it.key(), it.value());
    QList<InstalledExtension> &result = inventory.extensions;
    result = byKey.values();
    // Sorts by type order first, then by display name using locale-aware, case-insensitive
    // comparison.
    std::stable_sort(result.begin(), result.end(),
                     [](const InstalledExtension &a, const InstalledExtension &b) {
                         if (a.typeOrder != b.typeOrder)
                             return a.typeOrder < b.typeOrder;
                         return TextOrder::compareLocalizedCaseInsensitive(a.displayName, b.displayName) < 0;
                     });
    return inventory;
}

std::optional<QString> ExtensionScanner::addPlugIns(QHash<QString, InstalledExtension> &entries,
                                                    InfoPlistCache &infoPlists) const
{
    const ToolRun listing = runTool(pluginkitPath, {u"-m"_s, u"-A"_s, u"-v"_s});
    // No output at all means that the tool did not start, was stopped, or printed text that is not
    // UTF-8; the reason is returned.
    if (!listing.output)
        return listing.problem;
    // The trailing slash keeps a sibling folder such as "~/ApplicationsOld" from matching the
    // prefix test below.
    const QString homeApplications = m_root.homeDirectory() + u"/Applications/"_s;
    const QStringList lines = nonEmptyLines(*listing.output);
    bool anyLineRead = false;
    for (const QString &line : lines) {
        const std::optional<RawAppex> raw = parseRawLine(line);
        if (!raw)
            continue;
        // Set for any line that parses, even one skipped below, because such a line shows the
        // listing was readable.
        anyLineRead = true;
        // A missing Info.plist, or one that declares no extension point, skips the extension.
        const std::optional<QString> point = extensionPoint(raw->path, &infoPlists);
        if (!point)
            continue;
        // Extension points not in the category table are not listed.
        const auto category = appexCategories().constFind(*point);
        if (category == appexCategories().cend())
            continue;
        // The system's own file providers and Finder Sync extensions are not the user's concern.
        if (category->typeLabel == fileProvidersLabel && raw->identifier.startsWith(u"com.apple."_s))
            continue;
        if (appsOnlyCategories().contains(category->typeLabel) &&
            !raw->path.startsWith(u"/Applications/"_s) && !raw->path.startsWith(homeApplications))
            continue;

        const Owner owner = resolveOwner(raw->path, raw->identifier, &infoPlists);
        // Keyed by category and owning app, so all of an app's extensions in one category make one
        // entry. Without an owning app, the extension identifier is used.
        const QString key = category->typeLabel + u'|' + owner.appPath.value_or(raw->identifier);
        bool enabled = raw->enabled;
        if (const auto earlier = entries.constFind(key); earlier != entries.cend())
            enabled = earlier->isEnabled || enabled;
        entries.insert(key, InstalledExtension{key, raw->identifier, owner.name, category->typeLabel,
                                               category->typeOrder, owner.appPath, owner.bundleID, enabled,
                                               raw->path});
    }
    // Lines that are no extension are skipped one by one; a listing of nothing else was not read at all.
    if (!listing.problem && !lines.isEmpty() && !anyLineRead)
        return unreadableOutput(pluginkitPath);
    // Can carry a problem from `runTool` even though the lines were used.
    return listing.problem;
}

std::optional<QString> ExtensionScanner::run(const QString &executable, const QStringList &arguments) const
{
    // The output only; any problem text is dropped.
    return runTool(executable, arguments).output;
}

ExtensionScanner::ToolRun ExtensionScanner::runTool(const QString &executable,
                                                    const QStringList &arguments) const
{
    const ProcessRunner::Outcome outcome = m_runner.run(executable, arguments);
    const QString tool = quoted(executable);
    if (!outcome.started)
        return {std::nullopt, u"%1 could not be started (%2)."_s.arg(tool, outcome.errorText)};
    // A tool stopped at the time limit or the output cap leaves a listing that is not whole; the runner
    // says which.
    if (outcome.stopped)
        return {std::nullopt, outcome.errorText};
    // Stateless decoding of the whole buffer: any invalid byte sequence rejects all of the output
    // rather than replacing it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(outcome.standardOutput);
    if (decoder.hasError())
        return {std::nullopt, u"%1 printed text that is not UTF-8."_s.arg(tool)};
    // What a tool printed is used whatever its status; one that crashed, or failed and printed nothing,
    // is named all the same.
    if (outcome.exitCode < 0)
        return {text, u"%1 did not end normally (%2)."_s.arg(tool, outcome.errorText)};
    // A nonzero status with output is not a problem: status 1 with a listing gives that listing
    // and no problem text.
    if (outcome.exitCode != 0 && text.isEmpty())
        return {text, u"%1 failed with exit status %2."_s.arg(tool).arg(outcome.exitCode)};
    return {text, std::nullopt};
}

std::optional<ExtensionScanner::RawAppex> ExtensionScanner::parseRawLine(const QString &line)
{
    // Fields are tab-separated; the path is the last field and the marks and identifier are in the
    // first.
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 4)
        return std::nullopt;
    const QString path = trimmedOfSpacesAndTabs(fields.last());
    if (!path.endsWith(u".appex"_s))
        return std::nullopt;
    // For example, a first field "+    com.example.Ext(1.0)" splits into "+" and
    // "com.example.Ext(1.0)". The last piece is the identifier, and the pieces before it are
    // marks.
    QStringList pieces = fields.first().split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString identifier = pieces.takeLast();
    // A "-" mark means the user switched the extension off; any other mark, or none, means on.
    const bool enabled = !pieces.join(QString()).contains(u'-');
    // Cuts a version in parentheses: "com.example.Ext(1.0)" becomes "com.example.Ext". A piece
    // starting with "(" becomes empty and the line is rejected.
    if (const qsizetype parenthesis = identifier.indexOf(u'('); parenthesis >= 0)
        identifier.truncate(parenthesis);
    if (identifier.isEmpty())
        return std::nullopt;
    return RawAppex{BoundedText::bounded(identifier), enabled, path};
}

std::optional<QVariantMap> ExtensionScanner::contentsInfo(const QString &bundlePath,
                                                          InfoPlistCache *infoPlists) const
{
    // A missing or unreadable Info.plist gives no dictionary.
    const Result<QByteArray> data =
        Bundle::readInfoPlist(m_root, SystemRoot::join(bundlePath, u"Contents/Info.plist"_s), infoPlists);
    if (!data)
        return std::nullopt;
    const Result<QVariant> plist = Plist::parse(*data);
    // A plist whose root is not a dictionary counts as unreadable.
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return plist->toMap();
}

std::optional<QString> ExtensionScanner::extensionPoint(const QString &appexPath,
                                                        InfoPlistCache *infoPlists) const
{
    const std::optional<QVariantMap> info = contentsInfo(appexPath, infoPlists);
    if (!info)
        return std::nullopt;
    // The `NSExtension` key wins where both keys are present; `EXAppExtensionAttributes` is tried
    // only when it gives no text.
    if (auto point = stringInMap(*info, u"NSExtension"_s, u"NSExtensionPointIdentifier"_s))
        return point;
    return stringInMap(*info, u"EXAppExtensionAttributes"_s, u"EXExtensionPointIdentifier"_s);
}

ExtensionScanner::Owner ExtensionScanner::resolveOwner(const QString &appexPath,
                                                       const QString &fallbackBundleID,
                                                       InfoPlistCache *infoPlists) const
{
    const QStringList components = appexPath.split(u'/', Qt::SkipEmptyParts);
    // Walks from the end, so the innermost enclosing app is the owner:
    // ".../A.app/Contents/PlugIns/B.app/Contents/PlugIns/C.appex" gives ".../B.app". A component
    // ending in ".appex" does not end in ".app".
    for (qsizetype i = components.size() - 1; i >= 0; --i) {
        if (!components.at(i).endsWith(u".app"_s))
            continue;
        const QString joined = components.mid(0, i + 1).join(u'/');
        // Splitting drops the leading "/", so it is put back for absolute paths.
        const QString appPath = appexPath.startsWith(u'/') ? u'/' + joined : joined;
        return Owner{appDisplayName(appPath), appPath, Bundle::identifier(m_root, appPath, infoPlists)};
    }
    // With no enclosing app, the bundle's own display name is tried first, then its bundle name,
    // and then the last dot part of the fallback identifier.
    if (const std::optional<QVariantMap> info = contentsInfo(appexPath, infoPlists)) {
        std::optional<QString> name = stringValue(*info, u"CFBundleDisplayName"_s);
        if (!name)
            name = stringValue(*info, u"CFBundleName"_s);
        if (name)
            return Owner{*name, std::nullopt, std::nullopt};
    }
    return Owner{lastDotPart(fallbackBundleID), std::nullopt, std::nullopt};
}

QList<InstalledExtension> ExtensionScanner::parseSystemExtensions(const QString &text)
{
    QList<InstalledExtension> result;
    std::optional<Category> current;
    // Each "---" header sets the category for the lines below it. Lines before any header, or
    // below a header that names no known category, are skipped, and so are the column and count
    // lines.
    for (const QString &line : nonEmptyLines(text)) {
        if (line.startsWith(u"---"_s)) {
            current.reset();
            for (auto it = systemCategories().cbegin(); it != systemCategories().cend(); ++it) {
                if (line.contains(it.key())) {
                    current = it.value();
                    break;
                }
            }
            continue;
        }
        if (!current || line.startsWith(u"enabled"_s) || line.endsWith(u"extension(s)"_s))
            continue;
        const QStringList fields = line.split(u'\t');
        // A row needs five tab fields: field 0 holds the enabled mark, field 3 the bundle
        // identifier with its version, and field 4 the name.
        if (fields.size() < 5)
            continue;
        // Only a "*" mark counts as enabled; an empty or blank first field counts as off.
        const bool enabled = trimmedOfSpacesAndTabs(fields.at(0)) == u"*"_s;
        QString bundleID = fields.at(3);
        // "com.example.Driver (1.2/3)" becomes "com.example.Driver".
        if (const qsizetype version = bundleID.indexOf(u" ("_s); version >= 0)
            bundleID.truncate(version);
        bundleID = BoundedText::bounded(bundleID);
        if (bundleID.isEmpty())
            continue;
        QString name = BoundedText::bounded(trimmedOfSpacesAndTabs(fields.at(4)));
        // An empty name falls back to the bundle identifier.
        if (name.isEmpty())
            name = bundleID;
        // System extensions have no app path or extension path; the bundle identifier also stands
        // in as the parent bundle identifier.
        result.append(InstalledExtension{current->typeLabel + u'|' + bundleID, bundleID, name,
                                         current->typeLabel, current->typeOrder, std::nullopt, bundleID,
                                         enabled, QString()});
    }
    return result;
}

QStringList ExtensionScanner::applicationsFolders() const
{
    // Only these two folders are searched, at their top level.
    return {u"/Applications"_s, m_root.homeDirectory() + u"/Applications"_s};
}

QList<InstalledExtension> ExtensionScanner::scanDockTiles(InfoPlistCache *infoPlists) const
{
    QList<InstalledExtension> result;
    for (const QString &folder : applicationsFolders()) {
        // A folder that cannot be listed is skipped and reports no problem.
        const Result<QStringList> names = m_root.listFolder(folder);
        if (!names)
            continue;
        for (const QString &name : *names) {
            if (!name.endsWith(u".app"_s))
                continue;
            const QString appPath = SystemRoot::join(folder, name);
            const std::optional<QVariantMap> info = contentsInfo(appPath, infoPlists);
            // Only the presence of the key counts; its value is not read.
            if (!info || !info->contains(u"NSDockTilePlugIn"_s))
                continue;
            // Without a bundle identifier, the app path stands in for it. Dock tiles are always
            // listed as enabled.
            const QString identifier = stringValue(*info, u"CFBundleIdentifier"_s).value_or(appPath);
            result.append(InstalledExtension{dockTilesLabel + u'|' + appPath, identifier,
                                             appDisplayName(appPath), dockTilesLabel, dockTilesOrder, appPath,
                                             identifier, true, QString()});
        }
    }
    return result;
}

QList<InstalledExtension> ExtensionScanner::scanFinderQuickActions() const
{
    std::optional<QString> problem;
    // Drops the problem text.
    return finderQuickActions(problem);
}

QList<InstalledExtension> ExtensionScanner::finderQuickActions(std::optional<QString> &problem) const
{
    // `defaults export` with "-" writes the domain as a plist to standard output.
    const ToolRun settingsRun = runTool(defaultsPath, {u"export"_s, u"pbs"_s, u"-"_s});
    problem = settingsRun.problem;
    const std::optional<QString> &text = settingsRun.output;
    // Empty or missing output yields nothing, and the problem stays as `runTool` set it.
    if (!text || text->isEmpty())
        return {};
    const Result<QVariant> plist = Plist::parse(text->toUtf8());
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        // A parse failure is reported only when no earlier problem names the cause.
        if (!problem)
            problem = unreadableOutput(defaultsPath);
        return {};
    }
    const QVariantMap settings = plist->toMap();
    const QVariantMap active = mapValue(settings, u"FinderActive"_s);
    const QVariantMap ordering = mapValue(settings, u"FinderOrdering"_s);

    // A key may appear in either dictionary. A key found only in the ordering has no Bool value in
    // the active dictionary and so counts as enabled.
    QStringList keys = active.keys() + ordering.keys();
    keys.removeDuplicates();
    QList<InstalledExtension> result;
    for (const QString &key : std::as_const(keys)) {
        // Every "APPEXTENSION-" occurrence is removed: "APPEXTENSION-com.example.Act" becomes
        // "com.example.Act".
        const QString identifier = BoundedText::bounded(QString(key).remove(u"APPEXTENSION-"_s));
        const QVariant activeValue = active.value(key);
        const bool enabled = activeValue.typeId() == QMetaType::Bool ? activeValue.toBool() : true;
        result.append(InstalledExtension{finderLabel + u'|' + identifier, identifier,
                                         finderQuickActionName(identifier), finderLabel, finderOrder,
                                         std::nullopt, std::nullopt, enabled, QString()});
    }
    return result;
}

QString ExtensionScanner::finderQuickActionName(const QString &identifier)
{
    static const QHash<QString, QString> fixedNames{
        {u"com.apple.finder.CreatePDFQuickAction"_s, u"Create PDF"_s},
        {u"com.apple.finder.MarkupQuickAction"_s, u"Markup"_s},
        {u"com.apple.finder.RotateQuickAction"_s, u"Rotate"_s},
        {u"com.apple.finder.TrimQuickAction"_s, u"Trim"_s},
        {u"com.apple.finder.RemoveBackgroundQuickAction"_s, u"Remove Background"_s},
        {u"is.workflow.actions.image.convert.finder"_s, u"Convert Image"_s},
    };
    // Known identifiers get fixed names, and the rest are derived from the identifier.
    if (const auto fixed = fixedNames.constFind(identifier); fixed != fixedNames.cend())
        return *fixed;
    QString name = identifier;
    // Removals run in order. For example, "com.example.finder.ResizeQuickAction" becomes
    // "com.example.ResizeQuickAction", then "com.example.Resize", and its last dot part gives
    // "Resize".
    name.remove(u".finder"_s).remove(u"QuickAction"_s).remove(u"com.apple.finder."_s);
    return lastDotPart(name);
}

QList<InstalledExtension> ExtensionScanner::scanSpotlightImporters(InfoPlistCache *infoPlists) const
{
    // Collects the ".mdimporter" entries of one folder; a missing folder adds nothing.
    const auto importersIn = [this](const QString &folder, QStringList &paths) {
        const Result<QStringList> names = m_root.listFolder(folder);
        if (!names)
            return;
        for (const QString &name : *names) {
            if (name.endsWith(u".mdimporter"_s))
                paths.append(folder + u'/' + name);
        }
    };

    QStringList importerPaths;
    // Importers inside the apps come first, then the system Library folder and then the home
    // Library folder. Because later entries replace earlier ones, this order decides which
    // importer path an owner keeps.
    for (const QString &folder : applicationsFolders()) {
        const Result<QStringList> names = m_root.listFolder(folder);
        if (!names)
            continue;
        for (const QString &name : *names) {
            if (name.endsWith(u".app"_s))
                importersIn(folder + u'/' + name + u"/Contents/Library/Spotlight"_s, importerPaths);
        }
    }
    importersIn(u"/Library/Spotlight"_s, importerPaths);
    importersIn(m_root.homeDirectory() + u"/Library/Spotlight"_s, importerPaths);

    // All importers of one owner make one entry, with the path of the last one found.
    QMap<QString, InstalledExtension> byKey;
    for (const QString &importerPath : std::as_const(importerPaths)) {
        // "/Library/Spotlight/Foo.mdimporter" gives "Foo", which is used when the importer has no
        // owning app or the app has no identifier.
        const QString fallback = withoutExtension(fileName(importerPath));
        const Owner owner = resolveOwner(importerPath, fallback, infoPlists);
        // Keyed by owning app, or by the importer's own path when it has none.
        const QString key = spotlightLabel + u'|' + owner.appPath.value_or(importerPath);
        byKey.insert(key,
                     InstalledExtension{key, owner.bundleID.value_or(fallback), owner.name, spotlightLabel,
                                        spotlightOrder, owner.appPath, owner.bundleID, true, importerPath});
    }
    // Ordered by key; `inventory` sorts the merged list again.
    return byKey.values();
}
