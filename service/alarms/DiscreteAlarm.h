#ifndef DISCRETEALARM_H
#define DISCRETEALARM_H

#include <QString>

class QDataStream;

// One discrete alarm of the project: one bit of a word tag, with an optional
// acknowledge bit of the same tag set by the controller. Event id 2·id+1.
class DiscreteAlarm
{
public:
    static constexpr quint8 kNoBit = 255;

    enum Trigger : quint8 {
        WhileSet = 0,             // alarm while the bit is 1
        WhileClear = 1,           // alarm while the bit is 0
        WhileClearFromStart = 2,  // as WhileClear, also raised when first seen already 0
        WhileSetFromStart = 3     // as WhileSet, also raised when first seen already 1
    };

    qint32 id = 0;
    QString text;
    qint32 classId = 0;
    qint32 tagId = 0;
    quint8 bit = kNoBit;          // kNoBit: never evaluated
    QString secondText;
    qint32 groupId = 0;
    qint32 gradeId = 0;
    // Fields 9 to 11 of the record belong to the alarm manager.
    qint32 managerValue1 = 0;
    quint8 managerFlag = 0;
    qint32 managerValue2 = 0;
    quint8 ackBit = kNoBit;       // kNoBit: no acknowledge bit
    QString connectName;
    quint8 trigger = WhileSet;

    // What the alarm manager reads: the help text, and the tag (above 0) and
    // bit that the live alarm views clear on raising and set on
    // acknowledgement. `ackBit` above is the controller's own acknowledge bit
    // in the alarm's tag, a different thing.
    const QString &infoText() const { return secondText; }
    int ackTagId() const { return managerValue1; }
    int ackTagBit() const { return managerFlag; }

    // The alarm condition for a word value of the tag.
    bool isOn(quint16 word) const;
    // The acknowledge bit is set in the word (never without an acknowledge bit).
    bool isAcknowledged(quint16 word) const;
    // Bit `bit` of a 16-bit word; false for a bit past the word.
    static bool bitSet(quint16 word, quint8 bit);

    // Every stored field equal.
    bool operator==(const DiscreteAlarm &o) const;
    bool operator!=(const DiscreteAlarm &o) const { return !(*this == o); }
};

QDataStream &operator<<(QDataStream &out, const DiscreteAlarm &alarm);
QDataStream &operator>>(QDataStream &in, DiscreteAlarm &alarm);

#endif
