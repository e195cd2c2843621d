#include "core/InstalledAppScanStore.h"
#include "core/JournalStore.h"
#include "core/ScanSnapshotStore.h"
#include "core/TessivoLocalDataResetter.h"
#include "core/TessivoPreferenceKey.h"

#include "FixtureRoot.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList fileNames{u"Journal.json"_s, u"LastScan.json"_s, u"InstalledApps.json"_s};

} // namespace

class tst_LocalDataResetter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void preferenceKeys();
    void resetRemovesEveryFileAndKey();
    void resetWithNothingStoredSucceeds();
    void unremovableStoresAreReportedInStepOrder_data();
    void unremovableStoresAreReportedInStepOrder();
};

void tst_LocalDataResetter::preferenceKeys()
{
    const QStringList keys = TessivoPreferenceKey::all();
    QCOMPARE(keys.size(), 11);
    QCOMPARE(keys.mid(0, 10),
             (QStringList{u"notifyOnNewGrants"_s, u"advancedActionsEnabled"_s, u"hideDeletedApps"_s,
                          u"hideTrustedApps"_s, u"showAllPermissions"_s, u"trustedApps"_s, u"fullyTrustedApps"_s,
                          u"hasCompletedOnboarding"_s, u"missingTrustedLastScan"_s,
                          u"securityRecognizedApps.v2"_s}));
    QCOMPARE(keys.last(), TessivoPreferenceKey::automaticUpdateChecks());
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 11);
}

void tst_LocalDataResetter::resetRemovesEveryFileAndKey()
{
    FixtureRoot root;
    QTemporaryDir folder;
    for (const QString &name : fileNames) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[]");
    }
    MemoryUserDefaults defaults;
    for (const QString &key : TessivoPreferenceKey::all())
        defaults.setValue(key, true);
    defaults.setValue(u"unrelated"_s, 1);

    JournalStore journal(folder.path(), root.root());
    ScanSnapshotStore snapshots(folder.path(), root.root());
    InstalledAppScanStore apps(folder.filePath(u"InstalledApps.json"_s), root.root());
    TessivoLocalDataResetter resetter(journal, snapshots, apps, TessivoPreferenceKey::all());
    resetter.reset(defaults);

    for (const QString &name : fileNames)
        QVERIFY2(!QFile::exists(folder.filePath(name)), qPrintable(name));
    for (const QString &key : TessivoPreferenceKey::all())
        QVERIFY2(!defaults.contains(key), qPrintable(key));
    QVERIFY(defaults.contains(u"unrelated"_s));
    QVERIFY(journal.entries().isEmpty());
}

void tst_LocalDataResetter::resetWithNothingStoredSucceeds()
{
    FixtureRoot root;
    QTemporaryDir folder;
    MemoryUserDefaults defaults;
    JournalStore journal(folder.filePath(u"absent"_s), root.root());
    ScanSnapshotStore snapshots(folder.filePath(u"absent"_s), root.root());
    InstalledAppScanStore apps(folder.filePath(u"absent/InstalledApps.json"_s), root.root());
    TessivoLocalDataResetter resetter(journal, snapshots, apps, TessivoPreferenceKey::all());
    resetter.reset(defaults);
    QVERIFY(!QDir(folder.filePath(u"absent"_s)).exists());
}

void tst_LocalDataResetter::unremovableStoresAreReportedInStepOrder_data()
{
    QTest::addColumn<QStringList>("blocked");
    QTest::addColumn<QStringList>("prefixes");
    QTest::addRow("baseline only") << QStringList{u"LastScan.json"_s} << QStringList{u"permission baseline ("_s};
    QTest::addRow("all three") << fileNames
                               << QStringList{u"journal ("_s, u"permission baseline ("_s, u"installed-app cache ("_s};
    QTest::addRow("journal and cache") << QStringList{u"Journal.json"_s, u"InstalledApps.json"_s}
                                       << QStringList{u"journal ("_s, u"installed-app cache ("_s};
}

void tst_LocalDataResetter::unremovableStoresAreReportedInStepOrder()
{
    QFETCH(QStringList, blocked);
    QFETCH(QStringList, prefixes);
    FixtureRoot root;
    QTemporaryDir folder;
    // A folder with content in a file's place cannot be removed as a file, whoever runs the test.
    for (const QString &name : fileNames) {
        if (blocked.contains(name)) {
            QVERIFY(QDir(folder.path()).mkpath(name + u"/inside"_s));
        } else {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    MemoryUserDefaults defaults;
    for (const QString &key : TessivoPreferenceKey::all())
        defaults.setValue(key, true);

    JournalStore journal(folder.path(), root.root());
    ScanSnapshotStore snapshots(folder.path(), root.root());
    InstalledAppScanStore apps(folder.filePath(u"InstalledApps.json"_s), root.root());
    TessivoLocalDataResetter resetter(journal, snapshots, apps, TessivoPreferenceKey::all());
    try {
        resetter.reset(defaults);
        QFAIL("the reset reported no failure");
    } catch (const TessivoLocalDataResetError &error) {
        QCOMPARE(error.failures().size(), prefixes.size());
        for (qsizetype i = 0; i < prefixes.size(); ++i) {
            QVERIFY2(error.failures()[i].startsWith(prefixes[i]) && error.failures()[i].endsWith(u')'),
                     qPrintable(error.failures()[i]));
        }
        QCOMPARE(error.errorDescription(),
                 u"Some Tessivo data could not be removed: "_s + error.failures().join(u"; "_s));
    }
    // The other stores and every key are gone all the same.
    for (const QString &name : fileNames) {
        if (!blocked.contains(name))
            QVERIFY2(!QFile::exists(folder.filePath(name)), qPrintable(name));
    }
    for (const QString &key : TessivoPreferenceKey::all())
        QVERIFY2(!defaults.contains(key), qPrintable(key));
}

QTEST_GUILESS_MAIN(tst_LocalDataResetter)
#include "tst_LocalDataResetter.moc"
