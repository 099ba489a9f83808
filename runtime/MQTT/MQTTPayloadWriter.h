#ifndef MQTTPAYLOADWRITER_H
#define MQTTPAYLOADWRITER_H

#include "MQTTTagEntry.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <vector>

// Writes a publish group's compact JSON text straight from its tag values,
// members in ascending key order, byte for byte what QJsonDocument writes
// for the same object: no variant tree and no JSON object per message.
//
// It takes the groups whose paths are plain keys that never name a member
// twice nor both a value and an object ("a" beside "a/b"); for any other
// group (array indexes, overlapping paths) isUsable() is false and the
// group builds its object the general way. write() is false, and leaves
// `out` to be discarded, for a value of a kind it does not write (a list, a
// byte array, a text with a lone surrogate): the general way takes that one.
class MQTTPayloadWriter
{
public:
    // Integers past this (2^53) go as decimal text: a double would change them.
    static constexpr qint64 kExactDoubleLimit = qint64(1) << 53;

    MQTTPayloadWriter() = default;
    explicit MQTTPayloadWriter(const QList<MQTTTagEntry> &entries);

    bool isUsable() const { return m_usable; }

    // `values[i]` is entry i's value; an invalid one is left out, and an
    // object none of whose members has a value with it.
    bool write(const std::vector<QVariant> &values, QByteArray &out) const;

    // One value as the JSON writer writes it (appended to `out`); false for
    // a kind it does not write.
    static bool appendValue(const QVariant &value, QByteArray &out);
    static void appendDouble(double number, QByteArray &out);
    // Quoted and escaped; false for a lone surrogate.
    static bool appendString(const QString &text, QByteArray &out);
    // A single-precision float as the double of its own shortest text.
    static double widenFloat(float number);

private:
    struct Node
    {
        QByteArray key;      // "name": as written
        int entry = -1;      // the entry whose value this member is; -1: an object
        int firstChild = 0;  // an object's members, in order, in m_nodes
        int childCount = 0;
    };

    // Writes the members of nodes [first, first + count); false for a value
    // it does not write. `written` tells whether any member was written.
    bool writeMembers(int first, int count, const std::vector<QVariant> &values, QByteArray &out,
                      bool *written) const;

    std::vector<Node> m_nodes;   // m_nodes[0] is the top object
    bool m_usable = false;
};

#endif
