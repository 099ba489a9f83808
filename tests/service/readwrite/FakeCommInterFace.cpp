/*
 * Records each read and write request, then either answers with the preset result or passes the
 * request to the real connection that route finds. The record is made first, so refused requests
 * appear in it too. With route set, a null connection or a false from it becomes -1 for reads and
 * Refused for writes.
 */
#include "FakeCommInterFace.h"

#include "CommConnection.h"
#include "TagNode.h"

namespace {
constexpr int Refused = 0x10002;
}

int FakeCommInterFace::readTag(UDRuntime::TagNode *node, const ReadInfo &info)
{
    reads.append({ node->connectionId, { node->id }, info });
    if (route) {
        CommConnection *connection = route(node->connectionId);
        return connection && connection->readTag(node, info) ? 0 : -1;
    }
    return readResult;
}

int FakeCommInterFace::readTags(int id, const QList<UDRuntime::TagNode *> &tags, const ReadInfo &info)
{
    Read read{ id, {}, info };
    for (const UDRuntime::TagNode *tag : tags)
        read.tagIds.append(tag->id);
    reads.append(read);
    if (route) {
        CommConnection *connection = route(id);
        return connection && connection->readTags(tags, info) ? 0 : -1;
    }
    return readResult;
}

int FakeCommInterFace::writeTag(UDRuntime::TagNode *node, const char *data, int len, const WriteInfo &info)
{
    writes.append({ node->id, QByteArray(data, len), info, -1 });
    if (route) {
        CommConnection *connection = route(node->connectionId);
        return connection && connection->writeTag(node, data, len, info) ? 0 : Refused;
    }
    // A preset failure is also stored in the node as a kind 1 error, so tagWriteState() then
    // reports the same code.
    if (writeResult != 0)
        node->writeError = UDRuntime::Error(1, writeResult);
    return writeResult;
}

int FakeCommInterFace::writeTags(int id, const QList<UDRuntime::TagNode *> &tags, const WriteInfo &info)
{
    Batch batch{ id, {}, {} };
    for (const UDRuntime::TagNode *tag : tags) {
        batch.tagIds.append(tag->id);
        // The buffers are copied at the time of the call and joined without separators, so later
        // changes to a tag do not alter the record.
        batch.bytes += tag->writeDataCopy();
    }
    batches.append(batch);
    if (route) {
        CommConnection *connection = route(id);
        return connection && connection->writeTags(tags, info) ? 0 : Refused;
    }
    return writeResult;
}

int FakeCommInterFace::writeTagBit(UDRuntime::TagNode *node, int bit, int count, const char *data, int len,
                                   WriteInfo *info)
{
    // Works on a copy, so the caller's info keeps its own op. A null info is replaced by a default
    // one.
    WriteInfo request = info ? *info : WriteInfo();
    request.op = 102;
    writes.append({ node->id, QByteArray(data, len), request, bit });
    if (route) {
        CommConnection *connection = route(node->connectionId);
        return connection && connection->writeTagBit(node, bit, count, data, len, request) ? 0 : Refused;
    }
    return writeResult;
}

int FakeCommInterFace::tagWriteState(const UDRuntime::TagNode *node)
{
    return node->writeError.load().code;
}
