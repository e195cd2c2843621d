#include "views/components/CalendarLook.h"

#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QTextCharFormat>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int arrowSize = 12;

QIcon chevron(const QString &name, const QColor &color, qreal devicePixelRatio)
{
    return QIcon(Symbols::pixmap(name, arrowSize, color, devicePixelRatio));
}

} // namespace

void applyCalendarLook(QCalendarWidget *calendar)
{
    const QPalette &palette = calendar->palette();
    QTextCharFormat day;
    day.setForeground(Style::color(StyleColor::Primary, palette));
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday)
        calendar->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(weekday), day);
    QTextCharFormat header;
    header.setForeground(Style::color(StyleColor::Secondary, palette));
    header.setFont(Style::font(TextStyle::Caption));
    calendar->setHeaderTextFormat(header);

    // Qt paints the bar in the selection colour; here it sits on the popover's own background.
    if (auto *bar = calendar->findChild<QWidget *>(u"qt_calendar_navigationbar"_s)) {
        bar->setAutoFillBackground(false);
        bar->setBackgroundRole(QPalette::Window);
        for (auto *button : bar->findChildren<QToolButton *>())
            button->setForegroundRole(QPalette::WindowText);
    }
    const QColor arrows = palette.color(QPalette::WindowText);
    const qreal ratio = calendar->devicePixelRatioF();
    if (auto *previous = calendar->findChild<QToolButton *>(u"qt_calendar_prevmonth"_s))
        previous->setIcon(chevron(u"chevron.left"_s, arrows, ratio));
    if (auto *next = calendar->findChild<QToolButton *>(u"qt_calendar_nextmonth"_s))
        next->setIcon(chevron(u"chevron.right"_s, arrows, ratio));
}
