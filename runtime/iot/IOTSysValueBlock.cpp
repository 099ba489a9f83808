/*
 * Keeps the module's state as one byte record, written field by field from pairs of name and text.
 * A table gives each name its offset, encoding and relay target; setValue finds the row, converts
 * the text, writes it in place and reports the target. The offsets are the layout itself, so
 * moving one changes what a reader of the bytes finds there.
 */
#include "IOTSysValueBlock.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace {

// The kind fixes the room a field takes: Byte 1, Word 2, DateTime 7, Text its capacity plus a
// length byte, FixedText just its capacity. A Secret has room in the layout, but nothing is
// written to it.
enum class Kind { Byte, Word, DateTime, Text, FixedText, Secret };

struct Field
{
    const char *key;
    // Counted from the start of the record. $GPS at 13 has its length byte there and its text in
    // 14 to 77, so $WiFiStatus can follow at 78; a larger capacity would run into the next field.
    int offset;
    Kind kind;
    int capacity;   // text bytes, without the length byte
    IOTSysValueBlock::Relay relay;
    bool clearWhole;   // the old value's length is not trusted: the whole field goes
};

using Relay = IOTSysValueBlock::Relay;

// In the order names are matched.
const Field kFields[] = {
    { "$SIMStatus", 11, Kind::Byte, 0, Relay::None, false },
    { "$SIMSignal", 12, Kind::Byte, 0, Relay::None, false },
    { "$IOTLoginStatus", 0, Kind::Byte, 0, Relay::None, false },
    { "$IOTLoginType", 2, Kind::Byte, 0, Relay::None, false },
    { "$IOTLoginTime", 3, Kind::DateTime, 0, Relay::None, false },
    { "$GPS", 13, Kind::Text, 64, Relay::None, false },
    { "$WiFiSignal", 79, Kind::Word, 0, Relay::None, false },
    { "$WiFiStatus", 78, Kind::Byte, 0, Relay::None, false },
    { "$WiFiMode", 81, Kind::Byte, 0, Relay::WiFi, false },
    { "$WiFiSwitch", 82, Kind::Byte, 0, Relay::WiFi, false },
    { "$WiFiEncryptmode", 83, Kind::Byte, 0, Relay::WiFi, false },
    { "$WiFiName", 212, Kind::FixedText, 128, Relay::WiFi, false },
    { "$WiFiPassword", 84, Kind::Secret, 128, Relay::WiFi, false },
    { "$SimNetworkMode", 1583, Kind::Text, 32, Relay::None, false },
    { "$SimModeID", 1616, Kind::Text, 32, Relay::None, false },
    { "$SimModeStatus", 1649, Kind::Text, 32, Relay::None, false },
    { "$APNName", 724, Kind::Text, 64, Relay::Apn, true },
    { "$APNAccount", 789, Kind::Text, 64, Relay::Apn, true },
    { "$APNPassword", 854, Kind::Secret, 64, Relay::Apn, true },
    { "$CloudWeb", 919, Kind::Text, 64, Relay::None, false },
    { "$CustomerService", 984, Kind::Text, 64, Relay::None, false },
    { "$SimNum", 1049, Kind::Text, 64, Relay::None, false },
    { "$SimSupplier", 1114, Kind::Text, 64, Relay::None, false },
    { "$SimCCID", 1179, Kind::Text, 64, Relay::None, false },
    { "$SimUsageFlow", 1244, Kind::Text, 64, Relay::None, false },
    { "$SimRemainFlow", 1309, Kind::Text, 64, Relay::None, false },
    { "$AccountBalance", 1374, Kind::Text, 64, Relay::None, false },
    { "$WebSystem", 1439, Kind::Text, 64, Relay::None, false },
    { "$Customer", 1504, Kind::Text, 64, Relay::None, false },
    { "$FlowStartTime", 1569, Kind::DateTime, 0, Relay::None, false },
    { "$FlowEndTime", 1576, Kind::DateTime, 0, Relay::None, false },
};

// Fills seven bytes: the year in two, then one each for month, day, hour, minute and second. The
// text has to match the format exactly, or the parse gives an invalid date-time.
void storeDateTime(char *at, const QString &value)
{
    const QDateTime time = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    qToLittleEndian<quint16>(quint16(time.date().year()), at);
    at[2] = char(time.date().month());
    at[3] = char(time.date().day());
    at[4] = char(time.time().hour());
    at[5] = char(time.time().minute());
    at[6] = char(time.time().second());
}

void storeText(char *at, const Field &field, const QString &value)
{
    // The old text is wiped so that a shorter one leaves no tail: "xy" over "abcdef" clears six
    // bytes, then writes 2, x, y. The quint8 cast stops a length above 127 from turning negative,
    // and the cap keeps the wipe inside the field.
    const int old = field.clearWhole ? field.capacity : qMin(int(quint8(at[0])), field.capacity);
    std::memset(at + 1, 0, size_t(old));
    const QByteArray bytes = value.toLocal8Bit().left(field.capacity);
    at[0] = char(bytes.size());
    std::memcpy(at + 1, bytes.constData(), size_t(bytes.size()));
}

} // namespace

IOTSysValueBlock::IOTSysValueBlock() : m_bytes(kBytes, '\0') {}

int IOTSysValueBlock::setValue(const QString &name, const QString &value, Relay *relay)
{
    for (const Field &field : kFields) {
        if (name != QLatin1String(field.key))
            continue;
        // data() detaches the array, so a copy taken earlier through bytes() keeps its old
        // contents.
        char *at = m_bytes.data() + field.offset;
        switch (field.kind) {
        case Kind::Byte: at[0] = char(value.toInt()); break;
        // Text that is no number is stored as 0. "300" is 0x012C and goes in as 2C 01.
        case Kind::Word: qToLittleEndian<quint16>(quint16(value.toInt()), at); break;
        case Kind::DateTime: storeDateTime(at, value); break;
        case Kind::Text: storeText(at, field, value); break;
        case Kind::FixedText: {
            // There is no length byte to mark the end, so the whole field is cleared first. A name
            // of 128 bytes or more fills it with no zero after it.
            std::memset(at, 0, size_t(field.capacity));
            const QByteArray bytes = value.toLocal8Bit().left(field.capacity);
            std::memcpy(at, bytes.constData(), size_t(bytes.size()));
            break;
        }
        case Kind::Secret:
            // Relayed to the setting items, never kept in a block that leaves the runtime.
            break;
        }
        // Reported for a Secret too: $WiFiPassword gives Relay::WiFi and returns 0 although the
        // record is unchanged.
        if (relay)
            *relay = field.relay;
        return 0;
    }
    if (relay)
        *relay = Relay::None;
    return -1;
}
