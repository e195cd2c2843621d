/*
 * Exercises AppResolver, which turns a client string and its client type (0 for a bundle
 * identifier, 1 for a path in these tests) into an AppIdentity of display name, bundle identifier
 * and path. Each test builds its own FixtureRoot file tree, a locator (the FakeLocator below, or a
 * RegisteredApplications over the fixture) and, where signatures matter, a code-signing reader,
 * then checks what resolve and resolveAutomationTarget answer. Scans are framed by beginScan and
 * endScan: the tests expect beginScan to return true only when something the resolver watched
 * changed since the last scan, and from then on the answers must match those of a freshly built
 * resolver. Where several bundles declare one identifier, signatures and a stored requirement rank
 * them, and sharedIdentifiers reports each such group in location order. Cache behaviour is
 * checked through cacheSize and the locator's call counters.
 */
#include "FakeCodeSigning.h"
#include "FixtureRoot.h"
#include "MachOSigner.h"
#include "PathLookups.h"
#include "StoredRequirement.h"
#include "TestSigningAuthority.h"

#include "core/AppResolver.h"
#include "core/InstalledAppsScanner.h"
#include "platform/ApplicationLocator.h"
#include "platform/Bundle.h"
#include "platform/ByteSource.h"
#include "platform/InfoPlistCache.h"
#include "platform/MachOCodeSigning.h"
#include "platform/MachOFile.h"
#include "platform/RegisteredApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTest>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

/// The system's application lookup, answering only what a test registers.
class FakeLocator final : public ApplicationLocator
{
public:
    // Counts every query, misses included, so a test can prove the resolver answered from its
    // cache or its own index instead of asking. Only identifiers inserted into `paths` are found;
    // any other gives nullopt.
    std::optional<QString> applicationPath(const QString &bundleIdentifier) const override
    {
        ++lookups;
        const auto found = paths.constFind(bundleIdentifier);
        return found == paths.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    // Does nothing but count; lookupForgetsWhatTheResolverDrops expects no call while nothing
    // changed and exactly one once a scan sees a changed bundle.
    void forget() const override { ++forgotten; }
    QHash<QString, QString> paths;
    // Both counters are mutable because the overridden methods are const yet must record each
    // call.
    mutable int lookups = 0;
    mutable int forgotten = 0;
};

// The identifier every shared-identifier test declares; signatureStanding signs with it too, so
// the fake signatures agree with the identifier the bundles declare.
const QString framecast = u"io.framecast.recorder"_s;

/// What a fresh start names the client: a new lookup of the registered apps, and a new resolver.
AppIdentity namedByAFreshStart(const FixtureRoot &fixture, const QString &client, qint64 clientType)
{
    // A new locator and resolver carry no cache, index or scan state, so their answer is the
    // reference that the between-scans tests compare the long-lived resolver against.
    const RegisteredApplications locator(fixture.root());
    AppResolver fresh(fixture.root(), locator);
    return fresh.resolve(client, clientType);
}

/// What the fake platform answers for a bundle whose signature stands as `standing` says: "unsigned",
/// "broken", "adhoc" (valid, no certificate), "other" (a certificate that does not chain to Apple),
/// "apple" (chains to Apple) or "requirement" (chains to Apple and satisfies `requirement`).
FakeSignature signatureStanding(const QString &standing, const QString &requirement)
{
    // The anchor requirement is what separates "apple" and "requirement" from "other": only those
    // two satisfy it.
    const QSet<QString> anchored{u"anchor apple generic"_s};
    if (standing == u"unsigned"_s)
        return FakeSignature::unsignedCode();
    // A default signature whose validity is set to a nonzero status; the resolver ranks it the
    // same as no signature, as the ad hoc and broken row shows.
    if (standing == u"broken"_s) {
        FakeSignature broken;
        broken.validity = -67061;
        return broken;
    }
    // A default FakeSignature stands for a valid signature with no certificate.
    if (standing == u"adhoc"_s)
        return FakeSignature{};
    // Signed by a certificate but satisfying no requirement at all, not even the anchor.
    if (standing == u"other"_s)
        return FakeSignature::signedBy(u"Someone"_s, std::nullopt, framecast, {});
    if (standing == u"apple"_s)
        return FakeSignature::signedBy(u"Developer ID Application: Framecast Labs (F4CSTL8B2Q)"_s,
                                       u"F4CSTL8B2Q"_s, framecast, anchored);
    // Any other standing, in practice "requirement", satisfies the anchor and the given
    // requirement text, so a permission stored with exactly that text picks this bundle.
    return FakeSignature::signedBy(u"Developer ID Application: Framecast Labs (F4CSTL8B2Q)"_s,
                                   u"F4CSTL8B2Q"_s, framecast, anchored + QSet<QString>{requirement});
}

} // namespace

// Each slot builds its own FixtureRoot and resolver, so no files, cache or scan state carry over
// between tests or data rows.
class tst_AppResolver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bundleIdentifiers();
    void indexIsBuiltOnceAndLaterRootsWin();
    void paths_data();
    void paths();
    void cacheKeepsFirstAnswer();
    void otherClientTypes();
    void automationTargets_data();
    void automationTargets();
    void linkOutOfTheRootResolvesInside();
    void bundlesSharingAnIdentifier_data();
    void bundlesSharingAnIdentifier();
    void plantedBundleAgainstRealApp_data();
    void plantedBundleAgainstRealApp();
    void oneBundleIsNamedUnchecked();
    void sharedBundlesValidatedOncePerScan();
    void appsChangedBetweenScans_data();
    void appsChangedBetweenScans();
    void appsRelinkedBetweenScans_data();
    void appsRelinkedBetweenScans();
    void appReplacedWhileTheScanHeldItsInfoPlist_data();
    void appReplacedWhileTheScanHeldItsInfoPlist();
    void everyBundleShapeIsWatched_data();
    void everyBundleShapeIsWatched();
    void lookupForgetsWhatTheResolverDrops();
    void chosenTwinChangedBetweenScans_data();
    void chosenTwinChangedBetweenScans();
    void indexFindsAppsAsDeepAsTheInstalledAppScan_data();
    void indexFindsAppsAsDeepAsTheInstalledAppScan();
    void indexResolvesEachFolderOnce();
    void unusedAnswersAreDropped();
};

// An identifier the locator knows gives the bundle's folder name without ".app" as display name,
// plus the identifier and path; an identifier known nowhere keeps only itself.
void tst_AppResolver::bundleIdentifiers()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s);
    FakeLocator locator;
    locator.paths.insert(u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s);
    // Client type 0 below is a bundle identifier, so the locator is asked for the path.
    AppResolver resolver(fixture.root(), locator);

    QCOMPARE(resolver.resolve(u"us.zoom.xos"_s, 0),
             (AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s}));
    // Placed nowhere: only the identifier is known, and it names the app.
    const AppIdentity unknown = resolver.resolve(u"com.example.gone"_s, 0);
    QCOMPARE(unknown, (AppIdentity{std::nullopt, u"com.example.gone"_s, std::nullopt}));
    // bestDisplayName falls back to the identifier when no display name was found.
    QCOMPARE(unknown.bestDisplayName(), u"com.example.gone"_s);
}

// The resolver indexes the fixture's application folders once, including folders below them; where
// two bundles declare one identifier the later search root wins, here the home Applications over
// /Applications.
void tst_AppResolver::indexIsBuiltOnceAndLaterRootsWin()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Tool.app"_s, u"com.example.tool"_s);
    fixture.makeApp(u"/Users/tester/Applications/Tools/Tool.app"_s, u"com.example.tool"_s);
    fixture.makeApp(u"/Applications/Suite/Nested.app"_s, u"com.example.nested"_s);
    FakeLocator locator;
    // The locator has no entries, so both answers below must come from the resolver's own index.
    AppResolver resolver(fixture.root(), locator);

    QCOMPARE(resolver.resolve(u"com.example.tool"_s, 0).path, u"/Users/tester/Applications/Tools/Tool.app"_s);
    QCOMPARE(resolver.resolve(u"com.example.nested"_s, 0).path, u"/Applications/Suite/Nested.app"_s);
    // An app installed after the index was built is found only through the system's lookup.
    fixture.makeApp(u"/Applications/Late.app"_s, u"com.example.late"_s);
    // The index is not rebuilt outside a scan, and the locator does not know this identifier, so
    // no path is found.
    QCOMPARE(resolver.resolve(u"com.example.late"_s, 0).path, std::nullopt);
    // The locator's answer is taken as given: the bundle declares another identifier, yet the path
    // is still returned for this one.
    locator.paths.insert(u"com.example.later"_s, u"/Applications/Late.app"_s);
    QCOMPARE(resolver.resolve(u"com.example.later"_s, 0).path, u"/Applications/Late.app"_s);
}

// Rows resolved as path clients (type 1) against a fixture holding one app, a loose script and a
// folder with an upper-case .APP suffix.
void tst_AppResolver::paths_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<AppIdentity>("expected");
    // The bundle is found by walking up from the executable to the enclosing .app folder.
    QTest::addRow("executable inside a bundle")
        << u"/Applications/Zoom.app/Contents/MacOS/zoom"_s
        << AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s};
    // "Other/.." and "./" are removed before the walk, so the same bundle is found.
    QTest::addRow("dot segments are standardized")
        << u"/Applications/Other/../Zoom.app/Contents/./MacOS/zoom"_s
        << AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s};
    // Outside any bundle the display name is the file name and there is no identifier.
    QTest::addRow("tool outside any bundle")
        << u"/usr/local/bin/tool"_s << AppIdentity{u"tool"_s, std::nullopt, u"/usr/local/bin/tool"_s};
    // Nothing exists at this path, so only the path itself is known.
    QTest::addRow("removed app")
        << u"/Applications/Gone.app/Contents/MacOS/Gone"_s
        << AppIdentity{std::nullopt, std::nullopt, u"/Applications/Gone.app/Contents/MacOS/Gone"_s};
    // A missing inner .app does not stop the walk up: the outer, present bundle names the client.
    QTest::addRow("removed helper inside a present app")
        << u"/Applications/Zoom.app/Contents/Helpers/Old.app/Contents/MacOS/Old"_s
        << AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s};
    // Only a lowercase ".app" suffix marks a bundle; this folder is named like a plain file.
    QTest::addRow("upper-case extension is no bundle")
        << u"/Applications/Shout.APP"_s << AppIdentity{u"Shout.APP"_s, std::nullopt, u"/Applications/Shout.APP"_s};
}

void tst_AppResolver::paths()
{
    QFETCH(QString, client);
    QFETCH(AppIdentity, expected);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s);
    fixture.writeFile(u"/usr/local/bin/tool"_s, "#!/bin/sh\n");
    fixture.makeFolder(u"/Applications/Shout.APP"_s);
    FakeLocator locator;
    AppResolver resolver(fixture.root(), locator);
    // Type 1: every row's client is a path.
    QCOMPARE(resolver.resolve(client, 1), expected);
}

// Answers are cached per client and type; a later change in the locator is not seen by the same
// resolver outside a scan.
void tst_AppResolver::cacheKeepsFirstAnswer()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Old Name.app"_s, u"com.example.app"_s);
    FakeLocator locator;
    locator.paths.insert(u"com.example.app"_s, u"/Applications/Old Name.app"_s);
    AppResolver resolver(fixture.root(), locator);

    const AppIdentity first = resolver.resolve(u"com.example.app"_s, 0);
    // Re-pointing the identifier would change a fresh answer; the cached one must be returned
    // instead.
    locator.paths.insert(u"com.example.app"_s, u"/Applications/New Name.app"_s);
    QCOMPARE(resolver.resolve(u"com.example.app"_s, 0), first);
    // One locator call in all proves the second resolve never reached the locator.
    QCOMPARE(locator.lookups, 1);
    // The client type is part of the key: the same text as a path is another answer.
    QCOMPARE(resolver.resolve(u"com.example.app"_s, 1).path, u"com.example.app"_s);
    // One entry for the identifier answer and one for the path answer.
    QCOMPARE(resolver.cacheSize(), 2);
}

// Client types other than 0 and 1, and a missing type, give an empty identity without asking the
// locator.
void tst_AppResolver::otherClientTypes()
{
    FixtureRoot fixture;
    FakeLocator locator;
    AppResolver resolver(fixture.root(), locator);
    QCOMPARE(resolver.resolve(u"x"_s, 5), AppIdentity{});
    QCOMPARE(resolver.resolve(u"x"_s, std::nullopt), AppIdentity{});
    // An identity with nothing known shows this placeholder.
    QCOMPARE(resolver.resolve(u"x"_s, std::nullopt).bestDisplayName(), u"(unresolved)"_s);
    // "5:x" and "nil:x" are separate cache entries, and neither asked the system.
    QCOMPARE(resolver.cacheSize(), 2);
    QCOMPARE(locator.lookups, 0);
}

// Targets that name no app (absent, empty, the UNUSED marker, the private allow string) give
// nullopt; others resolve as a bundle identifier or a path.
void tst_AppResolver::automationTargets_data()
{
    QTest::addColumn<std::optional<QString>>("target");
    QTest::addColumn<std::optional<AppIdentity>>("expected");
    QTest::addRow("absent") << std::optional<QString>() << std::optional<AppIdentity>();
    QTest::addRow("empty") << std::optional<QString>(u""_s) << std::optional<AppIdentity>();
    QTest::addRow("UNUSED") << std::optional<QString>(u"UNUSED"_s) << std::optional<AppIdentity>();
    QTest::addRow("private allow") << std::optional<QString>(u"com.apple.private.tcc.allow"_s)
                                   << std::optional<AppIdentity>();
    QTest::addRow("bundle identifier")
        << std::optional<QString>(u"com.apple.finder"_s)
        << std::optional<AppIdentity>(AppIdentity{u"Finder"_s, u"com.apple.finder"_s, u"/System/Library/CoreServices/Finder.app"_s});
    // The tool file is not created in this fixture, so a path target gets only its path.
    QTest::addRow("path") << std::optional<QString>(u"/usr/local/bin/tool"_s)
                          << std::optional<AppIdentity>(AppIdentity{std::nullopt, std::nullopt, u"/usr/local/bin/tool"_s});
}

void tst_AppResolver::automationTargets()
{
    QFETCH(std::optional<QString>, target);
    QFETCH(std::optional<AppIdentity>, expected);
    FixtureRoot fixture;
    fixture.makeApp(u"/System/Library/CoreServices/Finder.app"_s, u"com.apple.finder"_s);
    FakeLocator locator;
    locator.paths.insert(u"com.apple.finder"_s, u"/System/Library/CoreServices/Finder.app"_s);
    AppResolver resolver(fixture.root(), locator);
    // The locator knows the one app, so the identifier row is answered through it.
    QCOMPARE(resolver.resolveAutomationTarget(target), expected);
}

// Links are followed inside the fixture root: an absolute target is taken under the root and a
// relative one cannot climb above it, so both clients resolve to bare paths.
void tst_AppResolver::linkOutOfTheRootResolvesInside()
{
    FixtureRoot fixture;
    // A link to the host's "/usr/bin" means the root's "/usr/bin", which does not exist.
    fixture.makeLink(u"/Applications/Escape.app"_s, u"/usr/bin"_s);
    // Far more parent steps than the tree is deep; resolving inside the root still lands where no
    // /usr exists.
    fixture.makeLink(u"/Applications/Climb"_s, u"../../../../../../../../usr"_s);
    FakeLocator locator;
    AppResolver resolver(fixture.root(), locator);
    QCOMPARE(resolver.resolve(u"/Applications/Escape.app/env"_s, 1),
             (AppIdentity{std::nullopt, std::nullopt, u"/Applications/Escape.app/env"_s}));
    QCOMPARE(resolver.resolve(u"/Applications/Climb/bin/env"_s, 1),
             (AppIdentity{std::nullopt, std::nullopt, u"/Applications/Climb/bin/env"_s}));
}

// Rows give the bundles, their signature standings, an optional stored requirement and the bundle
// that must be named. The ranking the rows expect: a satisfied stored requirement, then a chain to
// Apple's anchor, then everything else alike, with location order breaking ties.
void tst_AppResolver::bundlesSharingAnIdentifier_data()
{
    QTest::addColumn<QStringList>("bundles");   // each declaring Framecast's identifier, in location order
    QTest::addColumn<QStringList>("standings"); // of each bundle's signature, as `signatureStanding` reads it
    QTest::addColumn<QString>("requirement");   // stored with the permission; empty for none
    QTest::addColumn<QString>("named");

    // In one folder this name sorts before the real app's, so it comes first whenever signatures
    // tie.
    const QString planted = u"/Applications/AAA Screen Helper.app"_s;
    const QString real = u"/Applications/Framecast.app"_s;
    const QString identifier = u"identifier \"io.framecast.recorder\" and anchor apple generic"_s;
    // Both chain to Apple; only the real one satisfies the stored text, so it wins despite coming
    // second.
    QTest::addRow("stored requirement over Apple's anchor")
        << QStringList{planted, real} << QStringList{u"apple"_s, u"requirement"_s} << identifier << real;
    QTest::addRow("Apple's anchor over another signer")
        << QStringList{planted, real} << QStringList{u"other"_s, u"apple"_s} << QString() << real;
    // Anyone can make a certificate: one that chains to no trusted anchor ranks with ad hoc.
    QTest::addRow("another signer ranks with none")
        << QStringList{real, u"/Users/tester/Applications/Framecast.app"_s}
        << QStringList{u"adhoc"_s, u"other"_s} << QString() << real;
    // Neither counts as signed, so order decides and the planted bundle, first in the folder, is
    // named.
    QTest::addRow("ad hoc and broken signatures count as none")
        << QStringList{planted, real} << QStringList{u"adhoc"_s, u"broken"_s} << QString() << planted;
    // signatureStanding adds the requirement only for "requirement" standings, so no bundle
    // satisfies it here and the anchor decides.
    QTest::addRow("a requirement none satisfies: signatures decide")
        << QStringList{planted, real} << QStringList{u"other"_s, u"apple"_s} << identifier << real;
    QTest::addRow("equal signatures: path order in one folder")
        << QStringList{planted, real} << QStringList{u"unsigned"_s, u"unsigned"_s} << QString() << planted;
    // All three chain to Apple; the list is in the order the standard folders are searched, and
    // the first is named.
    QTest::addRow("equal signatures: the standard folders' order")
        << QStringList{u"/Applications/Utilities/Framecast.app"_s, u"/System/Applications/Framecast.app"_s,
                       u"/Users/tester/Applications/Framecast.app"_s}
        << QStringList{u"apple"_s, u"apple"_s, u"apple"_s} << QString()
        << u"/Applications/Utilities/Framecast.app"_s;
    // A bundle satisfying the stored requirement in a later folder beats an unsigned one in an
    // earlier folder.
    QTest::addRow("a later folder's signed bundle")
        << QStringList{u"/Applications/Framecast.app"_s, u"/Users/tester/Applications/Framecast.app"_s}
        << QStringList{u"unsigned"_s, u"requirement"_s} << identifier
        << u"/Users/tester/Applications/Framecast.app"_s;
    // Below the search roots (the system registers neither), the one found last comes first.
    QTest::addRow("below the roots, equal signatures")
        << QStringList{u"/Users/tester/Applications/Tools/Framecast.app"_s,
                       u"/Applications/Suite/Framecast.app"_s}
        << QStringList{u"unsigned"_s, u"unsigned"_s} << QString()
        << u"/Users/tester/Applications/Tools/Framecast.app"_s;
    // A chain to Apple still outranks location order below the roots.
    QTest::addRow("below the roots, a signed bundle")
        << QStringList{u"/Users/tester/Applications/Tools/Framecast.app"_s,
                       u"/Applications/Suite/Framecast.app"_s}
        << QStringList{u"unsigned"_s, u"apple"_s} << QString() << u"/Applications/Suite/Framecast.app"_s;
}

void tst_AppResolver::bundlesSharingAnIdentifier()
{
    QFETCH(QStringList, bundles);
    QFETCH(QStringList, standings);
    QFETCH(QString, requirement);
    QFETCH(QString, named);
    FixtureRoot fixture;
    FakeCodeSigning signing;
    for (qsizetype i = 0; i < bundles.size(); ++i) {
        fixture.makeApp(bundles.at(i), framecast);
        // Each standing is keyed by its bundle's fixture path, so the fake signing answers per
        // bundle.
        signing.byPath.insert(bundles.at(i), signatureStanding(standings.at(i), requirement));
    }
    const RegisteredApplications locator(fixture.root());
    // Passing a signing reader turns on signature ranking; the resolver at the end of the test has
    // none.
    AppResolver resolver(fixture.root(), locator, &signing);

    // An empty requirement string becomes an empty byte array, meaning no requirement was stored.
    const AppIdentity app = resolver.resolve(framecast, 0, requirement.toUtf8());
    QCOMPARE(app.path, named);
    // completeBaseName drops only the last suffix, so "AAA Screen Helper.app" gives "AAA Screen
    // Helper".
    QCOMPARE(app.displayName, QFileInfo(named).completeBaseName());
    QCOMPARE(app.bundleIdentifier, framecast);
    // Every row's bundles share one identifier, so exactly one group is reported, listing them in
    // location order.
    QCOMPARE(resolver.sharedIdentifiers(), (QHash<QString, QStringList>{{framecast, bundles}}));

    // Without a way to read signatures, location alone decides.
    AppResolver unsigned_(fixture.root(), locator);
    // Without signatures the first bundle in location order wins, even where a signed bundle comes
    // later.
    QCOMPARE(unsigned_.resolve(framecast, 0, requirement.toUtf8()).path, bundles.first());
}

void tst_AppResolver::plantedBundleAgainstRealApp_data()
{
    QTest::addColumn<bool>("plantedFirst"); // whether the planted bundle comes first in location order
    QTest::addColumn<int>("storedSlice");  // the real app's slice whose cdhash the permission stored; -1 none
    QTest::addColumn<int>("alteredSlice"); // the real app's slice whose code changed after signing; -1 none
    QTest::addColumn<bool>("realNamed");
    // The real app carries no certificate and the planted bundle's certificate is not trusted, so
    // without a stored requirement location order decides.
    QTest::addRow("no stored requirement, the real app first") << false << -1 << -1 << true;
    QTest::addRow("no stored requirement, the planted bundle first") << true << -1 << -1 << false;
    // The stored cdhash matches one slice of the real app, which is then named though the planted
    // bundle comes first.
    QTest::addRow("stored cdhash of the x86_64 slice") << true << 0 << -1 << true;
    QTest::addRow("stored cdhash of the arm64 slice") << true << 1 << -1 << true;
    // The slice whose cdhash was stored no longer matches its signature, so order decides and the
    // planted bundle is named.
    QTest::addRow("stored cdhash of a slice whose code was altered") << true << 1 << 1 << false;
    // A change to the other slice also costs the real app its standing, so the planted bundle,
    // first, is named.
    QTest::addRow("stored cdhash, another slice altered") << true << 1 << 0 << false;
}

// A real app built from source carries an ad-hoc signature in a universal file; a planted bundle declares its
// identifier and is signed with a certificate its maker made. The certificate proves nothing, the
// permission's stored cdhash proves the real app.
void tst_AppResolver::plantedBundleAgainstRealApp()
{
    using MachOSigner::Architecture;
    QFETCH(bool, plantedFirst);
    QFETCH(int, storedSlice);
    QFETCH(int, alteredSlice);
    QFETCH(bool, realNamed);
    FixtureRoot fixture;
    const TestSigningAuthority authority;
    const QString real = u"/Applications/Framecast.app"_s;
    // When planted first it sits in /Applications with a name sorting before the real app's;
    // otherwise it sits in the home Applications, searched after /Applications.
    const QString planted = plantedFirst ? u"/Applications/AAA Screen Helper.app"_s
                                         : u"/Users/tester/Applications/Framecast.app"_s;

    MachOSigner::Options options;
    options.identifier = framecast;
    // The real app's executable is universal with two slices, x86_64 at index 0 and arm64 at index
    // 1, matching the slice numbers the rows use.
    fixture.makeApp(real, framecast, {},
                    MachOSigner::universal({MachOSigner::executable(Architecture::X86_64),
                                            MachOSigner::executable(Architecture::Arm64)}));
    // No identity is set yet, so the real app is signed ad hoc.
    MachOSigner::signBundle(fixture.local(real), options);
    // The identity is set only after the real app was signed, so only the planted bundle carries a
    // certificate.
    options.identity =
        SigningIdentity{TestSigningAuthority::issue(nullptr, u"Framecast Labs"_s, {}, false), {}};
    fixture.makeApp(planted, framecast, {}, MachOSigner::executable(Architecture::Arm64));
    MachOSigner::signBundle(fixture.local(planted), options);

    QFile executable(fixture.local(real + u"/Contents/MacOS/Framecast"_s));
    QVERIFY(executable.open(QIODevice::ReadWrite));
    // The whole executable is read, edited in memory and written back at once, so the slice
    // offsets read from this copy locate the edit.
    QByteArray file = executable.readAll();
    QByteArray requirement;
    {
        const MemoryByteSource source(file);
        const SigningResult<QList<MachOSlice>> slices = MachOFile::readSlices(source);
        // The rest of the test indexes slices 0 and 1, so both must be there.
        QVERIFY(slices && slices->size() == 2);
        if (storedSlice >= 0) {
            const SigningResult<EmbeddedSignature> signature =
                SignatureBlob::read(source, slices->at(storedSlice));
            QVERIFY(signature);
            // The stored requirement is built from the strongest cdhash of the chosen slice, read
            // before any byte is changed.
            requirement =
                StoredRequirement::blob(StoredRequirement::cdHash(signature->strongest().cdHash()));
        }
        if (alteredSlice >= 0) {
            // Slice offsets count from the start of the file; flipping one bit at a fixed distance
            // into the slice changes that slice's bytes after it was signed.
            const qsizetype at = qsizetype(slices->at(alteredSlice).offset) + 0x600;
            file[at] = char(file.at(at) ^ 0x01);
        }
    }
    // Written over the same file from its start; the size is unchanged, so nothing of the old
    // content is left beyond it.
    QVERIFY(executable.seek(0) && executable.write(file) == file.size());
    executable.close();

    // Real signature reading over the fixture, trusting only the test authority's root
    // fingerprint.
    const MachOCodeSigning signing(fixture.root(), {authority.rootFingerprint()});
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator, &signing);
    QCOMPARE(resolver.resolve(framecast, 0, requirement).path, realNamed ? real : planted);
    // The shared group lists the bundles in location order, whichever one was named.
    QCOMPARE(resolver.sharedIdentifiers().value(framecast),
             plantedFirst ? QStringList({planted, real}) : QStringList({real, planted}));
}

// A lone bundle for an identifier is named without reading any signature, even with a requirement
// stored, and forms no shared group.
void tst_AppResolver::oneBundleIsNamedUnchecked()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Framecast.app"_s, framecast);
    fixture.makeApp(u"/Applications/Other.app"_s, u"com.example.other"_s);
    FakeCodeSigning signing;
    QAtomicInt checks;
    // onCreate runs each time a signature is read, so a count of zero proves none was.
    signing.onCreate = [&](const QString &) { checks.ref(); };
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator, &signing);
    QCOMPARE(resolver.resolve(framecast, 0, "identifier \"io.framecast.recorder\"").path,
             u"/Applications/Framecast.app"_s);
    QCOMPARE(checks.loadRelaxed(), 0);
    QVERIFY(resolver.sharedIdentifiers().isEmpty());
}

// Many requirements stored for one identifier that two bundles declare: each bundle is validated once a scan,
// however many requirements are tested on it, and no requirement is kept as a key.
void tst_AppResolver::sharedBundlesValidatedOncePerScan()
{
    // Two bundles declare the shared identifier: the real one chains to Apple and satisfies
    // `satisfied`, the copy has another signer.
    FixtureRoot fixture;
    const QString real = u"/Applications/Framecast.app"_s;
    const QString copy = u"/Applications/Framecast copy.app"_s;
    fixture.makeApp(real, framecast);
    fixture.makeApp(copy, framecast);
    FakeCodeSigning signing;
    const QString satisfied = u"identifier \"io.framecast.recorder\" and anchor apple generic"_s;
    signing.byPath.insert(real, signatureStanding(u"requirement"_s, satisfied));
    signing.byPath.insert(copy, signatureStanding(u"other"_s, QString()));
    QAtomicInt validations;
    signing.onCreate = [&](const QString &) { validations.ref(); };
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator, &signing);

    for (int scan = 1; scan <= 2; ++scan) {
        // False: nothing changed since the resolver was built, nor between the two scans.
        QVERIFY(!resolver.beginScan(nullptr));
        // Two hundred distinct cdhash requirements that neither bundle satisfies; the real app
        // still wins on its chain to Apple each time.
        for (int i = 0; i < 200; ++i) {
            const QByteArray requirement =
                "identifier \"io.framecast.recorder\" and cdhash H" + QByteArray::number(i);
            QCOMPARE(resolver.resolve(framecast, 0, requirement).path, real);
        }
        QCOMPARE(resolver.resolve(framecast, 0, satisfied.toUtf8()).path, real);
        // Two reads per scan, one per bundle, however many requirements were tried; each scan
        // reads afresh, so the total is 2 after the first scan and 4 after the second.
        QCOMPARE(validations.loadRelaxed(), 2 * scan);
        // Only the requirement-free answers are cached: one per client, whatever was stored with it.
        QVERIFY(resolver.cacheSize() <= 1);
        resolver.endScan();
    }
}

// Each row names a client and type, and the bundles declaring the new identifier before and after
// a change made between scans.
void tst_AppResolver::appsChangedBetweenScans_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<qint64>("clientType");
    QTest::addColumn<QStringList>(
        "before"); // bundles declaring "com.newapp.x", each "path" (or "path=identifier")
    QTest::addColumn<QStringList>("after");

    const qint64 identifier = 0;
    const qint64 path = 1;
    const QString newApp = u"com.newapp.x"_s;
    QTest::addRow("installed in Applications")
        << newApp << identifier << QStringList() << QStringList{u"/Applications/New.app"_s};
    QTest::addRow("installed in a folder below Applications")
        << newApp << identifier << QStringList() << QStringList{u"/Applications/Suite/New.app"_s};
    QTest::addRow("installed in the home's Applications")
        << newApp << identifier << QStringList() << QStringList{u"/Users/tester/Applications/New.app"_s};
    QTest::addRow("removed") << newApp << identifier << QStringList{u"/Applications/New.app"_s}
                             << QStringList();
    QTest::addRow("moved into a folder") << newApp << identifier << QStringList{u"/Applications/New.app"_s}
                                         << QStringList{u"/Applications/Suite/New.app"_s};
    QTest::addRow("moved out of a folder")
        << newApp << identifier << QStringList{u"/Applications/Suite/New.app"_s}
        << QStringList{u"/Applications/New.app"_s};
    // A second app kept in the destination folder, so both folders below Applications exist before
    // the move and only their contents change.
    QTest::addRow("moved between folders below Applications")
        << newApp << identifier
        << QStringList{u"/Applications/Suite/New.app"_s, u"/Applications/Kit/Keep.app=com.example.keep"_s}
        << QStringList{u"/Applications/Kit/New.app"_s, u"/Applications/Kit/Keep.app=com.example.keep"_s};
    QTest::addRow("renamed") << newApp << identifier << QStringList{u"/Applications/New.app"_s}
                             << QStringList{u"/Applications/New Name.app"_s};
    QTest::addRow("a second copy") << newApp << identifier << QStringList{u"/Applications/New.app"_s}
                                   << QStringList{u"/Applications/New.app"_s, u"/Applications/Copy.app"_s};
    // The same path now declares another identifier, so the old identifier is placed nowhere.
    QTest::addRow("replaced by another app of that name")
        << newApp << identifier << QStringList{u"/Applications/New.app"_s}
        << QStringList{u"/Applications/New.app=com.other.y"_s};
    // Type 1 rows: the client is an executable path inside a bundle outside the search folders.
    QTest::addRow("a client path's app installed")
        << u"/Users/tester/Downloads/New.app/Contents/MacOS/New"_s << path << QStringList()
        << QStringList{u"/Users/tester/Downloads/New.app"_s};
    QTest::addRow("a client path's app removed")
        << u"/Users/tester/Downloads/New.app/Contents/MacOS/New"_s << path
        << QStringList{u"/Users/tester/Downloads/New.app"_s} << QStringList();
}

// What the resolver names after an app was installed, moved or removed between two scans is what a fresh
// start names.
void tst_AppResolver::appsChangedBetweenScans()
{
    QFETCH(QString, client);
    QFETCH(qint64, clientType);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Other.app"_s, u"com.example.other"_s);
    // Each entry is "path" or "path=identifier"; whatever was at the path is removed first so
    // makeApp writes a fresh bundle.
    const auto install = [&](const QStringList &bundles) {
        for (const QString &bundle : bundles) {
            const QString path = bundle.section(u'=', 0, 0);
            const QString identifier = bundle.contains(u'=') ? bundle.section(u'=', 1) : u"com.newapp.x"_s;
            QVERIFY(QDir(fixture.local(path)).removeRecursively());
            fixture.makeApp(path, identifier);
        }
    };
    install(before);
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    // The first scan reports no change.
    QVERIFY(!resolver.beginScan(nullptr));
    // An app no row touches, resolved in the same scans as the client.
    QCOMPARE(resolver.resolve(u"com.example.other"_s, 0).path, u"/Applications/Other.app"_s);
    const AppIdentity first = resolver.resolve(client, clientType);
    resolver.endScan();
    // Nothing changed: the answers stand.
    QVERIFY(!resolver.beginScan(nullptr));
    QCOMPARE(resolver.resolve(client, clientType), first);
    resolver.endScan();

    // Removes every earlier bundle before installing the later set, so a move leaves nothing at
    // the old path.
    for (const QString &bundle : before)
        QVERIFY(QDir(fixture.local(bundle.section(u'=', 0, 0))).removeRecursively());
    install(after);
    // This time the change must be seen and reported.
    QVERIFY(resolver.beginScan(nullptr));
    const AppIdentity again = resolver.resolve(client, clientType);
    resolver.endScan();

    const RegisteredApplications freshLocator(fixture.root());
    AppResolver fresh(fixture.root(), freshLocator);
    const AppIdentity started = fresh.resolve(client, clientType);
    // The long-lived resolver must agree with a fresh one on the answer and on the shared groups.
    QCOMPARE(again, started);
    // Each row must change the answer; otherwise agreeing with a fresh start would prove nothing.
    QVERIFY(again != first);
    QCOMPARE(resolver.sharedIdentifiers(), fresh.sharedIdentifiers());
}

void tst_AppResolver::appsRelinkedBetweenScans_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<qint64>("clientType");
    QTest::addRow("a registered app's link") << u"com.newapp.x"_s << qint64(0);
    QTest::addRow("the link of a client path's app")
        << u"/Applications/New.app/Contents/MacOS/New"_s << qint64(1);
}

// An app in Applications that is a link to a bundle elsewhere (as app managers install them) is updated by
// pointing the link at the new version: the next scan names what the link leads to now.
void tst_AppResolver::appsRelinkedBetweenScans()
{
    QFETCH(QString, client);
    QFETCH(qint64, clientType);
    FixtureRoot fixture;
    // Two real bundles outside Applications with different identifiers, so the identifier named
    // tells which one the link leads to.
    fixture.makeApp(u"/Opt/First/New.app"_s, u"com.newapp.x"_s);
    fixture.makeApp(u"/Opt/Second/New.app"_s, u"com.other.y"_s);
    const QString link = u"/Applications/New.app"_s;
    // The client app is only a link in /Applications to the first bundle.
    fixture.makeLink(link, u"/Opt/First/New.app"_s);
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    QVERIFY(!resolver.beginScan(nullptr));
    const AppIdentity first = resolver.resolve(client, clientType);
    resolver.endScan();
    QCOMPARE(first.bundleIdentifier, u"com.newapp.x"_s);

    // The link itself, not where it leads (which `local` would give).
    QVERIFY(QFile::remove(fixture.local(u"/Applications"_s) + u"/New.app"_s));
    // Only the link changes, not either bundle's files; the next scan must still report a change.
    fixture.makeLink(link, u"/Opt/Second/New.app"_s);
    QVERIFY(resolver.beginScan(nullptr));
    const AppIdentity again = resolver.resolve(client, clientType);
    resolver.endScan();

    // The relinked answer must equal a fresh start's, and differ from the first.
    QCOMPARE(again, namedByAFreshStart(fixture, client, clientType));
    QVERIFY(again != first);
}

void tst_AppResolver::appReplacedWhileTheScanHeldItsInfoPlist_data()
{
    QTest::addColumn<QString>("replacement");
    // An app installed since the scan before: the lookup reads the folders anew in that cycle.
    QTest::addColumn<bool>("installedBefore");
    // Four ways of replacing the app, each run on the first scan and after an earlier scan
    // followed by an install.
    for (const QString &replacement :
         {u"whole bundle"_s, u"Info.plist moved over"_s, u"Info.plist rewritten"_s,
          u"Info.plist rewritten to the same size"_s}) {
        QTest::addRow("%s, first scan", qPrintable(replacement)) << replacement << false;
        QTest::addRow("%s, after an install", qPrintable(replacement)) << replacement << true;
    }
}

// The scan's Info.plists are shared with the extension inventory, which runs at the same time and may read an
// app before it is replaced; that scan names what was read, and the next ones name what a fresh start names.
void tst_AppResolver::appReplacedWhileTheScanHeldItsInfoPlist()
{
    QFETCH(QString, replacement);
    QFETCH(bool, installedBefore);
    FixtureRoot fixture;
    const QString app = u"/Applications/New.app"_s;
    fixture.makeApp(u"/Applications/Other.app"_s, u"com.example.other"_s);
    fixture.makeApp(app, u"com.newapp.x"_s);
    // The old identifier, the replacement's identifier, and the executable path, resolved in this
    // order every scan.
    const QList<std::pair<QString, qint64>> clients{
        {u"com.newapp.x"_s, 0}, {u"com.other.y"_s, 0}, {app + u"/Contents/MacOS/New"_s, 1}};
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    // Runs one scan reading Info.plists through the given cache and returns the answers in client
    // order; whether beginScan reported a change is not checked here.
    const auto scan = [&](InfoPlistCache &infoPlists) {
        QList<AppIdentity> named;
        (void)resolver.beginScan(&infoPlists);
        for (const auto &[client, type] : clients)
            named.append(resolver.resolve(client, type));
        resolver.endScan();
        return named;
    };
    if (installedBefore) {
        InfoPlistCache infoPlists;
        // An earlier scan names the app by its old identifier; an app is then installed before the
        // scan under test.
        QCOMPARE(scan(infoPlists).first().path, app);
        fixture.makeApp(u"/Applications/Copied.app"_s, u"com.example.copied"_s);
    }

    InfoPlistCache held;
    // Reading the identifier through `held` places the old Info.plist in that cache before the
    // replacement.
    QCOMPARE(Bundle::identifier(fixture.root(), app, &held), u"com.newapp.x"_s);
    const QString infoPlist = app + u"/Contents/Info.plist"_s;
    const QVariantMap replaced{{u"CFBundleIdentifier"_s, u"com.other.y"_s},
                               {u"CFBundleExecutable"_s, u"New"_s}};
    if (replacement == u"whole bundle"_s) {
        QVERIFY(QDir(fixture.local(app)).removeRecursively());
        fixture.makeApp(app, u"com.other.y"_s);
    } else if (replacement == u"Info.plist moved over"_s) {
        fixture.writePlist(u"/Applications/Info.plist.new"_s, replaced);
        // ::rename puts the new file at the Info.plist path in one step.
        QVERIFY(::rename(QFile::encodeName(fixture.local(u"/Applications/Info.plist.new"_s)).constData(),
                         QFile::encodeName(fixture.local(infoPlist)).constData()) == 0);
    } else if (replacement == u"Info.plist rewritten"_s) {
        fixture.writePlist(infoPlist, replaced);
    } else {
        // The same bytes but for one letter of the identifier, in the same file.
        QFile file(fixture.local(infoPlist));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf("com.newapp.x");
        QVERIFY(at >= 0);
        // "com.newapp.x" is 12 bytes, so at + 11 is its last letter: the identifier becomes
        // "com.newapp.z" and the file keeps its size.
        bytes[at + 11] = 'z';
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    (void)scan(held);

    QList<AppIdentity> started;
    for (const auto &[client, type] : clients)
        started.append(namedByAFreshStart(fixture, client, type));
    // After any of the four replacements no bundle declares the old identifier, so a fresh start
    // places it nowhere.
    QCOMPARE(started.first().path, std::nullopt);
    // Three later scans, each with a fresh cache, must each give what a fresh start gives, so the
    // held scan leaves nothing stale behind.
    for (int later = 2; later <= 4; ++later) {
        InfoPlistCache infoPlists;
        QCOMPARE(scan(infoPlists), started);
    }
}

// Rows cover an Info.plist under Contents or at the bundle's top, with or without a plain file
// named Contents beside it, for .app and other bundles, by identifier and by path.
void tst_AppResolver::everyBundleShapeIsWatched_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<qint64>("clientType");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QString>("infoPlist"); // where the bundle keeps it
    QTest::addColumn<bool>("contentsIsAFile");

    const qint64 identifier = 0;
    const qint64 path = 1;
    const QString app = u"/Applications/Shape.app"_s;
    const QString tool = u"/Library/Helpers/Shape.bundle"_s;
    QTest::addRow("app") << u"com.shape.one"_s << identifier << app << u"Contents/Info.plist"_s << false;
    // A flat bundle keeps Info.plist directly in the bundle folder.
    QTest::addRow("flat app") << u"com.shape.one"_s << identifier << app << u"Info.plist"_s << false;
    QTest::addRow("flat app beside a Contents file")
        << u"com.shape.one"_s << identifier << app << u"Info.plist"_s << true;
    QTest::addRow("app by its executable's path")
        << app + u"/Contents/MacOS/Shape"_s << path << app << u"Contents/Info.plist"_s << false;
    QTest::addRow("flat app beside a Contents file, by path")
        << app + u"/Shape"_s << path << app << u"Info.plist"_s << true;
    // Bundles without ".app" appear only as path clients, as the index is searched by identifier.
    QTest::addRow("bundle without .app by path") << tool << path << tool << u"Contents/Info.plist"_s << false;
    QTest::addRow("flat bundle without .app by path") << tool << path << tool << u"Info.plist"_s << false;
    QTest::addRow("flat bundle without .app beside a Contents file, by path")
        << tool << path << tool << u"Info.plist"_s << true;
}

// Wherever a bundle keeps the Info.plist it is named by, a new identifier written there is seen by the next
// scan.
void tst_AppResolver::everyBundleShapeIsWatched()
{
    QFETCH(QString, client);
    QFETCH(qint64, clientType);
    QFETCH(QString, bundle);
    QFETCH(QString, infoPlist);
    QFETCH(bool, contentsIsAFile);
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Other.app"_s, u"com.example.other"_s);
    // Writes the Info.plist where the row says this shape keeps it, with the given identifier.
    const auto writeInfo = [&](const QString &identifier) {
        fixture.writePlist(
            SystemRoot::join(bundle, infoPlist),
            QVariantMap{{u"CFBundleIdentifier"_s, identifier}, {u"CFBundleExecutable"_s, u"Shape"_s}});
    };
    writeInfo(u"com.shape.one"_s);
    // A file, not a folder, named Contents, so the Info.plist at the top is the one that names the
    // bundle.
    if (contentsIsAFile)
        fixture.writeFile(SystemRoot::join(bundle, u"Contents"_s), "not a folder");
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    InfoPlistCache firstScan;
    // The first scan reports no change.
    QVERIFY(!resolver.beginScan(&firstScan));
    const AppIdentity first = resolver.resolve(client, clientType);
    resolver.endScan();
    QCOMPARE(first.bundleIdentifier, u"com.shape.one"_s);

    // Only the identifier in the shape's Info.plist changes between the scans.
    writeInfo(u"com.shape.second"_s);
    InfoPlistCache nextScan;
    // The next scan must see that change, wherever the Info.plist lies.
    QVERIFY(resolver.beginScan(&nextScan));
    const AppIdentity again = resolver.resolve(client, clientType);
    resolver.endScan();

    QCOMPARE(again, namedByAFreshStart(fixture, client, clientType));
    QVERIFY(again != first);
}

// A change that only the resolver's own looks see leaves nothing of the lookup's either.
void tst_AppResolver::lookupForgetsWhatTheResolverDrops()
{
    FixtureRoot fixture;
    const QString tool = u"/Library/Helpers/Tool.bundle"_s;
    fixture.makeApp(tool, u"com.example.tool"_s);
    // The locator has no entries; the tool is found by its path alone.
    FakeLocator locator;
    AppResolver resolver(fixture.root(), locator);
    QVERIFY(!resolver.beginScan(nullptr));
    QCOMPARE(resolver.resolve(tool, 1).bundleIdentifier, u"com.example.tool"_s);
    resolver.endScan();
    QVERIFY(!resolver.beginScan(nullptr));
    resolver.endScan();
    // Scans without change never ask the locator to forget.
    QCOMPARE(locator.forgotten, 0);

    // Written over the existing bundle with a new identifier.
    fixture.makeApp(tool, u"com.example.tool.second"_s);
    QVERIFY(resolver.beginScan(nullptr));
    // beginScan itself tells the locator to forget once on seeing the change, before any resolve.
    QCOMPARE(locator.forgotten, 1);
    QCOMPARE(resolver.resolve(tool, 1).bundleIdentifier, u"com.example.tool.second"_s);
    resolver.endScan();
}

void tst_AppResolver::chosenTwinChangedBetweenScans_data()
{
    // The chosen copy's main executable is changed in one of three ways, each run with and without
    // a stored designated requirement.
    QTest::addColumn<QString>("change"); // what becomes of the chosen twin's main executable
    QTest::addColumn<bool>("requirementStored");
    for (const char *change : {"one byte flipped", "replaced by an unsigned copy", "removed"}) {
        QTest::addRow("%s, no requirement stored", change) << QString::fromLatin1(change) << false;
        QTest::addRow("%s, designated requirement stored", change) << QString::fromLatin1(change) << true;
    }
}

// Two validly signed copies of one app, the one found first chosen; then its executable changes. The next
// scan drops what it kept (so the scanner names its rows again) and names what a fresh start names.
void tst_AppResolver::chosenTwinChangedBetweenScans()
{
    using MachOSigner::Architecture;
    QFETCH(QString, change);
    QFETCH(bool, requirementStored);
    FixtureRoot fixture;
    const TestSigningAuthority authority;
    const QString team = u"F4CSTL8B2Q"_s;
    const QString original = u"/Applications/Framecast.app"_s;
    const QString copy = u"/Applications/Framecast Copy.app"_s;
    MachOSigner::Options options;
    options.identifier = framecast;
    options.teamIdentifier = team;
    // Both copies are signed with the same developer identity and team from the test authority, so
    // both chain to its trusted root.
    options.identity = authority.developerId(u"Framecast Labs"_s, team);
    // A copy made in the Finder keeps the executable's name.
    for (const QString &bundle : {original, copy}) {
        // Both bundles use the same executable name, as a copy keeps it.
        fixture.makeApp(bundle, framecast, {{u"CFBundleExecutable"_s, u"Framecast"_s}},
                        MachOSigner::executable(Architecture::Arm64));
        MachOSigner::signBundle(fixture.local(bundle), options);
    }
    // The designated requirement stands for the identifier and team; it is built by the test
    // helper and both copies satisfy it.
    const QByteArray requirement =
        requirementStored ? StoredRequirement::blob(StoredRequirement::designated(framecast, team))
                          : QByteArray();
    const MachOCodeSigning signing(fixture.root(), {authority.rootFingerprint()});
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator, &signing);
    // As the scan cycle runs a scan: a cache of Info.plists of its own, shared by the scan's readers.
    // Whether the scan dropped what was kept, and what it named.
    const auto scan = [&] {
        InfoPlistCache infoPlists;
        const bool dropped = resolver.beginScan(&infoPlists);
        const AppIdentity named = resolver.resolve(framecast, 0, requirement);
        resolver.endScan();
        return std::pair(dropped, named);
    };
    // Two scans with no change: the copy is named because "Framecast Copy.app" sorts before
    // "Framecast.app" (a space sorts before a dot).
    for (int unchanged = 1; unchanged <= 2; ++unchanged) {
        const auto [dropped, named] = scan();
        QVERIFY(!dropped);
        QCOMPARE(named.path, copy);
    }

    const QString executable = fixture.local(copy + u"/Contents/MacOS/Framecast"_s);
    if (change == u"one byte flipped"_s) {
        QFile file(executable);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The flip below needs a byte at offset 0x600.
        QVERIFY(bytes.size() > 0x600);
        bytes[0x600] = char(bytes.at(0x600) ^ 0x01);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    } else if (change == u"replaced by an unsigned copy"_s) {
        const QString unsignedCopy = copy + u"/Contents/MacOS/Framecast.new"_s;
        // An unsigned executable is written beside the old one, then renamed over it.
        fixture.writeFile(unsignedCopy, MachOSigner::executable(Architecture::Arm64));
        QVERIFY(::rename(QFile::encodeName(fixture.local(unsignedCopy)).constData(),
                         QFile::encodeName(executable).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(executable));
    }

    const RegisteredApplications freshLocator(fixture.root());
    AppResolver fresh(fixture.root(), freshLocator, &signing);
    const AppIdentity started = fresh.resolve(framecast, 0, requirement);
    // With the copy's executable changed or gone, a fresh start names the other copy.
    QCOMPARE(started.path, original);
    const auto [dropped, named] = scan();
    // The scan after the change must report it and give the fresh start's answer.
    QVERIFY(dropped);
    QCOMPARE(named, started);
    const auto [droppedAgain, namedAgain] = scan();
    // The scan after that sees nothing new and keeps that answer.
    QVERIFY(!droppedAgain);
    QCOMPARE(namedAgain, started);
}

void tst_AppResolver::indexFindsAppsAsDeepAsTheInstalledAppScan_data()
{
    // Depths of 15 to 17 folders, and a chain of 600.
    QTest::addColumn<int>("nested"); // the folders between the home's Applications and the app
    QTest::addRow("15 folders deep") << 15;
    QTest::addRow("16 folders deep") << 16;
    QTest::addRow("17 folders deep") << 17;
    QTest::addRow("at the end of a chain of 600") << 600;
}

// An app that the installed-app scan lists is one the index names the permissions of, however deep it lies,
// and stays so from scan to scan.
void tst_AppResolver::indexFindsAppsAsDeepAsTheInstalledAppScan()
{
    QFETCH(int, nested);
    FixtureRoot fixture;
    const QString applications = fixture.home() + u"/Applications"_s;
    // "/d" repeated `nested` times; for 2 the app is at Applications/d/d/Deep.app.
    const QString app = applications + u"/d"_s.repeated(nested) + u"/Deep.app"_s;
    fixture.makeApp(app, u"com.example.deep"_s);
    // Folders beside and below the chain, which neither scan may take for apps.
    fixture.makeFolder(applications + u"/d"_s.repeated(nested) + u"/d"_s);
    fixture.makeFolder(applications + u"/d"_s.repeated(nested / 2) + u"/Other"_s);

    FakeCodeSigning signing;
    // Every path reads as unsigned, so the scanner lists apps without real signatures.
    signing.fallback = FakeSignature::unsignedCode();
    // The installed-app scan searches only the home's Applications.
    const QList<InstalledApp> installed = InstalledAppsScanner::scan(fixture.root(), signing, {applications});
    QCOMPARE(installed.size(), 1);
    QCOMPARE(installed.first().path, app);

    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    // The index must find the app on both scans, not only while it is first built.
    for (int scan = 1; scan <= 2; ++scan) {
        QVERIFY(!resolver.beginScan(nullptr));
        QCOMPARE(resolver.resolve(u"com.example.deep"_s, 0).path, std::optional(app));
        resolver.endScan();
    }
}

// Building the index looks up each folder at a constant cost, however deep it lies: the chain's second half
// costs what its first half costs.
void tst_AppResolver::indexResolvesEachFolderOnce()
{
    // Builds a fixture with one listed app and a chain of `folders` nested folders, and returns
    // how many names were looked up while resolving an identifier no bundle declares.
    const auto looksToIndex = [](int folders) {
        FixtureRoot fixture;
        const QString applications = fixture.home() + u"/Applications"_s;
        fixture.makeApp(applications + u"/Listed.app"_s, u"com.example.listed"_s);
        fixture.makeFolder(applications + u"/d"_s.repeated(folders));
        const RegisteredApplications locator(fixture.root());
        AppResolver resolver(fixture.root(), locator);
        (void)resolver.beginScan(nullptr);
        const qint64 before = namesLookedUp();
        (void)resolver.resolve(u"com.example.unplaced"_s, 0);
        const qint64 looks = namesLookedUp() - before;
        resolver.endScan();
        return looks;
    };
    // costOfHalves runs the measure and yields the looks for the chain's first and second half.
    const auto [firstHalf, secondHalf] = costOfHalves(8, looksToIndex);
    QVERIFY(firstHalf > 0);
    // On failure the message shows both counts.
    QVERIFY2(secondHalf <= firstHalf, qPrintable(u"%1 looks, then %2"_s.arg(firstHalf).arg(secondHalf)));
}

void tst_AppResolver::unusedAnswersAreDropped()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s);
    const RegisteredApplications locator(fixture.root());
    AppResolver resolver(fixture.root(), locator);
    QVERIFY(!resolver.beginScan(nullptr));
    // A hundred identifiers nobody declares, and one real app, all cached in this scan.
    for (int i = 0; i < 100; ++i)
        (void)resolver.resolve(u"com.example.gone%1"_s.arg(i), 0);
    (void)resolver.resolve(u"us.zoom.xos"_s, 0);
    resolver.endScan();
    // All 101 answers were used in the scan that just ended, so all are kept.
    QCOMPARE(resolver.cacheSize(), 101);

    QVERIFY(!resolver.beginScan(nullptr));
    // This scan resolves only the real app.
    QCOMPARE(resolver.resolve(u"us.zoom.xos"_s, 0).path, u"/Applications/Zoom.app"_s);
    resolver.endScan();
    // At endScan, answers not used during that scan are dropped, leaving the one resolved.
    QCOMPARE(resolver.cacheSize(), 1);
}

// A test runner with no GUI application object, as these tests only read files.
QTEST_GUILESS_MAIN(tst_AppResolver)
#include "tst_AppResolver.moc"
