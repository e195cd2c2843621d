#include "FixtureRoot.h"

#include "platform/FileStamps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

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

// The watches that the inotify instances of this process hold.
qsizetype watchesHeld()
{
    qsizetype held = 0;
    for (const int descriptor : inotifyDescriptors()) {
        QFile info(u"/proc/self/fdinfo/%1"_s.arg(descriptor));
        if (!info.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : info.readAll().split('\n'))
            held += line.startsWith("inotify wd:") ? 1 : 0;
    }
    return held;
}

// The watches the system allows this user, read as the stamps read them.
qsizetype userWatches()
{
    QFile limit(u"/proc/sys/fs/inotify/max_user_watches"_s);
    return limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toLongLong() : 0;
}

// Gives this process a mount namespace of its own, in which what it mounts stays its own; false where the
// system does not let it (a run without the privilege).
bool privateMounts()
{
    static const bool made =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

// A folder open for a walk's looks into it, closed with the object; -1 where it cannot be opened.
struct OpenFolder
{
    explicit OpenFolder(const QByteArray &localPath)
        : descriptor(::open(localPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    const int descriptor;
};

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
    void childStampAfterItsFolderWasSwapped_data();
    void childStampAfterItsFolderWasSwapped();
    void changesNoWatchIsToldOfAreSeenByALookAtEverything_data();
    void changesNoWatchIsToldOfAreSeenByALookAtEverything();
    void fileSystemsChangedElsewhereAreNotWatched_data();
    void fileSystemsChangedElsewhereAreNotWatched();
    void changesMountsBringAreSeen_data();
    void changesMountsBringAreSeen();
    void theSetsAScanKeepsHoldASixteenthOfTheUsersWatches();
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
    // Also from a descriptor of the folder at hand, as a walk has it.
    const OpenFolder held(parent.localPath);
    for (const int descriptor : {-1, held.descriptor}) {
        const FileStamps::Stamp child =
            FileStamps::takeChild(fixture.root(), folder, parent, name, kind, descriptor);
        const FileStamps::Stamp whole =
            FileStamps::take(fixture.root(), SystemRoot::join(folder, name), kind);
        QCOMPARE(child.localPath, whole.localPath);
        QVERIFY(child.localPath.startsWith(QFile::encodeName(fixture.root().rootDirectory() + u'/')));
        QCOMPARE(child.kind, whole.kind);
        QCOMPARE(child.throughLink, whole.throughLink);
        QCOMPARE(child.error, whole.error);
        QCOMPARE(child.status, whole.status);
        QCOMPARE(child.names, whole.names);
    }
}

void tst_FileStamps::childStampAfterItsFolderWasSwapped_data()
{
    QTest::addColumn<QString>("swapped"); // the folder put aside, on the way from the top to the child
    QTest::addColumn<QString>("swap");
    QTest::addColumn<QString>("name"); // the child taken in "/Applications/Suite/Inner"
    QTest::addColumn<FileStamps::Kind>("kind");
    QTest::addColumn<bool>("changes");
    const QString inner = u"/Applications/Suite/Inner"_s;
    const QString notes = u"notes.txt"_s;
    QTest::addRow("nothing swapped") << inner << u"nothing"_s << notes << FileStamps::Kind::Entry << false;
    QTest::addRow("folder to a link out of the root")
        << inner << u"link out of the root"_s << notes << FileStamps::Kind::Entry << true;
    QTest::addRow("folder to a link out of the root, a folder's listing")
        << inner << u"link out of the root"_s << u"Sub"_s << FileStamps::Kind::Listing << true;
    QTest::addRow("folder to a link within the root")
        << inner << u"link within the root"_s << notes << FileStamps::Kind::Entry << true;
    QTest::addRow("folder to a file") << inner << u"file"_s << notes << FileStamps::Kind::Entry << true;
    QTest::addRow("folder removed") << inner << u"removed"_s << notes << FileStamps::Kind::Entry << true;
    QTest::addRow("folder to another with the same names")
        << inner << u"other folder"_s << notes << FileStamps::Kind::Entry << true;
    QTest::addRow("folder above to a link within the root")
        << u"/Applications/Suite"_s << u"link within the root"_s << notes << FileStamps::Kind::Entry << true;
}

// A folder swapped between its stamp and its child's: the child's stamp is the one its whole path gives
// then, confined to the root, and the stamps recorded together tell of the swap however far they look.
void tst_FileStamps::childStampAfterItsFolderWasSwapped()
{
    QFETCH(QString, swapped);
    QFETCH(QString, swap);
    QFETCH(QString, name);
    QFETCH(FileStamps::Kind, kind);
    QFETCH(bool, changes);
    FixtureRoot fixture;
    const QString inner = u"/Applications/Suite/Inner"_s;
    const auto fill = [](const QString &local) {
        QVERIFY(QDir().mkpath(local + u"/Sub"_s));
        QFile file(local + u"/notes.txt"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("notes"), qint64(5));
    };
    fill(fixture.local(inner));
    fill(fixture.local(u"/Other"_s));
    fixture.makeFolder(u"/Moved"_s);
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    fill(outside.path());

    // The stamps a walk from the top takes, each from its folder's.
    QList<std::pair<QString, FileStamps::Stamp>> taken;
    taken.append({u"/Applications"_s,
                  FileStamps::take(fixture.root(), u"/Applications"_s, FileStamps::Kind::Listing)});
    for (const QString &folder : {u"/Applications/Suite"_s, inner}) {
        const auto [above, aboveStamp] = taken.constLast();
        taken.append(
            {folder, FileStamps::takeChild(fixture.root(), above, aboveStamp, folder.mid(above.size() + 1),
                                           FileStamps::Kind::Listing)});
    }

    // A walk holds the folder open from before the swap.
    const OpenFolder held(taken.constLast().second.localPath);
    QVERIFY(held.descriptor >= 0);
    const QString aside = u"/Moved/"_s + swapped.mid(swapped.lastIndexOf(u'/') + 1);
    if (swap != u"nothing"_s)
        QVERIFY(renamed(fixture, swapped, aside));
    if (swap == u"link out of the root"_s)
        fixture.makeLink(swapped, outside.path());
    else if (swap == u"link within the root"_s) // relative, so that it leads there also outside the root
        fixture.makeLink(swapped, u"../"_s.repeated(swapped.count(u'/') - 1) + aside.mid(1));
    else if (swap == u"file"_s)
        fixture.writeFile(swapped, "a file");
    else if (swap == u"other folder"_s)
        QVERIFY(renamed(fixture, u"/Other"_s, swapped));

    const QString path = SystemRoot::join(inner, name);
    const FileStamps::Stamp child =
        FileStamps::takeChild(fixture.root(), inner, taken.constLast().second, name, kind);
    const FileStamps::Stamp whole = FileStamps::take(fixture.root(), path, kind);
    const auto describe = [](const FileStamps::Stamp &stamp) {
        return u"%1 (link on the way: %2, error %3, inode %4)"_s.arg(QFile::decodeName(stamp.localPath))
            .arg(stamp.throughLink)
            .arg(stamp.error)
            .arg(stamp.status[1]);
    };
    QVERIFY2(child == whole, qPrintable(describe(child) + u" where the path gives "_s + describe(whole)));
    QVERIFY(child.localPath.startsWith(QFile::encodeName(fixture.root().rootDirectory() + u'/')));
    const FileStamps::Stamp fromHeld =
        FileStamps::takeChild(fixture.root(), inner, taken.constLast().second, name, kind, held.descriptor);
    QVERIFY2(fromHeld == whole,
             qPrintable(describe(fromHeld) + u" where the path gives "_s + describe(whole)));

    for (const FileStamps::Look look : {FileStamps::Look::Watched, FileStamps::Look::Everything}) {
        FileStamps stamps(fixture.root());
        for (const auto &[folder, stamp] : std::as_const(taken))
            stamps.record(folder, stamp);
        stamps.record(path, child);
        QCOMPARE(stamps.changed(look), changes);
    }
}

void tst_FileStamps::changesNoWatchIsToldOfAreSeenByALookAtEverything_data()
{
    QTest::addColumn<QString>("otherName"); // none: written through a shared mapping
    QTest::addRow("written through a hard link in another folder") << u"/Elsewhere/Info.plist"_s;
    QTest::addRow("written through a hard link beside it") << infoPlist + u"~"_s;
    QTest::addRow("written through a shared mapping still held") << QString();
}

void tst_FileStamps::changesNoWatchIsToldOfAreSeenByALookAtEverything()
{
    QFETCH(QString, otherName);
    FixtureRoot fixture;
    fixture.writeFile(infoPlist, "identifier one");
    const QByteArray local = QFile::encodeName(fixture.local(infoPlist));
    // Dated long ago, so that a write shows in the file's times at whatever moment it is made.
    const std::array<timespec, 2> longAgo{timespec{1000000000, 0}, timespec{1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, local.constData(), longAgo.data(), 0), 0);
    if (!otherName.isNull()) {
        fixture.makeFolder(otherName.left(otherName.lastIndexOf(u'/')));
        QCOMPARE(::link(local.constData(), QFile::encodeName(fixture.local(otherName)).constData()), 0);
    }
    FileStamps stamps(fixture.root());
    stamps.record(u"/Applications"_s, FileStamps::Kind::Listing);
    stamps.record(infoPlist);
    QVERIFY(!stamps.changed());
    QCOMPARE(stamps.lookedAtEachTime(), 0);
    QVERIFY(!stamps.changed(FileStamps::Look::Everything));

    QFile mapped(fixture.local(infoPlist));
    if (otherName.isNull()) {
        QVERIFY(mapped.open(QIODevice::ReadWrite));
        uchar *bytes = mapped.map(0, mapped.size());
        QVERIFY(bytes);
        bytes[0] = 'I';
    } else {
        fixture.writeFile(otherName, "identifier second");
    }
    // The system tells no watch of these writes; a look at the file sees them.
    QVERIFY(!stamps.changed());
    QVERIFY(stamps.changed(FileStamps::Look::Everything));
    QVERIFY(stamps.changed());
}

void tst_FileStamps::fileSystemsChangedElsewhereAreNotWatched_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<bool>("told");
    QTest::addRow("ext4") << quint32(EXT4_SUPER_MAGIC) << true;
    QTest::addRow("tmpfs") << quint32(TMPFS_MAGIC) << true;
    QTest::addRow("btrfs") << quint32(BTRFS_SUPER_MAGIC) << true;
    QTest::addRow("xfs") << quint32(XFS_SUPER_MAGIC) << true;
    QTest::addRow("NFS") << quint32(0x6969) << false;
    QTest::addRow("SMB") << quint32(0x517B) << false;
    QTest::addRow("CIFS") << quint32(0xFF534D42) << false;
    QTest::addRow("SMB2") << quint32(0xFE534D42) << false;
    QTest::addRow("FUSE (sshfs, virtiofs)") << quint32(0x65735546) << false;
    QTest::addRow("overlay") << quint32(0x794C7630) << false;
    QTest::addRow("aufs") << quint32(0x61756673) << false;
    QTest::addRow("eCryptfs") << quint32(0xF15F) << false;
    QTest::addRow("9p") << quint32(0x01021997) << false;
    QTest::addRow("Ceph") << quint32(0x00C36400) << false;
    QTest::addRow("AFS") << quint32(0x5346414F) << false;
    QTest::addRow("kAFS") << quint32(0x6B414653) << false;
    QTest::addRow("Coda") << quint32(0x73757245) << false;
    QTest::addRow("NCP") << quint32(0x564C) << false;
    QTest::addRow("GFS2") << quint32(0x01161970) << false;
    QTest::addRow("OCFS2") << quint32(0x7461636F) << false;
    QTest::addRow("Lustre") << quint32(0x0BD00BD0) << false;
    QTest::addRow("GPFS") << quint32(0x47504653) << false;
    QTest::addRow("OrangeFS") << quint32(0x20030528) << false;
    QTest::addRow("VirtualBox shared folder") << quint32(0x786F4256) << false;
}

void tst_FileStamps::fileSystemsChangedElsewhereAreNotWatched()
{
    QFETCH(quint32, type);
    QFETCH(bool, told);
    QCOMPARE(FileStamps::toldOfEveryChange(type), told);
}

void tst_FileStamps::changesMountsBringAreSeen_data()
{
    QTest::addColumn<bool>("overlay");
    QTest::addRow("a folder mounted over the apps' folder") << false;
    QTest::addRow("the layer beneath an overlay written to") << true;
}

void tst_FileStamps::changesMountsBringAreSeen()
{
    QFETCH(bool, overlay);
    if (!privateMounts())
        QSKIP("this run may not mount file systems");
    FixtureRoot fixture;
    QTemporaryDir layers;
    QVERIFY(layers.isValid());
    const QString lower = layers.filePath(u"lower"_s);
    // The same names and bytes as the apps' folder, in other files.
    for (const QString &folder : {fixture.local(u"/Applications"_s), lower}) {
        QVERIFY(QDir().mkpath(folder + u"/Foo.app/Contents"_s));
        QFile file(folder + u"/Foo.app/Contents/Info.plist"_s);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("identifier one") == 14);
    }
    const QByteArray applications = QFile::encodeName(fixture.local(u"/Applications"_s));
    const auto unmount = qScopeGuard([&applications] { ::umount2(applications.constData(), MNT_DETACH); });
    if (overlay) {
        QVERIFY(QDir().mkpath(layers.filePath(u"upper"_s)) && QDir().mkpath(layers.filePath(u"work"_s)));
        const QByteArray options =
            QFile::encodeName(u"lowerdir=%1,upperdir=%2/upper,workdir=%2/work"_s.arg(lower, layers.path()));
        QVERIFY(::mount("overlay", applications.constData(), "overlay", 0, options.constData()) == 0);
    }

    FileStamps stamps(fixture.root());
    stamps.record(u"/Applications"_s, FileStamps::Kind::Listing);
    stamps.record(infoPlist);
    QVERIFY(!stamps.changed());
    // The folder on the overlay is looked at each time; only the root's folder is watched.
    QCOMPARE(stamps.lookedAtEachTime(), overlay ? 2 : 0);

    if (overlay) {
        QFile file(lower + u"/Foo.app/Contents/Info.plist"_s);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("identifier second") == 17);
    } else {
        QVERIFY(::mount(QFile::encodeName(lower).constData(), applications.constData(), nullptr, MS_BIND,
                        nullptr) == 0);
    }
    QVERIFY(stamps.changed());
}

// Each set of stamps past its bound: together the three sets a scan keeps watch no more folders than a
// sixteenth of what the system allows the user.
void tst_FileStamps::theSetsAScanKeepsHoldASixteenthOfTheUsersWatches()
{
    const qsizetype share = userWatches() / 16;
    QVERIFY(share > 0);
    // In memory where the system has a place for it: some thousands of folders are made and removed at once.
    const QString memory = u"/dev/shm"_s;
    QTemporaryDir folder(QFileInfo(memory).isWritable() ? memory + u"/tst_FileStamps-XXXXXX"_s : QString());
    QVERIFY(folder.isValid());
    const SystemRoot root(folder.path(), u"/Users/tester"_s);
    QStringList paths;
    // Enough for each set to reach its bound, or a third of the share and some more.
    const qsizetype folders = std::min(FileStamps::maxWatchedFolders + 1, share / 3 + 64);
    for (qsizetype i = 0; i < folders; ++i) {
        const QString app = u"/Applications/App %1.app"_s.arg(i);
        QVERIFY(QDir().mkpath(root.localPath(app)));
        paths.append(app + u"/Contents"_s); // nothing there: the app's folder is watched for it
    }
    std::array<std::unique_ptr<FileStamps>, 3> sets;
    for (std::unique_ptr<FileStamps> &set : sets) {
        set = std::make_unique<FileStamps>(root);
        for (const QString &path : std::as_const(paths))
            set->record(path);
        QVERIFY(!set->changed());
        QVERIFY(set->lookedAtEachTime() > 0);
    }
    const qsizetype held = watchesHeld();
    QVERIFY2(held > 0 && held <= share, qPrintable(u"%1 watches held of %2"_s.arg(held).arg(share)));
}

QTEST_GUILESS_MAIN(tst_FileStamps)
#include "tst_FileStamps.moc"
