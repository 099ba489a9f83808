/*
 * Formats a script value by the type of the receiving tag; types without a rule of their own are
 * cut to a signed 32-bit integer.
 */
#include "ScriptNumberFormat.h"

bool ScriptNumberFormat::format(const QScriptValue &value, TagDataType resultType, bool textGroup, QString *text)
{
    if (!value.isNumber()) {
        *text = value.toString();
        return true;
    }
    switch (resultType) {
    case TagType_Float:
    // Precision -1 means six significant digits: 1234567 becomes 1.23457e+06.
    case TagType_Double:
        *text = QStringLiteral("%1").arg(value.toNumber(), 0, 'g', -1);
        return true;
    case TagType_String:
    case TagType_DateTime:
    case TagType_WString:
        if (textGroup) {
            *text = value.toString();
            return true;
        }
        break;
    case TagType_UInt32:
    case TagType_UInt32Kind:
        // Tested on the text because toUInt32() would wrap -5 to 4294967291.
        if (value.toString().contains(QLatin1Char('-')))
            return false;
        *text = QString::number(value.toUInt32());
        return true;
    default:
        break;
    }
    *text = QString::number(value.toInt32());
    return true;
}
