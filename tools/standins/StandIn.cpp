#include "StandIn.h"

#include "platform/Bundle.h"
#include "platform/Plist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace StandIn {

std::optional<SystemRoot> servedRoot(const QStringList &arguments)
{
    // Both forms of the option count, "--system-root DIR" and "--system-root=DIR";
    // SystemRoot::fromArguments then parses the value itself.
    const bool rootNamed = std::any_of(arguments.cbegin(), arguments.cend(), [](const QString &argument) {
        return argument == u"--system-root"_s || argument.startsWith(u"--system-root="_s);
    });
    // The location fallback below runs only when neither the option nor the environment variable
    // names a root.
    if (rootNamed || !qEnvironmentVariableIsEmpty("TESSIVO_SYSTEM_ROOT"))
        return SystemRoot::fromArguments(arguments);

    const QString started = arguments.value(0);
    // An absolute argv[0] is used as started, so a link placed inside a root serves that root; a
    // relative argv[0] falls back to Qt's resolved application path.
    const QString executablePath =
        QFileInfo(started).isAbsolute() ? started : QCoreApplication::applicationFilePath();
    const QString folder = QFileInfo(QDir::cleanPath(executablePath)).path();
    const QString binSuffix = u"/usr/bin"_s;
    if (!folder.endsWith(binSuffix))
        return std::nullopt;
    // Example: /demo/usr/bin/pluginkit gives the folder /demo/usr/bin and the root /demo, while a
    // tool in /usr/bin leaves an empty root that becomes "/".
    const QString root = folder.chopped(binSuffix.size());
    // The synthetic option replaces argv[0], and the original arguments after it follow unchanged
    // so other options still reach fromArguments.
    return SystemRoot::fromArguments(QStringList{u"--system-root"_s, root.isEmpty() ? u"/"_s : root} +
                                     arguments.mid(1));
}

QVariantMap settings(const SystemRoot &root)
{
    // The read is capped at maxPropertyListSize; a failed read, a parse failure or a top level
    // that is not a dictionary all yield an empty map.
    const Result<QByteArray> data = root.readFile(QString::fromUtf16(settingsPath), maxPropertyListSize);
    if (!data)
        return {};
    const Result<QVariant> plist = Plist::parse(*data);
    return plist && plist->typeId() == QMetaType::QVariantMap ? plist->toMap() : QVariantMap();
}

QStringList findBundles(const SystemRoot &root, const QStringList &folders, const QStringList &suffixes)
{
    QStringList bundles;
    for (const QString &folder : folders) {
        // A folder that matches a suffix is recorded and its descendants are skipped, so bundles
        // nested inside it are not listed; files are never recorded.
        root.walk(folder, [&](const SystemRoot::WalkEntry &entry) {
            if (!entry.isFolder)
                return SystemRoot::WalkStep::Continue;
            for (const QString &suffix : suffixes) {
                if (entry.path.endsWith(suffix)) {
                    bundles.append(entry.path);
                    return SystemRoot::WalkStep::SkipDescendants;
                }
            }
            return SystemRoot::WalkStep::Continue;
        });
    }
    return bundles;
}

std::optional<QVariantMap> infoDictionary(const SystemRoot &root, const QString &bundlePath)
{
    const auto bundle = Bundle::load(root, bundlePath);
    if (!bundle)
        return std::nullopt;
    return bundle->infoDictionary();
}

std::optional<QString> string(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // Only a genuine string passes; a number or other value that QVariant could convert to text
    // yields nullopt.
    return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
}

int run(int argc, char *argv[], const std::function<int(const SystemRoot &, const QStringList &)> &body)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const std::optional<SystemRoot> root = servedRoot(arguments);
    if (!root)
        return fail(u"no system root: pass --system-root DIR or set TESSIVO_SYSTEM_ROOT"_s, 64);
    // The body gets only the tool's own command words, without the program name or the root
    // options.
    return body(*root, SystemRoot::withoutRootOptions(arguments.mid(1)));
}

void writeOut(const QByteArray &bytes)
{
    // Bytes go to stdout unchanged, with no newline added.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString &message, int exitCode)
{
    // The tool name is the file name of argv[0], so a renamed copy reports under its new name.
    const QString tool = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    std::fprintf(stderr, "%s: %s\n", qPrintable(tool), qPrintable(message));
    return exitCode;
}

} // namespace StandIn
