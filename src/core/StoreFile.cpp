/*
 * Carries out the stores' file work and strict JSON decoding, turning every failure into a
 * StoreError whose translated sentence names the file. Paths are first resolved against the
 * SystemRoot (`existingFile`, `fileToWrite`). Files are then read through RegularFile with a size
 * bound, or written through AtomicFile once `makeFolder` has made their folder. `remove` and
 * `setAside` find items with lstat, so a link counts as an item itself. JsonFields wraps one
 * object: `present` treats missing and null alike, `required` turns that into MissingValue, and
 * each typed getter checks the JSON type before converting.
 */
#include "StoreFile.h"

#include "platform/AtomicFile.h"
#include "platform/Iso8601.h"
#include "platform/RegularFile.h"
#include "platform/SystemRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QLocale>

#include <cerrno>
#include <cmath>
#include <utility>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace StoreFile {

namespace {

// Translates in the "StoreFile" context, the same context the QT_TRANSLATE_NOOP sentences below
// are marked with, so those sentences find their translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("StoreFile", text);
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The code is the device's own FileError, and the sentence takes two arguments: %1 is the file's
// name alone and %2 is the device's error text.
StoreError fileError(const QFileDevice &file, const char *sentence, const QString &path)
{
    return StoreError(StoreError::fileDomain.toString(), int(file.error()),
                      tr(sentence).arg(fileName(path), file.errorString()));
}

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return u"a boolean"_s;
    case QJsonValue::Double:
        return u"a number"_s;
    case QJsonValue::String:
        return u"a string"_s;
    case QJsonValue::Array:
        return u"an array"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    case QJsonValue::Undefined:
        break;
    }
    return u"nothing"_s;
}

} // namespace

// Joins the logical path first and only then maps it to a local one; for example, home "/Users/a"
// and name "X" give "/Users/a/Library/Application Support/X" before `localPath` places it under
// the root.
QString applicationFolder(const SystemRoot &root, const QString &applicationDirectoryName)
{
    const QString logical =
        SystemRoot::join(SystemRoot::join(root.homeDirectory(), u"Library/Application Support"_s),
                         applicationDirectoryName);
    return root.localPath(logical);
}

bool itemExists(const QString &path)
{
    // lstat: a dangling link is an item too, and it stays silent on over-long paths.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

namespace {
// A path that has a logical form under the root is resolved inside it; one that has none is
// returned unchanged, so the system follows its links.
tl::expected<QString, SystemRoot::Unresolvable> resolve(const SystemRoot &root, const QString &path)
{
    const std::optional<QString> logical = root.logicalPath(path);
    return logical ? root.resolution(*logical) : tl::expected<QString, SystemRoot::Unresolvable>(path);
}
} // namespace

std::optional<QString> existingFile(const SystemRoot &root, const QString &path)
{
    const tl::expected<QString, SystemRoot::Unresolvable> resolved = resolve(root, path);
    // QFileInfo follows what links remain (on "/" all of them): one that leads nowhere is no file.
    if (!resolved || !QFileInfo::exists(*resolved))
        return std::nullopt;
    return *resolved;
}

QString fileToWrite(const SystemRoot &root, const QString &path)
{
    const tl::expected<QString, SystemRoot::Unresolvable> resolved = resolve(root, path);
    if (!resolved) {
        throw StoreError(
            StoreError::fileDomain.toString(), int(QFileDevice::OpenError),
            tr("The file \"%1\" could not be written: %2.").arg(fileName(path), resolved.error().message()));
    }
    return *resolved;
}

namespace {
// Sizes are formatted in the C locale with no decimals, so the message reads the same in every
// user locale; `sentence` takes the name, the size and the limit in that order.
StoreError tooLarge(QFileDevice::FileError code, const QString &path, const char *sentence, qint64 size,
                    qint64 sizeLimit)
{
    const QLocale c = QLocale::c();
    return StoreError(
        StoreError::fileDomain.toString(), int(code),
        tr(sentence).arg(fileName(path), c.formattedDataSize(size, 0), c.formattedDataSize(sizeLimit, 0)));
}
} // namespace

QByteArray read(const QString &path, qint64 sizeLimit)
{
    // Only a regular file: a FIFO in its place would hold the caller until someone writes to it.
    QFile file(path);
    if (const Result<void> opened = RegularFile::openForReading(file); !opened) {
        throw StoreError(StoreError::fileDomain.toString(), int(QFileDevice::OpenError),
                         tr("The file \"%1\" could not be opened: %2.").arg(fileName(path), opened.error()));
    }
    tl::expected<QByteArray, RegularFile::ReadFailure> bytes = RegularFile::read(file, sizeLimit);
    if (bytes)
        return std::move(*bytes);
    // A failure that carries `tooLargeSize` was refused for its size and gets its own message
    // naming both sizes; any other read failure gets RegularFile's message.
    if (const std::optional<qint64> size = bytes.error().tooLargeSize) {
        throw tooLarge(QFileDevice::ReadError, path,
                       QT_TRANSLATE_NOOP("StoreFile",
                                         "The file \"%1\" was not read: it holds %2, and this file "
                                         "never holds more than %3."),
                       *size, sizeLimit);
    }
    throw StoreError(StoreError::fileDomain.toString(), int(QFileDevice::ReadError),
                     tr("The file \"%1\" could not be read: %2.").arg(fileName(path), bytes.error().message));
}

namespace {
/// Makes the local `folder` with its parents; when it cannot, why: an item on its way that is no folder
/// (named by its path under `root`, the Mac's path), else the system's reason for the first folder that
/// could not be made.
std::optional<QString> makeFolder(const SystemRoot &root, const QString &folder)
{
    // mkpath also succeeds when the folder already exists, so the usual case ends here.
    if (QDir().mkpath(folder))
        return std::nullopt;
    // QDir tells no more than that it failed: find the step that did, and why.
    QString missing;
    // Walks up until stat succeeds; `missing` is then the child of the first item that exists. For
    // /a/b/c with only /a present, the walk stops at /a with `missing` = /a/b.
    QString existing = QDir::cleanPath(folder);
    struct stat info = {};
    while (::stat(QFile::encodeName(existing).constData(), &info) != 0) {
        // ENOENT and ENOTDIR let the walk go on upward, so a file standing where a folder should
        // be is reached and reported below; any other error, such as EACCES, is the reason.
        if (errno != ENOENT && errno != ENOTDIR)
            return qt_error_string(errno);
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return qt_error_string(ENOENT);
        missing = std::exchange(existing, parent);
    }
    // The deepest existing item is not a folder; it is named by its path under the root when it
    // has one.
    if (!S_ISDIR(info.st_mode))
        return tr("\"%1\" is not a folder").arg(root.logicalPath(existing).value_or(existing));
    if (missing.isEmpty())
        return std::nullopt; // made by someone else meanwhile
    // Makes only the one missing level, then starts over so that mkpath can try the rest; each
    // round that gets this far has made one more level.
    if (::mkdir(QFile::encodeName(missing).constData(), 0777) != 0)
        return qt_error_string(errno);
    return makeFolder(root, folder);
}
} // namespace

void writeAtomically(const SystemRoot &root, const QString &path, const QByteArray &bytes,
                     std::optional<qint64> sizeLimit)
{
    // Checked before any folder is made, so an oversized write leaves the disk untouched.
    if (sizeLimit && bytes.size() > *sizeLimit) {
        throw tooLarge(QFileDevice::WriteError, path,
                       QT_TRANSLATE_NOOP("StoreFile",
                                         "The file \"%1\" was not written: it would hold %2, and "
                                         "this file never holds more than %3."),
                       bytes.size(), *sizeLimit);
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (const std::optional<QString> failure = makeFolder(root, folder)) {
        throw StoreError(StoreError::fileDomain.toString(), StoreError::folderCreationCode,
                         tr("The folder \"%1\" could not be created: %2.")
                             .arg(root.logicalPath(folder).value_or(folder), *failure));
    }
    if (const tl::expected<void, AtomicFile::WriteFailure> written = AtomicFile::replace(path, bytes);
        !written) {
        throw StoreError(
            StoreError::fileDomain.toString(), int(written.error().error),
            tr("The file \"%1\" could not be written: %2.").arg(fileName(path), written.error().message));
    }
}

// Checks with lstat, so a dangling link counts as an item and is removed rather than skipped.
void remove(const QString &path)
{
    if (!itemExists(path))
        return;
    QFile file(path);
    if (!file.remove())
        throw fileError(file, QT_TRANSLATE_NOOP("StoreFile", "The file \"%1\" could not be removed: %2."), path);
}

QString setAside(const QString &path, const QString &tag, const QDateTime &now)
{
    // The UTC time is taken to the second, so a second file set aside with the same tag in the
    // same second gets "-2" and a third gets "-3"; even a dangling link holds a name.
    const QString stem = path + u'.' + tag + u'-' + now.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString target = stem;
    for (int n = 2; itemExists(target); ++n)
        target = stem + u'-' + QString::number(n);
    QFile file(path);
    // QFile::rename returns false when the target exists, so an item that appears between the
    // check and the rename makes this throw instead of being overwritten.
    if (!file.rename(target))
        throw fileError(file, QT_TRANSLATE_NOOP("StoreFile", "The file \"%1\" could not be set aside: %2."), path);
    return target;
}

QByteArray encode(const QJsonDocument &document)
{
    return document.toJson(QJsonDocument::Indented);
}

QJsonDocument parse(const QByteArray &bytes, const QString &path)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset fills the last placeholder in a second arg call because it is a number; the
        // first call fills the name and the parser's reason.
        throw StoreError(StoreError::jsonDomain.toString(), int(error.error),
                         tr("The file \"%1\" is not valid JSON: %2 at offset %3.")
                             .arg(fileName(path), error.errorString())
                             .arg(error.offset));
    }
    return document;
}

// Returns the error rather than throwing it; `fail` throws it with the object's place set before
// the detail.
StoreError decodingError(const QString &path, int code, const QString &detail)
{
    return StoreError(StoreError::decodingDomain.toString(), code,
                      tr("The file \"%1\" isn't in the correct format: %2.").arg(fileName(path), detail));
}

JsonFields::JsonFields(QJsonObject object, QString path, QString where)
    : m_object(std::move(object))
    , m_path(std::move(path))
    , m_where(std::move(where))
{
}

void JsonFields::fail(int code, const QString &detail) const
{
    // Sets the detail after the object's place, for example "entry 3: \"title\" is missing".
    throw decodingError(m_path, code, m_where + u": "_s + detail);
}

std::optional<QJsonValue> JsonFields::present(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    // Null is treated as missing, so an optional getter gives none for it and a required getter
    // throws MissingValue.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QJsonValue JsonFields::required(const QString &key) const
{
    const std::optional<QJsonValue> value = present(key);
    if (!value)
        fail(StoreError::MissingValue, tr("\"%1\" is missing").arg(key));
    return *value;
}

void JsonFields::expectType(const QString &key, const QJsonValue &value, QJsonValue::Type type,
                            const char *expected) const
{
    if (value.type() != type)
        fail(StoreError::WrongType, tr("\"%1\" is %2, not %3").arg(key, jsonTypeName(value), tr(expected)));
}

QString JsonFields::stringFrom(const QString &key, const QJsonValue &value) const
{
    expectType(key, value, QJsonValue::String, QT_TRANSLATE_NOOP("StoreFile", "a string"));
    return value.toString();
}

QDateTime JsonFields::dateFrom(const QString &key, const QJsonValue &value) const
{
    expectType(key, value, QJsonValue::String, QT_TRANSLATE_NOOP("StoreFile", "a date text"));
    // Iso8601::parse decides what counts as a date; text it refuses is InvalidValue rather than
    // WrongType, since the JSON type was right.
    const std::optional<QDateTime> date = Iso8601::parse(value.toString());
    if (!date) {
        fail(StoreError::InvalidValue,
             tr("\"%1\" is \"%2\", not a date such as 2024-03-01T12:00:00Z").arg(key, value.toString()));
    }
    return *date;
}

QString JsonFields::string(const QString &key) const
{
    return stringFrom(key, required(key));
}

QJsonArray JsonFields::array(const QString &key) const
{
    const QJsonValue value = required(key);
    expectType(key, value, QJsonValue::Array, QT_TRANSLATE_NOOP("StoreFile", "an array"));
    return value.toArray();
}

QDateTime JsonFields::date(const QString &key) const
{
    return dateFrom(key, required(key));
}

std::optional<QString> JsonFields::optionalString(const QString &key) const
{
    const std::optional<QJsonValue> value = present(key);
    // The type is checked only once a value is present, so a missing key gives none but a number
    // under the key throws WrongType.
    return value ? std::optional(stringFrom(key, *value)) : std::nullopt;
}

std::optional<QDateTime> JsonFields::optionalDate(const QString &key) const
{
    const std::optional<QJsonValue> value = present(key);
    return value ? std::optional(dateFrom(key, *value)) : std::nullopt;
}

std::optional<bool> JsonFields::optionalBool(const QString &key) const
{
    const std::optional<QJsonValue> value = present(key);
    if (!value)
        return std::nullopt;
    expectType(key, *value, QJsonValue::Bool, QT_TRANSLATE_NOOP("StoreFile", "true or false"));
    return value->toBool();
}

std::optional<qint64> JsonFields::optionalInteger(const QString &key) const
{
    const std::optional<QJsonValue> value = present(key);
    if (!value)
        return std::nullopt;
    expectType(key, *value, QJsonValue::Double, QT_TRANSLATE_NOOP("StoreFile", "a whole number"));
    // A JSON number is a double: 3.0 passes, 3.5 fails the trunc test, and 1e19 fails the range
    // test.
    const double number = value->toDouble();
    // 2^63 itself is not representable as qint64; anything below it with no fraction is.
    if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        fail(StoreError::InvalidValue, tr("\"%1\" is not a whole number").arg(key));
    return value->toInteger();
}

} // namespace StoreFile
