#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

/// One running copy of the program per data folder, as a Mac app runs once per user: the first copy
/// holds the data folder itself locked (flock) for its life and answers on the session bus under a name
/// made from the folder; a later copy on the same folder asks it to bring its window forward and ends, so
/// the two never rewrite each other's files. So does a later copy that finds the folder free but its bus
/// name held: the copy holding the name had its folder moved away and still writes by the same path. Only
/// that lock decides which copy runs: the system drops it when its holder ends, however it ends, and nothing
/// put in the folder can stand in for the folder, so no file left by a crashed copy or planted there keeps a
/// copy out or lets a second one in. The lock file in the folder only names the holder, for messages, and is
/// never removed. Main thread only.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tessivo.Tessivo.RunningCopy")

public:
    enum class Outcome {
        first,      ///< this copy holds the folder: it runs and answers later ones
        handedOver, ///< a running copy holds it and has been asked to come forward: end with success
        unreachable ///< a running copy holds it but did not answer: end with failure
    };
    struct Start
    {
        Outcome outcome = Outcome::first;
        /// For the user, on standard error: why this copy ends, or (when it runs) what it could not set up.
        QString message;
    };

    static const QString objectPath;

    /// Reaches other copies over `bus`; takes nothing yet.
    SingleInstance(const QString &dataFolder, const QDBusConnection &bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// Creates the folder, takes its lock or hands over to the copy that holds it. Call once.
    [[nodiscard]] Start start();
    /// Gives the folder up: unlocks it and leaves the bus. For an end of the copy that skips the
    /// destructor, which does the same.
    void release();
    /// What runs when a later copy hands over: bringing the window forward.
    void setActivationHandler(std::function<void()> handler) { m_activate = std::move(handler); }

    /// The bus name the copy on `dataFolder` answers under.
    [[nodiscard]] static QString serviceName(const QString &dataFolder);
    /// The lock file in `dataFolder`, where the copy holding the folder names itself.
    [[nodiscard]] static QString lockFilePath(const QString &dataFolder);

public Q_SLOTS:
    /// Called over the bus by a later copy.
    Q_SCRIPTABLE void Activate();

private:
    /// For a copy that found the folder, or the bus name made from it, held by another.
    [[nodiscard]] Start handOver();
    /// Writes this copy's name in the lock file of the folder it holds.
    void nameHolder();
    /// Answers under the folder's bus name: none when it does, an empty text when a copy that runs holds
    /// the name, else why the bus refused it.
    [[nodiscard]] std::optional<QString> registerOnBus();

    QString m_dataFolder;
    QDBusConnection m_bus;
    /// The data folder, open and locked while this copy holds it; -1 otherwise.
    int m_folderDescriptor = -1;
    /// The lock file, open while this copy names itself there (and no one once it ends); -1 where it
    /// cannot.
    int m_namingDescriptor = -1;
    QString m_serviceName;
    std::function<void()> m_activate;
};
