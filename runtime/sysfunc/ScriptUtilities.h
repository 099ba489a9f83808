#ifndef SCRIPTUTILITIES_H
#define SCRIPTUTILITIES_H

#include <QByteArray>
#include <QScriptValue>

// Byte and word helpers of the scripts: byte arrays as scripts hold them
// (numbers, up to the first element that is not one, low byte of each),
// their CRC-16 and sum appended in place, swaps and splits of numbers.
class ScriptUtilities
{
public:
    // The bytes of a script array; empty for anything else.
    static QByteArray bytesOf(const QScriptValue &array);
    // Appends the Modbus RTU CRC-16, low byte first.
    static void addCrc16(QScriptValue array);
    static void addCheckSum(QScriptValue array);

    static quint32 swapByte(qint32 v) { return ((quint32(v) & 0xFFu) << 8) | ((quint32(v) >> 8) & 0xFFu); }
    static quint32 swapWord(qint32 v) { return ((quint32(v) & 0xFFFFu) << 16) | ((quint32(v) >> 16) & 0xFFFFu); }
    static quint32 lowByte(qint32 v) { return quint32(v) & 0xFFu; }
    static quint32 highByte(qint32 v) { return (quint32(v) >> 8) & 0xFFu; }
    static quint32 lowWord(qint32 v) { return quint32(v) & 0xFFFFu; }
    static quint32 highWord(qint32 v) { return quint32(v) >> 16; }
};

#endif
