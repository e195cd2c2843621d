// What the program prints, instead of starting, when its command line asks for its options or its version.

#include "app/CommandLineHelp.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_CommandLineHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requestedText_data();
    void requestedText();
    void helpListsTheOptions();
    void programPrintsWithoutADisplay_data();
    void programPrintsWithoutADisplay();
};

void tst_CommandLineHelp::requestedText_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QString>("asks");          // "help", "version" or empty: the program starts
    QTest::addRow("nothing") << QStringList() << QString();
    QTest::addRow("a root and a home")
        << QStringList{u"--system-root"_s, u"/tmp"_s, u"--home"_s, u"/Users/a"_s} << QString();
    QTest::addRow("--help") << QStringList{u"--help"_s} << u"help"_s;
    QTest::addRow("-h") << QStringList{u"-h"_s} << u"help"_s;
    QTest::addRow("--help-all") << QStringList{u"--help-all"_s} << u"help"_s;
    QTest::addRow("--help after a root")
        << QStringList{u"--system-root"_s, u"/tmp"_s, u"--help"_s} << u"help"_s;
    QTest::addRow("--help after Qt's own options")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--unknown"_s, u"--help"_s} << u"help"_s;
    QTest::addRow("--version") << QStringList{u"--version"_s} << u"version"_s;
    QTest::addRow("-v") << QStringList{u"-v"_s} << u"version"_s;
}

void tst_CommandLineHelp::requestedText()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, asks);
    const std::optional<QString> text = CommandLineHelp::requestedText(QStringList{u"tessivo"_s} + arguments);
    if (asks.isEmpty()) {
        QVERIFY(!text);
        return;
    }
    QVERIFY(text);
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
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(u"" TESSIVO_EXECUTABLE ""_s, {argument});
    QVERIFY(program.waitForStarted());
    QVERIFY2(program.waitForFinished(60'000), "the program keeps running");
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(program.readAllStandardError())));
    QVERIFY2(output.contains(expected), qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_CommandLineHelp)
#include "tst_CommandLineHelp.moc"
