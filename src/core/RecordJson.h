#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

/// Reading and writing the fields of the records' JSON objects, leniently: optional fields are left out
/// when absent and read back as absent when missing or null; a present value of the wrong type makes a
/// reader return false. (The stores' strict reader, which says where a file is wrong, is
/// `StoreFile::JsonFields`.)
namespace RecordJson {

/// Inserts the value under `key` when there is one; an absent value leaves the key out.
template<typename T>
void putOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

inline bool readOptional(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

inline bool readOptional(const QJsonObject &object, const QString &key, std::optional<qint64> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    out = value.toInteger();
    return true;
}

inline bool readString(const QJsonObject &object, const QString &key, QString &out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace RecordJson
