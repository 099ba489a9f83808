#ifndef ALARMTRANSLATE_H
#define ALARMTRANSLATE_H

#include <QString>

// The translation of an alarm text, class name or view text: keys that begin
// with "T_" are the screens' ("ScreenScene"), any other is the alarm views'
// ("AlarmView"). A text that no translator knows comes back empty, as screen
// texts do; one the project's catalogue translates to itself stays.
QString alarmTranslateText(const QString &text);

#endif
