#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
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
/// before it writes. So the files are checked before each change: while a check refuses them, or a read or
/// write of them fails, they are neither read nor written, and the settings are held in memory, each
/// change among them. Every later change checks the files again; once they may be used and the write
/// succeeds, every setting held (those changed meanwhile among them) is written over what the files hold
/// then, keys removed meanwhile are removed, and the store goes back to the files. The store never writes on
/// its own, later (as `QSettings` would when control returns to the event loop).
class SettingsUserDefaults final : public UserDefaults
{
public:
    /// What the files are checked for: to be read, or to be written (which reads them again first).
    enum class Access {
        read,
        write,
    };
    /// Why the settings files must not be read or written now (something other than a regular file, or a file
    /// far larger than settings take, at one's path, or a lock that cannot be taken at once); none when they
    /// may. Made just before the files are used, with what makes them usable then (a folder to write in).
    using FileCheck = std::function<std::optional<QString>(Access access)>;
    /// What went wrong with files the check let be used.
    enum class Failure {
        unwritable, ///< reading or writing them failed (QSettings reads them again as it writes a change)
        malformed, ///< they are not in the form settings are written in, so writing would lose what they hold
    };
    /// What the store needs of its files.
    struct Files
    {
        /// Makes the settings, which reads the files; called only once `check` lets them be read.
        std::function<std::unique_ptr<QSettings>()> open;
        /// Without one the files are always read and written.
        FileCheck check;
        /// For the user: that settings are held in memory because of `failure`.
        std::function<QString(Failure failure)> failureText;
        /// For the user: that the settings held in memory were written to the files again.
        QString writtenAgain;
        /// Whether the file written is the store's own, removed once no key is left; not so where a link
        /// leads to it, which would be left leading nowhere. Without one it is.
        std::function<bool()> ownsFile;
    };
    /// Tells the user what became of the settings: why they are now held in memory, or that they were
    /// written again. Each is told once: a change that meets the reason already told says nothing more,
    /// whereas another reason, or the same one after the files were written, is told.
    using NoticeHandler = std::function<void(const QString &notice)>;

    /// The files are checked before they are first read; refused, or failing to be read, the settings are
    /// held in memory from the start, and the notice handler is told why at once.
    explicit SettingsUserDefaults(Files files);
    /// `settings`, made for one file, is owned; the store opens that file again by its name and format
    /// where it has to. Without a `check` the file is always read and written.
    explicit SettingsUserDefaults(std::unique_ptr<QSettings> settings, FileCheck check = {});
    ~SettingsUserDefaults() override;

    [[nodiscard]] bool contains(const QString &key) const override;
    [[nodiscard]] QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

    /// Who is told; what came before there was anyone is told at once.
    void setNoticeHandler(NoticeHandler handler);
    /// Whether the settings are held in memory, not written to the files.
    [[nodiscard]] bool keptInMemory() const { return m_held.has_value(); }

private:
    /// What the settings hold while the files are not used, and the keys removed since.
    struct Held
    {
        QHash<QString, QVariant> values;
        QSet<QString> removed;
    };

    /// Sets (or, with none, removes) `key`, in the files when they may be used, else in memory.
    void change(const QString &key, const std::optional<QVariant> &value);
    /// Writes the settings held when the files may be used now; says why not, else.
    [[nodiscard]] std::optional<QString> writeHeld();
    /// Moves the settings to memory, with what QSettings holds (read before, already checked).
    void hold();
    /// Writes the pending changes, reading what another writer changed first; why it failed, if it did.
    [[nodiscard]] std::optional<QString> sync(QSettings &settings);
    [[nodiscard]] std::optional<QString> failureOf(const QSettings &settings) const;
    void removeFileWithoutKeys();
    [[nodiscard]] std::optional<QString> checkFiles(Access access) const;
    void tell(const QString &notice);

    Files m_files;
    std::unique_ptr<QSettings> m_settings; // none until the files could first be read
    NoticeHandler m_tell;
    std::optional<QString> m_untold;
    std::optional<QString> m_lastTold; // none once the files were written since
    std::optional<Held> m_held;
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
