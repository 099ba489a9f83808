#ifndef CALENDARLINEEDIT_H
#define CALENDARLINEEDIT_H

// Stand-in for the calendar input field until it is built: only the release hook the main
// window's destructor calls.
class CalendarLineEdit
{
public:
    CalendarLineEdit() = delete;

    static void releaseSharedObjects() {}
    // Puts the shared calendar into the language in use (none yet).
    static void retranslateCalendar() {}
};

#endif
