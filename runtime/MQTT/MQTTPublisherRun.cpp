#include "MQTTPublisherRun.h"

#include "HMIService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cstdlib>

namespace {

constexpr qint64 kExactDoubleLimit = qint64(1) << 53;

} // namespace

MQTTPublisherRun::MQTTPublisherRun(int groupId, int publishMode, int cycleTime, int qos, bool retain,
                                   const QString &topic, const QList<MQTTTagEntry> &entries)
    : QMQTT::Message(quint16(groupId), topic, QByteArray(), quint8(qos), retain)
    , m_groupId(groupId)
    , m_publishMode(publishMode)
    , m_cycleTime(cycleTime)
    , m_entries(entries)
{
}

bool MQTTPublisherRun::advance(int milliseconds)
{
    if (m_publishMode != kCyclicMode)
        return false;
    m_elapsed += milliseconds;
    if (qint64(m_elapsed) <= qint64(m_cycleTime) * 1000)
        return false;
    m_elapsed = 0;
    return true;
}

bool MQTTPublisherRun::buildPayload(bool all)
{
    HMIService *service = HMIService::getHMIService();
    return buildPayload(all, [service](int tagId) { return service ? service->tagValue(tagId) : QVariant(); });
}

bool MQTTPublisherRun::buildPayload(bool all, const MQTTTagReader &read)
{
    QJsonObject object;
    for (const MQTTTagEntry &entry : qAsConst(m_entries)) {
        if (!all && !m_pending.contains(entry.entryId))
            continue;
        const QVariant value = read(entry.tagId);
        if (!value.isValid())
            continue;
        insertValue(entry.parts.constBegin(), entry.parts.constEnd(), object, jsonOf(value));
    }
    if (!all)
        m_pending.clear();
    m_payloadMap = object;
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (text.isEmpty())
        return false;
    setPayload(text);
    return true;
}

void MQTTPublisherRun::addPublishTag(int entryId)
{
    for (const MQTTTagEntry &entry : qAsConst(m_entries)) {
        if (entry.entryId == entryId)
            m_pending.append(entryId);
    }
}

void MQTTPublisherRun::insertValue(const MQTTTagEntry::Part *part, const MQTTTagEntry::Part *end,
                                   QJsonObject &object, const QJsonValue &value)
{
    if (part == end)
        return;
    const QString &key = part->key;
    const int index = part->index;
    // The member leaves the object while it changes: held once, it changes in
    // place instead of being copied for every entry placed into it.
    QJsonValue member = object.take(key);
    QJsonArray array;
    if (part->hasIndex() && member.isArray())
        array = member.toArray();
    QJsonValue placed = value;
    if (part + 1 != end) {
        // Descend into what the member holds when it is an object (or the
        // indexed element is); anything else is replaced by a new object.
        QJsonObject child;
        if (member.isObject()) {
            child = member.toObject();
        } else if (index >= 0 && index < array.size() && array.at(index).isObject()) {
            child = array.at(index).toObject();
            array.replace(index, QJsonValue());
        }
        member = QJsonValue();
        insertValue(part + 1, end, child, value);
        placed = child;
    }
    member = QJsonValue();
    if (!part->hasIndex()) {
        object.insert(key, placed);
        return;
    }
    const QJsonValue filler = part + 1 != end ? QJsonValue(QJsonObject()) : QJsonValue(QJsonValue::Null);
    while (array.size() < index + 1)
        array.append(filler);
    array.replace(index, placed);
    object.insert(key, array);
}

QJsonValue MQTTPublisherRun::jsonOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::LongLong: {
        const qint64 number = value.toLongLong();
        if (number > kExactDoubleLimit || number < -kExactDoubleLimit)
            return QString::number(number);
        return double(number);
    }
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        if (number > quint64(kExactDoubleLimit))
            return QString::number(number);
        return double(number);
    }
    case QMetaType::Float: {
        char text[32];
        const std::to_chars_result end = std::to_chars(text, text + sizeof(text) - 1, value.toFloat());
        *end.ptr = '\0';
        return std::strtod(text, nullptr);
    }
    default:
        return QJsonValue::fromVariant(value);
    }
}
