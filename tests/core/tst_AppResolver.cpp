#include "FixtureRoot.h"

#include "core/AppResolver.h"
#include "platform/ApplicationLocator.h"

#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

/// The system's application lookup, answering only what a test registers.
class FakeLocator final : public ApplicationLocator
{
public:
    std::optional<QString> applicationPath(const QString &bundleIdentifier) const override
    {
        ++lookups;
        const auto found = paths.constFind(bundleIdentifier);
        return found == paths.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QHash<QString, QString> paths;
    mutable int lookups = 0;
};

} // namespace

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
};

void tst_AppResolver::bundleIdentifiers()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Zoom.app"_s, u"us.zoom.xos"_s);
    FakeLocator locator;
    locator.paths.insert(u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s);
    AppResolver resolver(fixture.root(), locator);

    QCOMPARE(resolver.resolve(u"us.zoom.xos"_s, 0),
             (AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s}));
    // Placed nowhere: only the identifier is known, and it names the app.
    const AppIdentity unknown = resolver.resolve(u"com.example.gone"_s, 0);
    QCOMPARE(unknown, (AppIdentity{std::nullopt, u"com.example.gone"_s, std::nullopt}));
    QCOMPARE(unknown.bestDisplayName(), u"com.example.gone"_s);
}

void tst_AppResolver::indexIsBuiltOnceAndLaterRootsWin()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Tool.app"_s, u"com.example.tool"_s);
    fixture.makeApp(u"/Users/tester/Applications/Tools/Tool.app"_s, u"com.example.tool"_s);
    fixture.makeApp(u"/Applications/Suite/Nested.app"_s, u"com.example.nested"_s);
    FakeLocator locator;
    AppResolver resolver(fixture.root(), locator);

    QCOMPARE(resolver.resolve(u"com.example.tool"_s, 0).path, u"/Users/tester/Applications/Tools/Tool.app"_s);
    QCOMPARE(resolver.resolve(u"com.example.nested"_s, 0).path, u"/Applications/Suite/Nested.app"_s);
    // An app installed after the index was built is found only through the system's lookup.
    fixture.makeApp(u"/Applications/Late.app"_s, u"com.example.late"_s);
    QCOMPARE(resolver.resolve(u"com.example.late"_s, 0).path, std::nullopt);
    locator.paths.insert(u"com.example.later"_s, u"/Applications/Late.app"_s);
    QCOMPARE(resolver.resolve(u"com.example.later"_s, 0).path, u"/Applications/Late.app"_s);
}

void tst_AppResolver::paths_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<AppIdentity>("expected");
    QTest::addRow("executable inside a bundle")
        << u"/Applications/Zoom.app/Contents/MacOS/zoom"_s
        << AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s};
    QTest::addRow("dot segments are standardized")
        << u"/Applications/Other/../Zoom.app/Contents/./MacOS/zoom"_s
        << AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s};
    QTest::addRow("tool outside any bundle")
        << u"/usr/local/bin/tool"_s << AppIdentity{u"tool"_s, std::nullopt, u"/usr/local/bin/tool"_s};
    QTest::addRow("removed app")
        << u"/Applications/Gone.app/Contents/MacOS/Gone"_s
        << AppIdentity{std::nullopt, std::nullopt, u"/Applications/Gone.app/Contents/MacOS/Gone"_s};
    QTest::addRow("removed helper inside a present app")
        << u"/Applications/Zoom.app/Contents/Helpers/Old.app/Contents/MacOS/Old"_s
        << AppIdentity{u"Zoom"_s, u"us.zoom.xos"_s, u"/Applications/Zoom.app"_s};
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
    QCOMPARE(resolver.resolve(client, 1), expected);
}

void tst_AppResolver::cacheKeepsFirstAnswer()
{
    FixtureRoot fixture;
    fixture.makeApp(u"/Applications/Old Name.app"_s, u"com.example.app"_s);
    FakeLocator locator;
    locator.paths.insert(u"com.example.app"_s, u"/Applications/Old Name.app"_s);
    AppResolver resolver(fixture.root(), locator);

    const AppIdentity first = resolver.resolve(u"com.example.app"_s, 0);
    locator.paths.insert(u"com.example.app"_s, u"/Applications/New Name.app"_s);
    QCOMPARE(resolver.resolve(u"com.example.app"_s, 0), first);
    QCOMPARE(locator.lookups, 1);
    // The client type is part of the key: the same text as a path is another answer.
    QCOMPARE(resolver.resolve(u"com.example.app"_s, 1).path, u"com.example.app"_s);
    QCOMPARE(resolver.cacheSize(), 2);
}

void tst_AppResolver::otherClientTypes()
{
    FixtureRoot fixture;
    FakeLocator locator;
    AppResolver resolver(fixture.root(), locator);
    QCOMPARE(resolver.resolve(u"x"_s, 5), AppIdentity{});
    QCOMPARE(resolver.resolve(u"x"_s, std::nullopt), AppIdentity{});
    QCOMPARE(resolver.resolve(u"x"_s, std::nullopt).bestDisplayName(), u"(unresolved)"_s);
    // "5:x" and "nil:x" are separate cache entries, and neither asked the system.
    QCOMPARE(resolver.cacheSize(), 2);
    QCOMPARE(locator.lookups, 0);
}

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
    QCOMPARE(resolver.resolveAutomationTarget(target), expected);
}

void tst_AppResolver::linkOutOfTheRootResolvesInside()
{
    FixtureRoot fixture;
    // A link to the host's "/usr/bin" means the root's "/usr/bin", which does not exist.
    fixture.makeLink(u"/Applications/Escape.app"_s, u"/usr/bin"_s);
    fixture.makeLink(u"/Applications/Climb"_s, u"../../../../../../../../usr"_s);
    FakeLocator locator;
    AppResolver resolver(fixture.root(), locator);
    QCOMPARE(resolver.resolve(u"/Applications/Escape.app/env"_s, 1),
             (AppIdentity{std::nullopt, std::nullopt, u"/Applications/Escape.app/env"_s}));
    QCOMPARE(resolver.resolve(u"/Applications/Climb/bin/env"_s, 1),
             (AppIdentity{std::nullopt, std::nullopt, u"/Applications/Climb/bin/env"_s}));
}

QTEST_GUILESS_MAIN(tst_AppResolver)
#include "tst_AppResolver.moc"
