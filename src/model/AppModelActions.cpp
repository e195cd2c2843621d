// The grant actions of AppModel: the permission reset, Move to Trash, Reveal, the support details
// and the System Settings links.

#include "AppModel.h"
#include "BackgroundTask.h"
#include "GrantActions.h"
#include "ProductSite.h"
#include "ShortDate.h"

#include "platform/InvisibleCharacters.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemRoot.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs the grant actions behind the window: resetting a permission with the system reset tool,
// moving an app to the Trash, revealing files in Finder, copying support details, and opening
// System Settings panes. A reset runs resetResult on the background pool. resetPermission then
// waits, through rescanThen, for a fresh scan and judges the outcome by what that scan finds, not
// by the tool's exit code alone. The Settings openers fall back in a chain: a specific pane first,
// then the Privacy pane, then the System Settings app itself. Trash and reveal act on the grant's
// app path and report failures through the action message.
const QString resetToolPath = u"/usr/bin/tccutil"_s;
const QString noPathMessage = u"No file path is available for this row."_s;
const QString systemSettingsApp = u"/System/Applications/System Settings.app"_s;
const QString settingsScheme = u"x-apple.systempreferences:"_s;
const QString privacyPanePrefix = u"x-apple.systempreferences:com.apple.preference.security?"_s;

} // namespace

// Takes the app's bundle identifier, or the grant's client text when no bundle identifier is known
// and the client type is 0. Any other client type yields nothing here. Whatever is found must
// still pass isPlausibleBundleIdentifier before it reaches the reset tool.
std::optional<QString> AppModel::resetIdentity(const Grant &grant) const
{
    std::optional<QString> identity = grant.app.bundleIdentifier;
    if (!identity && grant.clientType == 0)
        identity = grant.client;
    // Anything else (a path, an option-like text) would not be a bundle identifier to the tool.
    if (!identity || !isPlausibleBundleIdentifier(*identity))
        return std::nullopt;
    return identity;
}

bool AppModel::canResetPermission(const Grant &grant) const
{
    // The tool's command line needs both parts: a service name the tool knows and an identity from
    // resetIdentity.
    return tccutilServiceName(grant.service) && resetIdentity(grant);
}

// Runs on a background thread and blocks on the tool. It repeats the checks of canResetPermission,
// so a stale request fails with a message instead of running the tool with missing arguments.
AppModel::ResetResult AppModel::resetResult(const Grant &grant) const
{
    const std::optional<QString> service = tccutilServiceName(grant.service);
    const std::optional<QString> identity = resetIdentity(grant);
    if (!service || !identity)
        return {false, u"no resettable identity"_s};
    // Example: for a service the tool names S and the identity com.example.app, this runs "tccutil
    // reset S com.example.app". Error output is kept so it can become the message.
    const ProcessRunner::Outcome outcome = m_processRunner.run(
        resetToolPath, {u"reset"_s, *service, *identity}, ProcessRunner::ErrorOutput::Keep);
    // If the tool could not start or did not finish, the runner's error text is returned.
    // Otherwise exit code 0 means success, and the trimmed standard error is the message.
    if (!outcome.ranToItsEnd())
        return {false, outcome.errorText};
    return {outcome.exitCode == 0, QString::fromUtf8(outcome.standardError).trimmed()};
}

// done is called at most once, on context's thread. ok is true only when the rescan shows the
// grant gone and its database was readable.
void AppModel::resetPermission(const Grant &grant, QObject *context,
                               std::function<void(const ResetResult &)> done)
{
    // The tool may take up to the runner's time limit; the window goes on meanwhile.
    auto *watcher = new QFutureWatcher<ResetResult>(this);
    // The slot is bound to context, so if context is destroyed before the tool returns, done is
    // never called.
    connect(watcher, &QFutureWatcherBase::finished, context,
            [this, watcher, context, key = grant.journalKey(), source = grant.sourceDatabase,
             done = std::move(done)] {
                const ResetResult result = watcher->result();
                if (!result.ok) {
                    done(result);
                    return;
                }
                // A tool may report success and remove nothing (a system-level grant, say): what the
                // permission scan then finds decides.
                rescanThen(context, [this, result, key, source, done] {
                    ResetResult checked = result;
                    // The grant counts as still present when any granted entry in the new scan has
                    // the same journal key.
                    checked.stillGranted = std::any_of(
                        m_result.grants.cbegin(), m_result.grants.cend(), [&key](const Grant &found) {
                            return found.isGranted() && found.journalKey() == key;
                        });
                    // A database that could not be read holds no grants for the scan, gone or not.
                    checked.unchecked =
                        !checked.stillGranted && std::any_of(m_result.issues.cbegin(), m_result.issues.cend(),
                                                             [&source](const ScanIssue &issue) {
                                                                 return issue.sourceDatabase == source;
                                                             });
                    checked.ok = !checked.stillGranted && !checked.unchecked;
                    done(checked);
                });
            });
    // Connected after the result slot, so the slots run in that order; deleteLater only queues the
    // deletion.
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    // grant is captured by value, so the background run works on its own copy.
    watcher->setFuture(BackgroundTask::run(*m_backgroundPool, TaskPriority::userInitiated,
                                           [this, grant] { return resetResult(grant); }));
}

// Runs then once, after the first scan that starts no earlier than this call has been applied. It
// then drops its own connection.
void AppModel::rescanThen(QObject *context, std::function<void()> then)
{
    // A scan under way may have read the databases before now: the one that counts starts after it.
    auto waitsForLaterScan = std::make_shared<bool>(m_scanInFlight);
    // The connection is shared into its own slot so that the slot can disconnect itself.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &AppModel::scanApplied, context,
                          [this, waitsForLaterScan, connection, then = std::move(then)] {
                              if (*waitsForLaterScan) {
                                  *waitsForLaterScan = false;
                                  refresh(false);
                                  return;
                              }
                              // Copied out first, because disconnecting destroys the slot together
                              // with its captured then, which must still run.
                              const std::function<void()> run = then; // the slot goes with its connection
                              disconnect(*connection);
                              run();
                          });
    if (!m_scanInFlight)
        refresh(false);
}

bool AppModel::isCurrentApp(const QString &path) const
{
    const std::optional<QString> running = m_workspace.runningApplicationPath();
    // Both paths go through cleanPath, so a trailing slash or a "." segment still matches the
    // running app.
    return running && QDir::cleanPath(path) == QDir::cleanPath(*running);
}

bool AppModel::canMoveToTrash(const Grant &grant) const
{
    // Never offered for the running app itself, nor for a path that the system root reports as
    // missing.
    if (!grant.app.path || !m_systemRoot.exists(*grant.app.path) || isCurrentApp(*grant.app.path))
        return false;
    // Deleting an entry takes a writable folder around it.
    const QString folder = QFileInfo(*grant.app.path).path();
    // The parent folder is mapped through the system root to a local path before the writability
    // check.
    return QFileInfo(m_systemRoot.localPath(folder)).isWritable();
}

void AppModel::moveToTrash(const Grant &grant)
{
    if (!grant.app.path) {
        setActionMessage(noPathMessage);
        return;
    }
    // The workspace returns an error text on failure and nothing on success.
    if (const std::optional<QString> error = m_workspace.moveToTrash(*grant.app.path)) {
        setActionMessage(u"Move to Trash failed: "_s + *error);
        return;
    }
    // The app name is escaped so that invisible characters show up in the message.
    setActionMessage(InvisibleCharacters::escaped(grant.app.bestDisplayName()) + u" was moved to Trash."_s);
    refresh(false);
}

bool AppModel::canReveal(const Grant &grant) const
{
    return !isMissingAppOrFile(grant);
}

void AppModel::revealInFinder(const Grant &grant)
{
    // The row is selected even when there is no path to reveal.
    setSelectedGrantID(grant.id());
    if (grant.app.path)
        m_workspace.revealInFileManager(*grant.app.path);
    else
        setActionMessage(noPathMessage);
}

bool AppModel::fileExists(const QString &path) const
{
    return m_systemRoot.exists(path);
}

void AppModel::revealPath(const QString &path)
{
    m_workspace.revealInFileManager(path);
}

QString AppModel::supportDetails(const Grant &grant) const
{
    const JournalEntry journalEntry = entry(grant);
    // A due review takes the place of the journal status in the text.
    const QString status = journalEntry.isReviewDue(QDateTime::currentDateTimeUtc())
                               ? u"Review due"_s
                               : ::displayName(journalEntry.status);
    QStringList lines{
        u"App: "_s + InvisibleCharacters::escaped(grant.app.bestDisplayName()),
        u"Identifier: "_s + InvisibleCharacters::escaped(grant.app.bestIdentifier()),
        u"Permission: "_s + InvisibleCharacters::escaped(grant.permission),
        u"State: "_s + capitalizedWords(grant.state),
        u"Status: "_s + status,
        u"Modified: "_s + shortDate(grant.lastModified),
    };
    // The location line is added only when the app has a path.
    if (grant.app.path)
        lines.append(u"Location: "_s + InvisibleCharacters::escaped(*grant.app.path));
    return lines.join(u'\n');
}

void AppModel::copySupportDetails(const Grant &grant)
{
    setSelectedGrantID(grant.id());
    copyToClipboard(supportDetails(grant));
    setActionMessage(u"Details copied for support."_s);
}

void AppModel::copyToClipboard(const QString &text)
{
    m_workspace.copyToClipboard(text);
}

bool AppModel::openSettingsUrl(const QString &address)
{
    const QUrl url(address);
    // An invalid address never reaches the workspace. The boolean result lets callers try their
    // fallback.
    return url.isValid() && m_workspace.openUrl(url);
}

void AppModel::openPrivacySettings()
{
    // Falls back to launching System Settings itself when the Privacy pane URL does not open.
    if (!openPrivacyPaneOnly(u"Privacy"_s))
        openSystemSettingsApp();
}

void AppModel::openPrivacyPane(const QString &anchor)
{
    // Chain: the named anchor, then the Privacy pane, then the System Settings app.
    if (!openPrivacyPaneOnly(anchor))
        openPrivacySettings();
}

void AppModel::openSettingsExtension(const QString &extensionIdentifier)
{
    if (!openSettingsUrl(settingsScheme + extensionIdentifier))
        openPrivacySettings();
}

void AppModel::openFullDiskAccessSettings()
{
    openPrivacyPane(u"Privacy_AllFiles"_s);
}

void AppModel::openLoginItemsExtensions()
{
    // This one falls back to the app directly, not to the Privacy pane.
    if (!openSettingsUrl(settingsScheme + u"com.apple.LoginItems-Settings.extension"_s))
        openSystemSettingsApp();
}

void AppModel::openPermissionSettings(const QString &service)
{
    // Notifications has its own Settings extension. Other services, and Notifications when that
    // URL fails, go to the Privacy pane anchor from privacySettingsAnchor.
    if (service == u"Notifications"_s &&
        openSettingsUrl(settingsScheme + u"com.apple.Notifications-Settings.extension"_s))
        return;
    openPrivacyPane(privacySettingsAnchor(service));
}

void AppModel::openProductPage(const QString &fragment)
{
    // Nothing opens when the product site gives no page for the fragment. The open result is
    // ignored.
    if (const std::optional<QUrl> page = ProductSite::appStorePage(fragment))
        (void)m_workspace.openUrl(*page);
}

void AppModel::openSupportMail()
{
    if (const std::optional<QUrl> mail = ProductSite::supportMail())
        (void)m_workspace.openUrl(*mail);
}

bool AppModel::openPrivacyPaneOnly(const QString &anchor)
{
    // Example: the anchor Privacy_AllFiles gives
    // x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles.
    return openSettingsUrl(privacyPanePrefix + anchor);
}

bool AppModel::openSystemSettingsApp()
{
    // The app path is mapped through the system root before it becomes a file URL.
    return m_workspace.openUrl(QUrl::fromLocalFile(m_systemRoot.localPath(systemSettingsApp)));
}
