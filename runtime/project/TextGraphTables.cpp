/*
 * Reads and writes six list hashes back to back with no marker between them, so both methods must
 * keep the same order.
 */
#include "TextGraphTables.h"

#include "BoundedStream.h"
#include "StreamVersion.h"

#include <QDataStream>

bool TextGraphTables::read(const QByteArray &bytes, TextGraphTables *tables)
{
    *tables = TextGraphTables();
    if (bytes.isEmpty())
        return true;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    // The && chain stops at the first failure, so later hashes keep the empty state set above.
    return BoundedStream::readMap(in, &tables->texts.ranges) && BoundedStream::readMap(in, &tables->texts.kinds)
        && BoundedStream::readMap(in, &tables->texts.entries) && BoundedStream::readMap(in, &tables->graphics.ranges)
        && BoundedStream::readMap(in, &tables->graphics.kinds)
        && BoundedStream::readMap(in, &tables->graphics.entries);
}

QByteArray TextGraphTables::write(const TextGraphTables &tables)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // Texts go first, then graphics, as read() expects.
    for (const TextGraphGroup *group : { &tables.texts, &tables.graphics })
        out << group->ranges << group->kinds << group->entries;
    return bytes;
}
