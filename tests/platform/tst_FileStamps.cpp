#include "FixtureRoot.h"

#include "platform/FileStamps.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString infoPlist = u"/Applications/Foo.app/Contents/Info.plist"_s;
const QString gone = u"/Applications/Gone.app"_s;
const QString flatPlist = u"/Applications/Flat.app/Contents/Info.plist"_s; // "Contents" is a file
const QString linkedPlist = u"/Applications/Linked.app/Contents/Info.plist"_s;

bool renamed(const FixtureRoot &fixture, const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(fixture.local(from)).constData(),
                    QFile::encodeName(fixture.local(to)).constData()) == 0;
}

} // namespace

class tst_FileStamps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesAreSeen_data();
    void changesAreSeen();
    void stampTakenBeforeItsRecordingTellsWhatChangedMeanwhile_data();
    void stampTakenBeforeItsRecordingTellsWhatChangedMeanwhile();
};

void tst_FileStamps::changesAreSeen_data()
{
    QTest::addColumn<qsizetype>("maxWatched"); // none: every path is looked at again
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("seen");
    const QList<std::pair<QString, bool>> changes{
        {u"nothing"_s, false},
        {u"a file beside a recorded one written"_s, false},
        {u"rewritten in place"_s, true},
        {u"replaced by a file moved over it"_s, true},
        {u"removed"_s, true},
        {u"created where nothing was"_s, true},
        {u"a name added to a listed folder"_s, true},
        {u"a folder on the way renamed"_s, true},
        {u"a file on the way replaced by a folder"_s, true},
        {u"a link on the way pointed elsewhere"_s, true},
    };
    for (const auto &[change, seen] : changes) {
        QTest::addRow("watched: %s", qPrintable(change)) << FileStamps::maxWatchedFolders << change << seen;
        QTest::addRow("looked at: %s", qPrintable(change)) << qsizetype(0) << change << seen;
    }
    // Same size, and likely the same time to the clock's tick: only the system's word tells it.
    QTest::addRow("watched: rewritten in place to the same size")
        << FileStamps::maxWatchedFolders << u"rewritten in place to the same size"_s << true;
}

void tst_FileStamps::changesAreSeen()
{
    QFETCH(qsizetype, maxWatched);
    QFETCH(QString, change);
    QFETCH(bool, seen);
    FixtureRoot fixture;
    fixture.writeFile(infoPlist, "identifier one");
    fixture.writeFile(u"/Applications/Flat.app/Contents"_s, "not a folder");
    fixture.writeFile(u"/Opt/First.app/Contents/Info.plist"_s, "first");
    fixture.writeFile(u"/Opt/Second.app/Contents/Info.plist"_s, "second");
    fixture.makeLink(u"/Applications/Linked.app"_s, u"/Opt/First.app"_s);
    FileStamps stamps(fixture.root(), maxWatched);
    stamps.record(u"/Applications"_s, FileStamps::Kind::Listing);
    for (const QString &path : {infoPlist, gone, flatPlist, linkedPlist})
        stamps.record(path);
    QVERIFY(!stamps.changed());
    // Only the path through a link is looked at again where watches can be had.
    QCOMPARE(stamps.lookedAtEachTime(), maxWatched == 0 ? 5 : 1);

    if (change == u"a file beside a recorded one written"_s) {
        fixture.writeFile(u"/Applications/Foo.app/Contents/PkgInfo"_s, "APPL????");
    } else if (change == u"rewritten in place"_s) {
        fixture.writeFile(infoPlist, "identifier second");
    } else if (change == u"rewritten in place to the same size"_s) {
        fixture.writeFile(infoPlist, "identifier two");
    } else if (change == u"replaced by a file moved over it"_s) {
        fixture.writeFile(u"/Applications/Foo.app/Contents/Info.plist.new"_s, "identifier one");
        QVERIFY(renamed(fixture, infoPlist + u".new"_s, infoPlist));
    } else if (change == u"removed"_s) {
        QVERIFY(QFile::remove(fixture.local(infoPlist)));
    } else if (change == u"created where nothing was"_s) {
        fixture.makeFolder(gone);
    } else if (change == u"a name added to a listed folder"_s) {
        fixture.makeFolder(u"/Applications/New.app"_s);
    } else if (change == u"a folder on the way renamed"_s) {
        QVERIFY(renamed(fixture, u"/Applications/Foo.app/Contents"_s, u"/Applications/Foo.app/Old"_s));
    } else if (change == u"a file on the way replaced by a folder"_s) {
        QVERIFY(QFile::remove(fixture.local(u"/Applications/Flat.app/Contents"_s)));
        fixture.writeFile(flatPlist, "flat");
    } else if (change == u"a link on the way pointed elsewhere"_s) {
        QVERIFY(QFile::remove(fixture.local(u"/Applications"_s) + u"/Linked.app"_s));
        fixture.makeLink(u"/Applications/Linked.app"_s, u"/Opt/Second.app"_s);
    }
    QCOMPARE(stamps.changed(), seen);
    // Once seen, a change stays seen until the stamps are cleared.
    QCOMPARE(stamps.changed(), seen);
    stamps.clear();
    QVERIFY(!stamps.changed());
}

void tst_FileStamps::stampTakenBeforeItsRecordingTellsWhatChangedMeanwhile_data()
{
    QTest::addColumn<qsizetype>("maxWatched");
    QTest::addRow("watched") << FileStamps::maxWatchedFolders;
    QTest::addRow("looked at") << qsizetype(0);
}

// A stamp that came with bytes read a while ago stands for those bytes, not for the file as it is when the
// reader records it.
void tst_FileStamps::stampTakenBeforeItsRecordingTellsWhatChangedMeanwhile()
{
    QFETCH(qsizetype, maxWatched);
    FixtureRoot fixture;
    fixture.writeFile(infoPlist, "identifier one");
    const FileStamps::Stamp read = FileStamps::take(fixture.root(), infoPlist);
    QVERIFY(read.found());
    fixture.writeFile(infoPlist, "identifier second");

    FileStamps stamps(fixture.root(), maxWatched);
    stamps.record(infoPlist, read);
    QVERIFY(stamps.changed());

    stamps.clear();
    stamps.record(infoPlist, FileStamps::take(fixture.root(), infoPlist));
    QVERIFY(!stamps.changed());
}

QTEST_GUILESS_MAIN(tst_FileStamps)
#include "tst_FileStamps.moc"
