#include "FixtureRoot.h"

#include "platform/FileStamps.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

// The inotify instances this process holds open, by descriptor.
QList<int> inotifyDescriptors()
{
    QList<int> descriptors;
    const QDir folder(u"/proc/self/fd"_s);
    for (const QString &name : folder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(folder.filePath(name)).endsWith(u"inotify"_s))
            descriptors.append(name.toInt());
    }
    return descriptors;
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
    void changeLostInAFullQueueIsSeen();
    void watchesAreGivenBack();
    void childStampIsTheStampOfItsPath_data();
    void childStampIsTheStampOfItsPath();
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
        // Some paths watched, the others looked at once the watches allowed are taken.
        QTest::addRow("few watches: %s", qPrintable(change)) << qsizetype(3) << change << seen;
        QTest::addRow("looked at: %s", qPrintable(change)) << qsizetype(0) << change << seen;
    }
    // Same size, and likely the same time to the clock's tick: only the system's word tells it.
    QTest::addRow("watched: rewritten in place to the same size")
        << FileStamps::maxWatchedFolders << u"rewritten in place to the same size"_s << true;
    QTest::addRow("watched: rewritten in place to the same size and time")
        << FileStamps::maxWatchedFolders << u"rewritten in place to the same size and time"_s << true;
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
    if (maxWatched == FileStamps::maxWatchedFolders)
        QCOMPARE(stamps.lookedAtEachTime(), 1);
    else if (maxWatched == 0)
        QCOMPARE(stamps.lookedAtEachTime(), 5);
    else
        QVERIFY(stamps.lookedAtEachTime() > 1 && stamps.lookedAtEachTime() < 5);

    if (change == u"a file beside a recorded one written"_s) {
        fixture.writeFile(u"/Applications/Foo.app/Contents/PkgInfo"_s, "APPL????");
    } else if (change == u"rewritten in place"_s) {
        fixture.writeFile(infoPlist, "identifier second");
    } else if (change == u"rewritten in place to the same size"_s) {
        fixture.writeFile(infoPlist, "identifier two");
    } else if (change == u"rewritten in place to the same size and time"_s) {
        const QByteArray local = QFile::encodeName(fixture.local(infoPlist));
        struct stat before = {};
        QCOMPARE(::stat(local.constData(), &before), 0);
        fixture.writeFile(infoPlist, "identifier two");
        const std::array<timespec, 2> times{before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, local.constData(), times.data(), 0), 0);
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

// More than the system keeps to tell is written beside a recorded file: what it then drops, the recorded
// file rewritten among it, still counts.
void tst_FileStamps::changeLostInAFullQueueIsSeen()
{
    QFile limit(u"/proc/sys/fs/inotify/max_queued_events"_s);
    QVERIFY(limit.open(QIODevice::ReadOnly));
    const int queued = limit.readAll().trimmed().toInt();
    QVERIFY(queued > 0);
    FixtureRoot fixture;
    fixture.writeFile(infoPlist, "identifier one");
    FileStamps stamps(fixture.root());
    stamps.record(infoPlist);
    QVERIFY(!stamps.changed());
    QCOMPARE(stamps.lookedAtEachTime(), 0);

    // Each write tells of a change and of the file closed.
    const QByteArray beside = QFile::encodeName(fixture.local(u"/Applications/Foo.app/Contents/PkgInfo"_s));
    for (int i = 0; i <= queued / 2; ++i) {
        const int descriptor = ::open(beside.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(descriptor >= 0);
        QCOMPARE(::write(descriptor, "x", 1), 1);
        ::close(descriptor);
    }
    fixture.writeFile(infoPlist, "identifier second");
    QVERIFY(stamps.changed());
}

// The system's watches are held by one descriptor, given back when the stamps are cleared or go, and not
// handed to programs this one starts.
void tst_FileStamps::watchesAreGivenBack()
{
    FixtureRoot fixture;
    fixture.writeFile(infoPlist, "identifier one");
    QCOMPARE(inotifyDescriptors(), QList<int>());
    {
        FileStamps stamps(fixture.root());
        stamps.record(infoPlist);
        QVERIFY(!stamps.changed());
        const QList<int> opened = inotifyDescriptors();
        QCOMPARE(opened.size(), 1);
        const int flags = ::fcntl(opened.first(), F_GETFD);
        QVERIFY(flags >= 0 && (flags & FD_CLOEXEC));

        stamps.clear();
        QCOMPARE(inotifyDescriptors(), QList<int>());
        stamps.record(infoPlist);
        QVERIFY(!stamps.changed());
        QCOMPARE(inotifyDescriptors().size(), 1);
    }
    QCOMPARE(inotifyDescriptors(), QList<int>());
}

void tst_FileStamps::childStampIsTheStampOfItsPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<FileStamps::Kind>("kind");
    QTest::addRow("a folder's listing") << u"/Applications"_s << u"Suite"_s << FileStamps::Kind::Listing;
    QTest::addRow("a file") << u"/Applications/Suite"_s << u"notes.txt"_s << FileStamps::Kind::Entry;
    QTest::addRow("nothing there") << u"/Applications"_s << u"Missing"_s << FileStamps::Kind::Listing;
    QTest::addRow("below a file") << u"/Applications/Suite/notes.txt"_s << u"x"_s << FileStamps::Kind::Entry;
    QTest::addRow("a link with an absolute target")
        << u"/Applications"_s << u"Absolute"_s << FileStamps::Kind::Listing;
    QTest::addRow("a link that climbs above the root")
        << u"/Applications"_s << u"Climbing"_s << FileStamps::Kind::Listing;
    QTest::addRow("below a folder reached through a link")
        << u"/Linked"_s << u"Suite"_s << FileStamps::Kind::Listing;
    QTest::addRow("below a link loop") << u"/Loop"_s << u"Suite"_s << FileStamps::Kind::Listing;
    QTest::addRow("a name that climbs") << u"/Applications/Suite"_s << u".."_s << FileStamps::Kind::Listing;
}

// The stamp of an entry taken from its folder's stamp is the one its whole path gives: links on the way or at
// the entry lead where resolving the path leads, inside the root.
void tst_FileStamps::childStampIsTheStampOfItsPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(FileStamps::Kind, kind);
    FixtureRoot fixture;
    fixture.writeFile(u"/Applications/Suite/notes.txt"_s, "notes");
    fixture.writeFile(u"/etc/hosts"_s, "inside the root");
    fixture.makeLink(u"/Applications/Absolute"_s, u"/etc"_s);
    fixture.makeLink(u"/Applications/Climbing"_s, u"../../../../../../../../etc"_s);
    fixture.makeLink(u"/Linked"_s, u"Applications"_s);
    fixture.makeLink(u"/Loop"_s, u"/Loop"_s);

    const FileStamps::Stamp parent = FileStamps::take(fixture.root(), folder, FileStamps::Kind::Listing);
    const FileStamps::Stamp child = FileStamps::takeChild(fixture.root(), folder, parent, name, kind);
    const FileStamps::Stamp whole = FileStamps::take(fixture.root(), SystemRoot::join(folder, name), kind);
    QCOMPARE(child.localPath, whole.localPath);
    QVERIFY(child.localPath.startsWith(QFile::encodeName(fixture.root().rootDirectory() + u'/')));
    QCOMPARE(child.kind, whole.kind);
    QCOMPARE(child.throughLink, whole.throughLink);
    QCOMPARE(child.error, whole.error);
    QCOMPARE(child.status, whole.status);
    QCOMPARE(child.names, whole.names);
}

QTEST_GUILESS_MAIN(tst_FileStamps)
#include "tst_FileStamps.moc"
