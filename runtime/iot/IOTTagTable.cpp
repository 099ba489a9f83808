/*
 * Holds the IoT tags by id together with their upload periods, under one lock. Loading fills the
 * table, subscribing sets the periods, and an uploader fetches copies of the subscribed tags and
 * stores its results back. A generation number rises when tags are added or a subscription
 * changes, so the uploader can tell cheaply whether its copies are out of date.
 */
#include "IOTTagTable.h"

#include "UtilsHelper.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>

int IOTTagTable::load(const QByteArray &list, QByteArray *entries)
{
    QDataStream in(list);
    in.setVersion(QDataStream::Qt_4_8);
    in.setByteOrder(QDataStream::LittleEndian);
    int count = 0;
    const qint64 now = UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch();
    QMutexLocker locker(&m_lock);
    while (!in.atEnd()) {
        IOTTagInfo entry;
        qint8 type = 0;
        in >> entry.id >> entry.name >> type >> entry.elementSize;
        // An entry cut short ends the load; the whole entries before it stay in the table and in
        // the count.
        if (in.status() != QDataStream::Ok)
            break;
        entry.dataType = quint8(type);
        entry.nameBytes = entry.name.toLocal8Bit();
        if (entries)
            entry.appendListEntry(entries);
        // Repeated ids are counted and listed too, but the first entry in the table stands, along
        // with its period. Three entries, two of them with the same new id, return 3 and add two
        // tags.
        ++count;
        if (!m_tags.contains(entry.id)) {
            // The first upload period is measured from the load, not from the epoch.
            entry.lastUploadMs = now;
            m_tags.insert(entry.id, entry);
            ++m_generation;
        }
    }
    return count;
}

bool IOTTagTable::contains(int id) const
{
    QMutexLocker locker(&m_lock);
    return m_tags.contains(id);
}

int IOTTagTable::dataType(int id) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_tags.constFind(id);
    // A stored type is 0 to 255, so -1 cannot be mistaken for one.
    return it == m_tags.cend() ? -1 : it->dataType;
}

QVector<IOTTagInfo> IOTTagTable::subscribe(const QVector<QPair<qint32, qint32>> &periods,
                                           const std::function<QVariant(qint32)> &valueOf, qint64 stampMs)
{
    // The tag store has a lock of its own: its values are read first.
    QHash<qint32, QVariant> values;
    for (const auto &period : periods) {
        if (period.second != 0 && contains(period.first))
            values.insert(period.first, valueOf(period.first));
    }
    QMutexLocker locker(&m_lock);
    ++m_generation;
    // A new subscription replaces the old one: if tag 5 had a period and the request names just
    // tag 7, tag 5 ends at 0. If an id comes twice, its last period counts.
    for (IOTTagInfo &entry : m_tags)
        entry.periodMs = 0;
    for (const auto &period : periods) {
        const auto it = m_tags.find(period.first);
        if (it != m_tags.end())
            it->periodMs = period.second;
    }
    QVector<IOTTagInfo> entries;
    for (IOTTagInfo &entry : m_tags) {
        if (entry.periodMs == 0)
            continue;
        const auto value = values.constFind(entry.id);
        // A tag that got no reading above keeps its earlier value and stamp.
        if (value != values.cend()) {
            entry.value = *value;
            entry.stampMs = stampMs;
        }
        entries.append(entry);
    }
    return entries;
}

void IOTTagTable::unsubscribe(const QVector<qint32> &ids)
{
    QMutexLocker locker(&m_lock);
    ++m_generation;
    for (const qint32 id : ids) {
        const auto it = m_tags.find(id);
        if (it != m_tags.end())
            it->periodMs = 0;
    }
}

bool IOTTagTable::subscribedSince(quint64 *generation, QVector<IOTTagInfo> *out) const
{
    QMutexLocker locker(&m_lock);
    // With nothing changed, `out` is left as it was and the caller can go on with the copies it
    // has.
    if (*generation == m_generation)
        return false;
    *generation = m_generation;
    out->clear();
    for (const IOTTagInfo &entry : m_tags) {
        if (entry.periodMs != 0)
            out->append(entry);
    }
    // The entries are copies by now, so the sort need not hold up other users of the table.
    locker.unlock();
    std::sort(out->begin(), out->end(), [](const IOTTagInfo &a, const IOTTagInfo &b) { return a.id < b.id; });
    return true;
}

void IOTTagTable::storeUpload(const IOTTagInfo &entry)
{
    QMutexLocker locker(&m_lock);
    const auto it = m_tags.find(entry.id);
    if (it == m_tags.end())
        return;
    // The entry is a copy that may be older than the latest subscription, so the table's period
    // wins: a tag unsubscribed during the upload stays at 0. The generation is left alone, as the
    // set of subscribed tags is the same.
    const qint32 period = it->periodMs;
    *it = entry;
    it->periodMs = period;
}

QList<int> IOTTagTable::projectTagIds()
{
    QList<int> ids;
    QFile file(QStringLiteral(":/IOTtag.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    // No byte order is set, so the ids are read big-endian, unlike the list in load. A missing
    // resource gives an empty list.
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_8);
    while (!in.atEnd()) {
        qint32 id = 0;
        in >> id;
        if (in.status() != QDataStream::Ok)
            break;
        ids.append(id);
    }
    return ids;
}

int IOTTagTable::size() const
{
    QMutexLocker locker(&m_lock);
    return m_tags.size();
}
