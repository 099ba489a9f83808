#include "MQTTPublisherRun.h"

#include "HMIService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kExactDoubleLimit = MQTTPayloadWriter::kExactDoubleLimit;

} // namespace

MQTTPublisherRun::MQTTPublisherRun(int groupId, int publishMode, int cycleTime, int qos, bool retain,
                                   const QString &topic, const QList<MQTTTagEntry> &entries)
    : QMQTT::Message(quint16(groupId), topic, QByteArray(), quint8(qos), retain)
    , m_groupId(groupId)
    , m_publishMode(publishMode)
    , m_cycleTime(cycleTime)
    , m_entries(entries)
    , m_writer(entries)
    , m_values(std::size_t(entries.size()))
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
    for (int i = 0; i < m_entries.size(); ++i) {
        const MQTTTagEntry &entry = m_entries.at(i);
        QVariant &value = m_values[std::size_t(i)];
        if (all || m_pending.contains(entry.entryId))
            value = read(entry.tagId);
        else
            value = QVariant();
    }
    if (!all)
        m_pending.clear();
    // The last payload's buffer, this message's alone once the message lets
    // go of it (a copy waiting in the client's outbox keeps its own text).
    QByteArray text = payload();
    setPayload(QByteArray());
    text.reserve(qMax(text.capacity(), 64));   // kept through the truncation
    text.truncate(0);
    if (!m_writer.write(m_values, text))
        text = generalPayload();
    setPayload(text);
    return !text.isEmpty();
}

QByteArray MQTTPublisherRun::generalPayload() const
{
    // The members are gathered as variants and turned into JSON once: a
    // JSON object changed member by member is rebuilt at every change.
    QVariantMap tree;
    for (int i = 0; i < m_entries.size(); ++i) {
        const QVariant &value = m_values[std::size_t(i)];
        if (!value.isValid())
            continue;
        const MQTTTagEntry &entry = m_entries.at(i);
        insertValue(entry.parts.constBegin(), entry.parts.constEnd(), tree, jsonOf(value).toVariant());
    }
    return QJsonDocument(QJsonObject::fromVariantMap(tree)).toJson(QJsonDocument::Compact);
}

void MQTTPublisherRun::addPublishTag(int entryId)
{
    for (const MQTTTagEntry &entry : qAsConst(m_entries)) {
        if (entry.entryId == entryId)
            m_pending.append(entryId);
    }
}

void MQTTPublisherRun::insertValue(const MQTTTagEntry::Part *part, const MQTTTagEntry::Part *end,
                                   QVariantMap &object, const QVariant &value)
{
    if (part == end)
        return;
    const bool descend = part + 1 != end;
    // Members change where they are: each is held once (data() copies
    // nothing), so no level is copied for every entry placed into it.
    QVariant &member = object[part->key];
    if (!part->hasIndex()) {
        if (!descend) {
            member = value;
            return;
        }
        // Descend into an object; anything else is replaced by a new one.
        if (member.userType() != QMetaType::QVariantMap)
            member = QVariantMap();
        insertValue(part + 1, end, *static_cast<QVariantMap *>(member.data()), value);
        return;
    }
    const int index = part->index;
    QVariant kept;   // an object member: it becomes the element descended into
    if (member.userType() != QMetaType::QVariantList) {
        if (descend && member.userType() == QMetaType::QVariantMap)
            kept = member;
        member = QVariantList();
    }
    QVariantList &array = *static_cast<QVariantList *>(member.data());
    if (!descend) {
        while (array.size() < index + 1)
            array.append(QVariant::fromValue(nullptr));
        array[index] = value;
        return;
    }
    if (index < array.size()) {
        if (array.at(index).userType() != QMetaType::QVariantMap)
            array[index] = QVariantMap();
    } else {
        while (array.size() < index + 1)
            array.append(QVariantMap());
    }
    if (kept.isValid()) {
        array[index] = kept;
        kept = QVariant();
    }
    insertValue(part + 1, end, *static_cast<QVariantMap *>(array[index].data()), value);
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
    case QMetaType::Float:
        return MQTTPayloadWriter::widenFloat(value.toFloat());
    default:
        return QJsonValue::fromVariant(value);
    }
}
