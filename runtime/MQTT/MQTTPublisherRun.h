#ifndef MQTTPUBLISHERRUN_H
#define MQTTPUBLISHERRUN_H

#include "MQTTTagEntry.h"
#include "QMQTTMessage.h"

#include <QJsonObject>
#include <QList>
#include <QVariantMap>

// One publish group: its tags become one JSON object (compact, members in
// ascending key order), published to the group's topic. The group is the
// message it publishes: id, topic, QoS and retain flag are the group's.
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
    const QJsonObject &payloadMap() const { return m_payloadMap; }
    const QList<int> &pendingEntryIds() const { return m_pending; }

    // One tick of cyclic publishing: true when the group is due (its elapsed
    // time then starts again). Groups of another mode are never due.
    bool advance(int milliseconds);

    // Builds the object of every entry (all) or of the pending ones, which
    // are then forgotten; a tag without a value is left out. The compact
    // text becomes the payload; false (the previous payload kept) when it
    // cannot be written.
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
    int m_groupId = -1;
    int m_publishMode = 0;
    int m_cycleTime = 0;
    QList<MQTTTagEntry> m_entries;
    int m_elapsed = 0;
    QJsonObject m_payloadMap;
    QList<int> m_pending;
};

#endif
