#pragma once

#include <QString>
#include <QStringList>

#include <exception>

class InstalledAppScanStore;
class JournalStore;
class ScanSnapshotStore;
class UserDefaults;

/// What a local-data reset could not remove: one text per store, in the order of the reset's steps.
class TessivoLocalDataResetError final : public std::exception
{
public:
    explicit TessivoLocalDataResetError(QStringList failures);

    [[nodiscard]] const QStringList &failures() const { return m_failures; }
    /// "Some Tessivo data could not be removed: " and the failures joined with "; ".
    [[nodiscard]] QString errorDescription() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QStringList m_failures;
    QByteArray m_what;
};

/// Erases everything the application stores locally: the journal, the reviewed baseline, the
/// installed-app cache and the given user-defaults keys. Shares the stores with their owner, which
/// must keep them alive while the resetter is used. Main thread only.
class TessivoLocalDataResetter final
{
public:
    TessivoLocalDataResetter(JournalStore &journalStore, ScanSnapshotStore &snapshotStore,
                             InstalledAppScanStore &installedAppScanStore, QStringList preferenceKeys);

    /// Resets each store, then removes every key from `userDefaults`. A store that fails does not
    /// stop the others, and the keys are always removed. Throws `TessivoLocalDataResetError` naming
    /// every store that could not be erased.
    void reset(UserDefaults &userDefaults);

private:
    JournalStore &m_journalStore;
    ScanSnapshotStore &m_snapshotStore;
    InstalledAppScanStore &m_installedAppScanStore;
    QStringList m_preferenceKeys;
};
