#include "Fifos.h"
#include "LocalFiles.h"
#include "StoredSettings.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What keeps the settings file from being written for a while.
enum class Obstacle {
    refusedByTheCheck,
    folderThatIsAFile, // a write fails whatever rights the process has
};

} // namespace

Q_DECLARE_METATYPE(Obstacle)

class tst_UserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedReadsSurviveARestart_data();
    void typedReadsSurviveARestart();
    void removingTheLastKeyRemovesTheFile();
    void refusedFilesLeaveTheSettingsInMemory();
    void fileRefusedAtTheStartIsToldAtOnce_data();
    void fileRefusedAtTheStartIsToldAtOnce();
    void heldSettingsAreWrittenOnceTheFileCanBe_data();
    void heldSettingsAreWrittenOnceTheFileCanBe();
    void eachReasonIsToldOnce_data();
    void eachReasonIsToldOnce();
    void eachCheckIsForWhatFollowsIt();
    void nothingIsReadAfterAChange();
};

void tst_UserDefaults::typedReadsSurviveARestart_data()
{
    QTest::addColumn<bool>("onDisk");
    QTest::addRow("memory") << false;
    QTest::addRow("settings file") << true;
}

void tst_UserDefaults::typedReadsSurviveARestart()
{
    QFETCH(bool, onDisk);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"defaults.ini"_s);
    const auto make = [&]() -> std::unique_ptr<UserDefaults> {
        if (onDisk)
            return std::make_unique<SettingsUserDefaults>(std::make_unique<QSettings>(file, QSettings::IniFormat));
        return std::make_unique<MemoryUserDefaults>();
    };

    auto defaults = make();
    QCOMPARE(defaults->boolValue(u"absent"_s), false);
    QCOMPARE(defaults->stringList(u"absent"_s), QStringList());
    defaults->setValue(u"flag"_s, true);
    defaults->setValue(u"one"_s, QStringList{u"only"_s});
    defaults->setValue(u"list"_s, QStringList{u"a"_s, u"b"_s});
    defaults->setValue(u"blob"_s, QByteArray("{\"k\":[]}"));
    defaults->setValue(u"gone"_s, true);
    defaults->remove(u"gone"_s);

    if (onDisk)
        defaults = make();
    QCOMPARE(defaults->boolValue(u"flag"_s), true);
    QCOMPARE(defaults->stringList(u"one"_s), QStringList{u"only"_s});
    QCOMPARE(defaults->stringList(u"list"_s), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(defaults->data(u"blob"_s), QByteArray("{\"k\":[]}"));
    QVERIFY(!defaults->contains(u"gone"_s));
}

void tst_UserDefaults::removingTheLastKeyRemovesTheFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Preferences/Tessivo.ini"_s);
    SettingsUserDefaults defaults(std::make_unique<QSettings>(file, QSettings::IniFormat));
    defaults.remove(u"never set"_s);
    QVERIFY(!QFile::exists(file));

    defaults.setValue(u"a"_s, true);
    defaults.setValue(u"b"_s, QStringList{u"x"_s, u"y"_s});
    defaults.remove(u"a"_s);
    QVERIFY(QFile::exists(file));
    QCOMPARE(defaults.stringList(u"b"_s), (QStringList{u"x"_s, u"y"_s}));
    defaults.remove(u"b"_s);
    QVERIFY(!QFile::exists(file));

    // The store keeps working after its file has gone.
    defaults.setValue(u"c"_s, true);
    QVERIFY(QFile::exists(file));
    SettingsUserDefaults reopened(std::make_unique<QSettings>(file, QSettings::IniFormat));
    QCOMPARE(reopened.boolValue(u"c"_s), true);
    QVERIFY(!reopened.contains(u"a"_s));
}

void tst_UserDefaults::refusedFilesLeaveTheSettingsInMemory()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"defaults.ini"_s);
    std::optional<QString> problem;
    SettingsUserDefaults defaults(std::make_unique<QSettings>(file, QSettings::IniFormat),
                                  [&problem](SettingsUserDefaults::Access) { return problem; });
    defaults.setValue(u"kept"_s, true);
    defaults.setValue(u"removed"_s, true);
    const QByteArray written = readLocalFile(file);

    // Refused before anyone listens: told once someone does.
    problem = u"the settings file is not to be read"_s;
    defaults.setValue(u"changed"_s, QStringList{u"a"_s, u"b"_s});
    QStringList told;
    defaults.setNoticeHandler([&told](const QString &reason) { told.append(reason); });
    QCOMPARE(told, QStringList{*problem});
    defaults.remove(u"removed"_s);
    QVERIFY(defaults.keptInMemory());
    QVERIFY(defaults.boolValue(u"kept"_s));
    QCOMPARE(defaults.stringList(u"changed"_s), (QStringList{u"a"_s, u"b"_s}));
    QVERIFY(!defaults.contains(u"removed"_s));
    QCOMPARE(readLocalFile(file), written);
    // The next change kept from the file for the same reason tells nothing new.
    QCOMPARE(told, QStringList{*problem});
}

void tst_UserDefaults::fileRefusedAtTheStartIsToldAtOnce_data()
{
    QTest::addColumn<bool>("refusedByTheCheck"); // else read and failing
    QTest::addColumn<QString>("told");           // "%1": the settings file
    QTest::addRow("refused by the check") << true << u"the check refuses %1"_s;
    QTest::addRow("a folder at its path") << false << u"%1 cannot be used"_s;
}

void tst_UserDefaults::fileRefusedAtTheStartIsToldAtOnce()
{
    // The user hears why the settings are held from the start, not only at the first change.
    QFETCH(bool, refusedByTheCheck);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"defaults.ini"_s);
    if (!refusedByTheCheck)
        QVERIFY(QDir().mkpath(file));
    SettingsUserDefaults defaults(SettingsUserDefaults::Files{
        [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); },
        [&](SettingsUserDefaults::Access) {
            return refusedByTheCheck ? std::optional(told.arg(file)) : std::nullopt;
        },
        [&](SettingsUserDefaults::Failure) { return told.arg(file); },
        u"written again"_s,
        {}});
    QVERIFY(defaults.keptInMemory());
    QStringList notices;
    defaults.setNoticeHandler([&notices](const QString &notice) { notices.append(notice); });
    QCOMPARE(notices, QStringList{told.arg(file)});
    defaults.setValue(u"kept"_s, true);
    QVERIFY(defaults.boolValue(u"kept"_s));
    // Told at the start, not again at the change that meets the same reason.
    QCOMPARE(notices, QStringList{told.arg(file)});
}

void tst_UserDefaults::heldSettingsAreWrittenOnceTheFileCanBe_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("told"); // "%1": the settings file
    QTest::addRow("refused by the check") << Obstacle::refusedByTheCheck << u"the check refuses %1"_s;
    QTest::addRow("folder that is a file")
        << Obstacle::folderThatIsAFile << u"the settings file %1 could not be written"_s;
}

void tst_UserDefaults::heldSettingsAreWrittenOnceTheFileCanBe()
{
    // Neither a refusal nor a failed write lasts the run: each change tries the file again, and the first
    // that may write it writes every setting changed meanwhile over what the file holds then.
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Preferences"_s);
    const QString file = folder + u"/defaults.ini"_s;
    std::optional<QString> problem;
    SettingsUserDefaults defaults(std::make_unique<QSettings>(file, QSettings::IniFormat),
                                  [&problem](SettingsUserDefaults::Access) { return problem; });
    QStringList notices;
    defaults.setNoticeHandler([&notices](const QString &notice) { notices.append(notice); });
    defaults.setValue(u"kept"_s, true);
    defaults.setValue(u"removed"_s, true);
    defaults.setValue(u"changed"_s, 1);
    const QByteArray written = readLocalFile(file);

    switch (obstacle) {
    case Obstacle::refusedByTheCheck:
        problem = told.arg(file);
        break;
    case Obstacle::folderThatIsAFile:
        QVERIFY(QDir().rename(folder, folder + u".aside"_s));
        writeLocalFile(folder, "not a folder\n");
        break;
    }
    defaults.setValue(u"changed"_s, 2);
    defaults.remove(u"removed"_s);
    defaults.setValue(u"added"_s, QStringList{u"a"_s, u"b"_s});
    QVERIFY(defaults.keptInMemory());
    QCOMPARE(notices, QStringList{told.arg(file)});
    // Nothing is lost for the run.
    QVERIFY(defaults.boolValue(u"kept"_s));
    QCOMPARE(defaults.value(u"changed"_s).toInt(), 2);
    QVERIFY(!defaults.contains(u"removed"_s));
    QCOMPARE(defaults.stringList(u"added"_s), (QStringList{u"a"_s, u"b"_s}));

    switch (obstacle) {
    case Obstacle::refusedByTheCheck:
        problem.reset();
        break;
    case Obstacle::folderThatIsAFile:
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(folder + u".aside"_s, folder));
        break;
    }
    QCOMPARE(readLocalFile(file), written);
    // The file was replaced meanwhile, by one with a key of its own: that key stays, and every setting the
    // run holds is written again.
    writeLocalFile(file, "[General]\nother=true\n");
    defaults.setValue(u"last"_s, true);
    QVERIFY(!defaults.keptInMemory());
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices.last(), u"the settings file %1 was written again"_s.arg(file));
    const QVariantHash stored = storedSettings(file);
    QCOMPARE(stored.value(u"kept"_s), QVariant(u"true"_s));
    QCOMPARE(stored.value(u"changed"_s), QVariant(u"2"_s));
    QVERIFY(!stored.contains(u"removed"_s));
    QCOMPARE(stored.value(u"added"_s), QVariant(QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(stored.value(u"last"_s), QVariant(u"true"_s));
    QCOMPARE(stored.value(u"other"_s), QVariant(u"true"_s));
}

void tst_UserDefaults::eachReasonIsToldOnce_data()
{
    // What the check answers, the store is told, and the user is told, "" where the file may be used;
    // "written again" is the notice that the settings held in memory were written.
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QStringList>("atEachChange");
    QTest::addColumn<QStringList>("told");
    const QString locked = u"the settings file is locked"_s;
    const QString full = u"the disk is full"_s;
    const QString written = u"written again"_s;
    QTest::addRow("one reason at three changes")
        << QString() << QStringList{locked, locked, locked} << QStringList{locked};
    QTest::addRow("one reason from the start on")
        << locked << QStringList{locked, locked} << QStringList{locked};
    QTest::addRow("another reason") << QString() << QStringList{locked, full, full}
                                    << QStringList{locked, full};
    QTest::addRow("the first reason after another")
        << QString() << QStringList{locked, full, locked} << QStringList{locked, full, locked};
    QTest::addRow("the same reason after the held settings were written")
        << QString() << QStringList{locked, QString(), locked, locked}
        << QStringList{locked, written, locked};
    QTest::addRow("the same reason after a later write")
        << locked << QStringList{QString(), QString(), locked} << QStringList{locked, written, locked};
}

void tst_UserDefaults::eachReasonIsToldOnce()
{
    // While the file stays refused for one reason, every change meets it again: the user hears it once, and
    // every change is kept all the same.
    QFETCH(QString, atStart);
    QFETCH(QStringList, atEachChange);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"defaults.ini"_s);
    const auto answer = [](const QString &reason) {
        return reason.isEmpty() ? std::nullopt : std::optional(reason);
    };
    std::optional<QString> problem = answer(atStart);
    SettingsUserDefaults defaults(SettingsUserDefaults::Files{
        [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); },
        [&problem](SettingsUserDefaults::Access) { return problem; },
        [](SettingsUserDefaults::Failure) { return u"the settings file could not be written"_s; },
        u"written again"_s,
        {}});
    QStringList notices;
    defaults.setNoticeHandler([&notices](const QString &notice) { notices.append(notice); });
    for (int change = 0; change < atEachChange.size(); ++change) {
        problem = answer(atEachChange.at(change));
        defaults.setValue(u"change"_s, change);
        QCOMPARE(defaults.value(u"change"_s).toInt(), change);
        QCOMPARE(defaults.keptInMemory(), problem.has_value());
    }
    QCOMPARE(notices, told);
}

void tst_UserDefaults::eachCheckIsForWhatFollowsIt()
{
    // A check before a write may ready what the write needs (a folder to write in); the start's read, which
    // writes nothing, is checked as a read.
    using Access = SettingsUserDefaults::Access;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"defaults.ini"_s);
    QList<Access> asked;
    std::optional<QString> problem;
    SettingsUserDefaults defaults(SettingsUserDefaults::Files{
        [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); },
        [&](Access access) {
            asked.append(access);
            return problem;
        },
        [](SettingsUserDefaults::Failure) { return u"the settings file could not be written"_s; },
        u"written again"_s,
        {}});
    QCOMPARE(asked, QList{Access::read});
    defaults.setValue(u"written"_s, true);
    problem = u"the settings file is locked"_s;
    defaults.setValue(u"held"_s, true);
    problem.reset();
    defaults.setValue(u"writtenWithTheHeld"_s, true);
    QCOMPARE(asked, (QList{Access::read, Access::write, Access::write, Access::write}));
    QVERIFY(!defaults.keptInMemory());
}

void tst_UserDefaults::nothingIsReadAfterAChange()
{
    // QSettings syncs again when the event loop delivers the update a change asks for; a FIFO put in place
    // of the file by then would hold the loop until someone writes to it.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"defaults.ini"_s);
    SettingsUserDefaults defaults(std::make_unique<QSettings>(file, QSettings::IniFormat),
                                  [](SettingsUserDefaults::Access) { return std::optional<QString>(); });
    defaults.setValue(u"flag"_s, true);
    QVERIFY(makeFifo(file));
    FifoGuard guard(file);
    QCoreApplication::sendPostedEvents();
    QVERIFY2(!guard.end(), "the settings file was read after the change");
    QVERIFY(defaults.boolValue(u"flag"_s));
}

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_UserDefaults.moc"
