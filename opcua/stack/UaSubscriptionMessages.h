/*
 * Plain data passed between the session, its subscriptions and the binary encoding. Settings and
 * create requests hold what the client asks for, and the revised and result types hold what the
 * server granted, which may differ. A client handle set in a create request comes back in each
 * notification for that item and ties the value to it.
 */
#ifndef UASUBSCRIPTIONMESSAGES_H
#define UASUBSCRIPTIONMESSAGES_H

#include "UaAttributeMessages.h"

// The two counts are in publishing intervals, and the interval is in milliseconds. With the
// defaults a keep-alive is due after 5 * 1000 ms = 5 s without data, and the lifetime is 100000 s.
// The standard wants the lifetime count to be at least three times the keep-alive count.
struct UaSubscriptionSettings
{
    double publishingInterval = 1000;
    uint32_t lifetimeCount = 100000;
    uint32_t maxKeepAliveCount = 5;
    // 0 sets no limit.
    uint32_t maxNotificationsPerPublish = 0;
    bool publishingEnabled = true;
    uint8_t priority = 0;
};

// The subscription id given here goes into the later requests that concern this subscription.
struct UaSubscriptionRevised
{
    uint32_t subscriptionId = 0;
    double publishingInterval = 0;
    uint32_t lifetimeCount = 0;
    uint32_t maxKeepAliveCount = 0;
};

struct UaMonitoredItemCreateRequest
{
    UaReadValueId itemToMonitor;
    int32_t monitoringMode = 2;   // reporting
    uint32_t clientHandle = 0;
    double samplingInterval = 100;
    // With a queue of 1 the server keeps just the newest value between two publishes.
    uint32_t queueSize = 1;
    bool discardOldest = true;
};

// Results carry no client handle; they match the requests by position.
struct UaMonitoredItemCreateResult
{
    uint32_t statusCode = 0;
    uint32_t monitoredItemId = 0;
    double revisedSamplingInterval = 0;
    uint32_t revisedQueueSize = 0;
};

struct UaMonitoredItemNotification
{
    uint32_t clientHandle = 0;
    UaDataValue value;
};

struct UaSubscriptionAcknowledgement
{
    uint32_t subscriptionId = 0;
    uint32_t sequenceNumber = 0;
};

// What a publish answer brings: data changes of one subscription, or a
// keep-alive (no notifications), or a change of the subscription's status.
struct UaPublishResult
{
    uint32_t subscriptionId = 0;
    uint32_t sequenceNumber = 0;
    // A keep-alive has a sequence number too, that of the next message to come, so this flag tells
    // whether there is a message to acknowledge.
    bool hasNotifications = false;
    uint32_t statusChange = 0;   // Good when none came
    std::vector<UaMonitoredItemNotification> dataChanges;
};

void encodeCreateSubscriptionRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                                     const UaSubscriptionSettings &s);
bool decodeCreateSubscriptionResponse(UaBinaryDecoder &d, UaSubscriptionRevised &r);
void encodeDeleteSubscriptionsRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                                      const std::vector<uint32_t> &ids);
bool decodeStatusResults(UaBinaryDecoder &d, std::vector<uint32_t> &results);
void encodeCreateMonitoredItemsRequest(UaBinaryEncoder &e, const UaRequestHeader &header, uint32_t subscriptionId,
                                       UaTimestamps timestamps, const UaMonitoredItemCreateRequest *items,
                                       size_t count);
bool decodeCreateMonitoredItemsResponse(UaBinaryDecoder &d, std::vector<UaMonitoredItemCreateResult> &results);
void encodeDeleteMonitoredItemsRequest(UaBinaryEncoder &e, const UaRequestHeader &header, uint32_t subscriptionId,
                                       const std::vector<uint32_t> &ids);
void encodePublishRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                          const std::vector<UaSubscriptionAcknowledgement> &acks);
// Fills result (its data-change list reused).
bool decodePublishResponse(UaBinaryDecoder &d, UaPublishResult &result);

#endif
