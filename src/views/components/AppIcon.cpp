#include "views/components/AppIcon.h"

#include "views/components/Accessibility.h"
#include "views/components/AppIconCache.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
constexpr int defaultSide = 32;
}

AppIcon::AppIcon(const std::optional<QString> &path, QWidget *parent) : QWidget(parent)
{
    Accessibility::hide(this);
    setPath(path);
}

void AppIcon::setPath(const std::optional<QString> &path)
{
    m_path = path;
    refresh();
}

void AppIcon::refresh()
{
    m_evaluated = false;
    if (!m_deferred && evaluate())
        update();
}

void AppIcon::deferUntilDrawn()
{
    m_deferred = true;
}

const std::optional<QIcon> &AppIcon::icon() const
{
    if (!m_evaluated)
        (void)evaluate();
    return m_icon;
}

bool AppIcon::evaluate() const
{
    AppIconCache *cache = AppIconCache::current();
    std::optional<QIcon> icon = cache ? cache->icon(m_path) : std::nullopt;
    const bool same =
        icon.has_value() == m_icon.has_value() && (!icon || icon->cacheKey() == m_icon->cacheKey());
    m_icon = std::move(icon);
    m_evaluated = true;
    return !same;
}

QSize AppIcon::sizeHint() const
{
    return {defaultSide, defaultSide};
}

void AppIcon::paintEvent(QPaintEvent *)
{
    m_deferred = false;
    QPainter painter(this);
    paintAppIcon(painter, rect(), icon(), palette());
}

void paintAppIcon(QPainter &painter, const QRectF &area, const std::optional<QIcon> &icon,
                  const QPalette &palette)
{
    if (!icon) {
        Symbols::paint(painter, area, u"app.dashed"_s, Style::color(StyleColor::Secondary, palette));
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal side = qMin(area.width(), area.height());
    const QPixmap image = icon->pixmap(QSizeF(side, side).toSize(), ratio);
    if (image.isNull()) {
        // The item is there but the desktop has no picture of it: an application, not the placeholder.
        Symbols::paint(painter, area, u"app"_s, Style::color(StyleColor::Secondary, palette));
        return;
    }
    // Scaled up as well as down, so an icon with only small images still fills the frame.
    QSizeF fitted = image.deviceIndependentSize();
    fitted.scale(area.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(area.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image, QRectF(image.rect()));
}
