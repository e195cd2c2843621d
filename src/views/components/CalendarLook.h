#pragma once

class QCalendarWidget;

/// Gives a calendar the application's look in place of Qt's stock one: every day in the text colour
/// (no red weekends), the weekday names in the secondary colour, and a plain navigation bar whose month
/// arrows are the program's chevrons in the window's text colour. Call once, after the calendar has its
/// palette.
void applyCalendarLook(QCalendarWidget *calendar);
