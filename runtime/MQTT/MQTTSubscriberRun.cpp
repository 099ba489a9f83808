/*
 * Matches topics against a subscription filter and spreads a received JSON object over the group's
 * tags. receivePayload() parses the text, applyMap() goes through the entries and applyValue()
 * follows each path to its value. The receiving path does not look at the topic, so a caller has
 * to ask topicMatches() first.
 */
#include "MQTTSubscriberRun.h"

#include "HMICustomService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

MQTTSubscriberRun::MQTTSubscriberRun(int groupId, int qos, const QString &topicFilter,
                                     const QList<MQTTTagEntry> &entries)
    : QMQTT::Message(quint16(groupId), topicFilter, QByteArray(), quint8(qos))
    , m_groupId(groupId)
    , m_filterLevels(topicFilter.split(QLatin1Char('/'), Qt::SkipEmptyParts))
{
    for (const MQTTTagEntry &entry : entries)
        m_entries.insert(entry.name, entry);
}

bool MQTTSubscriberRun::topicMatches(const QString &topic) const
{
    return matchLevels(m_filterLevels, this->topic(), topic);
}

bool MQTTSubscriberRun::topicMatches(const QString &filter, const QString &topic)
{
    return matchLevels(filter.split(QLatin1Char('/'), Qt::SkipEmptyParts), filter, topic);
}

bool MQTTSubscriberRun::matchLevels(const QStringList &filter, const QString &filterText, const QString &topic)
{
    const QVector<QStringRef> levels = topic.splitRef(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Filter and topic advance level by level: "a/+" against "a/b" passes both levels and ends
    // with both used up. Empty levels were dropped on both sides, so "a//b" counts as "a/b".
    for (int i = 0;; ++i) {
        if (i == filter.size())
            return i == levels.size();
        const QString &level = filter.at(i);
        // Tested before the topic's length, so "a/#" also matches "a" itself. A "#" that is not
        // last matches only a topic spelled exactly like the filter.
        if (level == QLatin1String("#"))
            return i == filter.size() - 1 || filterText == topic;
        if (i >= levels.size())
            return false;
        if (level != QLatin1String("+") && levels.at(i) != level)
            return false;
    }
}

void MQTTSubscriberRun::receivePayload(const QByteArray &payload)
{
    receivePayload(payload, [](int tagId, const QVariant &value) { HMICustomService::setTagValue(tagId, value); });
}

void MQTTSubscriberRun::receivePayload(const QByteArray &payload, const MQTTTagWriter &write)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    // object() is empty for a top-level array, and applyMap() returns on an empty object.
    applyMap(document.object(), write);
}

void MQTTSubscriberRun::applyMap(const QJsonObject &object, const MQTTTagWriter &write) const
{
    if (object.isEmpty())
        return;
    for (const MQTTTagEntry &entry : m_entries)
        applyValue(entry.parts, object, entry.tagId, write);
}

bool MQTTSubscriberRun::applyValue(const QVector<MQTTTagEntry::Part> &path, const QJsonObject &object, int tagId,
                                   const MQTTTagWriter &write)
{
    QJsonObject level = object;
    // For a/b[1] in {"a":{"b":[4,7]}} the first pass makes a's object the level, the second takes
    // element 1 and writes 7.
    for (int i = 0; i < path.size(); ++i) {
        const MQTTTagEntry::Part &part = path.at(i);
        const auto member = level.constFind(part.key);
        if (member == level.constEnd())
            return false;
        QJsonValue value = member.value();
        if (part.hasIndex()) {
            const QJsonArray array = value.toArray();
            if (!value.isArray() || part.index >= array.size())
                return false;
            value = array.at(part.index);
        }
        if (i + 1 == path.size()) {
            write(tagId, value.toVariant());
            return true;
        }
        if (!value.isObject())
            return false;
        level = value.toObject();
    }
    return false;
}
