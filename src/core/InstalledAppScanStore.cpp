/*
 * Persists the latest installed-app scan as one JSON file and reads it back. Reads, writes and
 * removal go through the shared StoreFile helpers, and asResult turns their thrown StoreError into
 * a failed Result. Every public operation holds m_mutex, so loads, saves and resets of one store
 * run one at a time. A saved snapshot is stamped with the current UTC time and currentVersion. On
 * load, a file of another version counts as no snapshot, while malformed content is a failure.
 */
#include "InstalledAppScanStore.h"

#include "StoreFile.h"

#include "platform/Iso8601.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString fileName = u"InstalledApps.json"_s;
// The single failure message for every way the file's content can be malformed.
const QString notInFormat = u"The data couldn’t be read because it isn’t in the correct format."_s;

QByteArray encode(const InstalledAppScanSnapshot &snapshot)
{
    QJsonArray apps;
    for (const InstalledApp &app : snapshot.apps)
        apps.append(app.toJson());
    // QJsonObject keeps its keys sorted, at every level.
    const QJsonObject object{
        {u"apps"_s, apps},
        {u"scannedAt"_s, Iso8601::format(snapshot.scannedAt)},
        {u"version"_s, snapshot.version},
    };
    return StoreFile::encode(QJsonDocument(object));
}

// Runs a file operation of the shared store files, its thrown error turned into this store's failure.
template<typename Operation> Result<void> asResult(Operation operation)
{
    try {
        operation();
    } catch (const StoreError &error) {
        return failure(error.localizedDescription());
    }
    return {};
}

std::optional<int> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Rejects fractions and out-of-range values before the cast, because converting such a double
    // to int is undefined. For example, 3.0 gives 3, while 3.5 and 3e10 give nothing.
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// The version is read first, so a file of another version is passed over whatever else it holds.
Result<std::optional<InstalledAppScanSnapshot>> decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure(notInFormat);
    const QJsonObject object = document.object();
    const std::optional<int> version = integer(object.value(u"version"_s));
    if (!version)
        return failure(notInFormat);
    // A readable file of another version gives the same empty result as a missing file, not an
    // error.
    if (*version != InstalledAppScanSnapshot::currentVersion)
        return std::optional<InstalledAppScanSnapshot>();

    const QJsonValue scannedAtValue = object.value(u"scannedAt"_s);
    const std::optional<QDateTime> scannedAt =
        scannedAtValue.isString() ? Iso8601::parse(scannedAtValue.toString()) : std::nullopt;
    const QJsonValue appsValue = object.value(u"apps"_s);
    // A missing or unparsable date, or an "apps" value that is not an array, fails the whole load.
    if (!scannedAt || !appsValue.isArray())
        return failure(notInFormat);
    QList<InstalledApp> apps;
    for (const QJsonValue &appValue : appsValue.toArray()) {
        const std::optional<InstalledApp> app =
            appValue.isObject() ? InstalledApp::fromJson(appValue.toObject()) : std::nullopt;
        // One undecodable app fails the whole file; it is not skipped.
        if (!app)
            return failure(notInFormat);
        apps.append(*app);
    }
    return InstalledAppScanSnapshot(std::move(apps), *scannedAt, *version);
}

} // namespace

InstalledAppScanSnapshot::InstalledAppScanSnapshot(QList<InstalledApp> apps_, QDateTime scannedAt_,
                                                   int version_)
    : version(version_), scannedAt(std::move(scannedAt_)), apps(std::move(apps_))
{
}

size_t qHash(const InstalledAppScanSnapshot &snapshot, size_t seed)
{
    return qHashMulti(seed, snapshot.version, snapshot.scannedAt, snapshot.apps);
}

InstalledAppScanStore::InstalledAppScanStore(QString fileURL, const SystemRoot &root)
    : m_fileURL(std::move(fileURL)), m_root(root)
{
}

QString InstalledAppScanStore::defaultFileURL(const QString &applicationSupportFolder,
                                              const QString &applicationDirectoryName)
{
    return QDir(QDir(applicationSupportFolder).filePath(applicationDirectoryName)).filePath(fileName);
}

Result<std::optional<InstalledAppScanSnapshot>> InstalledAppScanStore::load() const
{
    const QMutexLocker locker(&m_mutex);
    const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL);
    // A missing file is not an error: it yields no snapshot, the same as after reset.
    if (!file)
        return std::optional<InstalledAppScanSnapshot>();
    QByteArray data;
    // The read is bounded by maximumFileSize, and any StoreError it throws becomes the returned
    // failure.
    if (const Result<void> read = asResult([&] { data = StoreFile::read(*file, maximumFileSize); }); !read)
        return failure(read.error());
    return decode(data);
}

Result<void> InstalledAppScanStore::save(const QList<InstalledApp> &apps)
{
    const QMutexLocker locker(&m_mutex);
    return write(apps);
}

Result<bool> InstalledAppScanStore::saveIfCurrent(const QList<InstalledApp> &apps,
                                                  const std::function<bool()> &isCurrent)
{
    const QMutexLocker locker(&m_mutex);
    // isCurrent is checked under the same lock as the write, so no other operation of this store
    // runs between the check and the write. An empty function counts as current. Returns false
    // when nothing was written.
    if (isCurrent && !isCurrent())
        return false;
    const Result<void> written = write(apps);
    if (!written)
        return failure(written.error());
    return true;
}

Result<void> InstalledAppScanStore::reset()
{
    const QMutexLocker locker(&m_mutex);
    // When there is no file, nothing is removed, so resetting an already-empty store succeeds.
    return asResult([&] {
        if (const std::optional<QString> file = StoreFile::existingFile(m_root, m_fileURL))
            StoreFile::remove(*file);
    });
}

Result<void> InstalledAppScanStore::write(const QList<InstalledApp> &apps)
{
    // scannedAt is the moment of writing, in UTC, not when the scan ran. This method takes no
    // lock; both of its callers hold m_mutex.
    const QByteArray data = encode(InstalledAppScanSnapshot(apps, QDateTime::currentDateTimeUtc(),
                                                            InstalledAppScanSnapshot::currentVersion));
    return asResult([&] {
        // The same maximumFileSize bounds both this write and load's read.
        StoreFile::writeAtomically(m_root, StoreFile::fileToWrite(m_root, m_fileURL), data, maximumFileSize);
    });
}
