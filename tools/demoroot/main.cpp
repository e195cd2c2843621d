// tessivo-make-demo-root: writes a Mac-like system root for the demo and the end-to-end tests.

#include "DemoContent.h"
#include "DemoSigner.h"
#include "DemoStandIns.h"
#include "DemoTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Marks a folder as written by this tool, so that a second run may replace it.
const QString markerName = u".tessivo-demo-root"_s;

const char usage[] =
    "usage: tessivo-make-demo-root [--home /Users/NAME] [--anchor-file FILE] [--size GRANTSxAPPS] DIR\n"
    "Writes a Mac-like system root into DIR (created; an earlier demo root there is replaced, any other\n"
    "non-empty folder is refused). The home folder is /Users/demo unless --home names another.\n"
    "The apps are signed under a test root made for this run; its SHA-256 fingerprint is written to\n"
    "FILE, by default to DIR's sibling <DIR name>.anchor. Pass it to the app as the signing anchor.\n"
    "--size 2000x400 adds made-up apps until the TCC databases hold 2000 grants over 400 app bundles.\n";

struct Options
{
    QString directory;
    QString home = QString::fromUtf16(DemoContent::defaultHome);
    QString anchorFile;
    /// Grants and apps in all; none: the fixed content alone.
    std::optional<std::pair<int, int>> size;
};

/// "GRANTSxAPPS", two positive whole numbers.
std::optional<std::pair<int, int>> sizeOf(const QString &text)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    bool grantsOk = false;
    bool appsOk = false;
    const int grants = parts[0].toInt(&grantsOk);
    const int apps = parts[1].toInt(&appsOk);
    if (!grantsOk || !appsOk || grants <= 0 || apps <= 0 || grants > 100'000 || apps > 10'000)
        return std::nullopt;
    return std::pair{grants, apps};
}

int fail(const QString &message, int status = 1)
{
    std::fprintf(stderr, "tessivo-make-demo-root: %s\n", qPrintable(message));
    return status;
}

std::optional<Options> parse(const QStringList &arguments, QString &error)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--home"_s || argument == u"--anchor-file"_s || argument == u"--size"_s) {
            if (i + 1 >= arguments.size()) {
                error = argument + u" needs a value"_s;
                return std::nullopt;
            }
            const QString value = arguments.at(++i);
            if (argument == u"--size"_s) {
                options.size = sizeOf(value);
                if (!options.size) {
                    error = u"--size is GRANTSxAPPS (such as 2000x400), not "_s + value;
                    return std::nullopt;
                }
            } else {
                (argument == u"--home"_s ? options.home : options.anchorFile) = value;
            }
        } else if (argument.startsWith(u'-') || !options.directory.isEmpty()) {
            error = u"unexpected argument "_s + argument;
            return std::nullopt;
        } else {
            options.directory = argument;
        }
    }
    if (options.directory.isEmpty()) {
        error = u"no folder given"_s;
        return std::nullopt;
    }
    const QString cleanHome = QDir::cleanPath(options.home);
    if (!cleanHome.startsWith(u"/Users/"_s) || cleanHome.count(u'/') != 2 || cleanHome != options.home) {
        error = u"--home must be /Users/ followed by one name"_s;
        return std::nullopt;
    }
    options.directory = QDir::cleanPath(QFileInfo(options.directory).absoluteFilePath());
    if (options.anchorFile.isEmpty()) {
        const QFileInfo directory(options.directory);
        options.anchorFile = directory.dir().filePath(directory.fileName() + u".anchor"_s);
    }
    return options;
}

// Creates an empty folder for the root. Only a folder that this tool wrote before is emptied first, so a
// mistyped path never costs anyone their files.
void prepareFolder(const QString &path)
{
    QDir directory(path);
    if (directory.exists() &&
        !directory.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!QFileInfo::exists(directory.filePath(markerName)))
            throw DemoRootError(path + u" is not empty and holds no demo root; name a new or empty folder"_s);
        if (!directory.removeRecursively())
            throw DemoRootError(u"cannot remove the earlier demo root in "_s + path);
    }
    if (!QDir().mkpath(path))
        throw DemoRootError(u"cannot create "_s + path);
    QFile marker(directory.filePath(markerName));
    if (!marker.open(QIODevice::WriteOnly) ||
        marker.write("A demo system root written by tessivo-make-demo-root.\n") < 0)
        throw DemoRootError(u"cannot write "_s + marker.fileName());
}

QStringList standInExecutables()
{
    QStringList executables;
    for (const char16_t *executable : demoStandInExecutables)
        executables.append(QString::fromUtf16(executable));
    return executables;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        std::fputs(usage, stdout);
        return 0;
    }
    QString error;
    const std::optional<Options> options = parse(arguments, error);
    if (!options) {
        std::fputs(usage, stderr);
        return fail(error, 64);
    }

    try {
        // Before anything is written: a size that cannot be made leaves the folder as it was.
        const QList<DemoContent::GeneratedApp> generated =
            options->size ? DemoContent::generatedApps(options->size->first, options->size->second)
                          : QList<DemoContent::GeneratedApp>();
        prepareFolder(options->directory);
        const DemoTree tree(options->directory, options->home);
        const auto signer = std::make_unique<DemoSigner>();
        DemoContent::writePermissionRecords(tree, generated);
        DemoContent::writeApps(tree, signer.get(), generated);
        DemoContent::installStandIns(tree, standInExecutables());

        QFile anchor(options->anchorFile);
        const QByteArray fingerprint = signer->anchorFingerprint().toLatin1() + '\n';
        if (!anchor.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            anchor.write(fingerprint) != fingerprint.size())
            throw DemoRootError(u"cannot write the anchor file "_s + options->anchorFile);
    } catch (const std::exception &exception) {
        return fail(QString::fromUtf8(exception.what()));
    }
    std::printf("Demo root written to %s (home %s); signing anchor in %s\n", qPrintable(options->directory),
                qPrintable(options->home), qPrintable(options->anchorFile));
    return 0;
}
