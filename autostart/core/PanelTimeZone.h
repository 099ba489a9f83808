#ifndef PANELTIMEZONE_H
#define PANELTIMEZONE_H

#include <QtCore/QString>

// The panel's time zone as the supervisor reads it: the project's
// `TimeZone` while "TimeZoneEnable" holds, else what "/etc/timezone" names.
// The main widget puts it in force at start; the loader hands it to every
// runtime it starts, so both programs keep one zone.
class PanelTimeZone
{
public:
    PanelTimeZone() = delete;

    // The zone "/etc/timezone" names (TZ='...'), blanks removed; "UTC"
    // when it names none.
    static QString fromTimezoneFile();
    // The zone the panel runs in: `TimeZone` of the project's runtime.ini
    // when that file holds it and "TimeZoneEnable" is set, else the file's.
    // `fromFile` tells which (the main widget stores the file's then).
    static QString configured(bool *fromFile = nullptr);
};

#endif
