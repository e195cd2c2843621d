#include "views/components/CalendarLook.h"

#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QSpinBox>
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
    const QPalette palette = calendar->palette();
    QTextCharFormat day;
    day.setForeground(Style::color(StyleColor::Primary, palette));
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday)
        calendar->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(weekday), day);
    QTextCharFormat header;
    header.setForeground(Style::color(StyleColor::Secondary, palette));
    header.setFont(Style::font(TextStyle::Caption));
    calendar->setHeaderTextFormat(header);

    // Days of the months before and after, which a click also picks, in the secondary colour rather than
    // Qt's disabled one.
    QPalette days = calendar->palette();
    days.setColor(QPalette::Disabled, QPalette::Text, Style::color(StyleColor::Secondary, palette));
    calendar->setPalette(days);

    // Qt paints the bar in the selection colour; here it sits on the popover's own background.
    if (auto *bar = calendar->findChild<QWidget *>(u"qt_calendar_navigationbar"_s)) {
        bar->setAutoFillBackground(false);
        bar->setBackgroundRole(QPalette::Window);
        // The month and year buttons take their title colour from the selected-text role, meant for
        // Qt's blue bar, at every paint, and fall back to the bar's palette after a hover: the bar's
        // selected text is the window's text.
        QPalette titles = bar->palette();
        titles.setColor(QPalette::HighlightedText, palette.color(QPalette::WindowText));
        bar->setPalette(titles);
        // The year's field selects its digits when it opens: those keep the selection's own text colour.
        if (auto *year = bar->findChild<QSpinBox *>()) {
            QPalette field = year->palette();
            field.setColor(QPalette::HighlightedText, palette.color(QPalette::HighlightedText));
            year->setPalette(field);
        }
    }
    const QColor arrows = palette.color(QPalette::WindowText);
    const qreal ratio = calendar->devicePixelRatioF();
    if (auto *previous = calendar->findChild<QToolButton *>(u"qt_calendar_prevmonth"_s))
        previous->setIcon(chevron(u"chevron.left"_s, arrows, ratio));
    if (auto *next = calendar->findChild<QToolButton *>(u"qt_calendar_nextmonth"_s))
        next->setIcon(chevron(u"chevron.right"_s, arrows, ratio));
}
