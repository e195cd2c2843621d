#include "views/components/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ScreenFit {

QSize availableSize(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableSize() : QSize();
}

QSize bounded(const QSize &wanted, const QWidget *widget)
{
    const QSize room = availableSize(widget);
    return room.isValid() ? wanted.boundedTo(room) : wanted;
}

} // namespace ScreenFit
