#ifndef MQTTPUBLISHERRUN_H
#define MQTTPUBLISHERRUN_H

#include "MQTTPayloadWriter.h"
#include "MQTTTagEntry.h"
#include "QMQTTMessage.h"

#include <QJsonValue>
#include <QList>
#include <QVariantMap>

#include <vector>

// One publish group: its tags become one JSON object (compact, members in
// ascending key order), published to the group's topic. The group is the
// message it publishes: id, topic, QoS and retain flag are the group's.
//
// A group of plain paths has its text written straight from the values
// (MQTTPayloadWriter) into the buffer of the payload before, which the
// client copied out when it published it: a publication allocates nothing
// once that buffer has grown. Any other group, or a value of another kind,
// builds the JSON object the general way, to the same text.
class MQTTPublisherRun : public QMQTT::Message
{
public:
    static constexpr int kCyclicMode = 1;

    MQTTPublisherRun(int groupId, int publishMode, int cycleTime, int qos, bool retain, const QString &topic,
                     const QList<MQTTTagEntry> &entries);

    int groupId() const { return m_groupId; }
    int publishMode() const { return m_publishMode; }
    int cycleTime() const { return m_cycleTime; }
    const QList<MQTTTagEntry> &entries() const { return m_entries; }
    // Whether the payload is written straight from the values.
    bool writesDirectly() const { return m_writer.isUsable(); }
    const QList<int> &pendingEntryIds() const { return m_pending; }

    // One tick of cyclic publishing: true when the group is due (its elapsed
    // time then starts again). Groups of another mode are never due.
    bool advance(int milliseconds);

    // Builds the object of every entry (all) or of the pending ones, which
    // are then forgotten; a tag without a value is left out. The compact
    // text becomes the payload; false (an empty payload) when it cannot be
    // written.
    bool buildPayload(bool all);
    bool buildPayload(bool all, const MQTTTagReader &read);
    // Marks every entry with this entry id (not a tag id) for the next
    // partial publication.
    void addPublishTag(int entryId);

    // Puts `value` (a JSON value as a variant) into `object` along the path
    // from `part` to `end`; objects are variant maps, arrays variant lists.
    static void insertValue(const MQTTTagEntry::Part *part, const MQTTTagEntry::Part *end, QVariantMap &object,
                            const QVariant &value);
    // A tag value as JSON: integers beyond 2^53 as decimal text (a double
    // would change them), single-precision floats at their own shortest text.
    static QJsonValue jsonOf(const QVariant &value);

private:
    // The text the general way: a variant tree of m_values made a JSON object.
    QByteArray generalPayload() const;

    int m_groupId = -1;
    int m_publishMode = 0;
    int m_cycleTime = 0;
    QList<MQTTTagEntry> m_entries;
    MQTTPayloadWriter m_writer;
    // This publication's value of each entry; invalid where it is left out.
    std::vector<QVariant> m_values;
    int m_elapsed = 0;
    QList<int> m_pending;
};

#endif
