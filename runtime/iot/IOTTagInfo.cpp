/*
 * Turns tag values into the byte layout of the IoT frames and turns written bytes back into
 * values. The data type number picks the encoding in both directions. The switches here have to
 * agree with each other and with hasValueField, so a new data type needs a look at each of them.
 * The decoding side does not check lengths: writeWidth tells how many bytes decodeWrite needs.
 */
#include "IOTTagInfo.h"

#include "IOTBytes.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace {

// Reads sizeof(T) bytes without looking at the array's size, so the caller must have made sure
// they are there. The pointer needs no alignment.
template <typename T>
T takeTagNumber(const QByteArray &bytes)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(bytes.constData()));
}

} // namespace

bool IOTTagInfo::hasValueField(int dataType)
{
    return dataType >= 1 && dataType <= 14 && dataType != 12 && dataType != 13;
}

void IOTTagInfo::appendCounted(QByteArray *out, const QByteArray &bytes)
{
    // The count is 16 bits wide, so longer data is cut to 65,535 bytes; count and bytes then still
    // agree and the next field starts where a reader expects it.
    const int length = qMin(bytes.size(), 0xFFFF);
    appendLittleEndian<quint16>(out, quint16(length));
    out->append(bytes.constData(), length);
}

void IOTTagInfo::appendValue(QByteArray *out, int dataType, const QVariant &value)
{
    switch (dataType) {
    case 1: case 2:
        appendLittleEndian<quint16>(out, 1);
        out->append(char(quint8(value.toUInt())));
        break;
    case 3: case 4:
        appendLittleEndian<quint16>(out, 2);
        appendLittleEndian<quint16>(out, quint16(value.toUInt()));
        break;
    case 5: case 6:
        appendLittleEndian<quint16>(out, 4);
        // Going through a 64-bit integer lets both signed and unsigned 32-bit values through: -1
        // and 4294967295 both give FF FF FF FF.
        appendLittleEndian<quint32>(out, quint32(value.toLongLong()));
        break;
    case 7: {
        const float number = value.toFloat();
        quint32 bits = 0;
        // The bit pattern is copied into an integer so that the byte order can be set: 1.0 is
        // 0x3F800000 and goes out as 00 00 80 3F.
        std::memcpy(&bits, &number, sizeof bits);
        appendLittleEndian<quint16>(out, 4);
        appendLittleEndian<quint32>(out, bits);
        break;
    }
    case 8: {
        const double number = value.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        appendLittleEndian<quint16>(out, 8);
        appendLittleEndian<quint64>(out, bits);
        break;
    }
    case 9:
        appendLittleEndian<quint16>(out, 1);
        out->append(char(value.toUInt() != 0 ? 1 : 0));
        break;
    case 10: case 14:
        appendCounted(out, value.toString().toLocal8Bit());
        break;
    case 11: {
        // As many bytes as the text has characters.
        const QString text = value.toString();
        appendCounted(out, text.toLocal8Bit().left(text.size()));
        break;
    }
    default:
        break;
    }
}

// The value comes from the parameter, which hides the member of the same name, while the time
// stamp is the member's. For a two-byte name, type 3 and value 25 the entry takes 4 + 4 + 1 + 4 +
// 4 + 8 = 25 bytes: id, name, type, value, text, stamp.
void IOTTagInfo::appendRealTime(QByteArray *out, const QVariant &value) const
{
    appendLittleEndian<qint32>(out, id);
    appendCounted(out, nameBytes);
    out->append(char(dataType));
    appendValue(out, dataType, value);
    appendCounted(out, value.toString().toLocal8Bit());
    appendLittleEndian<qint64>(out, stampMs);
}

void IOTTagInfo::appendListEntry(QByteArray *out) const
{
    appendLittleEndian<qint32>(out, id);
    appendCounted(out, nameBytes);
    out->append(char(dataType));
    appendLittleEndian<quint16>(out, quint16(elementSize));
}

int IOTTagInfo::writeWidth(int dataType)
{
    switch (dataType) {
    case 1: case 2: case 9: return 1;
    case 3: case 4: return 2;
    case 5: case 6: case 7: return 4;
    case 8: return 8;
    case 10: case 11: case 14: return -1;
    default: return 0;   // no value field
    }
}

// For the fixed-width types `bytes` must hold at least writeWidth(dataType) bytes; text types take
// whatever is given. The type decides the sign: the byte FF is -1 for type 1 and 255 for type 2.
QVariant IOTTagInfo::decodeWrite(int dataType, const QByteArray &bytes)
{
    switch (dataType) {
    case 1: return int(qint8(bytes.at(0)));
    case 2: case 9: return uint(quint8(bytes.at(0)));
    case 3: return int(takeTagNumber<qint16>(bytes));
    case 4: return uint(takeTagNumber<quint16>(bytes));
    case 5: return int(takeTagNumber<qint32>(bytes));
    case 6: return uint(takeTagNumber<quint32>(bytes));
    case 7: {
        const quint32 bits = takeTagNumber<quint32>(bytes);
        float number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }
    case 8: {
        const quint64 bits = takeTagNumber<quint64>(bytes);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }
    case 10: case 14: return QString::fromLocal8Bit(bytes);
    // Text in another format gives an invalid QDateTime.
    case 11: return QDateTime::fromString(QString::fromLocal8Bit(bytes), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default: return QVariant();
    }
}
