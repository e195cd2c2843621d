/*
 * Checks how ExtensionScanner builds its list of installed extensions. The pure parsers are fed
 * pluginkit lines, systemextensionsctl listings and Finder quick-action identifiers. The
 * per-bundle lookups read Info.plist files from a FixtureRoot tree, which is passed to the scanner
 * as its root, so every absolute path in the tests resolves inside the fixture. Full scans take
 * tool output from FakeRunner, which records each call and answers from a table keyed by tool
 * path. Later tests start real shell scripts through SystemProcessRunner to cover time limits,
 * output caps and failures, which the scanner reports as SourceProblem entries. FileOpenCounter
 * confirms that one inventory opens each Info.plist once.
 */
#include "FileOpenCounter.h"
#include "FixtureRoot.h"

#include "core/ExtensionScanner.h"
#include "platform/ProcessRunner.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

using Owner = ExtensionScanner::Owner;
using RawAppex = ExtensionScanner::RawAppex;
using OptionalText = std::optional<QString>;

// These registrations let QFETCH and QTest::addColumn carry the scanner's value types, including
// the optionals, through data-driven rows.
Q_DECLARE_METATYPE(InstalledExtension)
Q_DECLARE_METATYPE(QList<InstalledExtension>)
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(Owner)
Q_DECLARE_METATYPE(std::optional<RawAppex>)

/// Failure messages show the entry as JSON.
char *toString(const InstalledExtension &extension)
{
    // QTest deletes the returned string with delete[], so it is duplicated with qstrdup rather
    // than returned from the temporary QByteArray.
    return qstrdup(QJsonDocument(extension.toJson()).toJson(QJsonDocument::Compact).constData());
}

namespace {

// Tool paths double as keys into FakeRunner::outputs and, for SystemProcessRunner, as paths under
// the fixture root where scripts are installed.
const QString pluginkit = u"/usr/bin/pluginkit"_s;
const QString systemExtensionsCtl = u"/usr/bin/systemextensionsctl"_s;
const QString defaults = u"/usr/bin/defaults"_s;
// Extension-point identifiers that the scanner maps to the "Sharing" and "Quick Look" labels in
// the expectations below.
const QString sharing = u"com.apple.share-services"_s;
const QString quickLook = u"com.apple.quicklook.preview"_s;

/// The system tools, answering with what a test registers; an unregistered tool cannot be started.
class FakeRunner final : public ProcessRunner
{
public:
    // Every call is logged with its full argument list, but the answer depends only on toolPath,
    // so one registered output serves any arguments; the error-output mode is ignored.
    Outcome run(const QString &toolPath, const QStringList &arguments,
                ErrorOutput = ErrorOutput::Discard) const override
    {
        // The log is mutable because run is const; runsEachToolOnceWithItsArguments compares it to
        // the exact expected sequence.
        calls.append(QStringList{toolPath} + arguments);
        const auto found = outputs.constFind(toolPath);
        // An unregistered tool reports not started, exit code -1 and an error text, which the
        // scanner must treat as a source giving nothing.
        if (found == outputs.cend())
            return Outcome{false, -1, {}, u"No such file or directory"_s, {}};
        return Outcome{true, 0, *found, {}, {}};
    }
    // Standard output per tool path, returned with a successful start and exit code 0.
    QHash<QString, QByteArray> outputs;
    mutable QList<QStringList> calls;
};

/// One line of `pluginkit -m -A -v`: election mark, identifier with version, UUID, date, path.
QString plugInLine(const QString &mark, const QString &identifier, const QString &path)
{
    // Builds four tab-separated fields: mark plus four spaces plus identifier with "(1.0)", then
    // UUID, timestamp and path, e.g. "+
    // com.example.foo.share(1.0)\t…\t…\t/Applications/Foo.app/…/Share.appex".
    return mark + u"    "_s + identifier +
           u"(1.0)\t6F1D0C52-8A4E-4D57-9E38-1F8C5A2B7D40\t2024-03-05 09:12:44 +0000\t"_s + path;
}

QByteArray listing(const QStringList &lines)
{
    // Lines are joined with '\n' and given a trailing newline, as tool output ends, then encoded
    // as UTF-8.
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// Column header of the system-extension listing; parseSystemExtensions must skip it rather than
// read it as an entry.
const QString systemExtensionsHeader = u"enabled\tactive\tteamID\tbundleID (version)\tname\t[state]"_s;

QString systemExtensionLine(const QString &enabled, const QString &bundle, const QString &name)
{
    // Six tab-separated columns: enabled, active, team ID, bundle with version, name, state; the
    // tests vary only enabled, bundle and name.
    return enabled + u"\t*\tABCDE12345\t"_s + bundle + u'\t' + name + u"\t[activated enabled]"_s;
}

InstalledExtension systemEntry(const QString &label, int order, const QString &bundle, const QString &name,
                               bool enabled)
{
    // Expected system-extension entry: the id is "label|bundle", both the identifier field and the
    // parent bundle ID are the bundle, there is no parent app path and the appex path is empty.
    return {label + u'|' + bundle, bundle, name, label, order, std::nullopt, bundle, enabled, QString()};
}

QStringList labels(const QList<InstalledExtension> &entries)
{
    // Projects entries onto their type labels, keeping scan order, so a test can check which kinds
    // appear and in what sequence.
    QStringList result;
    for (const InstalledExtension &entry : entries)
        result.append(entry.typeLabel);
    return result;
}

QStringList ids(const QList<InstalledExtension> &entries)
{
    // Projects entries onto their ids, keeping scan order; used where only presence and order
    // matter.
    QStringList result;
    for (const InstalledExtension &entry : entries)
        result.append(entry.id);
    return result;
}

} // namespace

// QtTest runs each private slot as a test; a slot with a matching _data slot runs once per row
// added there.
class tst_ExtensionScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Static parsing and per-bundle lookups, which need no tool output.
    void parseRawLine_data();
    void parseRawLine();
    void extensionPoint_data();
    void extensionPoint();
    void resolveOwner_data();
    void resolveOwner();

    // Full plug-in scans driven by FakeRunner output over a fixture tree.
    void runsEachToolOnceWithItsArguments();
    void plugInsOfOneAppMerge_data();
    void plugInsOfOneAppMerge();
    void sharingAndQuickLookOfOneApp();
    void fileProviders();
    void quickLookOnlyInsideApplications_data();
    void quickLookOnlyInsideApplications();
    void ownerlessPlugIn();
    void fileSystemExtensionFromExtensionKitKeys();
    void unlistedPlugIns();
    void inventoryOrder();
    void missingOrGarbledToolGivesNoEntries_data();
    void missingOrGarbledToolGivesNoEntries();
    void systemExtensionReplacesOwnerlessPlugIn();

    // System extensions, Dock tiles, Finder quick actions and Spotlight importers, each scanned on
    // its own.
    void parseSystemExtensions_data();
    void parseSystemExtensions();
    void dockTiles();
    void finderQuickActions();
    void finderQuickActionsWithoutSettings_data();
    void finderQuickActionsWithoutSettings();
    void finderQuickActionName_data();
    void finderQuickActionName();
    void spotlightImporters();

    // Real child processes started through SystemProcessRunner.
    void noisyToolDoesNotBlock();
    void childProcessFailures();
    void sourcesThatCouldNotBeReadAreNamed_data();
    void sourcesThatCouldNotBeReadAreNamed();

    // Counts file opens during a full inventory.
    void inventoryReadsEachInfoPlistOnce();
};

void tst_ExtensionScanner::parseRawLine_data()
{
    const QString path = u"/Applications/Foo.app/Contents/PlugIns/Share.appex"_s;
    // Four tab-separated fields with fixed UUID and timestamp, so each row varies only the first
    // field and the path.
    const auto line = [&](const QString &first, const QString &last) -> QString {
        return first + u"\t6F1D0C52-8A4E-4D57-9E38-1F8C5A2B7D40\t2024-03-05 09:12:44 +0000\t"_s + last;
    };
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<RawAppex>>("expected");

    // A minus mark disables the entry; a plus, a blank or any other mark leaves it enabled.
    const RawAppex on{u"com.example.Foo"_s, true, path};
    const RawAppex off{u"com.example.Foo"_s, false, path};
    QTest::addRow("minus mark") << line(u"-    com.example.Foo(1.2)"_s, path) << std::optional(off);
    QTest::addRow("plus mark") << line(u"+    com.example.Foo(1.2)"_s, path) << std::optional(on);
    QTest::addRow("no mark") << line(u"     com.example.Foo(1.2)"_s, path) << std::optional(on);
    QTest::addRow("other mark") << line(u"!    com.example.Foo(1.2)"_s, path) << std::optional(on);
    // The minus is found among several marks in the first field, so "= -" still yields a disabled
    // entry.
    QTest::addRow("minus among marks") << line(u"= -  com.example.Foo(1.2)"_s, path) << std::optional(off);
    // The "(version)" suffix is optional; the identifier is what precedes it when present.
    QTest::addRow("no version") << line(u"+    com.example.Foo"_s, path) << std::optional(on);
    // Spaces around the path are trimmed, so the result equals the unpadded path.
    QTest::addRow("path padded") << line(u"+    com.example.Foo(2)"_s, u"  "_s + path + u" "_s)
                                 << std::optional(on);
    // Empty UUID and date fields are accepted; only the field count, identifier and path decide
    // the result.
    QTest::addRow("empty middle fields") << (u"+    com.example.Foo(1)\t\t\t"_s + path) << std::optional(on);
    // Three tab-separated fields instead of four give no entry.
    QTest::addRow("three fields") << (u"+    com.example.Foo(1.2)\tUUID\t"_s + path)
                                  << std::optional<RawAppex>();
    // Only paths ending in ".appex" are accepted; an .app or .bundle path gives no entry.
    QTest::addRow("app path") << line(u"+    com.example.Foo(1.2)"_s, u"/Applications/Foo.app"_s)
                              << std::optional<RawAppex>();
    QTest::addRow("bundle path") << line(u"+    com.example.Foo(1.2)"_s, u"/Library/Foo.bundle"_s)
                                 << std::optional<RawAppex>();
    // Removing the version leaves an empty identifier, so the line is rejected.
    QTest::addRow("only a version") << line(u"+    (1.2)"_s, path) << std::optional<RawAppex>();
    QTest::addRow("blank first field") << line(u"    "_s, path) << std::optional<RawAppex>();
    // Spaces instead of tabs leave a single field, so the line is rejected.
    QTest::addRow("no tabs") << u"+    com.example.Foo(1.2) UUID date /x/Share.appex"_s
                             << std::optional<RawAppex>();
}

void tst_ExtensionScanner::parseRawLine()
{
    QFETCH(QString, line);
    QFETCH(std::optional<RawAppex>, expected);
    // Comparing optionals compares engagement and then RawAppex's identifier, enabled flag and
    // path.
    QCOMPARE(ExtensionScanner::parseRawLine(line), expected);
}

void tst_ExtensionScanner::extensionPoint_data()
{
    // Rows hold raw Info.plist bytes; an empty array means the bundle folder exists without an
    // Info.plist.
    QTest::addColumn<QByteArray>("infoPlist");
    QTest::addColumn<OptionalText>("expected");

    // Plist::toXml and Plist::toBinary serialise the same map, so the binary row checks format
    // handling and not content.
    const auto xml = [](const QVariant &value) { return Plist::toXml(value); };
    const QVariantMap nsExtension{
        {u"NSExtension"_s, QVariantMap{{u"NSExtensionPointIdentifier"_s, sharing}}}};
    // ExtensionKit form: the point sits under EXAppExtensionAttributes/EXExtensionPointIdentifier.
    const QVariantMap exOnly{{u"EXAppExtensionAttributes"_s,
                              QVariantMap{{u"EXExtensionPointIdentifier"_s, u"com.apple.fskit.fsmodule"_s}}}};
    // Holds both keys, to show the NSExtension identifier is preferred when both are present.
    QVariantMap both = exOnly;
    both.insert(nsExtension);
    QVariantMap nsWithoutText = exOnly;
    // NSExtension is a dictionary, but its identifier is the integer 7, so the lookup falls back
    // to the ExtensionKit key.
    nsWithoutText.insert(u"NSExtension"_s, QVariantMap{{u"NSExtensionPointIdentifier"_s, 7}});

    QTest::addRow("NSExtension") << xml(nsExtension) << OptionalText(sharing);
    QTest::addRow("binary plist") << Plist::toBinary(nsExtension) << OptionalText(sharing);
    QTest::addRow("ExtensionKit only") << xml(exOnly) << OptionalText(u"com.apple.fskit.fsmodule"_s);
    QTest::addRow("NSExtension wins") << xml(both) << OptionalText(sharing);
    QTest::addRow("NSExtension without text")
        << xml(nsWithoutText) << OptionalText(u"com.apple.fskit.fsmodule"_s);
    // NSExtension holding a plain string, with no ExtensionKit key, yields no point.
    QTest::addRow("NSExtension not a dictionary")
        << xml(QVariantMap{{u"NSExtension"_s, sharing}}) << OptionalText();
    QTest::addRow("neither key") << xml(QVariantMap{{u"CFBundleIdentifier"_s, u"x"_s}}) << OptionalText();
    // A top-level array is not a dictionary, so even a well-formed NSExtension inside it is not
    // found.
    QTest::addRow("top level an array") << xml(QVariantList{nsExtension}) << OptionalText();
    // A truncated plist fails to parse and gives nullopt rather than an error.
    QTest::addRow("not a property list") << QByteArray("<plist><dict><key>") << OptionalText();
    QTest::addRow("no Info.plist") << QByteArray() << OptionalText();
}

void tst_ExtensionScanner::extensionPoint()
{
    QFETCH(QByteArray, infoPlist);
    QFETCH(OptionalText, expected);
    FixtureRoot fixture;
    const QString appex = u"/Applications/Foo.app/Contents/PlugIns/X.appex"_s;
    // The empty-data row still creates the .appex folder, so the lookup meets a present bundle
    // lacking Info.plist.
    if (infoPlist.isEmpty())
        fixture.makeFolder(appex);
    else
        fixture.writeFile(appex + u"/Contents/Info.plist"_s, infoPlist);
    FakeRunner runner;
    // extensionPoint reads <appex>/Contents/Info.plist under the fixture root; the runner is
    // unused but required by the constructor.
    QCOMPARE(ExtensionScanner(fixture.root(), runner).extensionPoint(appex), expected);
}

void tst_ExtensionScanner::resolveOwner_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<Owner>("expected");

    // The owner is the enclosing ".app": its base name without the suffix, its path, and
    // CFBundleIdentifier from its Info.plist.
    QTest::addRow("extension of an app")
        << u"/Applications/Foo.app/Contents/PlugIns/Share.appex"_s << u"com.example.Foo.share"_s
        << Owner{u"Foo"_s, u"/Applications/Foo.app"_s, u"com.example.foo"_s};
    // With apps nested, the innermost enclosing .app owns the extension.
    QTest::addRow("app inside an app: the inner one")
        << u"/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/PlugIns/X.appex"_s << u"x"_s
        << Owner{u"Inner"_s, u"/Applications/Outer.app/Contents/Helpers/Inner.app"_s, u"com.example.inner"_s};
    QTest::addRow("app without identifier") << u"/Applications/NoID.app/Contents/PlugIns/X.appex"_s << u"x"_s
                                            << Owner{u"NoID"_s, u"/Applications/NoID.app"_s, std::nullopt};
    // Gone.app is never created, yet the path alone gives name and app path; only the bundle ID is
    // missing.
    QTest::addRow("app that is not there") << u"/Applications/Gone.app/Contents/PlugIns/X.appex"_s << u"x"_s
                                           << Owner{u"Gone"_s, u"/Applications/Gone.app"_s, std::nullopt};
    // "Caps.APP" does not match the lowercase ".app" suffix, so no app is found and the name comes
    // from the fallback's last component, "Viewer".
    QTest::addRow("suffix is case-sensitive")
        << u"/Applications/Caps.APP/Contents/PlugIns/X.appex"_s << u"com.example.tool.Viewer"_s
        << Owner{u"Viewer"_s, std::nullopt, std::nullopt};
    // Without an enclosing app, the bundle's own CFBundleDisplayName wins over CFBundleName.
    QTest::addRow("own display name")
        << u"/Library/Ext/Display.appex"_s << u"x"_s << Owner{u"Shown"_s, std::nullopt, std::nullopt};
    // CFBundleDisplayName is the number 3, not text, so CFBundleName "Named Tool" is used.
    QTest::addRow("own bundle name") << u"/Library/Ext/Named.appex"_s << u"x"_s
                                     << Owner{u"Named Tool"_s, std::nullopt, std::nullopt};
    // An empty-string display name is still a string and is taken, rather than falling through to
    // CFBundleName "N".
    QTest::addRow("empty display name counts")
        << u"/Library/Ext/Empty.appex"_s << u"x"_s << Owner{QString(), std::nullopt, std::nullopt};
    // Bare.appex has a CFBundleIdentifier but no names; the name comes from the fallback
    // argument's last dot component, not from the plist identifier.
    QTest::addRow("named after identifier") << u"/Library/Ext/Bare.appex"_s << u"com.example.tool.Viewer"_s
                                            << Owner{u"Viewer"_s, std::nullopt, std::nullopt};
    // A fallback without a dot is used whole.
    QTest::addRow("identifier without dot")
        << u"/Library/Ext/Bare.appex"_s << u"viewer"_s << Owner{u"viewer"_s, std::nullopt, std::nullopt};
}

void tst_ExtensionScanner::resolveOwner()
{
    QFETCH(QString, path);
    QFETCH(QString, fallback);
    QFETCH(Owner, expected);

    FixtureRoot fixture;
    // Each makeApp writes an Info.plist with the given identifier; NoID gets an empty one, which
    // resolveOwner reports as no bundle ID.
    fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    fixture.makeApp(u"/Applications/Outer.app"_s, u"com.example.outer"_s);
    fixture.makeApp(u"/Applications/Outer.app/Contents/Helpers/Inner.app"_s, u"com.example.inner"_s);
    fixture.makeApp(u"/Applications/NoID.app"_s, QString());
    fixture.makeApp(u"/Applications/Caps.APP"_s, u"com.example.caps"_s);
    // Each standalone bundle tests one step of the naming order: display name, bundle name,
    // fallback identifier.
    fixture.writePlist(u"/Library/Ext/Display.appex/Contents/Info.plist"_s,
                       QVariantMap{{u"CFBundleDisplayName"_s, u"Shown"_s}, {u"CFBundleName"_s, u"Other"_s}});
    fixture.writePlist(u"/Library/Ext/Named.appex/Contents/Info.plist"_s,
                       QVariantMap{{u"CFBundleName"_s, u"Named Tool"_s}, {u"CFBundleDisplayName"_s, 3}});
    fixture.writePlist(u"/Library/Ext/Empty.appex/Contents/Info.plist"_s,
                       QVariantMap{{u"CFBundleDisplayName"_s, QString(u""_s)}, {u"CFBundleName"_s, u"N"_s}});
    fixture.writePlist(u"/Library/Ext/Bare.appex/Contents/Info.plist"_s,
                       QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.bare"_s}});
    FakeRunner runner;
    QCOMPARE(ExtensionScanner(fixture.root(), runner).resolveOwner(path, fallback), expected);
}

void tst_ExtensionScanner::runsEachToolOnceWithItsArguments()
{
    FixtureRoot fixture;
    FakeRunner runner;
    // No output is registered, so every tool fails to start and the scan is empty, yet each tool
    // must still be called.
    QVERIFY(ExtensionScanner(fixture.root(), runner).scan().isEmpty());
    // Exactly three calls in this order with these arguments; a retry or an extra tool would
    // change the list.
    const QList<QStringList> expected{{pluginkit, u"-m"_s, u"-A"_s, u"-v"_s},
                                      {systemExtensionsCtl, u"list"_s},
                                      {defaults, u"export"_s, u"pbs"_s, u"-"_s}};
    QCOMPARE(runner.calls, expected);
}

void tst_ExtensionScanner::plugInsOfOneAppMerge_data()
{
    // Two plug-ins of one app at the same extension point merge into one entry; "enabled" is the
    // merged state.
    QTest::addColumn<QString>("firstMark");
    QTest::addColumn<QString>("laterMark");
    QTest::addColumn<bool>("enabled");
    QTest::addRow("on, then off") << u"+"_s << u"-"_s << true;
    // A blank mark counts as on, so one enabled plug-in makes the merged entry enabled.
    QTest::addRow("off, then on") << u"-"_s << u" "_s << true;
    // Only when every plug-in is marked off is the merged entry disabled.
    QTest::addRow("both off") << u"-"_s << u"-"_s << false;
}

void tst_ExtensionScanner::plugInsOfOneAppMerge()
{
    QFETCH(QString, firstMark);
    QFETCH(QString, laterMark);
    QFETCH(bool, enabled);

    FixtureRoot fixture;
    const QString app = fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    const QString mail =
        fixture.makeAppex(app + u"/Contents/PlugIns/Mail.appex"_s, u"com.example.foo.mail"_s, sharing);
    const QString post =
        fixture.makeAppex(app + u"/Contents/PlugIns/Post.appex"_s, u"com.example.foo.post"_s, sharing);
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing({plugInLine(firstMark, u"com.example.foo.mail"_s, mail),
                                              plugInLine(laterMark, u"com.example.foo.post"_s, post)}));

    // Whatever the marks, the merged entry keeps the later line's identifier and appex path
    // (Post), with id "Sharing|app path" and type order 11.
    const QList<InstalledExtension> expected{{u"Sharing|/Applications/Foo.app"_s, u"com.example.foo.post"_s,
                                              u"Foo"_s, u"Sharing"_s, 11, app, u"com.example.foo"_s, enabled,
                                              post}};
    QCOMPARE(ExtensionScanner(fixture.root(), runner).scan(), expected);
}

void tst_ExtensionScanner::sharingAndQuickLookOfOneApp()
{
    FixtureRoot fixture;
    const QString app = fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    const QString share =
        fixture.makeAppex(app + u"/Contents/PlugIns/Share.appex"_s, u"com.example.foo.share"_s, sharing);
    const QString preview = fixture.makeAppex(app + u"/Contents/PlugIns/Preview.appex"_s,
                                              u"com.example.foo.preview"_s, quickLook);
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing({plugInLine(u"+"_s, u"com.example.foo.share"_s, share),
                                              plugInLine(u" "_s, u"com.example.foo.preview"_s, preview)}));

    const QList<InstalledExtension> entries = ExtensionScanner(fixture.root(), runner).scan();
    // Different extension points of one app stay separate and sort by type order: Quick Look (10)
    // before Sharing (11).
    QCOMPARE(ids(entries),
             (QStringList{u"Quick Look|/Applications/Foo.app"_s, u"Sharing|/Applications/Foo.app"_s}));
    QCOMPARE(entries.at(0).typeOrder, 10);
    // The first entry is the Quick Look one, so its appex path is the preview bundle.
    QCOMPARE(entries.at(0).appexPath, preview);
}

void tst_ExtensionScanner::fileProviders()
{
    FixtureRoot fixture;
    const QString finder =
        fixture.makeApp(u"/System/Library/CoreServices/Finder.app"_s, u"com.apple.finder"_s);
    // Two bundles under /System, a FinderSync plug-in inside Finder.app and a file provider, are
    // listed but expected to produce no entry.
    const QString appleSync = fixture.makeAppex(finder + u"/Contents/PlugIns/Sync.appex"_s,
                                                u"com.apple.finder.sync"_s, u"com.apple.FinderSync"_s);
    const QString appleProvider =
        fixture.makeAppex(u"/System/Library/PlugIns/iCloud.appex"_s, u"com.apple.CloudDocs.provider"_s,
                          u"com.apple.fileprovider-nonui"_s);
    const QString app = fixture.makeApp(u"/Applications/Drive.app"_s, u"com.example.drive"_s);
    const QString sync = fixture.makeAppex(app + u"/Contents/PlugIns/Sync.appex"_s,
                                           u"com.example.drive.sync"_s, u"com.apple.FinderSync"_s);
    FakeRunner runner;
    runner.outputs.insert(pluginkit,
                          listing({plugInLine(u"+"_s, u"com.apple.finder.sync"_s, appleSync),
                                   plugInLine(u"+"_s, u"com.apple.CloudDocs.provider"_s, appleProvider),
                                   plugInLine(u"+"_s, u"com.example.drive.sync"_s, sync)}));

    // Only the FinderSync plug-in inside Drive.app remains, labelled "File Providers" with type
    // order 5.
    const QList<InstalledExtension> expected{{u"File Providers|/Applications/Drive.app"_s,
                                              u"com.example.drive.sync"_s, u"Drive"_s, u"File Providers"_s, 5,
                                              app, u"com.example.drive"_s, true, sync}};
    QCOMPARE(ExtensionScanner(fixture.root(), runner).scan(), expected);
}

void tst_ExtensionScanner::quickLookOnlyInsideApplications_data()
{
    QTest::addColumn<QString>("appexPath");
    QTest::addColumn<bool>("listed");
    // Quick Look plug-ins count only when they lie under an Applications folder.
    QTest::addRow("system library") << u"/System/Library/QuickLook/Text.appex"_s << false;
    // /System/Applications does not count, even though its last component is "Applications".
    QTest::addRow("app in the system")
        << u"/System/Applications/Notes.app/Contents/PlugIns/Q.appex"_s << false;
    QTest::addRow("library") << u"/Library/QuickLook/Thing.appex"_s << false;
    // "ApplicationsOld" shares the prefix but is not an Applications folder, so it is not listed.
    QTest::addRow("look-alike folder") << u"/ApplicationsOld/V.app/Contents/PlugIns/Q.appex"_s << false;
    QTest::addRow("applications") << u"/Applications/V.app/Contents/PlugIns/Q.appex"_s << true;
    // A user's Applications folder counts at any depth below it.
    QTest::addRow("sub-folder of the user's applications")
        << u"/Users/tester/Applications/Tools/V.app/Contents/PlugIns/Q.appex"_s << true;
}

void tst_ExtensionScanner::quickLookOnlyInsideApplications()
{
    QFETCH(QString, appexPath);
    QFETCH(bool, listed);
    FixtureRoot fixture;
    fixture.makeAppex(appexPath, u"com.example.ql"_s, quickLook);
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing({plugInLine(u"+"_s, u"com.example.ql"_s, appexPath)}));
    // Listed rows give exactly one entry; the others give none.
    QCOMPARE(ExtensionScanner(fixture.root(), runner).scan().size(), listed ? 1 : 0);
}

void tst_ExtensionScanner::ownerlessPlugIn()
{
    FixtureRoot fixture;
    // Lies in /Library/Services, outside any app, so the entry has no parent.
    const QString appex = fixture.makeAppex(u"/Library/Services/Convert.appex"_s,
                                            u"com.example.tool.Viewer"_s, u"com.apple.services"_s);
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing({plugInLine(u"-"_s, u"com.example.tool.Viewer"_s, appex)}));
    // Without an owning app, the id uses the plug-in identifier in place of the app path;
    // "com.apple.services" maps to "Actions" (order 1), the name is the identifier's last
    // component, and the minus mark makes it disabled.
    const QList<InstalledExtension> expected{{u"Actions|com.example.tool.Viewer"_s,
                                              u"com.example.tool.Viewer"_s, u"Viewer"_s, u"Actions"_s, 1,
                                              std::nullopt, std::nullopt, false, appex}};
    QCOMPARE(ExtensionScanner(fixture.root(), runner).scan(), expected);
}

void tst_ExtensionScanner::fileSystemExtensionFromExtensionKitKeys()
{
    FixtureRoot fixture;
    const QString app = fixture.makeApp(u"/Applications/FS.app"_s, u"com.example.fs"_s);
    // The bundle lives in Contents/Extensions rather than PlugIns, and its Info.plist carries only
    // the ExtensionKit key.
    const QString appex = app + u"/Contents/Extensions/Module.appex"_s;
    fixture.writePlist(
        appex + u"/Contents/Info.plist"_s,
        QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.fs.module"_s},
                    {u"EXAppExtensionAttributes"_s,
                     QVariantMap{{u"EXExtensionPointIdentifier"_s, u"com.apple.fskit.fsmodule"_s}}}});
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing({plugInLine(u" "_s, u"com.example.fs.module"_s, appex)}));
    const QList<InstalledExtension> entries = ExtensionScanner(fixture.root(), runner).scan();
    // The fskit point maps to "File System Extensions" with type order 6.
    QCOMPARE(labels(entries), QStringList{u"File System Extensions"_s});
    QCOMPARE(entries.first().typeOrder, 6);
}

void tst_ExtensionScanner::unlistedPlugIns()
{
    FixtureRoot fixture;
    const QString app = fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    const QString widget = fixture.makeAppex(app + u"/Contents/PlugIns/Widget.appex"_s,
                                             u"com.example.foo.widget"_s, u"com.apple.widgetkit-extension"_s);
    const QString noPlist = app + u"/Contents/PlugIns/Broken.appex"_s;
    fixture.makeFolder(noPlist);
    const QString share =
        fixture.makeAppex(app + u"/Contents/PlugIns/Share.appex"_s, u"com.example.foo.share"_s, sharing);
    FakeRunner runner;
    // "(no matches)" is not a valid line and is skipped; the remaining lines cover an unhandled
    // extension point, a bundle without Info.plist and a path that does not exist.
    runner.outputs.insert(pluginkit,
                          listing({u"(no matches)"_s, plugInLine(u"+"_s, u"com.example.foo.widget"_s, widget),
                                   plugInLine(u"+"_s, u"com.example.foo.broken"_s, noPlist),
                                   plugInLine(u"+"_s, u"com.example.foo.gone"_s, app + u"/Gone.appex"_s),
                                   plugInLine(u"+"_s, u"com.example.foo.share"_s, share)}));
    // Only the Sharing plug-in survives; each other line is dropped without stopping the scan.
    QCOMPARE(ids(ExtensionScanner(fixture.root(), runner).scan()),
             QStringList{u"Sharing|/Applications/Foo.app"_s});
}

void tst_ExtensionScanner::inventoryOrder()
{
    FixtureRoot fixture;
    QStringList lines;
    // Creates app com.example.<name> with a plug-in named after the point and identifier "<app
    // id>.<point>", and queues an enabled listing line for it.
    const auto add = [&](const QString &appName, const QString &point) {
        const QString app =
            fixture.makeApp(u"/Applications/"_s + appName + u".app"_s, u"com.example."_s + appName);
        const QString identifier = u"com.example."_s + appName + u'.' + point;
        lines.append(plugInLine(
            u"+"_s, identifier,
            fixture.makeAppex(app + u"/Contents/PlugIns/"_s + point + u".appex"_s, identifier, point)));
    };
    // Banana gets three plug-ins at different points, which become three entries, one per label.
    add(u"Banana"_s, u"com.apple.AudioUnit"_s);
    add(u"Banana"_s, sharing);
    add(u"apple"_s, sharing);
    add(u"Cherry"_s, u"com.apple.services"_s);
    add(u"Banana"_s, u"com.apple.photo-editing"_s);
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing(lines));

    const QList<InstalledExtension> entries = ExtensionScanner(fixture.root(), runner).scan();
    // Entries sort by type order, and within a label by name.
    QCOMPARE(labels(entries), (QStringList{u"Actions"_s, u"Photos Editing"_s, u"Sharing"_s, u"Sharing"_s,
                                           u"Audio Plug-ins"_s}));
    // "apple" precedes "Banana" although 'a' follows 'B' in character codes, so the name
    // comparison ignores case.
    QCOMPARE(entries.at(2).displayName, u"apple"_s);
    QCOMPARE(entries.at(3).displayName, u"Banana"_s);
}

void tst_ExtensionScanner::missingOrGarbledToolGivesNoEntries_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QByteArray>("output");
    // Three ways a tool yields nothing: not started, empty output, or output with an invalid UTF-8
    // byte.
    QTest::addRow("missing") << false << QByteArray();
    QTest::addRow("prints nothing") << true << QByteArray();
    QTest::addRow("not UTF-8") << true
                               << QByteArray(
                                      "+    com.example.foo.share(1)\t\t\t/Applications/F\xff.app/x.appex\n");
}

void tst_ExtensionScanner::missingOrGarbledToolGivesNoEntries()
{
    QFETCH(bool, started);
    QFETCH(QByteArray, output);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Tile.app"_s, u"com.example.tile"_s,
                    {{u"NSDockTilePlugIn"_s, u"Tile.docktileplugin"_s}});
    FakeRunner runner;
    // Every tool gets the same treatment, so no tool-based source can add an entry.
    for (const QString &tool : {pluginkit, systemExtensionsCtl, defaults}) {
        if (started)
            runner.outputs.insert(tool, output);
    }
    // The Dock tile needs no tool: it is all that is left.
    QCOMPARE(ids(ExtensionScanner(fixture.root(), runner).scan()),
             QStringList{u"Dock Tiles|/Applications/Tile.app"_s});
}

void tst_ExtensionScanner::systemExtensionReplacesOwnerlessPlugIn()
{
    FixtureRoot fixture;
    // An ownerless plug-in with the same identifier as the system extension listed below.
    const QString appex = fixture.makeAppex(u"/Library/Network/VPN.appex"_s, u"com.example.vpn"_s,
                                            u"com.apple.networkextension.packet-tunnel"_s);
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing({plugInLine(u"+"_s, u"com.example.vpn"_s, appex)}));
    runner.outputs.insert(
        systemExtensionsCtl,
        listing({u"1 extension(s)"_s, u"--- com.apple.system_extension.network_extension"_s,
                 systemExtensionsHeader,
                 systemExtensionLine(QString(), u"com.example.vpn (1.0/1)"_s, u"Example VPN"_s)}));
    // Only the system extension remains; its blank enabled column makes it disabled even though
    // the plug-in line is marked "+".
    const QList<InstalledExtension> expected{
        systemEntry(u"Network Extensions"_s, 8, u"com.example.vpn"_s, u"Example VPN"_s, false)};
    QCOMPARE(ExtensionScanner(fixture.root(), runner).scan(), expected);
}

void tst_ExtensionScanner::parseSystemExtensions_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<InstalledExtension>>("expected");

    // Sections open with "--- <kind>" lines; the network-extension kind maps to "Network
    // Extensions", order 8.
    const QString vpnLine = systemExtensionLine(u"*"_s, u"com.example.vpn (1.0/1)"_s, u"Example VPN"_s);
    const QString networkHeader = u"--- com.apple.system_extension.network_extension"_s;
    const InstalledExtension vpn =
        systemEntry(u"Network Extensions"_s, 8, u"com.example.vpn"_s, u"Example VPN"_s, true);

    QTest::addRow("network extension")
        << QStringList{u"1 extension(s)"_s, networkHeader, systemExtensionsHeader, vpnLine}
        << QList<InstalledExtension>{vpn};
    // An endpoint-security section is not a handled kind, so its lines produce nothing.
    QTest::addRow("section of another kind")
        << QStringList{u"1 extension(s)"_s, u"--- com.apple.system_extension.endpoint_security"_s,
                       systemExtensionsHeader, vpnLine}
        << QList<InstalledExtension>{};
    // A line before any section header has no kind and is skipped, and the header that follows has
    // no lines.
    QTest::addRow("before any header") << QStringList{vpnLine, networkHeader} << QList<InstalledExtension>{};
    // The kind in force is the most recent header, so the same line is kept under one header and
    // dropped under the next.
    QTest::addRow("kind changes with the header")
        << QStringList{networkHeader, vpnLine, u"--- com.apple.system_extension.endpoint_security"_s, vpnLine}
        << QList<InstalledExtension>{vpn};
    // A blank enabled column means disabled; a name of only spaces is replaced by the bundle
    // identifier.
    QTest::addRow("blank enabled column, name of spaces")
        << QStringList{networkHeader, u"\t\tABCDE12345\tcom.example.vpn (1.0/1)\t   \t[activated disabled]"_s}
        << QList<InstalledExtension>{
               systemEntry(u"Network Extensions"_s, 8, u"com.example.vpn"_s, u"com.example.vpn"_s, false)};
    // The enabled column " * " is trimmed before comparing with "*"; the name " Cam " is trimmed,
    // and the extra tab only shifts the unused state column.
    QTest::addRow("camera") << QStringList{u"--- com.apple.system_extension.cmio"_s,
                                           systemExtensionLine(u" * "_s, u"com.example.cam (2.0/5)"_s,
                                                               u" Cam \t"_s)}
                            << QList<InstalledExtension>{systemEntry(u"Camera Extensions"_s, 2,
                                                                     u"com.example.cam"_s, u"Cam"_s, true)};
    // The trailing '\r' ends up in the state column, which the entry does not use, so the driver
    // still parses.
    QTest::addRow("driver, Windows line ends kept in the state")
        << QStringList{u"--- com.apple.system_extension.driver_extension"_s,
                       systemExtensionLine(u"*"_s, u"com.example.dext (1/1)"_s, u"Driver"_s) + u'\r'}
        << QList<InstalledExtension>{
               systemEntry(u"Driver Extensions"_s, 4, u"com.example.dext"_s, u"Driver"_s, true)};
    // The " (version)" suffix is optional in the bundle column.
    QTest::addRow("bundle column without version")
        << QStringList{networkHeader, systemExtensionLine(u"*"_s, u"com.example.vpn"_s, u"Example VPN"_s)}
        << QList<InstalledExtension>{vpn};
    // Only the version suffix is removed; the leading space stays in the identifier and therefore
    // in the id.
    QTest::addRow("bundle column not trimmed")
        << QStringList{networkHeader, systemExtensionLine(u"*"_s, u" com.example.vpn (1)"_s, u"V"_s)}
        << QList<InstalledExtension>{
               systemEntry(u"Network Extensions"_s, 8, u" com.example.vpn"_s, u"V"_s, true)};
    // A four-column line, a line whose identifier is empty after removing the version, and a count
    // line are each skipped, and the section state carries on to the VPN line.
    QTest::addRow("malformed lines skipped one by one")
        << QStringList{networkHeader, u"*\t*\tTEAM\tcom.example.short (1)"_s,
                       systemExtensionLine(u"*"_s, u" (1.0)"_s, u"No Identifier"_s), u"2 extension(s)"_s,
                       vpnLine}
        << QList<InstalledExtension>{vpn};
}

void tst_ExtensionScanner::parseSystemExtensions()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<InstalledExtension>, expected);
    // Lines are joined with a trailing newline, like the tool's output.
    QCOMPARE(ExtensionScanner::parseSystemExtensions(lines.join(u'\n') + u'\n'), expected);
}

void tst_ExtensionScanner::dockTiles()
{
    FixtureRoot fixture;
    // NSDockTilePlugIn marks an app as having a Dock tile; the value is not type-checked.
    const QVariantMap tile{{u"NSDockTilePlugIn"_s, u"Tile.docktileplugin"_s}};
    fixture.makeApp(u"/Applications/Clock.app"_s, u"com.example.clock"_s, tile);
    // The key is a boolean here and an integer for Odd, and both apps still count.
    fixture.makeApp(u"/Applications/Anonymous.app"_s, QString(), {{u"NSDockTilePlugIn"_s, true}});
    // CFBundleIdentifier is an integer, so, as for Anonymous with no identifier, the app path
    // fills both the identifier and the parent bundle ID.
    fixture.makeApp(u"/Applications/Odd.app"_s, QString(),
                    {{u"NSDockTilePlugIn"_s, 1}, {u"CFBundleIdentifier"_s, 5}});
    fixture.makeApp(u"/Applications/Plain.app"_s, u"com.example.plain"_s);
    // Deep.app sits in a sub-folder of /Applications and is expected to produce no entry.
    fixture.makeApp(u"/Applications/Utilities/Deep.app"_s, u"com.example.deep"_s, tile);
    fixture.makeApp(u"/Users/tester/Applications/Mine.app"_s, u"com.example.mine"_s, tile);
    // An unreadable Info.plist makes Broken.app produce no entry.
    fixture.writeFile(u"/Applications/Broken.app/Contents/Info.plist"_s, "not a plist");

    FakeRunner runner;
    // Expected order: /Applications apps by name, then the user's Applications folder; type order
    // 3, enabled, no appex path.
    const QList<InstalledExtension> expected{
        {u"Dock Tiles|/Applications/Anonymous.app"_s, u"/Applications/Anonymous.app"_s, u"Anonymous"_s,
         u"Dock Tiles"_s, 3, u"/Applications/Anonymous.app"_s, u"/Applications/Anonymous.app"_s, true,
         QString()},
        {u"Dock Tiles|/Applications/Clock.app"_s, u"com.example.clock"_s, u"Clock"_s, u"Dock Tiles"_s, 3,
         u"/Applications/Clock.app"_s, u"com.example.clock"_s, true, QString()},
        {u"Dock Tiles|/Applications/Odd.app"_s, u"/Applications/Odd.app"_s, u"Odd"_s, u"Dock Tiles"_s, 3,
         u"/Applications/Odd.app"_s, u"/Applications/Odd.app"_s, true, QString()},
        {u"Dock Tiles|/Users/tester/Applications/Mine.app"_s, u"com.example.mine"_s, u"Mine"_s,
         u"Dock Tiles"_s, 3, u"/Users/tester/Applications/Mine.app"_s, u"com.example.mine"_s, true,
         QString()},
    };
    QCOMPARE(ExtensionScanner(fixture.root(), runner).scanDockTiles(), expected);
}

void tst_ExtensionScanner::finderQuickActions()
{
    FixtureRoot fixture;
    // FinderActive gives the enabled state, FinderOrdering names further actions, and
    // NSServicesStatus is expected to add nothing.
    const QVariantMap settings{
        {u"FinderActive"_s, QVariantMap{{u"APPEXTENSION-com.example.Resize"_s, false},
                                        {u"com.apple.finder.TrimQuickAction"_s, true},
                                        {u"com.example.odd"_s, u"yes"_s}}},
        {u"FinderOrdering"_s, QVariantMap{{u"com.apple.finder.TrimQuickAction"_s, 2},
                                          {u"com.apple.finder.CreatePDFQuickAction"_s, 1}}},
        {u"NSServicesStatus"_s, QVariantMap{{u"com.example.service"_s, QVariantMap()}}},
    };
    FakeRunner runner;
    // The XML plist stands for what "defaults export pbs -" prints.
    runner.outputs.insert(defaults, Plist::toXml(settings));

    QList<InstalledExtension> entries = ExtensionScanner(fixture.root(), runner).scanFinderQuickActions();
    // Sorted here because this test checks content, not scan order.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    const auto finder = [](const QString &identifier, const QString &name, bool enabled) {
        // Finder actions use label "Finder", type order 7, no parent app or bundle ID, and no
        // appex path.
        return InstalledExtension{u"Finder|"_s + identifier,
                                  identifier,
                                  name,
                                  u"Finder"_s,
                                  7,
                                  std::nullopt,
                                  std::nullopt,
                                  enabled,
                                  QString()};
    };
    const QList<InstalledExtension> expected{
        finder(u"com.apple.finder.CreatePDFQuickAction"_s, u"Create PDF"_s, true),
        finder(u"com.apple.finder.TrimQuickAction"_s, u"Trim"_s, true),
        finder(u"com.example.Resize"_s, u"Resize"_s, false), finder(u"com.example.odd"_s, u"odd"_s, true)};
    QCOMPARE(entries, expected);
}

void tst_ExtensionScanner::finderQuickActionsWithoutSettings_data()
{
    QTest::addColumn<QByteArray>("output");
    // Each row lacks usable settings: empty domain, wrong value types, top-level array, non-plist
    // text, or nothing at all; each must give an empty list.
    QTest::addRow("empty domain") << Plist::toXml(QVariantMap());
    QTest::addRow("keys of the wrong type") << Plist::toXml(
        QVariantMap{{u"FinderActive"_s, QVariantList{u"a"_s}}, {u"FinderOrdering"_s, u"b"_s}});
    QTest::addRow("not a dictionary")
        << Plist::toXml(QVariantList{QVariantMap{{u"FinderActive"_s, QVariantMap{{u"x"_s, true}}}}});
    QTest::addRow("not a property list") << QByteArray("Domain pbs does not exist\n");
    QTest::addRow("nothing") << QByteArray();
}

void tst_ExtensionScanner::finderQuickActionsWithoutSettings()
{
    QFETCH(QByteArray, output);
    FixtureRoot fixture;
    FakeRunner runner;
    runner.outputs.insert(defaults, output);
    QVERIFY(ExtensionScanner(fixture.root(), runner).scanFinderQuickActions().isEmpty());
}

void tst_ExtensionScanner::finderQuickActionName_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("name");
    // Some Apple identifiers map to fixed names; the lookup is exact and case-sensitive.
    QTest::addRow("fixed") << u"com.apple.finder.TrimQuickAction"_s << u"Trim"_s;
    QTest::addRow("fixed, two words")
        << u"com.apple.finder.RemoveBackgroundQuickAction"_s << u"Remove Background"_s;
    // A Shortcuts-style identifier also has a fixed name.
    QTest::addRow("shortcut") << u"is.workflow.actions.image.convert.finder"_s << u"Convert Image"_s;
    // With a lowercase 't' the fixed name is missed, and the general rule takes the last component
    // "trimQuickAction" and drops "QuickAction", giving "trim".
    QTest::addRow("fixed match is case-sensitive") << u"com.apple.finder.trimQuickAction"_s << u"trim"_s;
    QTest::addRow("other maker") << u"com.example.Resize"_s << u"Resize"_s;
    // Apple identifiers without a fixed name follow the same general rule: "ShareQuickAction"
    // becomes "Share".
    QTest::addRow("other Apple action") << u"com.apple.finder.ShareQuickAction"_s << u"Share"_s;
    // A trailing ".finder" is removed first, then the last remaining component, "Crop", is used.
    QTest::addRow("finder part removed") << u"com.example.finder.Crop.finder"_s << u"Crop"_s;
    // An identifier without a dot is returned whole.
    QTest::addRow("no dot") << u"Standalone"_s << u"Standalone"_s;
}

void tst_ExtensionScanner::finderQuickActionName()
{
    QFETCH(QString, identifier);
    QFETCH(QString, name);
    QCOMPARE(ExtensionScanner::finderQuickActionName(identifier), name);
}

void tst_ExtensionScanner::spotlightImporters()
{
    FixtureRoot fixture;
    const QString app = fixture.makeApp(u"/Applications/Notes Pro.app"_s, u"com.example.notes"_s);
    // Both importers of one app merge into one app entry; the Readme.txt folder lacks the
    // .mdimporter suffix and is ignored.
    fixture.makeFolder(app + u"/Contents/Library/Spotlight/A.mdimporter"_s);
    fixture.makeFolder(app + u"/Contents/Library/Spotlight/B.mdimporter"_s);
    fixture.makeFolder(app + u"/Contents/Library/Spotlight/Readme.txt"_s);
    // An app with no bundle identifier; its importer's folder name supplies the identifier
    // instead.
    const QString noId = fixture.makeApp(u"/Users/tester/Applications/Bare.app"_s, QString());
    fixture.makeFolder(noId + u"/Contents/Library/Spotlight/com.example.bare.Importer.mdimporter"_s);
    // No Info.plist is written for Nested.app, and it is expected to contribute nothing.
    fixture.makeFolder(u"/Applications/Sub/Nested.app/Contents/Library/Spotlight/N.mdimporter"_s);
    fixture.makeFolder(u"/Library/Spotlight/com.example.Markdown.mdimporter"_s);
    // Standalone importers in the system and user Library/Spotlight folders have no owning app.
    fixture.writePlist(u"/Users/tester/Library/Spotlight/Mine.mdimporter/Contents/Info.plist"_s,
                       QVariantMap{{u"CFBundleName"_s, u"My Importer"_s}});

    FakeRunner runner;
    QList<InstalledExtension> entries = ExtensionScanner(fixture.root(), runner).scanSpotlightImporters();
    // Sorted by id, since this test does not check scan order.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    const QString markdown = u"/Library/Spotlight/com.example.Markdown.mdimporter"_s;
    const QString mine = u"/Users/tester/Library/Spotlight/Mine.mdimporter"_s;
    // The app entry uses the app's id, name and path, with B.mdimporter, the later of the two, as
    // its bundle path; Markdown's name is its identifier's last component; Mine takes
    // CFBundleName; all have order 12 and are enabled.
    const QList<InstalledExtension> expected{
        {u"Spotlight|/Applications/Notes Pro.app"_s, u"com.example.notes"_s, u"Notes Pro"_s, u"Spotlight"_s,
         12, app, u"com.example.notes"_s, true, app + u"/Contents/Library/Spotlight/B.mdimporter"_s},
        {u"Spotlight|"_s + markdown, u"com.example.Markdown"_s, u"Markdown"_s, u"Spotlight"_s, 12,
         std::nullopt, std::nullopt, true, markdown},
        {u"Spotlight|"_s + noId, u"com.example.bare.Importer"_s, u"Bare"_s, u"Spotlight"_s, 12, noId,
         std::nullopt, true, noId + u"/Contents/Library/Spotlight/com.example.bare.Importer.mdimporter"_s},
        {u"Spotlight|"_s + mine, u"Mine"_s, u"My Importer"_s, u"Spotlight"_s, 12, std::nullopt, std::nullopt,
         true, mine},
    };
    QCOMPARE(entries, expected);
}

void tst_ExtensionScanner::noisyToolDoesNotBlock()
{
    // The helper writes 1 MB to standard error before and after its standard output, and exits with a
    // failure status: the output still counts, and a pipe left full would hang the scan here.
    FixtureRoot fixture;
    // One app with one Sharing plug-in; the listing below repeats it many times.
    const QString app = fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    const QString share =
        fixture.makeAppex(app + u"/Contents/PlugIns/Share.appex"_s, u"com.example.foo.share"_s, sharing);
    // NOISY_TOOL is a helper executable installed at the pluginkit path under the fixture root.
    fixture.installExecutable(pluginkit, QString::fromUtf8(NOISY_TOOL));
    // More than a pipe holds on standard output as well.
    QStringList lines;
    // Each line is well over 100 bytes, so 8000 lines pass 800 KB; marks alternate "+"/"-", and as
    // all lines name one plug-in they merge into a single enabled entry.
    for (int i = 0; i < 8000; ++i)
        lines.append(plugInLine(i % 2 ? u"-"_s : u"+"_s, u"com.example.foo.share"_s, share));
    // The listing file next to the tool supplies the standard output the scan is expected to read.
    fixture.writeFile(pluginkit + u".stdout"_s, listing(lines));

    // Starts real processes, resolving tool paths under the fixture root.
    const SystemProcessRunner runner(fixture.root());
    const QList<InstalledExtension> expected{{u"Sharing|/Applications/Foo.app"_s, u"com.example.foo.share"_s,
                                              u"Foo"_s, u"Sharing"_s, 11, app, u"com.example.foo"_s, true,
                                              share}};
    QCOMPARE(ExtensionScanner(fixture.root(), runner).scan(), expected);
}

void tst_ExtensionScanner::childProcessFailures()
{
    FixtureRoot fixture;
    const SystemProcessRunner runner(fixture.root());
    const ExtensionScanner scanner(fixture.root(), runner);
    // Nothing is installed at the pluginkit path, so run returns nullopt.
    QCOMPARE(scanner.run(pluginkit, {u"-m"_s}), OptionalText());

    // A file that exists but is not executable also gives nullopt.
    fixture.writeFile(systemExtensionsCtl, "not executable\n");
    QCOMPARE(scanner.run(systemExtensionsCtl, {u"list"_s}), OptionalText());

    // A tool that prints nothing yields the empty text: it ran, and contributes no entries.
    fixture.installExecutable(defaults, QString::fromUtf8(NOISY_TOOL));
    // The helper without a listing file prints nothing: run gives an empty string, not nullopt,
    // and the scan that follows has no entries.
    QCOMPARE(scanner.run(defaults, {u"export"_s, u"pbs"_s, u"-"_s}), OptionalText(QString()));
    QVERIFY(scanner.scan().isEmpty());

    // One stopped at the time limit yields nothing, not the part it printed before.
    fixture.writeFile(pluginkit, "#!/bin/sh\nprintf 'partial listing\\n'\nsleep 5\n");
    // Only the owner may read and execute, which is enough to run the script.
    QVERIFY(QFile::setPermissions(fixture.local(pluginkit), QFile::ReadOwner | QFile::ExeOwner));
    // A 200 ms time limit and a 1024-byte output cap; the script's sleep of 5 seconds passes the
    // limit.
    const SystemProcessRunner impatient(fixture.root(), {std::chrono::milliseconds(200), 1024});
    QCOMPARE(ExtensionScanner(fixture.root(), impatient).run(pluginkit, {u"-m"_s}), OptionalText());
}

void tst_ExtensionScanner::sourcesThatCouldNotBeReadAreNamed_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("reason"); ///< %1: the tool's path
    // Runs far past the 200 ms limit used in the test.
    const QByteArray hang = "sleep 5\n";
    // Prints without end, passing the 4096-byte cap.
    const QByteArray flood = "while :; do echo 'flooding the pipe'; done\n";
    // The reason texts are compared exactly, including the curly quotes and the numbers that come
    // from the runner limits.
    const QString hangReason = u"\u201C%1\u201D did not finish within 0.2 seconds and was stopped."_s;
    const QString floodReason = u"\u201C%1\u201D wrote more than 4 KiB and was stopped."_s;
    // With every tool working, no problem is expected and every entry is present.
    QTest::addRow("all read") << QString() << QByteArray() << QString();
    for (const QString &tool : {pluginkit, systemExtensionsCtl, defaults}) {
        // The tool's base name labels the rows, e.g. "pluginkit fails".
        const QByteArray name = tool.section(u'/', -1).toUtf8();
        // Exits 1 after writing to standard error; the reason reports the exit status.
        QTest::addRow("%s fails", name.constData())
            << tool << QByteArray("echo 'not permitted' >&2\nexit 1\n")
            << u"\u201C%1\u201D failed with exit status 1."_s;
        // Exits 0 but prints text none of the parsers accepts.
        QTest::addRow("%s prints garbage", name.constData())
            << tool << QByteArray("echo 'Segmentation fault in an unexpected place'\n")
            << u"\u201C%1\u201D printed nothing that could be read."_s;
        // Octal 377 and 376 are bytes that are invalid in UTF-8, which the scanner reports
        // separately from unparseable text.
        QTest::addRow("%s prints no UTF-8", name.constData())
            << tool << QByteArray("printf '\\377\\376\\n'\n")
            << u"\u201C%1\u201D printed text that is not UTF-8."_s;
        // The shell signals itself, so the process ends abnormally and the reason carries the
        // runner's crash text.
        QTest::addRow("%s crashes", name.constData())
            << tool << QByteArray("kill -SEGV $$\n")
            << u"\u201C%1\u201D did not end normally (Process crashed)."_s;
        QTest::addRow("%s hangs", name.constData()) << tool << hang << hangReason;
        QTest::addRow("%s floods", name.constData()) << tool << flood << floodReason;
    }
}

void tst_ExtensionScanner::sourcesThatCouldNotBeReadAreNamed()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    // Each tool lists one extension, but the one that misbehaves.
    FixtureRoot fixture;
    const QString app = fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s);
    const QString share =
        fixture.makeAppex(app + u"/Contents/PlugIns/Share.appex"_s, u"com.example.foo.share"_s, sharing);
    // What each working tool prints: one Sharing plug-in, one network system extension, one Finder
    // action.
    const QHash<QString, QByteArray> listings{
        {pluginkit, listing({plugInLine(u"+"_s, u"com.example.foo.share"_s, share)})},
        {systemExtensionsCtl,
         listing({u"1 extension(s)"_s, u"--- com.apple.system_extension.network_extension"_s,
                  systemExtensionsHeader,
                  systemExtensionLine(u"*"_s, u"com.example.vpn (1.0/1)"_s, u"Example VPN"_s)})},
        {defaults,
         Plist::toXml(QVariantMap{{u"FinderActive"_s, QVariantMap{{u"com.example.Resize"_s, true}}}})},
    };
    // The source name each tool's failure is reported under.
    const QHash<QString, QString> sources{{pluginkit, u"Plug-in extensions"_s},
                                          {systemExtensionsCtl, u"System extensions"_s},
                                          {defaults, u"Finder quick actions"_s}};
    // The id each tool's single listing produces, used to build the expected entries.
    const QHash<QString, QString> entryOf{{pluginkit, u"Sharing|/Applications/Foo.app"_s},
                                          {systemExtensionsCtl, u"Network Extensions|com.example.vpn"_s},
                                          {defaults, u"Finder|com.example.Resize"_s}};
    for (auto it = listings.cbegin(); it != listings.cend(); ++it) {
        // The listing is stored at "<tool>.out" under the root; a working tool's script just
        // prints that file.
        fixture.writeFile(it.key() + u".out"_s, it.value());
        const QByteArray body =
            it.key() == tool ? script : "cat '" + fixture.local(it.key() + u".out"_s).toUtf8() + "'\n";
        fixture.writeFile(it.key(), "#!/bin/sh\n" + body);
        QVERIFY(QFile::setPermissions(fixture.local(it.key()), QFile::ReadOwner | QFile::ExeOwner));
    }

    // The 200 ms limit and 4096-byte cap match "0.2 seconds" and "4 KiB" in the expected reasons.
    const SystemProcessRunner runner(fixture.root(), {std::chrono::milliseconds(200), 4096});
    const ExtensionScanner::Inventory inventory = ExtensionScanner(fixture.root(), runner).inventory();
    QStringList expectedIds;
    // Every source except the failing one should still contribute its entry.
    for (const QString &source : {pluginkit, systemExtensionsCtl, defaults}) {
        if (source != tool)
            expectedIds.append(entryOf.value(source));
    }
    // Both lists are sorted because this checks which entries survive, not their order.
    QStringList found = ids(inventory.extensions);
    found.sort();
    expectedIds.sort();
    // What the others list is kept; the one that could not be read is named, with why.
    QCOMPARE(found, expectedIds);
    QList<ExtensionScanner::SourceProblem> expectedProblems;
    if (!tool.isEmpty())
        expectedProblems.append({sources.value(tool), reason.arg(tool)});
    QCOMPARE(inventory.problems, expectedProblems);
}

void tst_ExtensionScanner::inventoryReadsEachInfoPlistOnce()
{
    // One app that the plug-ins, the Dock tile and the Spotlight sources all ask about, and bundles without
    // an app around them, whose own Info.plist gives both the extension point and the owner's name.
    FixtureRoot fixture;
    // Foo.app has a Dock tile, two plug-ins and a Spotlight importer, so four sources need its
    // Info.plist.
    const QString app = fixture.makeApp(u"/Applications/Foo.app"_s, u"com.example.foo"_s,
                                        {{u"NSDockTilePlugIn"_s, u"Tile.docktileplugin"_s}});
    const QString share =
        fixture.makeAppex(app + u"/Contents/PlugIns/Share.appex"_s, u"com.example.foo.share"_s, sharing);
    const QString preview = fixture.makeAppex(app + u"/Contents/PlugIns/Preview.appex"_s,
                                              u"com.example.foo.preview"_s, quickLook);
    fixture.makeFolder(app + u"/Contents/Library/Spotlight/Foo.mdimporter"_s);
    // An ownerless plug-in whose own plist supplies both its extension point and its name.
    const QString convert = fixture.makeAppex(u"/Library/Services/Convert.appex"_s, u"com.example.convert"_s,
                                              u"com.apple.services"_s, {{u"CFBundleName"_s, u"Convert"_s}});
    const QString importer = u"/Users/tester/Library/Spotlight/Mine.mdimporter"_s;
    fixture.writePlist(importer + u"/Contents/Info.plist"_s, QVariantMap{{u"CFBundleName"_s, u"Mine"_s}});
    FakeRunner runner;
    runner.outputs.insert(pluginkit, listing({plugInLine(u"+"_s, u"com.example.foo.share"_s, share),
                                              plugInLine(u"+"_s, u"com.example.foo.preview"_s, preview),
                                              plugInLine(u"+"_s, u"com.example.convert"_s, convert)}));
    QStringList infoPlists;
    // The five Info.plist files whose opens are counted, as real filesystem paths.
    for (const QString &bundle : {app, share, preview, convert, importer})
        infoPlists.append(fixture.local(bundle + u"/Contents/Info.plist"_s));
    // Lists the entries owned by Foo.app as "label=parent bundle ID", to show every source saw the
    // same owner data.
    const auto ownersOfFoo = [&app](const QList<InstalledExtension> &entries) {
        QStringList found;
        for (const InstalledExtension &entry : entries) {
            if (entry.parentAppPath == app)
                found.append(entry.typeLabel + u'=' + entry.parentBundleID.value_or(u"none"_s));
        }
        return found;
    };
    const ExtensionScanner scanner(fixture.root(), runner);

    // Counting covers only the opens made during the inventory below.
    FileOpenCounter first(infoPlists);
    const ExtensionScanner::Inventory inventory = scanner.inventory();
    QCOMPARE(ownersOfFoo(inventory.extensions),
             (QStringList{u"Dock Tiles=com.example.foo"_s, u"Quick Look=com.example.foo"_s,
                          u"Sharing=com.example.foo"_s, u"Spotlight=com.example.foo"_s}));
    // Four entries for Foo, plus the Convert action and the user's Spotlight importer.
    QCOMPARE(inventory.extensions.size(), 6);
    QHash<QString, int> opens = first.take();
    for (const QString &infoPlist : std::as_const(infoPlists))
        QVERIFY2(opens.value(infoPlist) == 1,
                 qPrintable(u"%1 opened %2 times"_s.arg(infoPlist).arg(opens.value(infoPlist))));

    // The next inventory reads the app's Info.plist as it is now, again once.
    fixture.makeApp(app, u"com.example.renamed"_s, {{u"NSDockTilePlugIn"_s, u"Tile.docktileplugin"_s}});
    FileOpenCounter second(infoPlists);
    // Every Foo entry now shows the new identifier, so the second inventory read the file again.
    QCOMPARE(ownersOfFoo(scanner.inventory().extensions),
             (QStringList{u"Dock Tiles=com.example.renamed"_s, u"Quick Look=com.example.renamed"_s,
                          u"Sharing=com.example.renamed"_s, u"Spotlight=com.example.renamed"_s}));
    opens = second.take();
    for (const QString &infoPlist : std::as_const(infoPlists))
        QVERIFY2(opens.value(infoPlist) == 1,
                 qPrintable(u"%1 opened %2 times"_s.arg(infoPlist).arg(opens.value(infoPlist))));
}

// Supplies main with a QCoreApplication, as none of these tests needs a GUI.
QTEST_GUILESS_MAIN(tst_ExtensionScanner)
#include "tst_ExtensionScanner.moc"
