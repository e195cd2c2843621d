#pragma once

class QCalendarWidget;

/// Gives a calendar the application's look in place of Qt's stock one: every day of the month in the text
/// colour (no red weekends), the weekday names and the days of the neighbouring months in the secondary
/// colour, and a plain navigation bar whose month, year and arrows (the program's chevrons) are in the
/// window's text colour. Call once, after the calendar has its palette.
void applyCalendarLook(QCalendarWidget *calendar);
