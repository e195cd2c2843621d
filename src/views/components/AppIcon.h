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

    /// Whether the placeholder symbol is shown instead of an icon.
    [[nodiscard]] bool showsPlaceholder() const { return !m_icon; }
    /// The icon shown; none while the placeholder is.
    [[nodiscard]] const std::optional<QIcon> &icon() const { return m_icon; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_path;
    std::optional<QIcon> m_icon;
};

/// Draws what an `AppIcon` shows for `icon` (none: nothing at the path) fitted into `area`: the icon, the
/// "app" symbol when it has no image, the "app.dashed" placeholder when there is none. Painting only.
void paintAppIcon(QPainter &painter, const QRectF &area, const std::optional<QIcon> &icon,
                  const QPalette &palette);
