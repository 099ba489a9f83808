/*
 * Reads and writes alarm view settings as a flat run of key and value pairs. The reader holds one
 * configuration under construction: "classId" closes the previous one and starts the next from its
 * defaults, and the other keys fill in whichever is current. Values pass through a checked reader
 * that knows three kinds, the same ones the writer produces. The first bad pair stops the reading.
 */
#include "AlarmViewConfig.h"

#include "BoundedStream.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QVariant>

namespace {

// A QVariant of the kinds the stream holds (int, text, text list), read with
// checked counts; other kinds count as damage, since Qt's own reader trusts
// the counts it finds.
bool readValue(QDataStream &in, QVariant *value)
{
    // A stored QVariant begins with its type number and a null flag. The flag is read only to step
    // past it and does not affect the value.
    quint32 type = 0;
    quint8 isNull = 0;
    in >> type >> isNull;
    if (in.status() != QDataStream::Ok)
        return false;
    switch (type) {
    case QMetaType::Int: {
        int v = 0;
        if (!BoundedStream::readOne(in, &v))
            return false;
        *value = v;
        return true;
    }
    case QMetaType::QString: {
        QString v;
        if (!BoundedStream::readOne(in, &v))
            return false;
        *value = v;
        return true;
    }
    case QMetaType::QStringList: {
        QStringList v;
        if (!BoundedStream::readOne(in, &v))
            return false;
        *value = v;
        return true;
    }
    default:
        // The length of an unknown kind cannot be told, so there is no way to skip it and find the
        // next key; the stream has to fail here.
        return BoundedStream::fail(in);
    }
}

} // namespace

AlarmViewConfig AlarmViewConfig::forItemClass(int itemClassId)
{
    AlarmViewConfig c;
    c.itemClassId = itemClassId;
    c.alarmMode = itemClassId == kAlarmBarClassId ? 2 : 0;
    return c;
}

bool AlarmViewConfig::operator==(const AlarmViewConfig &o) const
{
    return itemClassId == o.itemClassId && viewId == o.viewId && alarmMode == o.alarmMode
        && alarmClasses == o.alarmClasses && alarmLogId == o.alarmLogId && alarmSortMode == o.alarmSortMode;
}

QList<AlarmViewConfig> AlarmViewConfig::readStream(const QByteArray &bytes, bool *damaged)
{
    QList<AlarmViewConfig> views;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    bool open = false;
    bool ok = true;
    AlarmViewConfig current;
    while (ok && !in.atEnd()) {
        QString key;
        QVariant value;
        ok = BoundedStream::readOne(in, &key) && readValue(in, &value);
        // A key this reader does not know is harmless, because its value has been consumed by now
        // and the next pair starts in the right place.
        if (!ok)
            break;
        if (key == QLatin1String("classId")) {
            if (open)
                views.append(current);
            // Starting from fresh defaults keeps the last configuration's values out of this one.
            // It also discards anything set by pairs that came before the first "classId".
            current = forItemClass(value.toInt());
            open = true;
        } else if (key == QLatin1String("Id")) {
            current.viewId = value.toInt();
        } else if (key == QLatin1String("alarmMode")) {
            current.alarmMode = value.toInt();
        } else if (key == QLatin1String("alarmClasses")) {
            current.alarmClasses = value.toStringList();
        } else if (key == QLatin1String("alarmLogId")) {
            current.alarmLogId = value.toInt();
        } else if (key == QLatin1String("alarmSortMode")) {
            current.alarmSortMode = value.toInt();
        }
    }
    // No further "classId" closes the last configuration, so it is added here. After damage it is
    // dropped as incomplete: a fault inside the third leaves two.
    if (open && ok)
        views.append(current);
    if (damaged)
        *damaged = !ok;
    return views;
}

QByteArray AlarmViewConfig::writeStream(const QList<AlarmViewConfig> &views)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const AlarmViewConfig &v : views) {
        // "classId" has to be written first, since reading it resets all the other fields.
        out << QStringLiteral("classId") << QVariant(v.itemClassId) << QStringLiteral("Id") << QVariant(v.viewId)
            << QStringLiteral("alarmMode") << QVariant(v.alarmMode) << QStringLiteral("alarmClasses")
            << QVariant(v.alarmClasses) << QStringLiteral("alarmLogId") << QVariant(v.alarmLogId)
            << QStringLiteral("alarmSortMode") << QVariant(v.alarmSortMode);
    }
    return bytes;
}
