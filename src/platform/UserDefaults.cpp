#include "UserDefaults.h"

#include <QFile>
#include <QSettings>

bool UserDefaults::boolValue(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // QSettings files hand booleans back as the texts "true" and "false".
    if (stored.typeId() == QMetaType::QString)
        return stored.toString() == QLatin1String("true");
    return false;
}

QStringList UserDefaults::stringList(const QString &key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    if (stored.typeId() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant &item : stored.toList()) {
            if (item.typeId() != QMetaType::QString)
                return {};
            list.append(item.toString());
        }
        return list;
    }
    // A one-element list comes back from an INI file as a plain text.
    if (stored.typeId() == QMetaType::QString)
        return {stored.toString()};
    return {};
}

QByteArray UserDefaults::data(const QString &key) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : QByteArray();
}

SettingsUserDefaults::SettingsUserDefaults(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

SettingsUserDefaults::~SettingsUserDefaults() = default;

bool SettingsUserDefaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant SettingsUserDefaults::value(const QString &key) const
{
    return m_settings->value(key);
}

void SettingsUserDefaults::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsUserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
    // A store left without keys leaves no file behind, as before the program first ran.
    if (m_settings->status() == QSettings::NoError && m_settings->allKeys().isEmpty())
        QFile::remove(m_settings->fileName());
}
