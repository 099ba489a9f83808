/*
 * Reads script arrays as bytes and appends a CRC or sum computed over those bytes to the same
 * array.
 */
#include "ScriptUtilities.h"

#include "DataChecker.h"

#include <QScriptValueIterator>

QByteArray ScriptUtilities::bytesOf(const QScriptValue &array)
{
    QByteArray bytes;
    if (!array.isArray())
        return bytes;
    QScriptValueIterator it(array);
    while (it.hasNext()) {
        it.next();
        // The iterator also visits "length", which is a number and would otherwise be taken as a
        // byte.
        if (it.flags() & QScriptValue::SkipInEnumeration)
            continue;
        if (!it.value().isNumber())
            break;
        // Wraps instead of clamping: 300 gives 44 and -1 gives 255.
        bytes.append(char(it.value().toUInt16() & 0xFF));
    }
    return bytes;
}

void ScriptUtilities::addCrc16(QScriptValue array)
{
    if (!array.isArray())
        return;
    const QByteArray bytes = bytesOf(array);
    const int crc = DataChecker::crc16(bytes.constData(), unsigned(bytes.size()));
    // Counts the bytes read, not the array's length: in [1, 2, "x"] the CRC goes to indexes 2 and
    // 3.
    const quint32 n = quint32(bytes.size());
    array.setProperty(n, QScriptValue(crc & 0xFF));
    array.setProperty(n + 1, QScriptValue((crc >> 8) & 0xFF));
}

void ScriptUtilities::addCheckSum(QScriptValue array)
{
    if (!array.isArray())
        return;
    const QByteArray bytes = bytesOf(array);
    array.setProperty(quint32(bytes.size()), QScriptValue(DataChecker::sum(bytes.constData(), unsigned(bytes.size()))));
}
