#ifndef MQTTSUBSCRIBERRUN_H
#define MQTTSUBSCRIBERRUN_H

#include "MQTTTagEntry.h"
#include "QMQTTMessage.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>

// One subscription group: a topic filter ("+" one level, "#" the rest) and
// the tags that take their values from the JSON objects received on it.
class MQTTSubscriberRun : public QMQTT::Message
{
public:
    // Entries by name: two of one name are one, the later winning.
    MQTTSubscriberRun(int groupId, int qos, const QString &topicFilter, const QList<MQTTTagEntry> &entries);

    int groupId() const { return m_groupId; }
    const QString &topicFilter() const { return topic(); }
    const QMap<QString, MQTTTagEntry> &entries() const { return m_entries; }

    bool topicMatches(const QString &topic) const;
    static bool topicMatches(const QString &filter, const QString &topic);

    // Writes the values the payload holds to the group's tags, in ascending
    // entry name order. A payload that does not parse, or whose top level is
    // not an object, writes nothing; a path it lacks leaves its tag alone.
    void receivePayload(const QByteArray &payload);
    void receivePayload(const QByteArray &payload, const MQTTTagWriter &write);
    void applyMap(const QJsonObject &object, const MQTTTagWriter &write) const;
    // Follows the path through the object and writes what it finds there.
    static bool applyValue(const QVector<MQTTTagEntry::Part> &path, const QJsonObject &object, int tagId,
                           const MQTTTagWriter &write);

private:
    static bool matchLevels(const QStringList &filter, const QString &filterText, const QString &topic);

    int m_groupId;
    QStringList m_filterLevels;
    QMap<QString, MQTTTagEntry> m_entries;
};

#endif
