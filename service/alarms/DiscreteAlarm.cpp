/*
 * Tests the alarm and acknowledge bits of a tag's word, and stores or compares the alarm's
 * definition; both bit tests go through bitSet.
 */
#include "DiscreteAlarm.h"

#include <QDataStream>

bool DiscreteAlarm::bitSet(quint16 word, quint8 bit)
{
    // The range test must come first: kNoBit is 255, and shifting by that much is undefined. Word
    // 0x0005 has bits 0 and 2 set.
    return bit < 16 && (word >> bit) & 1u;
}

bool DiscreteAlarm::isOn(quint16 word) const
{
    const bool set = bitSet(word, bit);
    // A trigger value outside the enum acts as WhileClear. With kNoBit the bit reads as not set,
    // which a clear trigger turns into on, so callers must leave such alarms out.
    return (trigger == WhileSet || trigger == WhileSetFromStart) ? set : !set;
}

bool DiscreteAlarm::isAcknowledged(quint16 word) const
{
    return ackBit != kNoBit && bitSet(word, ackBit);
}

QDataStream &operator<<(QDataStream &out, const DiscreteAlarm &alarm)
{
    out << alarm.id << alarm.text << alarm.classId << alarm.tagId << alarm.bit << alarm.secondText
        << alarm.groupId << alarm.gradeId << alarm.managerValue1 << alarm.managerFlag
        << alarm.managerValue2 << alarm.ackBit << alarm.connectName << alarm.trigger;
    return out;
}

QDataStream &operator>>(QDataStream &in, DiscreteAlarm &alarm)
{
    in >> alarm.id >> alarm.text >> alarm.classId >> alarm.tagId >> alarm.bit >> alarm.secondText
        >> alarm.groupId >> alarm.gradeId >> alarm.managerValue1 >> alarm.managerFlag
        >> alarm.managerValue2 >> alarm.ackBit >> alarm.connectName >> alarm.trigger;
    return in;
}

bool DiscreteAlarm::operator==(const DiscreteAlarm &o) const
{
    return id == o.id && text == o.text && classId == o.classId && tagId == o.tagId && bit == o.bit
        && secondText == o.secondText && groupId == o.groupId && gradeId == o.gradeId
        && managerValue1 == o.managerValue1 && managerFlag == o.managerFlag
        && managerValue2 == o.managerValue2 && ackBit == o.ackBit && connectName == o.connectName
        && trigger == o.trigger;
}
