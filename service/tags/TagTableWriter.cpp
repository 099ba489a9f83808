/*
 * Writes a tag file in the order TagTableReader expects, keeping the tags as given because the
 * first of two with the same id or name wins on loading.
 */
#include "TagTableWriter.h"
#include "TagRecord.h"

#include "StreamVersion.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace {

template <typename T>
void writeTable(QDataStream &out, const QHash<int, T> &table)
{
    // QHash has no fixed order; sorting the ids makes the order of entries in the file repeatable.
    QList<int> ids = table.keys();
    std::sort(ids.begin(), ids.end());
    out << qint32(ids.size());
    for (int id : qAsConst(ids))
        out << qint32(id) << table.value(id);
}

} // namespace

bool TagTableWriter::writeTagTable(QIODevice &device, const QVector<TagDefinition> &tags,
                                   const QHash<int, TagLimit> &limits, const QHash<int, TagScaling> &scalings,
                                   int format, int rawBlockSize, bool withIndexTagId)
{
    if (!TagRecord::isKnownFormat(format) || !device.isWritable())
        return false;
    QDataStream out(&device);
    setProjectStreamVersion(out);
    out.setByteOrder(QDataStream::BigEndian);
    // The leading 0 is written for format 0 too, so an empty table stays readable: 0, 0, 0 is
    // format 0 with no tags.
    out << qint32(0) << qint32(format) << qint32(tags.size());
    for (const TagDefinition &definition : tags)
        out << TagRecord(definition, format, rawBlockSize, withIndexTagId);
    writeTable(out, limits);
    writeTable(out, scalings);
    return out.status() == QDataStream::Ok;
}
