#pragma once

#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariantHash>

/// The settings a later start reads from the local INI `file`, by key. QSettings shares what it read of a
/// file among the stores of the process that name it, and reads it again only when its size or time
/// changed: a copy under another name is read from the disk.
inline QVariantHash storedSettings(const QString &file)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("stored.ini"));
    if (!QFile::copy(file, copy))
        return {};
    QSettings stored(copy, QSettings::IniFormat);
    QVariantHash values;
    for (const QString &key : stored.allKeys())
        values.insert(key, stored.value(key));
    return values;
}
