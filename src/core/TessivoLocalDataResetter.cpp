#include "TessivoLocalDataResetter.h"

#include "InstalledAppScanStore.h"
#include "JournalStore.h"
#include "ScanSnapshotStore.h"
#include "StoreError.h"

#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace {

QString failureText(const QString &store, const QString &description)
{
    return store + u" ("_s + description + u")"_s;
}

} // namespace

TessivoLocalDataResetError::TessivoLocalDataResetError(QStringList failures)
    : m_failures(std::move(failures)), m_what(errorDescription().toUtf8())
{
}

QString TessivoLocalDataResetError::errorDescription() const
{
    return u"Some Tessivo data could not be removed: "_s + m_failures.join(u"; "_s);
}

TessivoLocalDataResetter::TessivoLocalDataResetter(JournalStore &journalStore, ScanSnapshotStore &snapshotStore,
                                                   InstalledAppScanStore &installedAppScanStore,
                                                   QStringList preferenceKeys)
    : m_journalStore(journalStore),
      m_snapshotStore(snapshotStore),
      m_installedAppScanStore(installedAppScanStore),
      m_preferenceKeys(std::move(preferenceKeys))
{
}

void TessivoLocalDataResetter::reset(UserDefaults &userDefaults)
{
    QStringList failures;
    try {
        m_journalStore.reset();
    } catch (const StoreError &error) {
        failures.append(failureText(u"journal"_s, error.localizedDescription()));
    }
    try {
        m_snapshotStore.reset();
    } catch (const StoreError &error) {
        failures.append(failureText(u"permission baseline"_s, error.localizedDescription()));
    }
    if (const Result<void> removed = m_installedAppScanStore.reset(); !removed)
        failures.append(failureText(u"installed-app cache"_s, removed.error()));

    for (const QString &key : std::as_const(m_preferenceKeys))
        userDefaults.remove(key);

    if (!failures.isEmpty())
        throw TessivoLocalDataResetError(failures);
}
