#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

/// One running copy of the program per data folder, as a Mac app runs once per user: the first copy
/// holds the lock file in the folder locked (flock) and answers on the session bus under a name made from
/// the folder; a later copy on the same folder asks it to bring its window forward and ends, so the two
/// never rewrite each other's files. Only that lock decides which copy runs: the system drops it when its
/// holder ends, however it ends, so a file left by a crashed copy, or put there by anyone else, keeps no
/// copy out; the file is never removed. Main thread only.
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
    /// Gives the folder up: unlocks the lock file and leaves the bus. For an end of the copy that skips the
    /// destructor, which does the same.
    void release();
    /// What runs when a later copy hands over: bringing the window forward.
    void setActivationHandler(std::function<void()> handler) { m_activate = std::move(handler); }

    /// The bus name the copy on `dataFolder` answers under.
    [[nodiscard]] static QString serviceName(const QString &dataFolder);
    /// The lock file in `dataFolder`.
    [[nodiscard]] static QString lockFilePath(const QString &dataFolder);

public Q_SLOTS:
    /// Called over the bus by a later copy.
    Q_SCRIPTABLE void Activate();

private:
    /// For a copy that found the lock file at `lockDescriptor` held by another.
    [[nodiscard]] Start handOver(int lockDescriptor);

    QString m_dataFolder;
    QDBusConnection m_bus;
    /// The lock file, open and locked while this copy holds the folder; -1 otherwise.
    int m_lockDescriptor = -1;
    /// Whether this copy may write the lock file: it names itself there, and no one once it ends.
    bool m_lockFileWritable = false;
    QString m_serviceName;
    std::function<void()> m_activate;
};
