#include "DumpCommands.h"

#include "core/InstalledAppScanStore.h"
#include "core/JournalStore.h"
#include "core/ScanSnapshotStore.h"
#include "model/AppModel.h"
#include "platform/MachOCodeSigning.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/RegularFile.h"
#include "platform/SoftwareUpdater.h"
#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The tool has no desktop: no updates, no notifications, nothing to open.
class NoSoftwareUpdater final : public SoftwareUpdater
{
public:
    [[nodiscard]] bool canCheckForUpdates() const override { return false; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
};

class NoUserNotifications final : public UserNotifications
{
public:
    void getAuthorizationStatus(std::function<void(AuthorizationStatus)> completion) override
    {
        completion(AuthorizationStatus::denied);
    }
    void requestAuthorization(AuthorizationOptions, std::function<void(bool)> completion) override
    {
        completion(false);
    }
    void add(const Request &, std::function<void(const std::optional<QString> &)>) override {}
    void setDelegate(UserNotificationsDelegate *) override {}
    [[nodiscard]] UserNotificationsDelegate *delegate() const override { return nullptr; }
};

class NoWorkspace final : public Workspace
{
public:
    [[nodiscard]] bool openUrl(const QUrl &) override { return false; }
    bool revealInFileManager(const QString &) override { return false; }
    [[nodiscard]] std::optional<QString> moveToTrash(const QString &) override
    {
        return u"There is no Trash here."_s;
    }
    void copyToClipboard(const QString &) override {}
    [[nodiscard]] std::optional<QString> runningApplicationPath() const override { return std::nullopt; }
};

/// The application's data files of the root, copied so that the model reads the user's journal and
/// baseline without ever writing them. Regular files only: a FIFO in place of one would hold the copy. A
/// file larger than its store reads is copied as its size alone (a sparse file), which the store refuses
/// as it refuses the original.
Result<void> copyDataFolder(const SystemRoot &root, const QString &copy)
{
    const QString folder = root.homeDirectory() + u"/Library/Application Support/Tessivo Full"_s;
    const std::pair<QStringView, qint64> files[] = {
        {JournalStore::fileName, JournalStore::maximumFileSize},
        {ScanSnapshotStore::fileName, ScanSnapshotStore::maximumFileSize},
        {u"InstalledApps.json", InstalledAppScanStore::maximumFileSize},
    };
    for (const auto &[fileName, maximumSize] : files) {
        const QString name = fileName.toString();
        const QString path = folder + u'/' + name;
        if (!root.exists(path))
            continue;
        QFile source(root.localPath(path));
        if (const Result<void> opened = RegularFile::openForReading(source); !opened)
            return failure(name + u": "_s + opened.error());
        const tl::expected<QByteArray, RegularFile::ReadFailure> data =
            RegularFile::read(source, maximumSize);
        if (!data && !data.error().tooLargeSize)
            return failure(name + u": "_s + data.error().message);
        QFile target(QDir(copy).filePath(name));
        const bool copied =
            target.open(QIODevice::WriteOnly) &&
            (data ? target.write(*data) == data->size() : target.resize(*data.error().tooLargeSize)) &&
            target.flush();
        if (!copied)
            return failure(name + u": "_s + target.errorString());
    }
    return {};
}

int runReport(const SystemRoot &root, const QStringList &arguments)
{
    const std::optional<QStringList> anchors = codeSigningAnchors(
        arguments, "usage: tessivo-dump report [--code-signing-anchors SHA256[,SHA256...]]\n");
    if (!anchors)
        return 2;
    QTemporaryDir dataFolder;
    const Result<void> copied =
        dataFolder.isValid() ? copyDataFolder(root, dataFolder.path()) : failure(dataFolder.errorString());
    if (!copied) {
        std::fprintf(stderr, "tessivo-dump: could not copy the application's data folder: %s\n",
                     qPrintable(copied.error()));
        return 1;
    }
    MemoryUserDefaults defaults;
    NoSoftwareUpdater updater;
    NoUserNotifications notifications;
    NoWorkspace workspace;
    const SystemProcessRunner runner(root);
    const RegisteredApplications locator(root);
    const MachOCodeSigning codeSigning(root, *anchors);
    AppModel model(AppModel::Services{defaults, root, updater, notifications, runner, dataFolder.path(), locator,
                                      codeSigning, workspace});

    QEventLoop firstScan;
    QObject::connect(&model, &AppModel::scanApplied, &firstScan, &QEventLoop::quit);
    if (!model.hasScanned())
        firstScan.exec();

    // A note may hold NUL characters: the report is written as bytes, not as a C string.
    const QByteArray report = model.markdownReport().toUtf8();
    if (std::fwrite(report.constData(), 1, size_t(report.size()), stdout) != size_t(report.size()) ||
        std::fflush(stdout) != 0)
        return 1;
    return 0;
}

} // namespace

DumpCommand reportCommand()
{
    return {u"report"_s, u"the Markdown report of the model after its first scan"_s, runReport};
}
