// The servers that tests start for themselves keep to folders of their own and leave nothing behind: the
// private session bus with its configuration in a temporary folder of its own and no socket file, never
// anything in /tmp nor in the user's runtime folder; the private X display with neither lock file nor
// socket file in /tmp.

#include "PrivateXDisplay.h"
#include "SessionBusStandIns.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Sets an environment variable for as long as the guard lives.
[[nodiscard]] auto environmentSetTo(const char *name, const QString &value)
{
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray previous = qgetenv(name);
    qputenv(name, QFile::encodeName(value));
    return qScopeGuard([name, wasSet, previous] {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    });
}

// Whether an X server takes connections on the abstract socket of `display` (":3"), where this system's
// clients look first.
bool displayAnswers(const QString &display)
{
    const QByteArray name = "/tmp/.X11-unix/X" + display.mid(1).toLatin1();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        client >= 0 && ::connect(client, reinterpret_cast<const sockaddr *>(&address),
                                 socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
    if (client >= 0)
        ::close(client);
    return connected;
}

} // namespace

class tst_PrivateServers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionBusKeepsToAFolderOfItsOwn_data();
    void sessionBusKeepsToAFolderOfItsOwn();
    void xDisplayLeavesNoFileInTmp();
};

void tst_PrivateServers::sessionBusKeepsToAFolderOfItsOwn_data()
{
    QTest::addColumn<int>("nameLength"); // of a folder in the temporary folder that TMPDIR names; 0: none
    QTest::addRow("temporary folder") << 0;
    // Past what a socket file's path in it could be: a socket address holds at most 107 bytes.
    QTest::addRow("temporary folder with a long path") << 100;
}

void tst_PrivateServers::sessionBusKeepsToAFolderOfItsOwn()
{
    QFETCH(int, nameLength);
    QTemporaryDir temporary;
    QTemporaryDir runtime;
    QVERIFY(temporary.isValid() && runtime.isValid());
    const QString temporaryPath =
        nameLength == 0 ? temporary.path() : temporary.filePath(QString(nameLength, u'x'));
    QVERIFY(QDir().mkpath(temporaryPath));
    const auto temporaryFolder = environmentSetTo("TMPDIR", temporaryPath);
    const auto runtimeFolder = environmentSetTo("XDG_RUNTIME_DIR", runtime.path());
    {
        const PrivateSessionBus bus;
        QVERIFY(!bus.address().isEmpty());
        // Its configuration lies in a folder of its own, in the temporary folder; its socket has no file.
        QCOMPARE(entriesOf(temporaryPath).size(), 1);
        QVERIFY2(bus.address().startsWith(u"unix:abstract="_s), qPrintable(bus.address()));

        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), u"probe"_s);
        const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"probe"_s); });
        QVERIFY(connection.isConnected());
        // No service files read: nothing of the machine's to start.
        const QDBusReply<QStringList> activatable = connection.interface()->activatableServiceNames();
        QVERIFY(activatable.isValid());
        QCOMPARE(activatable.value(), QStringList{u"org.freedesktop.DBus"_s});
        QCOMPARE(entriesOf(runtime.path()), QStringList());
    }
    QCOMPARE(entriesOf(temporaryPath), QStringList());
    QCOMPARE(entriesOf(runtime.path()), QStringList());
}

void tst_PrivateServers::xDisplayLeavesNoFileInTmp()
{
    QString name;
    {
        const PrivateXDisplay display(u"640x480x24"_s);
        name = display.name();
        QVERIFY(name.startsWith(u':'));
        QVERIFY(displayAnswers(name));
        const QString number = name.mid(1);
        QVERIFY(!QFile::exists(u"/tmp/.X%1-lock"_s.arg(number)));
        QVERIFY(!QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(number)));
    }
    // Ended with the object, not left for the process's end.
    QVERIFY(!displayAnswers(name));
}

QTEST_GUILESS_MAIN(tst_PrivateServers)
#include "tst_PrivateServers.moc"
