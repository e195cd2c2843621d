#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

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
class SettingsUserDefaults final : public UserDefaults
{
public:
    /// `settings` is owned; pass one made for a file in tests that need real persistence.
    explicit SettingsUserDefaults(std::unique_ptr<QSettings> settings);
    ~SettingsUserDefaults() override;

    [[nodiscard]] bool contains(const QString &key) const override;
    [[nodiscard]] QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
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
