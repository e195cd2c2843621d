// What the program prints, instead of starting, when its command line asks for its options or its version.

#include "FixtureRoot.h"
#include "TccLayouts.h"

#include "app/CommandLineHelp.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests CommandLineHelp::requestedText against argument lists and runs the built program to check
// what it prints and that Qt's own options reach Qt.
class tst_CommandLineHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requestedText_data();
    void requestedText();
    void helpListsTheOptions();
    void programPrintsWithoutADisplay_data();
    void programPrintsWithoutADisplay();
    void programLeavesQtItsOptions();
};

void tst_CommandLineHelp::requestedText_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QString>("asks");          // "help", "version" or empty: the program starts
    // No arguments, or only the program's own options that start it, ask for no text.
    QTest::addRow("nothing") << QStringList() << QString();
    QTest::addRow("a root and a home")
        << QStringList{u"--system-root"_s, u"/tmp"_s, u"--home"_s, u"/Users/a"_s} << QString();
    QTest::addRow("--help") << QStringList{u"--help"_s} << u"help"_s;
    QTest::addRow("-h") << QStringList{u"-h"_s} << u"help"_s;
    QTest::addRow("--help-all") << QStringList{u"--help-all"_s} << u"help"_s;
    QTest::addRow("--help after a root")
        << QStringList{u"--system-root"_s, u"/tmp"_s, u"--help"_s} << u"help"_s;
    // An unknown option before --help does not keep --help from being found.
    QTest::addRow("--help after Qt's own options")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--unknown"_s, u"--help"_s} << u"help"_s;
    QTest::addRow("--version") << QStringList{u"--version"_s} << u"version"_s;
    QTest::addRow("-v") << QStringList{u"-v"_s} << u"version"_s;

    // Qt's own options, with their values, are Qt's: none of them asks for anything, whatever letters it has.
    QTest::addRow("-reverse") << QStringList{u"-reverse"_s} << QString();
    QTest::addRow("--reverse") << QStringList{u"--reverse"_s} << QString();
    QTest::addRow("-visual x") << QStringList{u"-visual"_s, u"x"_s} << QString();
    QTest::addRow("-platformtheme gtk3") << QStringList{u"-platformtheme"_s, u"gtk3"_s} << QString();
    QTest::addRow("-stylesheet x.qss") << QStringList{u"-stylesheet"_s, u"x.qss"_s} << QString();
    QTest::addRow("-stylesheet=x.qss") << QStringList{u"-stylesheet=x.qss"_s} << QString();
    QTest::addRow("-platform xcb") << QStringList{u"-platform"_s, u"xcb"_s} << QString();
    QTest::addRow("-platformpluginpath") << QStringList{u"-platformpluginpath"_s, u"/tmp/hv"_s} << QString();
    QTest::addRow("-plugin") << QStringList{u"-plugin"_s, u"evdevkeyboard"_s} << QString();
    QTest::addRow("-style fusion") << QStringList{u"-style"_s, u"fusion"_s} << QString();
    QTest::addRow("-style=windows") << QStringList{u"-style=windows"_s} << QString();
    QTest::addRow("--style fusion") << QStringList{u"--style"_s, u"fusion"_s} << QString();
    QTest::addRow("-qwindowgeometry") << QStringList{u"-qwindowgeometry"_s, u"800x600+0+0"_s} << QString();
    QTest::addRow("-geometry") << QStringList{u"-geometry"_s, u"800x600"_s} << QString();
    QTest::addRow("-qwindowtitle") << QStringList{u"-qwindowtitle"_s, u"Tessivo"_s} << QString();
    QTest::addRow("-title") << QStringList{u"-title"_s, u"Tessivo"_s} << QString();
    QTest::addRow("-qwindowicon") << QStringList{u"-qwindowicon"_s, u"h.png"_s} << QString();
    QTest::addRow("-icon") << QStringList{u"-icon"_s, u"v.png"_s} << QString();
    QTest::addRow("-display") << QStringList{u"-display"_s, u":0"_s} << QString();
    QTest::addRow("-session") << QStringList{u"-session"_s, u"1234_5"_s} << QString();
    QTest::addRow("-name") << QStringList{u"-name"_s, u"tessivo"_s} << QString();
    QTest::addRow("-testability") << QStringList{u"-testability"_s} << QString();
    QTest::addRow("-widgetcount") << QStringList{u"-widgetcount"_s} << QString();
    QTest::addRow("-sync") << QStringList{u"-sync"_s} << QString();
    QTest::addRow("-nograb") << QStringList{u"-nograb"_s} << QString();
    QTest::addRow("-dograb") << QStringList{u"-dograb"_s} << QString();
    QTest::addRow("-qmljsdebugger=") << QStringList{u"-qmljsdebugger=port:1234"_s} << QString();
    // A value that reads like the program's flag is the value.
    QTest::addRow("-qwindowtitle -h") << QStringList{u"-qwindowtitle"_s, u"-h"_s} << QString();
    QTest::addRow("-title --version") << QStringList{u"-title"_s, u"--version"_s} << QString();
    QTest::addRow("-name -v") << QStringList{u"-name"_s, u"-v"_s} << QString();
    // Beside them, the program's flags still count.
    QTest::addRow("-reverse -h") << QStringList{u"-reverse"_s, u"-h"_s} << u"help"_s;
    QTest::addRow("-visual x --help") << QStringList{u"-visual"_s, u"x"_s, u"--help"_s} << u"help"_s;
    QTest::addRow("-platformtheme gtk3 -v")
        << QStringList{u"-platformtheme"_s, u"gtk3"_s, u"-v"_s} << u"version"_s;
}

void tst_CommandLineHelp::requestedText()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, asks);
    // The list passed includes the program name first, as argv does.
    const std::optional<QString> text = CommandLineHelp::requestedText(QStringList{u"tessivo"_s} + arguments);
    if (asks.isEmpty()) {
        // An empty optional means the program should go on to start.
        QVERIFY(!text);
        return;
    }
    QVERIFY(text);
    // Both texts end with a newline so they print as complete lines.
    QVERIFY(text->endsWith(u'\n'));
    if (asks == u"version"_s)
        QCOMPARE(*text, u"Tessivo 1.0\n"_s);
    else
        QVERIFY2(text->startsWith(u"Usage: "_s) && text->contains(u"--system-root <DIR>"_s),
                 qPrintable(*text));
}

void tst_CommandLineHelp::helpListsTheOptions()
{
    const std::optional<QString> text = CommandLineHelp::requestedText({u"tessivo"_s, u"--help"_s});
    QVERIFY(text);
    for (const QString &option :
         {u"--system-root <DIR>"_s, u"--home </Users/NAME>"_s,
          u"--code-signing-anchors <SHA256[,SHA256...]>"_s, u"--help"_s, u"--version"_s})
        QVERIFY2(text->contains(option), qPrintable(option + u" is not in:\n"_s + *text));
}

void tst_CommandLineHelp::programPrintsWithoutADisplay_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    // Named as it was started, though no application object names it yet.
    QTest::addRow("--help") << u"--help"_s << u"Usage: " TESSIVO_EXECUTABLE " [options]\n"_s;
    // Matched with contains, so the trailing newline need not be given here.
    QTest::addRow("--version") << u"--version"_s << u"Tessivo 1.0"_s;
}

void tst_CommandLineHelp::programPrintsWithoutADisplay()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    // No display to reach: a program that started its window instead would fail.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    // With no display variables and the xcb platform forced, no display can be reached.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(u"" TESSIVO_EXECUTABLE ""_s, {argument});
    QVERIFY(program.waitForStarted());
    // Waits up to 60 seconds for the program to exit on its own.
    QVERIFY2(program.waitForFinished(60'000), "the program keeps running");
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    // On failure the message shows what the program wrote to standard error.
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(program.readAllStandardError())));
    QVERIFY2(output.contains(expected), qPrintable(output));
}

void tst_CommandLineHelp::programLeavesQtItsOptions()
{
    // Started with Qt's options, the program opens its window: its first scan takes a baseline.
    FixtureRoot fixture;
    // One camera grant in the user database and an empty system database give the first scan
    // something to record.
    fixture.writeDatabase(fixture.userDatabase(),
                          TccLayouts::macOS14 + tccInsert({u"kTCCServiceCamera"_s, u"com.example.camera"_s}));
    fixture.writeDatabase(FixtureRoot::systemDatabase(), TccLayouts::macOS14);
    // The baseline file the first scan writes, mapped into the fixture's directory; its appearance
    // proves the window opened and scanned.
    const QString baseline =
        fixture.local(fixture.home() + u"/Library/Application Support/Tessivo Full/LastScan.json"_s);

    // No display to reach: only the "-platform offscreen" given to Qt lets the window open.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Points the session bus at a socket path in the fixture that nothing serves, keeping the
    // program off the real session bus.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + fixture.local(u"/no-bus"_s));
    QProcess program;
    program.setProcessEnvironment(environment);
    // Besides the platform option, the arguments include "-qwindowtitle -h": if "-h" were taken as
    // help, the program would print and exit, writing no baseline.
    program.start(u"" TESSIVO_EXECUTABLE ""_s,
                  {u"-platform"_s, u"offscreen"_s, u"-reverse"_s, u"-visual"_s, u"x"_s, u"-platformtheme"_s,
                   u"gtk3"_s, u"-stylesheet"_s, u"x.qss"_s, u"-qwindowtitle"_s, u"-h"_s, u"-style"_s,
                   u"no-such-style"_s, u"--system-root"_s, fixture.root().rootDirectory(), u"--home"_s,
                   fixture.home()});
    QVERIFY(program.waitForStarted());
    // Waits until either the baseline appears or the program exits, whichever comes first, up to
    // 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(baseline) || program.state() == QProcess::NotRunning, 60'000);
    const bool running = program.state() == QProcess::Running;
    if (running) {
        // The window would otherwise run on, so it is stopped once the check is made.
        program.kill();
        QVERIFY(program.waitForFinished());
    }
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    // Passing needs both: the program was still running, so it neither printed help nor quit, and
    // its scan wrote the baseline.
    QVERIFY2(running && QFileInfo::exists(baseline), qPrintable(output + said));
    // Nothing on standard output shows that no help or version text was printed.
    QVERIFY2(output.isEmpty(), qPrintable(output));
    // Qt read the style it was given.
    QVERIFY2(said.contains(u"invalid style override 'no-such-style'"_s), qPrintable(said));
}

// The test itself needs no GUI; the windows it checks are in the program it starts.
QTEST_GUILESS_MAIN(tst_CommandLineHelp)
#include "tst_CommandLineHelp.moc"
