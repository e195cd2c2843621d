/*
 * Tests how SystemRoot maps logical paths under a root folder onto the host, resolves symbolic
 * links without leaving that folder, reports entries, reads, lists and walks. It also tests what
 * is built on SystemRoot: Bundle loading, InfoPlistCache's bound and RegisteredApplications. Each
 * test lays out files in a fresh FixtureRoot through logical paths and checks the results in
 * logical form. A default SystemRoot maps each path to itself, and it serves for the rows run
 * against the host's "/".
 */
#include "FixtureRoot.h"
#include "PlistBuilders.h"

#include "platform/Bundle.h"
#include "platform/InfoPlistCache.h"
#include "platform/RegisteredApplications.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// Lets SystemRoot::Entry serve as a QTest data column.
Q_DECLARE_METATYPE(SystemRoot::Entry)

class tst_SystemRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();
    void mapsLogicalPaths();
    void linksStayInsideTheRoot_data();
    void linksStayInsideTheRoot();
    void linkLoopReachesNothing();
    void entries_data();
    void entries();
    void readsAndLists();
    void walkSkipsHiddenAndDescendants();
    void walkReportsUnreadableFolders();
    void walkDeeperThanItHoldsFoldersOpen();
    void walkReportsAFolderReplacedWhileBelowIt();
    void bundleValues();
    void bundleExecutableNames_data();
    void bundleExecutableNames();
    void executableIsOpenedWhereItWasChecked_data();
    void executableIsOpenedWhereItWasChecked();
    void bundleFailures_data();
    void bundleFailures();
    void bundleIdentifierOfEachLayout_data();
    void bundleIdentifierOfEachLayout();
    void infoPlistCacheHoldsWithinItsBound();
    void registeredApplications();
};

void tst_SystemRoot::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("home");
    QTest::addRow("separate values") << QStringList{u"app"_s, u"--system-root"_s, u"/tmp"_s, u"--home"_s,
                                                   u"/Users/ann"_s}
                                     << u"/tmp"_s << u"/Users/ann"_s;
    // The trailing slash of the home path is dropped.
    QTest::addRow("equals form") << QStringList{u"--system-root=/tmp"_s, u"--home=/Users/bo/"_s} << u"/tmp"_s
                                 << u"/Users/bo"_s;
    QTest::addRow("home defaults to the login name")
        << QStringList{u"--system-root"_s, u"/tmp"_s} << u"/tmp"_s << u"/Users/"_s + qEnvironmentVariable("USER", u"user"_s);
}

void tst_SystemRoot::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, root);
    QFETCH(QString, home);
    const SystemRoot systemRoot = SystemRoot::fromArguments(arguments);
    // The root is compared with the canonical form of the path given.
    QCOMPARE(systemRoot.rootDirectory(), QFileInfo(root).canonicalFilePath());
    QCOMPARE(systemRoot.homeDirectory(), home);
}

void tst_SystemRoot::mapsLogicalPaths()
{
    FixtureRoot fixture;
    const SystemRoot &root = fixture.root();
    const QString base = root.rootDirectory();
    QCOMPARE(root.localPath(u"/Applications/Foo.app"_s), base + u"/Applications/Foo.app"_s);
    // "/" maps to the root folder itself, with no trailing slash.
    QCOMPARE(root.localPath(u"/"_s), base);
    // ".." cannot climb above the root, so /a/../../../etc ends at the root's etc.
    QCOMPARE(root.localPath(u"/a/../../../etc"_s), base + u"/etc"_s);
    QCOMPARE(root.logicalPath(base + u"/var/db"_s), u"/var/db"_s);
    // A host path outside the root has no logical path.
    QCOMPARE(root.logicalPath(u"/elsewhere"_s), std::nullopt);

    const SystemRoot mac;
    // A default SystemRoot maps every path to itself.
    QVERIFY(mac.isIdentity());
    QCOMPARE(mac.localPath(u"/Applications/Foo.app"_s), u"/Applications/Foo.app"_s);
}

void tst_SystemRoot::linksStayInsideTheRoot_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("canonical");
    // Each row pairs a link target with the logical path it must resolve to. An absolute target is
    // taken inside the root, and a relative one that climbs past the top stops at the root.
    QTest::addRow("absolute target") << u"/etc"_s << u"/etc"_s;
    QTest::addRow("relative target") << u"../Library"_s << u"/Library"_s;
    QTest::addRow("climbs above the root") << u"../../../../../../etc"_s << u"/etc"_s;
}

void tst_SystemRoot::linksStayInsideTheRoot()
{
    QFETCH(QString, target);
    QFETCH(QString, canonical);
    FixtureRoot fixture;
    fixture.writeFile(u"/etc/passwd"_s, "fixture\n");
    fixture.makeFolder(u"/Library"_s);
    fixture.makeLink(u"/Applications/link"_s, target);

    QCOMPARE(fixture.root().canonicalPath(u"/Applications/link"_s), canonical);
    // The link's local path stays below the root folder, however far its target points.
    QVERIFY(fixture.root().localPath(u"/Applications/link"_s).startsWith(fixture.root().rootDirectory() + u'/'));
    QVERIFY(fixture.root().isSymbolicLink(u"/Applications/link"_s));
    if (canonical == u"/etc"_s) {
        // The host's own /etc/passwd must never be what is read.
        QCOMPARE(fixture.root().readFile(u"/Applications/link/passwd"_s, 1024).value_or(QByteArray()),
                 "fixture\n");
    }
}

void tst_SystemRoot::linkLoopReachesNothing()
{
    FixtureRoot fixture;
    // Two links that name each other, so neither resolves: /a does not exist, and reading through
    // it fails.
    fixture.makeLink(u"/a"_s, u"/b"_s);
    fixture.makeLink(u"/b"_s, u"/a"_s);
    QVERIFY(!fixture.root().exists(u"/a"_s));
    QVERIFY(!fixture.root().readFile(u"/a/file"_s, 1024));
    // Where it cannot be resolved, the path says which link loops.
    fixture.makeLink(u"/home/self"_s, u"self"_s);
    const tl::expected<QString, SystemRoot::Unresolvable> below =
        fixture.root().resolution(u"/home/self/Library"_s);
    QVERIFY(!below);
    QCOMPARE(below.error().reason, SystemRoot::Unresolvable::Reason::LinkLoop);
    QCOMPARE(below.error().message(), u"“/home/self” is a loop of symbolic links"_s);
    // A path that does not exist still resolves, to its local path: only a loop makes resolution
    // fail.
    QCOMPARE(fixture.root().resolution(u"/home/other"_s).value(), fixture.local(u"/home/other"_s));
}

void tst_SystemRoot::entries_data()
{
    QTest::addColumn<bool>("identity");
    QTest::addColumn<QString>("path");
    QTest::addColumn<SystemRoot::Entry>("entry");
    // Each row runs against the fixture root and, when identity is true, against a default
    // SystemRoot given the fixture's host path.
    for (const bool identity : {false, true}) {
        const char *root = identity ? "root /" : "fixture root";
        QTest::addRow("%s: nothing", root) << identity << u"/x/none"_s << SystemRoot::Entry::Nothing;
        // A path below a file is Nothing, like a missing one, while a path below a link loop
        // reports the loop.
        QTest::addRow("%s: below a file", root) << identity << u"/x/file/none"_s << SystemRoot::Entry::Nothing;
        QTest::addRow("%s: file", root) << identity << u"/x/file"_s << SystemRoot::Entry::Other;
        QTest::addRow("%s: folder", root) << identity << u"/x"_s << SystemRoot::Entry::Folder;
        QTest::addRow("%s: link to a file", root) << identity << u"/x/to file"_s << SystemRoot::Entry::Other;
        QTest::addRow("%s: link to a folder", root) << identity << u"/x/to folder"_s << SystemRoot::Entry::Folder;
        QTest::addRow("%s: dangling link", root) << identity << u"/x/dangling"_s << SystemRoot::Entry::DanglingLink;
        QTest::addRow("%s: link loop", root) << identity << u"/x/loop a"_s << SystemRoot::Entry::LinkLoop;
        QTest::addRow("%s: below a link loop", root) << identity << u"/x/loop a/file"_s
                                                      << SystemRoot::Entry::LinkLoop;
    }
}

void tst_SystemRoot::entries()
{
    QFETCH(bool, identity);
    QFETCH(QString, path);
    QFETCH(SystemRoot::Entry, entry);
    FixtureRoot fixture;
    fixture.writeFile(u"/x/file"_s, "f");
    // Relative targets, so that the same links work whether the fixture is the root or a folder of "/".
    fixture.makeLink(u"/x/to file"_s, u"file"_s);
    // "." makes a link to the folder the link is in.
    fixture.makeLink(u"/x/to folder"_s, u"."_s);
    // The target's folder does not exist, so the link dangles.
    fixture.makeLink(u"/x/dangling"_s, u"../nowhere/none"_s);
    fixture.makeLink(u"/x/loop a"_s, u"loop b"_s);
    fixture.makeLink(u"/x/loop b"_s, u"loop a"_s);
    if (identity)
        QCOMPARE(SystemRoot().entryAt(fixture.local(path)), entry);
    else
        QCOMPARE(fixture.root().entryAt(path), entry);
}

void tst_SystemRoot::readsAndLists()
{
    FixtureRoot fixture;
    fixture.writeFile(u"/x/b.txt"_s, "b");
    fixture.writeFile(u"/x/a.txt"_s, "a");
    fixture.writeFile(u"/x/.hidden"_s, "h");
    const SystemRoot &root = fixture.root();
    // The listing is sorted by name and keeps hidden entries.
    QCOMPARE(root.listFolder(u"/x"_s).value(), (QStringList{u".hidden"_s, u"a.txt"_s, u"b.txt"_s}));
    QVERIFY(!root.listFolder(u"/missing"_s));
    QCOMPARE(root.readFile(u"/x/a.txt"_s, 1024).value(), "a");
    // A folder is no file and cannot be read.
    QVERIFY(!root.readFile(u"/x"_s, 1024));
    QCOMPARE(root.readFile(u"/x/none"_s, 1024).error(), u"No such file or directory"_s);
    // The size limit is inclusive: one byte reads with a limit of 1, while two bytes are refused.
    QCOMPARE(root.readFile(u"/x/a.txt"_s, 1).value(), "a");
    fixture.writeFile(u"/x/two.txt"_s, "ab");
    QVERIFY(!root.readFile(u"/x/two.txt"_s, 1));
    // A FIFO is refused at once rather than waited on for a writer.
    QCOMPARE(::mkfifo(QFile::encodeName(fixture.local(u"/x/fifo"_s)).constData(), 0600), 0);
    QCOMPARE(root.readFile(u"/x/fifo"_s, 1024).error(), u"Not a regular file"_s);
    QVERIFY(root.isFolder(u"/x"_s));
    QVERIFY(!root.isFolder(u"/x/a.txt"_s));
}

void tst_SystemRoot::walkSkipsHiddenAndDescendants()
{
    FixtureRoot fixture;
    fixture.writeFile(u"/A/One.app/Contents/Info.plist"_s, "x");
    fixture.writeFile(u"/A/.Hidden.app/Contents/Info.plist"_s, "x");
    fixture.writeFile(u"/A/Sub/Two.app/Contents/Info.plist"_s, "x");
    fixture.makeLink(u"/A/Loop"_s, u"/A"_s);

    QStringList visited;
    // The callback's return decides whether the walk goes below an entry; here it stops below each
    // .app.
    fixture.root().walk(u"/A"_s, [&](const SystemRoot::WalkEntry &entry) {
        visited.append(entry.path);
        return entry.path.endsWith(u".app"_s) ? SystemRoot::WalkStep::SkipDescendants
                                             : SystemRoot::WalkStep::Continue;
    });
    // Pre-order: a folder's contents come right after it; links are listed, never entered.
    QCOMPARE(visited, (QStringList{u"/A/Loop"_s, u"/A/One.app"_s, u"/A/Sub"_s, u"/A/Sub/Two.app"_s}));
}

namespace {

// The descriptors the process has open.
int openDescriptors()
{
    // Each descriptor the process has open is one entry of /proc/self/fd. The tests take
    // differences between two such counts.
    return int(
        QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Collects, in order, each path the walk visited and each folder it reported unreadable.
struct Walked
{
    QStringList visited;
    QStringList unreadable;
};

// Walks everything below `start`, hidden entries aside, handing each entry's path to `onEntry` first.
Walked walkAll(const SystemRoot &root, const QString &start,
               const std::function<void(const QString &)> &onEntry)
{
    Walked walked;
    // The last argument receives each folder the walk cannot read, with a message that is dropped
    // here.
    root.walk(
        start,
        [&](const SystemRoot::WalkEntry &entry) {
            walked.visited.append(entry.path);
            onEntry(entry.path);
            return SystemRoot::WalkStep::Continue;
        },
        true, [&](const QString &path, const QString &) { walked.unreadable.append(path); });
    return walked;
}

} // namespace

// A chain of 200 folders with a folder and a file beside each, after it in name order: the walk lists every
// entry in pre-order, coming back to each folder after the chain below it, and holds few folders open at the
// chain's end.
void tst_SystemRoot::walkDeeperThanItHoldsFoldersOpen()
{
    FixtureRoot fixture;
    const int depth = 200;
    QStringList expected;
    QString folder = u"/A"_s;
    QStringList after; // what comes back up the chain, deepest first
    // Level 0 adds /A/d to expected and puts /A/e and /A/f.txt at the front of after. Level 1 adds
    // /A/d/d and puts /A/d/e and /A/d/f.txt before those, so the deepest come first. As "d" sorts
    // before "e" and "f.txt", the chain is walked first.
    for (int level = 0; level < depth; ++level) {
        expected.append(folder + u"/d"_s);
        after.prepend(folder + u"/f.txt"_s);
        after.prepend(folder + u"/e"_s);
        fixture.makeFolder(folder + u"/e"_s);
        fixture.writeFile(folder + u"/f.txt"_s, "x");
        folder += u"/d"_s;
    }
    // The 200th "d" is empty and ends the chain. Its path is the last chain entry in expected.
    fixture.makeFolder(folder);
    expected += after;

    const int before = openDescriptors();
    int atTheEnd = 0;
    // Descriptors are counted when the walk reaches the chain's end, 200 folders down.
    const Walked walked = walkAll(fixture.root(), u"/A"_s, [&](const QString &path) {
        if (path == folder)
            atTheEnd = openDescriptors();
    });
    QCOMPARE(walked.visited, expected);
    QCOMPARE(walked.unreadable, QStringList());
    // The test allows fewer than 50 more than before the walk, though the chain is 200 folders
    // deep.
    QVERIFY2(atTheEnd - before < 50,
             qPrintable(u"%1 descriptors open at the end of the chain"_s.arg(atTheEnd - before)));
}

// A folder taken away while the walk is deep below it, and another put in its place: the walk does not take
// the other for it, but tells that the folder it walked is gone, and goes on elsewhere.
void tst_SystemRoot::walkReportsAFolderReplacedWhileBelowIt()
{
    FixtureRoot fixture;
    // The chain is 60 levels of "d" below /A. The replaced folder is 50 levels down, 10 above
    // where the walk stands when the swap happens.
    const QString deep = u"/A"_s + u"/d"_s.repeated(60);
    const QString replaced = u"/A"_s + u"/d"_s.repeated(50);
    fixture.makeFolder(deep);
    fixture.writeFile(replaced + u"/z.txt"_s, "walked after the chain below");
    fixture.writeFile(u"/Other/z.txt"_s, "never walked");
    fixture.makeFolder(u"/B"_s);

    // The walk starts at "/" so that /B, which sorts after /A, is visited after the swap.
    const Walked walked = walkAll(fixture.root(), u"/"_s, [&](const QString &path) {
        if (path == deep) {
            // On reaching the deepest folder, the folder 50 levels up moves to /Moved, and /Other
            // takes its place.
            QVERIFY(QDir().rename(fixture.local(replaced), fixture.local(u"/Moved"_s)));
            QVERIFY(QDir().rename(fixture.local(u"/Other"_s), fixture.local(replaced)));
        }
    });
    // Only the replaced folder is reported, and neither its own z.txt nor the one moved in from
    // /Other is visited.
    QCOMPARE(walked.unreadable, QStringList{replaced});
    QVERIFY(!walked.visited.contains(replaced + u"/z.txt"_s));
    QVERIFY(walked.visited.contains(u"/B"_s));
}

void tst_SystemRoot::walkReportsUnreadableFolders()
{
    // Permissions do not stop root from reading, so the test is skipped when run as root.
    if (::geteuid() == 0)
        QSKIP("root reads every folder");
    FixtureRoot fixture;
    fixture.writeFile(u"/A/Locked/file"_s, "x");
    // With write permission only, the folder cannot be listed.
    QFile::setPermissions(fixture.local(u"/A/Locked"_s), QFileDevice::WriteOwner);
    QStringList unreadable;
    fixture.root().walk(
        u"/A"_s, [](const SystemRoot::WalkEntry &) { return SystemRoot::WalkStep::Continue; }, true,
        [&](const QString &path, const QString &) { unreadable.append(path); });
    // Permissions are restored before the comparison, so even a failing check leaves the folder
    // readable again.
    QFile::setPermissions(fixture.local(u"/A/Locked"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ExeOwner);
    QCOMPARE(unreadable, QStringList{u"/A/Locked"_s});
}

void tst_SystemRoot::bundleValues()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s, {{u"LSUIElement"_s, true}});
    const auto bundle = Bundle::load(fixture.root(), u"/Applications/Foo.app"_s);
    QVERIFY(bundle);
    QCOMPARE(bundle->bundleIdentifier(), u"com.example.foo"_s);
    // The executable path lies below Contents/MacOS, under the name Foo.
    QCOMPARE(bundle->executablePath(), u"/Applications/Foo.app/Contents/MacOS/Foo"_s);
    QCOMPARE(bundle->boolean(u"LSUIElement"_s), true);
    // A boolean is not returned as a string; the typed readers do not convert between types.
    QCOMPARE(bundle->string(u"LSUIElement"_s), std::nullopt);
    // displayNameAtPath drops the .app suffix, and a path that is no bundle gives its last
    // component.
    QCOMPARE(displayNameAtPath(u"/Applications/Foo.app"_s), u"Foo"_s);
    QCOMPARE(displayNameAtPath(u"/usr/bin/tool"_s), u"tool"_s);
}

void tst_SystemRoot::bundleExecutableNames_data()
{
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("executable");
    const auto none = std::optional<QString>();
    const QString app = u"/Applications/Foo.app"_s;
    const QString flat = u"/Library/Flat.bundle"_s;
    // Only a single, plain path component names an executable. Any name that is empty, a dot
    // entry, absolute, has a slash or leads up gives nullopt.
    QTest::addRow("plain name") << app << u"Foo"_s << std::optional<QString>(app + u"/Contents/MacOS/Foo"_s);
    QTest::addRow("name with spaces and dots")
        << app << u"Foo Helper..x"_s << std::optional<QString>(app + u"/Contents/MacOS/Foo Helper..x"_s);
    // A bundle without the .app suffix here keeps its executable at its own top.
    QTest::addRow("flat bundle") << flat << u"Flat"_s << std::optional<QString>(flat + u"/Flat"_s);
    QTest::addRow("empty") << app << QString() << none;
    QTest::addRow("dot") << app << u"."_s << none;
    QTest::addRow("dot dot") << app << u".."_s << none;
    QTest::addRow("up and out of the bundle") << app << u"../../../../etc/shadow"_s << none;
    QTest::addRow("up out of a flat bundle") << flat << u"../../etc/shadow"_s << none;
    QTest::addRow("absolute path") << app << u"/etc/shadow"_s << none;
    QTest::addRow("into a subfolder") << app << u"Helpers/Foo"_s << none;
    QTest::addRow("trailing slash") << app << u"Foo/"_s << none;
    // The name holds a NUL after "..", and it is refused.
    QTest::addRow("NUL before a dot dot") << app << (u"..\0x"_s) << none;
}

void tst_SystemRoot::bundleExecutableNames()
{
    QFETCH(QString, bundle);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, executable);
    FixtureRoot fixture;
    // The suffix picks the layout: a .app gets a Contents folder, while the flat bundle keeps
    // Info.plist at its top.
    const QString infoPlist = bundle.endsWith(u".app"_s) ? u"/Contents/Info.plist"_s : u"/Info.plist"_s;
    fixture.writePlist(bundle + infoPlist, QVariantMap{{u"CFBundleExecutable"_s, name}});
    const auto loaded = Bundle::load(fixture.root(), bundle);
    QVERIFY(loaded);
    QCOMPARE(loaded->executablePath(), executable);
}

void tst_SystemRoot::executableIsOpenedWhereItWasChecked_data()
{
    QTest::addColumn<bool>("onMac");
    QTest::addRow("root \"/\"") << true;
    QTest::addRow("a system root folder") << false;
}

// The executable is a link to a file beside it, pointed out of the bundle once the path was given: what that
// path opens is still the file that was checked.
void tst_SystemRoot::executableIsOpenedWhereItWasChecked()
{
    QFETCH(bool, onMac);
    FixtureRoot fixture;
    const QString app = u"/Applications/Foo.app"_s;
    // The last argument is the executable's content, "inside", which the end of the test expects
    // to read back.
    fixture.makeApp(app, u"com.example.foo"_s, {}, "inside");
    const QString link = fixture.local(app + u"/Contents/MacOS/Foo"_s);
    QVERIFY(QFile::rename(link, fixture.local(app + u"/Contents/MacOS/Real"_s)));
    // Foo becomes a relative link to Real, which sits beside it.
    QVERIFY(QFile::link(u"Real"_s, link));
    fixture.writeFile(u"/outside"_s, "outside");
    const SystemRoot mac;
    const SystemRoot &root = onMac ? mac : fixture.root();
    // With the identity root the bundle is given by its canonical host path, and otherwise by its
    // logical path.
    const auto bundle = Bundle::load(root, onMac ? QFileInfo(fixture.local(app)).canonicalFilePath() : app);
    QVERIFY(bundle);

    const std::optional<QString> executable = bundle->executableLocalPath(root);
    QVERIFY(executable);
    QVERIFY(QFile::remove(link));
    // Once the path has been given, the link is pointed at /outside, four levels up. Opening the
    // given path must still read "inside".
    QVERIFY(QFile::link(u"../../../../outside"_s, link));
    QFile file(*executable);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("inside"));
}

void tst_SystemRoot::bundleFailures_data()
{
    QTest::addColumn<QByteArray>("infoPlist");
    QTest::addColumn<int>("error");
    // A null QByteArray means no bundle folder at all. An empty but non-null one means a Contents
    // folder with no Info.plist in it.
    QTest::addRow("missing folder") << QByteArray() << int(Bundle::Error::NotAFolder);
    QTest::addRow("no Info.plist") << QByteArray("") << int(Bundle::Error::NoInfoPlist);
    QTest::addRow("not a property list") << QByteArray("garbage \x01\x02") << int(Bundle::Error::BadInfoPlist);
    QTest::addRow("array root") << Plist::toXml(QVariantList{1, 2}) << int(Bundle::Error::BadInfoPlist);
    const QVariantMap info{{u"CFBundleIdentifier"_s, u"com.example.bad"_s}};
    // One byte over Bundle::maxInfoPlistSize is refused as a bad Info.plist.
    QTest::addRow("larger than 4 MB") << PlistBuilders::paddedXml(info, Bundle::maxInfoPlistSize + 1)
                                      << int(Bundle::Error::BadInfoPlist);
}

void tst_SystemRoot::bundleFailures()
{
    QFETCH(QByteArray, infoPlist);
    QFETCH(int, error);
    FixtureRoot fixture;
    // isNull and isEmpty tell the first two rows apart, since QByteArray("") is empty but not
    // null.
    if (!infoPlist.isNull())
        fixture.makeFolder(u"/Applications/Bad.app/Contents"_s);
    if (!infoPlist.isEmpty())
        fixture.writeFile(u"/Applications/Bad.app/Contents/Info.plist"_s, infoPlist);
    // Read afresh, and through a scan's cache.
    InfoPlistCache infoPlists;
    // Each failure must read the same with no cache and through a cache.
    for (InfoPlistCache *cache : {static_cast<InfoPlistCache *>(nullptr), &infoPlists}) {
        const auto bundle = Bundle::load(fixture.root(), u"/Applications/Bad.app"_s, cache);
        QVERIFY(!bundle);
        QCOMPARE(int(bundle.error().error), error);
        QVERIFY(!bundle.error().message.isEmpty());
        // Wherever load fails, identifier gives nullopt as well.
        QCOMPARE(Bundle::identifier(fixture.root(), u"/Applications/Bad.app"_s, cache), std::nullopt);
    }
}

void tst_SystemRoot::bundleIdentifierOfEachLayout_data()
{
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addRow("Contents layout") << u"/Applications/Foo.app"_s << std::optional<QString>(u"com.example.foo"_s);
    QTest::addRow("flat layout") << u"/Library/Flat.bundle"_s << std::optional<QString>(u"com.example.flat"_s);
    // A Contents/Info.plist that cannot be read hides the flat one.
    QTest::addRow("Contents/Info.plist is a folder") << u"/Library/Odd.bundle"_s << std::optional<QString>();
    QTest::addRow("link to a bundle") << u"/Applications/Link.app"_s << std::optional<QString>(u"com.example.foo"_s);
    QTest::addRow("link out of the root") << u"/Applications/Escape.app"_s << std::optional<QString>();
    // A file named like a bundle has no identifier.
    QTest::addRow("a file") << u"/Applications/File.app"_s << std::optional<QString>();
    QTest::addRow("missing") << u"/Applications/Gone.app"_s << std::optional<QString>();
}

void tst_SystemRoot::bundleIdentifierOfEachLayout()
{
    QFETCH(QString, bundle);
    QFETCH(std::optional<QString>, identifier);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    fixture.writePlist(u"/Library/Flat.bundle/Info.plist"_s, QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.flat"_s}});
    fixture.makeFolder(u"/Library/Odd.bundle/Contents/Info.plist"_s);
    fixture.writePlist(u"/Library/Odd.bundle/Info.plist"_s, QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.odd"_s}});
    fixture.makeLink(u"/Applications/Link.app"_s, u"/Applications/Foo.app"_s);
    // The host's own folder of that name must not be read: inside the root it does not exist.
    fixture.makeLink(u"/Applications/Escape.app"_s, fixture.local(u"/Applications/Foo.app"_s));
    fixture.writeFile(u"/Applications/File.app"_s, "not a folder");

    // Read afresh, and through a scan's cache in either order.
    InfoPlistCache identifierFirst;
    InfoPlistCache loadFirst;
    // The loop reads with no cache, then through identifierFirst, identifier before load.
    // loadFirst below takes the reverse order, so an entry cached by either call must serve the
    // other.
    for (InfoPlistCache *cache : {static_cast<InfoPlistCache *>(nullptr), &identifierFirst}) {
        QCOMPARE(Bundle::identifier(fixture.root(), bundle, cache), identifier);
        const auto loaded = Bundle::load(fixture.root(), bundle, cache);
        QCOMPARE(loaded ? loaded->bundleIdentifier() : std::nullopt, identifier);
    }
    const auto loaded = Bundle::load(fixture.root(), bundle, &loadFirst);
    QCOMPARE(loaded ? loaded->bundleIdentifier() : std::nullopt, identifier);
    QCOMPARE(Bundle::identifier(fixture.root(), bundle, &loadFirst), identifier);
}

// Planted Info.plists of megabytes each are not all held for the length of a scan.
void tst_SystemRoot::infoPlistCacheHoldsWithinItsBound()
{
    InfoPlistCache cache;
    int reads = 0;
    // Each reader counts its call and hands back an entry holding the given number of bytes.
    const auto reading = [&reads](qint64 size) {
        return [&reads, size] {
            ++reads;
            return InfoPlistCache::Entry{{}, QByteArray(size, 'x'), std::nullopt};
        };
    };
    // large is maxHeldBytes / 2 + 1, so two such entries together pass the bound by at least one
    // byte.
    const qint64 large = InfoPlistCache::maxHeldBytes / 2 + 1;
    QCOMPARE(cache.entry(u"/A.app/Contents/Info.plist"_s, reading(large)).bytes->size(), large);
    QCOMPARE(cache.entry(u"/A.app/Contents/Info.plist"_s, reading(large)).bytes->size(), large);
    // The second lookup of A reads nothing, because A fits alone and is held.
    QCOMPARE(reads, 1);
    QCOMPARE(cache.entry(u"/B.app/Contents/Info.plist"_s, reading(large)).bytes->size(), large);
    QCOMPARE(cache.entry(u"/B.app/Contents/Info.plist"_s, reading(large)).bytes->size(), large);
    // B is handed back whole each time but is not held, so both of its lookups read, making 3
    // reads in all.
    QCOMPARE(reads, 3);
    (void)cache.entry(u"/C.app/Contents/Info.plist"_s, reading(4096));
    (void)cache.entry(u"/C.app/Contents/Info.plist"_s, reading(4096));
    // A small entry is held after a single read.
    QCOMPARE(reads, 4);
}

void tst_SystemRoot::registeredApplications()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    fixture.makeApp(u"/Users/tester/Applications/Foo Copy.app"_s, u"com.example.foo"_s);
    fixture.makeApp(u"/Applications/Deep/Bar.app"_s, u"com.example.bar"_s);
    const RegisteredApplications apps(fixture.root());
    // Of two applications with one identifier, the one under /Applications is the one given.
    QCOMPARE(apps.applicationPath(u"com.example.foo"_s), u"/Applications/Foo.app"_s);
    // Bar.app inside the plain folder /Applications/Deep is not registered.
    QCOMPARE(apps.applicationPath(u"com.example.bar"_s), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_SystemRoot)
#include "tst_SystemRoot.moc"
