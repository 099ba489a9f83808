/*
 * Builds a tag ready for polling and passes writes for it to its connection. The caller owns the
 * tag that makePolledTag() returns; writePolledTag() borrows it and reports what writeTag()
 * returned.
 */
#include "PolledTag.h"

#include "CommConnection.h"
#include "TagNode.h"
#include "WriteInfo.h"

std::unique_ptr<UDRuntime::TagNode> makePolledTag(int id, int connectionId, int area, int address, TagDataType type,
                                                  int count, int bitOffset, int cycleMs)
{
    auto t = std::make_unique<UDRuntime::TagNode>();
    t->id = id;
    t->nodeKind = 3;
    t->name = QStringLiteral("tag%1").arg(id);
    t->connectionId = connectionId;
    t->dataType = type;
    t->count = count;
    t->area = area;
    t->address = address;
    t->bitOffset = bitOffset;
    t->cycleTime = cycleMs;
    t->arrayCount = 1;
    t->indexTagId = -1;
    t->online = true;
    // The size is asked for after type and count are set, and the stale bytes fill that same size.
    t->initData(t->byteSize());
    const QByteArray stale(t->byteSize(), char(0xEE));
    t->setReadData(stale.constData(), stale.size());
    return t;
}

bool writePolledTag(CommConnection &connection, UDRuntime::TagNode *tag, const QByteArray &data)
{
    WriteInfo info;
    info.op = CmdOP_Write;
    return connection.writeTag(tag, data.constData(), data.size(), info);
}
