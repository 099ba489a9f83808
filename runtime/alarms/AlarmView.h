#ifndef ALARMVIEW_H
#define ALARMVIEW_H

// Stand-in for the alarm view item until it is built: only the release hook
// the main window's destructor calls.
class AlarmView
{
public:
    AlarmView() = delete;

    static void releaseStyleWidgets() {}
};

#endif
