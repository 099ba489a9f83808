// COpcUaClient: value reads and writes of single nodes, many nodes and array elements.
#include "COpcUaClient.h"

#include "OpcUaResult.h"
#include "OpcUaValueCodec.h"
#include "UaStatusCodes.h"
#include "UaTrace.h"

#include <algorithm>

namespace {

constexpr int ValueTimeoutMs = 2000;
// 45 nodes go out as calls of 20, 20 and 5.
constexpr int Batch = 20;

bool invalidIndexes(const uint32_t *indexes, int count)
{
    return !indexes || count < 1 || count > 16;
}

// A numeric type's value needs its whole size in the caller's buffer.
bool bufferTooSmall(int dataType, int capacity)
{
    const int size = OpcUaValueCodec::typeSize(dataType);
    // Where typeSize gives no positive size, nothing is refused here and the capacity is left to
    // storeElement.
    return size > 0 && capacity < size;
}

// The nodes in batches of Batch: `prepare(i, request)` makes node i's request
// (false: the node is left out, its result set), `send(requests)` asks the
// server and gives the call's status, `take(i, k, status)` takes node i's
// answer, the k-th of its batch.
template <typename Request, typename Prepare, typename Send, typename Take>
void inBatches(int count, Prepare prepare, Send send, Take take)
{
    std::vector<Request> requests;
    // Maps a position in the batch back to its node. If node 1 of nodes 0 to 3 is left out, sent
    // holds 0, 2, 3, and the second answer (k = 1) goes to node 2.
    std::vector<int> sent;
    for (int first = 0; first < count; first += Batch) {
        const int last = std::min(count, first + Batch);
        requests.clear();
        sent.clear();
        for (int i = first; i < last; ++i) {
            Request request;
            if (!prepare(i, request))
                continue;
            requests.push_back(std::move(request));
            sent.push_back(i);
        }
        // When prepare has refused the whole batch, the server is not asked and the loop goes on
        // with the next one.
        if (requests.empty())
            continue;
        // A failed call is handed to take for each node sent, so none keeps an old result. take
        // has to test status before it looks at its answer.
        const uint32_t status = send(requests);
        for (size_t k = 0; k < sent.size(); ++k)
            take(sent[k], k, status);
    }
}

} // namespace

int COpcUaClient::invalidArgument()
{
    setError(OpcUaResult::TextInvalidArgument);
    return OpcUaResult::InvalidArgument;
}

// Callers use the returned code as a condition, so this relies on Ok being zero and NotConnected
// being non-zero.
int COpcUaClient::refuseWhileDown()
{
    if (connected())
        return OpcUaResult::Ok;
    setError(OpcUaResult::TextNotConnected);
    return OpcUaResult::NotConnected;
}

// Serves both the read and the write records, which share the node member. Records without a node
// are passed over.
template <typename Record>
int COpcUaClient::reportManyDown(Record *nodes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (nodes[i].node)
            nodes[i].node->result = OpcUaResult::NotConnected;
    }
    setError(OpcUaResult::TextNotConnected);
    // Never connected: nothing to report beyond the marks.
    return m_session ? OpcUaResult::NotConnected : OpcUaResult::Ok;
}

// Callers check the connection first, since m_session is used here without a test. On false, value
// is left untouched.
bool COpcUaClient::readOne(const UaReadValueId &read, UaDataValue &value)
{
    std::vector<UaDataValue> results;
    const uint32_t status = m_session->read(&read, 1, 0, UaTimestamps::Both, results, ValueTimeoutMs);
    // The call's status comes first, so results is only looked into when the call went through.
    // The value itself must be good, so an uncertain one is refused as well.
    if (UaStatus::isBad(status) || !UaStatus::isGood(results.front().status))
        return false;
    value = std::move(results.front());
    return true;
}

bool COpcUaClient::writeOne(const UaWriteValue &write)
{
    std::vector<uint32_t> results;
    const uint32_t status = m_session->write(&write, 1, results, ValueTimeoutMs);
    return !UaStatus::isBad(status) && UaStatus::isGood(results.front());
}

// Called with m_lock held, after a request has failed. The connection is tested again, so a link
// lost during the call gives NotConnected instead of the given code.
int COpcUaClient::failed(int code, const char *text)
{
    // A call that failed because the link went away reports that.
    if (const int refused = refuseWhileDown())
        return refused;
    setError(text);
    return code;
}

// Turns the caller's indexes into a flat position in the value's elements. Callers have already
// passed the indexes through invalidIndexes, which keeps count within 1 to 16 and so within
// lengths.
bool COpcUaClient::elementPosition(const UaVariant &value, const uint32_t *indexes, int count, size_t &position)
{
    if (!value.isArray())
        return false;
    if (count == 1) {
        // A single index addresses a plain array or a matrix of one dimension; with more
        // dimensions it would be ambiguous.
        if (value.isMatrix() && value.dimensions().size() != 1)
            return false;
        position = indexes[0];
        return position < value.length();
    }
    const std::vector<int32_t> &dimensions = value.dimensions();
    if (!value.isMatrix() || dimensions.size() != size_t(count))
        return false;
    uint32_t lengths[16];
    for (int i = 0; i < count; ++i) {
        // An index beyond its own dimension would name another element.
        if (dimensions[size_t(i)] <= 0 || indexes[i] >= uint32_t(dimensions[size_t(i)]))
            return false;
        lengths[i] = uint32_t(dimensions[size_t(i)]);
    }
    position = ChangeArray(indexes, lengths, count);
    // The dimensions come from the server and need not agree with the element count, so the flat
    // position is checked once more.
    return position < value.length();
}

// On entry length is the buffer's capacity; on success it is replaced by what storeElement
// returns. The early returns leave it as it was.
int COpcUaClient::OpcUaGetValue(OpcUaNode *node, void *buffer, int &length)
{
    if (!node || !buffer || bufferTooSmall(node->dataType, length))
        return invalidArgument();
    // The lock is a plain std::mutex held until the return, so the helpers called from here must
    // not take it again.
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWhileDown())
        return refused;
    UaReadValueId read;
    if (!SetNodeID(node, read.nodeId))
        return OpcUaResult::NoNode;
    UaDataValue result;
    if (!readOne(read, result))
        return failed(OpcUaResult::ReadFailed, OpcUaResult::TextReadFailed);
    // A whole array read into one value gives its first element.
    length = OpcUaValueCodec::storeElement(result.value, 0, node->dataType, buffer, length);
    return OpcUaResult::Ok;
}

int COpcUaClient::OpcUaSetValue(OpcUaNode *node, const void *value, int &length)
{
    if (!node || !value)
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWhileDown())
        return refused;
    UaWriteValue write;
    if (!SetNodeID(node, write.nodeId))
        return OpcUaResult::NoNode;
    write.value.value = OpcUaValueCodec::makeScalar(node->dataType, value, length);
    // If makeScalar yields a null variant, the write is still sent, marked as having no value.
    write.value.hasValue = !write.value.value.isNull();
    if (!writeOne(write))
        return failed(OpcUaResult::WriteFailed, OpcUaResult::TextWriteFailed);
    return OpcUaResult::Ok;
}

// Ok means only that the batches were worked through. Each node's result tells how its own read
// went, and the error text is that of the last failure. If two records share a node, the later
// outcome replaces the earlier.
int COpcUaClient::OpcUaGetMultiValue(OpcUa_ReadNode *nodes, int count)
{
    if (!nodes || count < 1)
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!connected())
        return reportManyDown(nodes, count);
    // Shared by send and take: each batch refills it, which works because inBatches hands out a
    // batch's answers before it sends the next.
    std::vector<UaDataValue> results;
    const auto prepare = [&](int i, UaReadValueId &read) {
        OpcUaNode *node = nodes[i].node;
        if (!node)
            return false;
        if (!nodes[i].value || bufferTooSmall(node->dataType, nodes[i].length) || !SetNodeID(node, read.nodeId)) {
            node->result = nodes[i].value ? OpcUaResult::NoNode : OpcUaResult::InvalidArgument;
            return false;
        }
        return true;
    };
    const auto send = [&](const std::vector<UaReadValueId> &reads) {
        return m_session->read(reads.data(), reads.size(), 0, UaTimestamps::Both, results, ValueTimeoutMs);
    };
    const auto take = [&](int i, size_t k, uint32_t status) {
        OpcUa_ReadNode &record = nodes[i];
        // The call's status is tested first, because after a failed call results may hold no entry
        // k.
        if (UaStatus::isBad(status) || !UaStatus::isGood(results[k].status)) {
            record.node->result = OpcUaResult::ReadFailed;
            setError(OpcUaResult::TextReadFailed);
            return;
        }
        record.length = OpcUaValueCodec::storeElement(results[k].value, 0, record.node->dataType, record.value,
                                                      record.length);
        record.node->result = OpcUaResult::Ok;
    };
    inBatches<UaReadValueId>(count, prepare, send, take);
    return OpcUaResult::Ok;
}

// Works like OpcUaGetMultiValue: Ok does not mean that each write succeeded, the nodes' results
// do.
int COpcUaClient::OpcUaSetMultiValue(OpcUa_WriteNode *nodes, int count)
{
    if (!nodes || count < 1)
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!connected())
        return reportManyDown(nodes, count);
    std::vector<uint32_t> results;
    const auto prepare = [&](int i, UaWriteValue &write) {
        OpcUaNode *node = nodes[i].node;
        if (!node)
            return false;
        if (!nodes[i].value || !SetNodeID(node, write.nodeId)) {
            node->result = nodes[i].value ? OpcUaResult::NoNode : OpcUaResult::InvalidArgument;
            return false;
        }
        // makeScalar gets a local copy, and what it leaves there is written back to the record.
        int length = nodes[i].length;
        write.value.value = OpcUaValueCodec::makeScalar(node->dataType, nodes[i].value, length);
        write.value.hasValue = !write.value.value.isNull();
        nodes[i].length = length;
        return true;
    };
    const auto send = [&](const std::vector<UaWriteValue> &writes) {
        return m_session->write(writes.data(), writes.size(), results, ValueTimeoutMs);
    };
    const auto take = [&](int i, size_t k, uint32_t status) {
        OpcUaNode *node = nodes[i].node;
        if (UaStatus::isBad(status) || !UaStatus::isGood(results[k])) {
            node->result = OpcUaResult::WriteFailed;
            setError(OpcUaResult::TextWriteFailed);
        } else {
            node->result = OpcUaResult::Ok;
        }
    };
    inBatches<UaWriteValue>(count, prepare, send, take);
    return OpcUaResult::Ok;
}

// Reads the node's whole value from the server and picks the one element out of it here.
int COpcUaClient::OpcUaGetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, void *buffer,
                                     int &length)
{
    if (!node || !buffer || invalidIndexes(indexes, indexCount) || bufferTooSmall(node->dataType, length))
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWhileDown())
        return refused;
    UaReadValueId read;
    if (!SetNodeID(node, read.nodeId))
        return OpcUaResult::NoNode;
    UaDataValue result;
    size_t position = 0;
    if (!readOne(read, result) || !elementPosition(result.value, indexes, indexCount, position))
        return failed(OpcUaResult::ReadFailed, OpcUaResult::TextReadFailed);
    length = OpcUaValueCodec::storeElement(result.value, position, node->dataType, buffer, length);
    return OpcUaResult::Ok;
}

// Changes one element by reading the whole array, replacing the element and writing the whole
// array back: 7, 8, 9 with index 1 and value 5 is written as 7, 5, 9. m_lock is held across both
// requests, so no other locked call of this client comes between them.
int COpcUaClient::OpcUaSetArrayValue(OpcUaNode *node, const uint32_t *indexes, int indexCount, const void *value,
                                     int &length)
{
    if (!node || !value || invalidIndexes(indexes, indexCount))
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWhileDown())
        return refused;
    UaReadValueId read;
    if (!SetNodeID(node, read.nodeId))
        return OpcUaResult::NoNode;
    UaDataValue current;
    size_t position = 0;
    // The order matters: current is filled by readOne before elementPosition looks at it, and
    // position is valid only when that returns true. Failures up to here leave the server's array
    // unchanged.
    if (!readOne(read, current) || !elementPosition(current.value, indexes, indexCount, position)
        || !OpcUaValueCodec::isValueType(node->dataType))
        return failed(OpcUaResult::WriteFailed, OpcUaResult::TextWriteFailed);
    UaWriteValue write;
    write.nodeId = read.nodeId;
    // The array is rebuilt with the node record's dataType, the same type replaceElement is given
    // for the new element.
    write.value.value = OpcUaValueCodec::toTypedArray(current.value, node->dataType);
    OpcUaValueCodec::replaceElement(write.value.value, position, node->dataType, value, length);
    write.value.hasValue = true;
    if (!writeOne(write))
        return failed(OpcUaResult::WriteFailed, OpcUaResult::TextWriteFailed);
    return OpcUaResult::Ok;
}
