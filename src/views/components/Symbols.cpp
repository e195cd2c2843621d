#include "views/components/Symbols.h"

#include "views/components/Accessibility.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString resourceFolder = u":/symbols"_s;
const QString fallbackName = u"_fallback"_s;

QString resourcePath(const QString &name)
{
    return resourceFolder + u'/' + name + u".svg"_s;
}

QString resolvedPath(const QString &name)
{
    return Symbols::isMapped(name) ? resourcePath(name) : resourcePath(fallbackName);
}

// The icons are black shapes on transparent ground: drawing the colour "source in" keeps their alpha.
QImage renderTinted(const QString &name, QSize pixels, const QColor &color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resolvedPath(name));
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(QSizeF(pixels), Qt::KeepAspectRatio);
    const QRectF target((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    renderer.render(&painter, target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace

namespace Symbols {

bool isMapped(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'_') && !name.contains(u'/') &&
           QFile::exists(resourcePath(name));
}

QStringList mappedNames()
{
    QStringList names;
    const QStringList files = QDir(resourceFolder).entryList({u"*.svg"_s}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString name = file.chopped(4);
        if (name != fallbackName)
            names.append(name);
    }
    return names;
}

QStringList unmappedNames(const QStringList &names)
{
    QStringList unmapped;
    for (const QString &name : names) {
        if (!isMapped(name))
            unmapped.append(name);
    }
    return unmapped;
}

QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Rows are rebuilt often; the same few symbols are drawn again and again.
    const QString key = u"symbol|"_s + name + u'|' + QString::number(size) + u'|' +
                        QString::number(color.rgba(), 16) + u'|' + QString::number(devicePixelRatio);
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    const int pixels = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    result = QPixmap::fromImage(renderTinted(name, QSize(pixels, pixels), color));
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int size = static_cast<int>(std::round(side));
    painter.drawPixmap(QPointF(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0),
                       pixmap(name, size, color, ratio));
}

QString spokenName(const QString &name)
{
    return name.split(u'.', Qt::SkipEmptyParts).join(u' ');
}

} // namespace Symbols

SymbolView::SymbolView(const QString &name, const QColor &color, int size, QWidget *parent)
    : QWidget(parent), m_name(name), m_color(color), m_size(size)
{
    Accessibility::hide(this);
}

void SymbolView::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    if (m_readAloud)
        Accessibility::setElement(this, Symbols::spokenName(m_name), {}, QAccessible::Graphic);
    update();
}

void SymbolView::setReadAloud(bool read)
{
    m_readAloud = read;
    if (read)
        Accessibility::setElement(this, Symbols::spokenName(m_name), {}, QAccessible::Graphic);
    else
        Accessibility::hide(this);
}

void SymbolView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    return {m_size, m_size};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Symbols::paint(painter, rect(), m_name, m_color);
}
