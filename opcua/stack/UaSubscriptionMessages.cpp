/*
 * Turns subscription, monitored item and publish messages into OPC UA binary form and back. The
 * encoders write the request's type id, the request header and then the fields in the order the
 * standard fixes; nothing on the wire names a field, so reordering two writes or reads corrupts
 * the message. The decoders start after the response's type id and header, which the caller must
 * already have read. They read without checking each step and return the decoder's state at the
 * end, so their output counts only when they return true.
 */
#include "UaSubscriptionMessages.h"

void encodeCreateSubscriptionRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                                     const UaSubscriptionSettings &s)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::CreateSubscriptionRequest));
    header.encode(e);
    e.writeDouble(s.publishingInterval);
    e.writeUInt32(s.lifetimeCount);
    e.writeUInt32(s.maxKeepAliveCount);
    e.writeUInt32(s.maxNotificationsPerPublish);
    e.writeBoolean(s.publishingEnabled);
    e.writeByte(s.priority);
}

bool decodeCreateSubscriptionResponse(UaBinaryDecoder &d, UaSubscriptionRevised &r)
{
    r.subscriptionId = d.readUInt32();
    r.publishingInterval = d.readDouble();
    r.lifetimeCount = d.readUInt32();
    r.maxKeepAliveCount = d.readUInt32();
    return d.ok();
}

void encodeDeleteSubscriptionsRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                                      const std::vector<uint32_t> &ids)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::DeleteSubscriptionsRequest));
    header.encode(e);
    e.writeUInt32Array(ids);
}

// Shared by responses whose body is just an array of status codes and diagnostics, such as the one
// for deleting monitored items. The results stand in the order of the ids sent, which is the only
// link between the two.
bool decodeStatusResults(UaBinaryDecoder &d, std::vector<uint32_t> &results)
{
    const int32_t count = d.readArrayLength(4);
    results.resize(size_t(count));
    for (uint32_t &status : results)
        status = d.readStatusCode();
    d.skipDiagnosticInfos();
    return d.ok();
}

void encodeCreateMonitoredItemsRequest(UaBinaryEncoder &e, const UaRequestHeader &header, uint32_t subscriptionId,
                                       UaTimestamps timestamps, const UaMonitoredItemCreateRequest *items,
                                       size_t count)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::CreateMonitoredItemsRequest));
    header.encode(e);
    e.writeUInt32(subscriptionId);
    e.writeInt32(int32_t(timestamps));
    // The array length goes before the elements, so it must equal the number of items the loop
    // writes.
    e.writeInt32(int32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const UaMonitoredItemCreateRequest &item = items[i];
        item.itemToMonitor.encode(e);
        e.writeInt32(item.monitoringMode);
        e.writeUInt32(item.clientHandle);
        e.writeDouble(item.samplingInterval);
        e.writeNullExtensionObject();   // no filter
        e.writeUInt32(item.queueSize);
        e.writeBoolean(item.discardOldest);
    }
}

bool decodeCreateMonitoredItemsResponse(UaBinaryDecoder &d, std::vector<UaMonitoredItemCreateResult> &results)
{
    // 23 bytes is the smallest encoded result: 4 for the status, 4 for the id, 8 for the interval,
    // 4 for the queue size and 3 for an empty extension object.
    const int32_t count = d.readArrayLength(23);
    results.resize(size_t(count));
    for (UaMonitoredItemCreateResult &r : results) {
        r.statusCode = d.readStatusCode();
        r.monitoredItemId = d.readUInt32();
        r.revisedSamplingInterval = d.readDouble();
        r.revisedQueueSize = d.readUInt32();
        // The filter result is read only to move past it; without this the next result would start
        // at the wrong byte.
        d.readExtensionObject();
    }
    d.skipDiagnosticInfos();
    return d.ok();
}

void encodeDeleteMonitoredItemsRequest(UaBinaryEncoder &e, const UaRequestHeader &header, uint32_t subscriptionId,
                                       const std::vector<uint32_t> &ids)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::DeleteMonitoredItemsRequest));
    header.encode(e);
    e.writeUInt32(subscriptionId);
    e.writeUInt32Array(ids);
}

void encodePublishRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                          const std::vector<UaSubscriptionAcknowledgement> &acks)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::PublishRequest));
    header.encode(e);
    e.writeInt32(int32_t(acks.size()));
    for (const UaSubscriptionAcknowledgement &ack : acks) {
        e.writeUInt32(ack.subscriptionId);
        e.writeUInt32(ack.sequenceNumber);
    }
}

namespace {

// Appends one notification body to out, since a publish answer may hold several. A failure sets ok
// to false and success leaves it alone, so one bad body is not hidden by a good one after it.
void decodeDataChanges(const std::string &body, std::vector<UaMonitoredItemNotification> &out, bool &ok)
{
    UaBinaryDecoder d(reinterpret_cast<const uint8_t *>(body.data()), body.size());
    // The smallest element is 5 bytes: a 4-byte client handle and the mask byte of an empty data
    // value.
    const int32_t count = d.readArrayLength(5);
    const size_t start = out.size();
    out.resize(start + size_t(count));
    for (int32_t i = 0; i < count && d.ok(); ++i) {
        out[start + size_t(i)].clientHandle = d.readUInt32();
        out[start + size_t(i)].value = d.readDataValue();
    }
    d.skipDiagnosticInfos();
    if (!d.ok()) {
        // Drops the entries of this body only; those of earlier bodies stay.
        out.resize(start);
        ok = false;
    }
}

} // namespace

bool decodePublishResponse(UaBinaryDecoder &d, UaPublishResult &result)
{
    // The result may be reused from one answer to the next, so what this answer might not set is
    // reset here.
    result.dataChanges.clear();
    result.statusChange = 0;
    result.subscriptionId = d.readUInt32();
    d.readUInt32Array();   // available sequence numbers
    d.readBoolean();   // more notifications
    result.sequenceNumber = d.readUInt32();
    d.readDateTime();
    const int32_t count = d.readArrayLength(3);
    // Counts the entries as sent, including those the loop skips, because a message with unknown
    // content is still not a keep-alive.
    result.hasNotifications = count > 0;
    bool ok = true;
    for (int32_t i = 0; i < count && d.ok(); ++i) {
        const UaExtensionObject data = d.readExtensionObject();
        // Only a binary body (encoding 1) can be decoded here. The extension object has been read
        // whole by now, so skipping it, or a type not handled below, leaves the decoder at the
        // next one.
        if (data.encoding != 1)
            continue;
        if (data.typeId == UaNodeId(0, UaEncodingId::DataChangeNotification)) {
            decodeDataChanges(data.body, result.dataChanges, ok);
        } else if (data.typeId == UaNodeId(0, UaEncodingId::StatusChangeNotification)) {
            UaBinaryDecoder s(reinterpret_cast<const uint8_t *>(data.body.data()), data.body.size());
            result.statusChange = s.readStatusCode();
        }
    }
    // The outcomes of the acknowledgements sent with the request, 4 bytes each, are stepped over
    // to reach the diagnostics.
    const int32_t results = d.readArrayLength(4);
    d.skip(size_t(results) * 4);
    d.skipDiagnosticInfos();
    return d.ok() && ok;
}
