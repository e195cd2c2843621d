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

namespace {

// Why the settings are held in memory, for a store made in tests, where no one words it for the user.
QString plainFailureText(const QString &file, SettingsUserDefaults::Failure failure)
{
    if (failure == SettingsUserDefaults::Failure::malformed)
        return QStringLiteral("the settings file %1 is not in the form of a settings file").arg(file);
    return QStringLiteral("the settings file %1 could not be written").arg(file);
}

} // namespace

SettingsUserDefaults::SettingsUserDefaults(Files files) : m_files(std::move(files))
{
    // Refused or failed, the settings are held from the start, and the user is told so from the start.
    if (std::optional<QString> problem = checkFiles(Access::read)) {
        m_held.emplace();
        tell(*problem);
        return;
    }
    m_settings = m_files.open();
    // What could not be read is never written over.
    if (std::optional<QString> failed = failureOf(*m_settings)) {
        hold();
        tell(*failed);
    }
}

SettingsUserDefaults::SettingsUserDefaults(std::unique_ptr<QSettings> settings, FileCheck check)
    : m_files{[file = settings->fileName(), format = settings->format()] {
                  return std::make_unique<QSettings>(file, format);
              },
              std::move(check),
              [file = settings->fileName()](Failure failure) { return plainFailureText(file, failure); },
              QStringLiteral("the settings file %1 was written again").arg(settings->fileName()),
              {}},
      m_settings(std::move(settings))
{
    if (std::optional<QString> failed = failureOf(*m_settings)) {
        hold();
        tell(*failed);
    }
}

SettingsUserDefaults::~SettingsUserDefaults() = default;

bool SettingsUserDefaults::contains(const QString &key) const
{
    return m_held ? m_held->values.contains(key) : m_settings->contains(key);
}

QVariant SettingsUserDefaults::value(const QString &key) const
{
    return m_held ? m_held->values.value(key) : m_settings->value(key);
}

void SettingsUserDefaults::setValue(const QString &key, const QVariant &value)
{
    change(key, value);
}

void SettingsUserDefaults::remove(const QString &key)
{
    change(key, std::nullopt);
}

void SettingsUserDefaults::setNoticeHandler(NoticeHandler handler)
{
    m_tell = std::move(handler);
    if (m_tell && m_untold)
        m_tell(*std::exchange(m_untold, std::nullopt));
}

void SettingsUserDefaults::change(const QString &key, const std::optional<QVariant> &value)
{
    std::optional<QString> problem;
    if (!m_held) {
        problem = checkFiles(Access::write);
        if (!problem) {
            if (value)
                m_settings->setValue(key, *value);
            else
                m_settings->remove(key);
            problem = sync(*m_settings);
        }
        if (!problem) {
            m_lastTold.reset();
            removeFileWithoutKeys();
            return;
        }
        hold();
    }
    if (value) {
        m_held->values.insert(key, *value);
        m_held->removed.remove(key);
    } else {
        m_held->values.remove(key);
        m_held->removed.insert(key);
    }
    // Held before this change: the files may be usable again.
    if (!problem)
        problem = writeHeld();
    if (problem)
        tell(*problem);
}

std::optional<QString> SettingsUserDefaults::writeHeld()
{
    if (std::optional<QString> problem = checkFiles(Access::write))
        return problem;
    // Read afresh: keys put there meanwhile stay, but for those the run holds or removed; what the window
    // showed for the run is what a later start reads, even where the file was replaced meanwhile.
    std::unique_ptr<QSettings> settings = m_files.open();
    if (std::optional<QString> failed = failureOf(*settings))
        return failed;
    for (auto held = m_held->values.cbegin(); held != m_held->values.cend(); ++held)
        settings->setValue(held.key(), held.value());
    for (const QString &key : std::as_const(m_held->removed))
        settings->remove(key);
    if (std::optional<QString> failed = sync(*settings))
        return failed;
    m_settings = std::move(settings);
    m_held.reset();
    removeFileWithoutKeys();
    tell(m_files.writtenAgain);
    return std::nullopt;
}

void SettingsUserDefaults::hold()
{
    // What QSettings holds comes from its last read, already checked, and any change that failed to be
    // written; taking it reads no file.
    Held held;
    if (m_settings) {
        for (const QString &key : m_settings->allKeys())
            held.values.insert(key, m_settings->value(key));
    }
    m_held = std::move(held);
}

std::optional<QString> SettingsUserDefaults::sync(QSettings &settings)
{
    settings.sync();
    // QSettings syncs again once the event loop delivers the update it asked for with the change; that
    // read would follow no check.
    QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest);
    return failureOf(settings);
}

std::optional<QString> SettingsUserDefaults::failureOf(const QSettings &settings) const
{
    // QSettings keeps the first failure it met for as long as it lives, hence a fresh one after each.
    switch (settings.status()) {
    case QSettings::NoError:
        return std::nullopt;
    case QSettings::FormatError:
        return m_files.failureText(Failure::malformed);
    case QSettings::AccessError:
        break;
    }
    return m_files.failureText(Failure::unwritable);
}

void SettingsUserDefaults::removeFileWithoutKeys()
{
    // A store left without keys leaves no file behind, as before the program first ran.
    if (m_settings->allKeys().isEmpty() && (!m_files.ownsFile || m_files.ownsFile()))
        QFile::remove(m_settings->fileName());
}

std::optional<QString> SettingsUserDefaults::checkFiles(Access access) const
{
    return m_files.check ? m_files.check(access) : std::nullopt;
}

void SettingsUserDefaults::tell(const QString &notice)
{
    // Every change meets the reason again while it lasts; the user has heard it.
    if (notice == m_lastTold)
        return;
    m_lastTold = notice;
    if (m_tell)
        m_tell(notice);
    else
        m_untold = notice;
}
