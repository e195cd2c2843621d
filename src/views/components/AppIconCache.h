#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <optional>

class FileIconSource;

/// Every app icon fetched, kept for the rest of the cache's life, so the icon source is asked once per
/// path text however often rows are rebuilt. Entries are keyed by the path exactly as given ("/A.app"
/// and "/A.app/" are two) and never removed.
///
/// The cache an `AppIcon` draws from is the one made most recently and still alive: the application
/// and tessivo-shot make one at start with this machine's `FileIconSource` and keep it until they end;
/// a test makes its own with a fake source. Main thread only.
class AppIconCache final
{
public:
    /// Becomes the current cache until it is destroyed; the one current before comes back then.
    explicit AppIconCache(const FileIconSource &source);
    ~AppIconCache();
    Q_DISABLE_COPY_MOVE(AppIconCache)

    /// The cache `AppIcon` uses; null when none exists.
    [[nodiscard]] static AppIconCache *current();

    /// The icon to show for `path`: none when there is no path or nothing exists there (asked of the
    /// source on every call); otherwise the stored icon, fetched from the source and stored the first
    /// time.
    [[nodiscard]] std::optional<QIcon> icon(const std::optional<QString> &path);
    /// How many paths have an icon stored.
    [[nodiscard]] qsizetype size() const { return m_icons.size(); }

private:
    const FileIconSource &m_source;
    QHash<QString, QIcon> m_icons;
    AppIconCache *m_previous = nullptr;
};
