#ifndef SCRIPTNUMBERFORMAT_H
#define SCRIPTNUMBERFORMAT_H

#include "TagDataType.h"

#include <QScriptValue>
#include <QString>

// How a script function turns a script value into the argument text of its
// tag function: by the data type of the tag that receives the result.
class ScriptNumberFormat
{
public:
    // The text, or false when the function must do nothing (a negative
    // number for an unsigned 32-bit tag). `textGroup`: text and date-time
    // tags take the value's text (only where the value is written as such).
    static bool format(const QScriptValue &value, TagDataType resultType, bool textGroup, QString *text);
};

#endif
