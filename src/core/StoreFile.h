#pragma once

#include "StoreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

class SystemRoot;

/// File handling shared by the stores that keep JSON files in the application's folder. Every
/// failure is thrown as a `StoreError`; paths are local paths of this machine.
namespace StoreFile {

/// The application's own folder: "<home>/Library/Application Support/<name>" mapped under the root.
[[nodiscard]] QString applicationFolder(const SystemRoot &root, const QString &applicationDirectoryName);

/// Whether anything (file, folder, link) is at the path itself; a link is not followed.
[[nodiscard]] bool itemExists(const QString &path);
/// Where the store file at the local path `path` really lies, when something is there: links along
/// the path are followed inside `root` (an absolute target is a path below the root, so nothing
/// leads out of it); a path outside the root is taken as the system finds it. Absent when nothing is
/// there: a link to nothing, or a chain of links that never ends, is no file.
[[nodiscard]] std::optional<QString> existingFile(const SystemRoot &root, const QString &path);
/// Where to write the store file at `path`, links followed as `existingFile` does; a chain of links
/// that never ends, or a link that cannot be read, is thrown as a file error that says which.
[[nodiscard]] QString fileToWrite(const SystemRoot &root, const QString &path);
/// The whole content of a file. A file of more than `sizeLimit` bytes is not read: that is thrown as a file
/// error which says so. Every store bounds its file far above what a real one holds, so that a planted or
/// damaged file of any size costs no more than that bound.
[[nodiscard]] QByteArray read(const QString &path, qint64 sizeLimit);
/// Creates the containing folder with its parents, then replaces the file with `bytes` atomically:
/// a reader sees the old file or the new one, never a part. More than `sizeLimit` bytes are not written (a
/// file error says so) and the file stays as it was, so that every file written can be read again. A
/// folder that cannot be made is named by its path under `root` (the Mac's path), with the reason.
void writeAtomically(const SystemRoot &root, const QString &path, const QByteArray &bytes,
                     std::optional<qint64> sizeLimit = std::nullopt);
/// Removes the item at the path; nothing there is no failure.
void remove(const QString &path);
/// Renames the file to "<path>.<tag>-<UTC time>" in its folder (with "-2", "-3"... when that name is
/// taken) and returns the new path.
QString setAside(const QString &path, const QString &tag, const QDateTime &now);

/// The stores' JSON form: indented, object keys sorted.
[[nodiscard]] QByteArray encode(const QJsonDocument &document);
/// Parses JSON text; a syntax error is thrown with the file's name and where it is.
[[nodiscard]] QJsonDocument parse(const QByteArray &bytes, const QString &path);

/// A decoding error about the file at `path`.
[[nodiscard]] StoreError decodingError(const QString &path, int code, const QString &detail);

/// Reads the fields of one JSON object strictly: a missing required key, a null where a value is
/// required, a value of the wrong type or a date that is not an internet date-time in whole
/// seconds throws a decoding error that says where. Keys it is not asked about are ignored.
class JsonFields final
{
public:
    /// `where` names the object in messages ("entry 3").
    JsonFields(QJsonObject object, QString path, QString where);

    [[nodiscard]] QString string(const QString &key) const;
    [[nodiscard]] QJsonArray array(const QString &key) const;
    /// Missing or null give none.
    [[nodiscard]] std::optional<QString> optionalString(const QString &key) const;
    [[nodiscard]] QDateTime date(const QString &key) const;
    [[nodiscard]] std::optional<QDateTime> optionalDate(const QString &key) const;
    [[nodiscard]] std::optional<bool> optionalBool(const QString &key) const;
    /// A JSON number with no fraction that fits in 64 bits.
    [[nodiscard]] std::optional<qint64> optionalInteger(const QString &key) const;

    [[noreturn]] void fail(int code, const QString &detail) const;

private:
    /// The value, unless it is missing or null.
    [[nodiscard]] std::optional<QJsonValue> present(const QString &key) const;
    [[nodiscard]] QJsonValue required(const QString &key) const;
    void expectType(const QString &key, const QJsonValue &value, QJsonValue::Type type, const char *expected) const;
    [[nodiscard]] QString stringFrom(const QString &key, const QJsonValue &value) const;
    [[nodiscard]] QDateTime dateFrom(const QString &key, const QJsonValue &value) const;

    QJsonObject m_object;
    QString m_path;
    QString m_where;
};

} // namespace StoreFile
