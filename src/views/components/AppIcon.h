#pragma once

#include "views/components/Refreshable.h"

#include <QIcon>
#include <QWidget>

#include <optional>

class QPainter;

/// The icon of an app (or of any file) by its logical path, scaled to fit the widget with its aspect
/// ratio kept; the "app.dashed" symbol in the secondary colour when there is no path, nothing exists at
/// it, or no `AppIconCache` exists; the "app" symbol in the same colour for an existing item whose icon
/// has no image (a bundle without an icon of its own on a desktop without an icon theme). The host
/// sizes it (`setFixedSize`). Hidden from accessibility: the host's texts describe the app.
///
/// Each `setPath` or `refresh` evaluates again: the existence test runs every time, the icon comes from
/// the current `AppIconCache`. Painting reads nothing.
class AppIcon final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit AppIcon(const std::optional<QString> &path = std::nullopt, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &path() const { return m_path; }
    void setPath(const std::optional<QString> &path);
    /// Evaluates the same path again (the app may have gone or come back).
    void refresh() override;
    /// From now until the icon is first drawn, `setPath` and `refresh` only note that the icon must be
    /// evaluated again, which happens when it is drawn or asked about (`showsPlaceholder`, `icon`): a row
    /// built ahead of the view fetches no image. Once drawn, it evaluates at once again.
    void deferUntilDrawn();

    /// Whether the placeholder symbol is shown instead of an icon.
    [[nodiscard]] bool showsPlaceholder() const { return !icon(); }
    /// The icon shown; none while the placeholder is.
    [[nodiscard]] const std::optional<QIcon> &icon() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// Asks the cache for the path's icon; true when the answer changed.
    bool evaluate() const;

    std::optional<QString> m_path;
    mutable std::optional<QIcon> m_icon;
    mutable bool m_evaluated = false; ///< `m_icon` answers for `m_path` as of the last `refresh`
    bool m_deferred = false;          ///< `deferUntilDrawn` holds: not drawn yet
};

/// Draws what an `AppIcon` shows for `icon` (none: nothing at the path) fitted into `area`: the icon, the
/// "app" symbol when it has no image, the "app.dashed" placeholder when there is none. Painting only.
void paintAppIcon(QPainter &painter, const QRectF &area, const std::optional<QIcon> &icon,
                  const QPalette &palette);
