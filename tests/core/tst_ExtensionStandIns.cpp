#include "FixtureRoot.h"

#include "core/ExtensionScanner.h"
#include "platform/ProcessRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Extension point shared by Foo's share extension and Mail's; pluginkit -p filters on values like
// this.
const QString sharing = u"com.apple.share-services"_s;
const QString fooApp = u"/Applications/Foo.app"_s;
const QString fooShare = fooApp + u"/Contents/PlugIns/Share.appex"_s;
const QString fooPreview = fooApp + u"/Contents/PlugIns/Preview.appex"_s;
const QString mailShare = u"/System/Library/PlugIns/MailShare.appex"_s;
// Header line that systemextensionsctl prints under every category heading, so the expected
// listings repeat it once per category.
const QString columns = u"enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"_s;

/// A small Mac-like root with the three tool stand-ins in /usr/bin, an extension of every kind, the
/// stand-ins' settings file and the user's services settings.
void buildDemoRoot(const FixtureRoot &fixture)
{
    fixture.installExecutable(u"/usr/bin/pluginkit"_s, QString::fromUtf8(PLUGINKIT_STANDIN));
    fixture.installExecutable(u"/usr/bin/systemextensionsctl"_s,
                              QString::fromUtf8(SYSTEMEXTENSIONSCTL_STANDIN));
    fixture.installExecutable(u"/usr/bin/defaults"_s, QString::fromUtf8(DEFAULTS_STANDIN));

    // The NSDockTilePlugIn key is what later yields the "Dock Tiles|/Applications/Foo.app" scan
    // entry.
    fixture.makeApp(fooApp, u"com.example.foo"_s, {{u"NSDockTilePlugIn"_s, u"FooTile.docktileplugin"_s}});
    fixture.makeAppex(fooShare, u"com.example.foo.share"_s, sharing);
    // The 3.2 version shows as "(3.2)" in the short listing, while the share extension, given
    // none, appears as "(1.0)".
    fixture.makeAppex(fooPreview, u"com.example.foo.preview"_s, u"com.apple.quicklook.preview"_s,
                      {{u"CFBundleShortVersionString"_s, u"3.2"_s}});
    // An empty importer folder is enough to yield the Spotlight entry for Foo.
    fixture.makeFolder(fooApp + u"/Contents/Library/Spotlight/Foo.mdimporter"_s);
    // The NetworkExtension key puts this extension under network_extension, and its versions
    // appear as "(2.1/42)".
    fixture.writePlist(
        fooApp +
            u"/Contents/Library/SystemExtensions/com.example.foo.vpn.systemextension/Contents/Info.plist"_s,
        QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.foo.vpn"_s},
                    {u"CFBundleName"_s, u"Foo VPN"_s},
                    {u"CFBundleShortVersionString"_s, u"2.1"_s},
                    {u"CFBundleVersion"_s, u"42"_s},
                    {u"NetworkExtension"_s, QVariantMap{{u"NEProviderClasses"_s, QVariantMap()}}}});
    // CMIOExtension selects the cmio category; the name comes from CFBundleDisplayName, and with
    // no version keys the listing shows "1.0/1".
    fixture.writePlist(
        u"/Applications/Cam.app/Contents/Library/SystemExtensions/cam.systemextension/Contents/Info.plist"_s,
        QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.cam"_s},
                    {u"CFBundleDisplayName"_s, u"Cam Pro"_s},
                    {u"CMIOExtension"_s, QVariantMap()}});
    // A .dext keeps Info.plist directly inside the bundle, without Contents, and is listed as a
    // driver extension.
    fixture.writePlist(
        u"/Applications/Drv.app/Contents/Library/SystemExtensions/com.example.driver.dext/Info.plist"_s,
        QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.driver"_s},
                    {u"CFBundleName"_s, u"Example Driver"_s}});
    // With no name key, the listing falls back to the executable name "com.example.es"; the
    // scanner leaves this endpoint security extension out.
    fixture.writePlist(u"/Library/SystemExtensions/0A1B/com.example.es.systemextension/Contents/Info.plist"_s,
                       QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.es"_s},
                                   {u"CFBundleExecutable"_s, u"com.example.es"_s}});
    // A null version gives Mail no "(version)" suffix in the short listing.
    fixture.makeAppex(mailShare, u"com.apple.share.Mail"_s, sharing,
                      {{u"CFBundleShortVersionString"_s, QVariant()}});

    // The election "-" marks foo.share with a leading "-" and true marks Mail with "+"; the
    // preview has no election and gets a blank. Enabled false leaves Cam's enabled and active
    // columns empty, and the TeamIdentifier values fill the teamID column where others show "-".
    fixture.writePlist(
        u"/etc/tessivo-standins.plist"_s,
        QVariantMap{
            {u"PlugInElections"_s,
             QVariantMap{{u"com.example.foo.share"_s, u"-"_s}, {u"com.apple.share.Mail"_s, true}}},
            {u"SystemExtensions"_s,
             QVariantMap{{u"com.example.cam"_s,
                          QVariantMap{{u"Enabled"_s, false}, {u"TeamIdentifier"_s, u"CAMTEAM123"_s}}},
                         {u"com.example.foo.vpn"_s, QVariantMap{{u"TeamIdentifier"_s, u"FOOTEAM123"_s}}}}}});
    // Stored in binary so that defaultsExport shows the tool converting it to XML; FinderActive
    // false disables Resize, and FinderOrdering alone is enough to list TrimQuickAction.
    fixture.writePlist(
        fixture.home() + u"/Library/Preferences/pbs.plist"_s,
        QVariantMap{{u"FinderActive"_s, QVariantMap{{u"APPEXTENSION-com.example.Resize"_s, false}}},
                    {u"FinderOrdering"_s, QVariantMap{{u"com.apple.finder.TrimQuickAction"_s, 0}}}},
        FixtureRoot::PlistFormat::Binary);
}

// Exact systemextensionsctl list output for the demo root: a count, then each category heading
// with its header and rows.
const QString expectedSystemExtensions =
    u"4 extension(s)\n"
    u"--- com.apple.system_extension.cmio\n"_s +
    columns +
    u"\t\tCAMTEAM123\tcom.example.cam (1.0/1)\tCam Pro\t[activated disabled]\n"
    u"--- com.apple.system_extension.driver_extension\n"_s +
    columns +
    u"*\t*\t-\tcom.example.driver (1.0/1)\tExample Driver\t[activated enabled]\n"
    u"--- com.apple.system_extension.endpoint_security\n"_s +
    columns +
    u"*\t*\t-\tcom.example.es (1.0/1)\tcom.example.es\t[activated enabled]\n"
    u"--- com.apple.system_extension.network_extension\n"_s +
    columns + u"*\t*\tFOOTEAM123\tcom.example.foo.vpn (2.1/42)\tFoo VPN\t[activated enabled]\n"_s;

// Result of runProgram; the defaults (-1, no output) are returned when the process fails to start
// or does not exit normally.
struct ToolRun
{
    int exitCode = -1;
    QByteArray output;
};

/// Runs a program of this machine with the given environment additions and removals.
ToolRun runProgram(const QString &program, const QStringList &arguments, const QStringList &unset = {},
                   const QHash<QString, QString> &set = {})
{
    // Starts from this process's own environment, so only the named variables differ between runs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : unset)
        environment.remove(name);
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    // Standard error is discarded so that output holds standard output alone, which tests compare
    // exactly or require to be empty.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Waits without a timeout; a failed start or a crash returns the default ToolRun rather than a
    // partial result.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

} // namespace

// Qt Test slots; a slot ending in _data supplies rows for the slot of the same name, which is run
// once per row.
class tst_ExtensionStandIns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pluginkitListing();
    void pluginkitShortListingAndFilters_data();
    void pluginkitShortListingAndFilters();
    void systemextensionsctlListing();
    void defaultsExport();
    void rootFromOwnLocation();
    void usageErrors_data();
    void usageErrors();
    void scanOverStandIns();
    void dumpExtensions();
};

// The verbose listing must match, line by line: election character, four spaces, identifier with
// optional "(version)", a UUID, a UTC timestamp and a path ending in .appex.
void tst_ExtensionStandIns::pluginkitListing()
{
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const ProcessRunner::Outcome outcome =
        SystemProcessRunner(fixture.root()).run(u"/usr/bin/pluginkit"_s, {u"-m"_s, u"-A"_s, u"-v"_s});
    QCOMPARE(outcome.exitCode, 0);

    static const QRegularExpression lineFormat(
        uR"(^[ +\-]    [^\t (]+(\([^)]*\))?\t[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\t)"
        uR"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000\t/[^\t]+\.appex$)"_s);
    const QStringList lines = QString::fromUtf8(outcome.standardOutput).split(u'\n', Qt::SkipEmptyParts);
    QList<ExtensionScanner::RawAppex> parsed;
    for (const QString &line : lines) {
        QVERIFY2(lineFormat.match(line).hasMatch(), qPrintable(line));
        const auto raw = ExtensionScanner::parseRawLine(line);
        QVERIFY(raw);
        parsed.append(*raw);
    }
    // Only the "-" election gives false; the preview, with no election, counts as enabled just
    // like Mail's "+".
    const QList<ExtensionScanner::RawAppex> expected{{u"com.apple.share.Mail"_s, true, mailShare},
                                                     {u"com.example.foo.preview"_s, true, fooPreview},
                                                     {u"com.example.foo.share"_s, false, fooShare}};
    QCOMPARE(parsed, expected);
}

void tst_ExtensionStandIns::pluginkitShortListingAndFilters_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // "-mA" combines the flags in one word; Mail has a null version, so it has no suffix.
    QTest::addRow("all") << QStringList{u"-mA"_s}
                         << u"+    com.apple.share.Mail\n     com.example.foo.preview(3.2)\n"
                            u"-    com.example.foo.share(1.0)\n"_s;
    QTest::addRow("one extension point") << QStringList{u"-m"_s, u"-p"_s, u"com.apple.quicklook.preview"_s}
                                         << u"     com.example.foo.preview(3.2)\n"_s;
    QTest::addRow("one identifier") << QStringList{u"-m"_s, u"-i"_s, u"com.apple.share.Mail"_s}
                                    << u"+    com.apple.share.Mail\n"_s;
    // A filter matching nothing still exits 0, with empty output.
    QTest::addRow("no match") << QStringList{u"-m"_s, u"-i"_s, u"com.example.none"_s} << QString();
}

void tst_ExtensionStandIns::pluginkitShortListingAndFilters()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const ProcessRunner::Outcome outcome =
        SystemProcessRunner(fixture.root()).run(u"/usr/bin/pluginkit"_s, arguments);
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(QString::fromUtf8(outcome.standardOutput), expected);
}

void tst_ExtensionStandIns::systemextensionsctlListing()
{
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const SystemProcessRunner runner(fixture.root());
    const ProcessRunner::Outcome outcome = runner.run(u"/usr/bin/systemextensionsctl"_s, {u"list"_s});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(QString::fromUtf8(outcome.standardOutput), expectedSystemExtensions);

    // Naming a category narrows both the rows and the count, here to 1.
    const ProcessRunner::Outcome network = runner.run(
        u"/usr/bin/systemextensionsctl"_s, {u"list"_s, u"com.apple.system_extension.network_extension"_s});
    QCOMPARE(QString::fromUtf8(network.standardOutput),
             u"1 extension(s)\n--- com.apple.system_extension.network_extension\n"_s + columns +
                 u"*\t*\tFOOTEAM123\tcom.example.foo.vpn (2.1/42)\tFoo VPN\t[activated enabled]\n"_s);
}

// Exports the binary pbs plist as XML and checks that it parses to the same value as the stored
// file, read with a 1 MiB cap (1 << 20).
void tst_ExtensionStandIns::defaultsExport()
{
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const SystemProcessRunner runner(fixture.root());
    const ProcessRunner::Outcome outcome =
        runner.run(u"/usr/bin/defaults"_s, {u"export"_s, u"pbs"_s, u"-"_s});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.standardOutput.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist"));
    const Result<QByteArray> stored =
        fixture.root().readFile(fixture.home() + u"/Library/Preferences/pbs.plist"_s, qint64(1) << 20);
    QVERIFY(stored);
    QCOMPARE(Plist::parse(outcome.standardOutput).value(), Plist::parse(*stored).value());

    // A domain with no file still exports successfully, as an empty dictionary.
    const ProcessRunner::Outcome missing =
        runner.run(u"/usr/bin/defaults"_s, {u"export"_s, u"com.example.none"_s, u"-"_s});
    QCOMPARE(missing.exitCode, 0);
    QCOMPARE(Plist::parse(missing.standardOutput).value(), QVariant(QVariantMap()));
}

// With the root variables removed, the tools must derive the fixture root from their path under
// its /usr/bin.
void tst_ExtensionStandIns::rootFromOwnLocation()
{
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const QStringList unset{u"TESSIVO_SYSTEM_ROOT"_s, u"TESSIVO_HOME"_s};
    const ToolRun listing = runProgram(fixture.local(u"/usr/bin/systemextensionsctl"_s), {u"list"_s}, unset);
    QCOMPARE(listing.exitCode, 0);
    QCOMPARE(QString::fromUtf8(listing.output), expectedSystemExtensions);

    // Here only the system root is derived from the location; the home comes from TESSIVO_HOME.
    const ToolRun exported =
        runProgram(fixture.local(u"/usr/bin/defaults"_s), {u"export"_s, u"pbs"_s, u"-"_s},
                   {u"TESSIVO_SYSTEM_ROOT"_s}, {{u"TESSIVO_HOME"_s, fixture.home()}});
    QCOMPARE(exported.exitCode, 0);
    QVERIFY(Plist::parse(exported.output).value().toMap().contains(u"FinderActive"_s));

    // Outside any usr/bin and without a root named, a stand-in refuses to guess.
    const ToolRun lost = runProgram(QString::fromUtf8(SYSTEMEXTENSIONSCTL_STANDIN), {u"list"_s}, unset);
    QCOMPARE(lost.exitCode, 64);
    QVERIFY(lost.output.isEmpty());
    // An explicit root wins over the tool's location.
    const ToolRun named = runProgram(QString::fromUtf8(SYSTEMEXTENSIONSCTL_STANDIN),
                                     {u"--system-root"_s, fixture.root().rootDirectory(), u"list"_s}, unset);
    QCOMPARE(QString::fromUtf8(named.output), expectedSystemExtensions);
}

void tst_ExtensionStandIns::usageErrors_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("pluginkit without -m") << u"pluginkit"_s << QStringList{u"-v"_s};
    QTest::addRow("pluginkit unknown option") << u"pluginkit"_s << QStringList{u"-mZ"_s};
    QTest::addRow("pluginkit -p without value") << u"pluginkit"_s << QStringList{u"-m"_s, u"-p"_s};
    QTest::addRow("systemextensionsctl reset") << u"systemextensionsctl"_s << QStringList{u"reset"_s};
    QTest::addRow("defaults write") << u"defaults"_s << QStringList{u"write"_s, u"pbs"_s, u"x"_s, u"1"_s};
    QTest::addRow("defaults export to a file")
        << u"defaults"_s << QStringList{u"export"_s, u"pbs"_s, u"/tmp/x"_s};
}

// Each bad invocation must start, fail with a nonzero exit and write nothing to standard output.
void tst_ExtensionStandIns::usageErrors()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const ProcessRunner::Outcome outcome =
        SystemProcessRunner(fixture.root()).run(u"/usr/bin/"_s + tool, arguments);
    QVERIFY(outcome.started);
    QVERIFY(outcome.exitCode != 0);
    QVERIFY(outcome.standardOutput.isEmpty());
}

void tst_ExtensionStandIns::scanOverStandIns()
{
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const SystemProcessRunner runner(fixture.root());
    const QList<InstalledExtension> entries = ExtensionScanner(fixture.root(), runner).scan();

    QStringList ids;
    for (const InstalledExtension &entry : entries)
        ids.append(entry.id);
    // Every source contributes: the registry (Quick Look, Sharing; the system's Mail extension is
    // listed too), the system extensions (not the endpoint security one), the Dock tile, the Finder
    // actions and the importer.
    const QStringList expected{
        u"Camera Extensions|com.example.cam"_s,
        u"Dock Tiles|/Applications/Foo.app"_s,
        u"Driver Extensions|com.example.driver"_s,
        u"Finder|com.example.Resize"_s,
        u"Finder|com.apple.finder.TrimQuickAction"_s,
        u"Network Extensions|com.example.foo.vpn"_s,
        u"Quick Look|/Applications/Foo.app"_s,
        u"Sharing|/Applications/Foo.app"_s,
        u"Sharing|com.apple.share.Mail"_s,
        u"Spotlight|/Applications/Foo.app"_s,
    };
    QCOMPARE(ids, expected);
    // Entry 0 is Cam (Enabled false), entry 3 is Finder's Resize (FinderActive false) and entry 7
    // is Foo's share extension (election "-"), whose appexPath must be kept.
    QCOMPARE(entries.at(0).isEnabled, false);
    QCOMPARE(entries.at(3).isEnabled, false);
    QCOMPARE(entries.at(7).isEnabled, false);
    QCOMPARE(entries.at(7).appexPath, fooShare);
}

// Runs the dump tool with both roots passed as options, and the environment variables removed so
// they cannot override the options.
void tst_ExtensionStandIns::dumpExtensions()
{
    FixtureRoot fixture;
    buildDemoRoot(fixture);
    const ToolRun dump = runProgram(
        QString::fromUtf8(TESSIVO_DUMP),
        {u"--system-root"_s, fixture.root().rootDirectory(), u"--home"_s, fixture.home(), u"extensions"_s},
        {u"TESSIVO_SYSTEM_ROOT"_s, u"TESSIVO_HOME"_s});
    QCOMPARE(dump.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(dump.output, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);

    const SystemProcessRunner runner(fixture.root());
    QJsonArray expected;
    // The expected JSON is built from a scan of the same fixture, so the dump must match the
    // scanner entry by entry and in the same order.
    for (const InstalledExtension &entry : ExtensionScanner(fixture.root(), runner).scan())
        expected.append(entry.toJson());
    QCOMPARE(document.array(), expected);
    QSet<QString> labels;
    for (const QJsonValue &entry : expected)
        labels.insert(entry[u"typeLabel"_s].toString());
    // Ten entries give eight distinct type labels, since the Finder and Sharing types each have
    // two entries.
    QCOMPARE(labels.size(), 8);
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(tst_ExtensionStandIns)
#include "tst_ExtensionStandIns.moc"
