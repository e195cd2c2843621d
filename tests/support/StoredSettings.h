#pragma once

#include "platform/UserDefaults.h"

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

/// What `storedSettings` gives, as a store for typed reads. A store of the program in this process gives
/// QSettings its file by another path than this one, so a store made here on `file` would read it
/// through what QSettings last read of it by this path.
inline MemoryUserDefaults storedDefaults(const QString &file)
{
    MemoryUserDefaults defaults;
    const QVariantHash values = storedSettings(file);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        defaults.setValue(value.key(), value.value());
    return defaults;
}
