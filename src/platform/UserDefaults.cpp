#include "UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>

#include <utility>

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

SettingsUserDefaults::SettingsUserDefaults(std::unique_ptr<QSettings> settings, FileCheck check)
    : m_settings(std::move(settings)), m_check(std::move(check))
{
}

SettingsUserDefaults::~SettingsUserDefaults() = default;

bool SettingsUserDefaults::contains(const QString &key) const
{
    return m_memory ? m_memory->contains(key) : m_settings->contains(key);
}

QVariant SettingsUserDefaults::value(const QString &key) const
{
    return m_memory ? m_memory->value(key) : m_settings->value(key);
}

void SettingsUserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (!filesUsable()) {
        m_memory->insert(key, value);
        return;
    }
    m_settings->setValue(key, value);
    sync();
}

void SettingsUserDefaults::remove(const QString &key)
{
    if (!filesUsable()) {
        m_memory->remove(key);
        return;
    }
    m_settings->remove(key);
    sync();
    // A store left without keys leaves no file behind, as before the program first ran.
    if (m_settings->status() == QSettings::NoError && m_settings->allKeys().isEmpty())
        QFile::remove(m_settings->fileName());
}

void SettingsUserDefaults::setRefusalHandler(RefusalHandler handler)
{
    m_tell = std::move(handler);
    if (m_tell && m_untold)
        m_tell(*std::exchange(m_untold, std::nullopt));
}

bool SettingsUserDefaults::filesUsable()
{
    if (m_memory)
        return false;
    const std::optional<QString> problem = m_check ? m_check() : std::nullopt;
    if (!problem)
        return true;
    // What QSettings holds comes from its last read, already checked; taking it reads no file.
    QHash<QString, QVariant> values;
    for (const QString &key : m_settings->allKeys())
        values.insert(key, m_settings->value(key));
    m_memory = std::move(values);
    if (m_tell)
        m_tell(*problem);
    else
        m_untold = problem;
    return false;
}

void SettingsUserDefaults::sync()
{
    m_settings->sync();
    // QSettings syncs again once the event loop delivers the update it asked for with the change; that
    // read would follow no check.
    QCoreApplication::removePostedEvents(m_settings.get(), QEvent::UpdateRequest);
}
