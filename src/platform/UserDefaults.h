#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

/// The user's settings store, by key. Reads of absent keys give the type's empty value.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    [[nodiscard]] virtual bool contains(const QString &key) const = 0;
    [[nodiscard]] virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    /// Absent or not a boolean: false.
    [[nodiscard]] bool boolValue(const QString &key) const;
    /// Absent or not a list: empty.
    [[nodiscard]] QStringList stringList(const QString &key) const;
    /// Absent or not data: empty.
    [[nodiscard]] QByteArray data(const QString &key) const;
};

/// Settings kept by `QSettings` in the platform's own place for the application. Removing the last key
/// removes the settings file.
///
/// Each change is written at once, and `QSettings` reads a file that changed since it last looked whole
/// before it writes. So the files are checked before each change: once a check refuses them, they are
/// neither read nor written again, and every setting, the change among them, is kept in memory for the
/// rest of the run. The store never writes on its own, later (as `QSettings` would when control returns to
/// the event loop).
class SettingsUserDefaults final : public UserDefaults
{
public:
    /// Why the settings files must not be read or written now (something other than a regular file, or a file
    /// far larger than settings take, at one's path, or a lock that cannot be taken at once); none when they
    /// may.
    using FileCheck = std::function<std::optional<QString>()>;
    /// Tells the user why settings are now kept in memory, with the reason the check gave.
    using RefusalHandler = std::function<void(const QString &problem)>;

    /// `settings` is owned; pass one made for a file in tests that need real persistence. Without a
    /// `check` the files are always read and written.
    explicit SettingsUserDefaults(std::unique_ptr<QSettings> settings, FileCheck check = {});
    ~SettingsUserDefaults() override;

    [[nodiscard]] bool contains(const QString &key) const override;
    [[nodiscard]] QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

    /// Who is told of a refusal; one that came before there was anyone is told at once.
    void setRefusalHandler(RefusalHandler handler);
    /// Whether the settings are kept in memory since a check refused the files.
    [[nodiscard]] bool keptInMemory() const { return m_memory.has_value(); }

private:
    /// Whether a change may go to the files now; when not, the settings move to memory.
    [[nodiscard]] bool filesUsable();
    /// Writes the pending change, reading what another writer changed first.
    void sync();

    std::unique_ptr<QSettings> m_settings;
    FileCheck m_check;
    RefusalHandler m_tell;
    std::optional<QString> m_untold;
    std::optional<QHash<QString, QVariant>> m_memory;
};

/// Settings in memory, for tests.
class MemoryUserDefaults final : public UserDefaults
{
public:
    [[nodiscard]] bool contains(const QString &key) const override { return m_values.contains(key); }
    [[nodiscard]] QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QVariant> m_values;
};
