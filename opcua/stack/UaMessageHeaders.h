/*
 * Gives the services their common frame: numeric ids that tell which structure follows, and the
 * headers placed before a service's own fields. A sender writes the id as a node id in namespace
 * 0, then the request header, then the body; a receiver reads in the same order. uaNow supplies
 * the time when a request sets none.
 */
#ifndef UAMESSAGEHEADERS_H
#define UAMESSAGEHEADERS_H

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"

// The binary encoding ids of the services and structures the client uses.
namespace UaEncodingId {
// The type of a reply that has only a response header, with the reason for the failure in
// serviceResult.
constexpr uint32_t ServiceFault = 397;
constexpr uint32_t FindServersRequest = 422;
constexpr uint32_t FindServersResponse = 425;
constexpr uint32_t GetEndpointsRequest = 428;
constexpr uint32_t GetEndpointsResponse = 431;
constexpr uint32_t OpenSecureChannelRequest = 446;
constexpr uint32_t OpenSecureChannelResponse = 449;
constexpr uint32_t CloseSecureChannelRequest = 452;
constexpr uint32_t CreateSessionRequest = 461;
constexpr uint32_t CreateSessionResponse = 464;
constexpr uint32_t ActivateSessionRequest = 467;
constexpr uint32_t ActivateSessionResponse = 470;
constexpr uint32_t CloseSessionRequest = 473;
constexpr uint32_t CloseSessionResponse = 476;
constexpr uint32_t BrowseRequest = 527;
constexpr uint32_t BrowseResponse = 530;
constexpr uint32_t BrowseNextRequest = 533;
constexpr uint32_t BrowseNextResponse = 536;
constexpr uint32_t ReadRequest = 631;
constexpr uint32_t ReadResponse = 634;
constexpr uint32_t WriteRequest = 673;
constexpr uint32_t WriteResponse = 676;
constexpr uint32_t CreateMonitoredItemsRequest = 751;
constexpr uint32_t CreateMonitoredItemsResponse = 754;
constexpr uint32_t DeleteMonitoredItemsRequest = 781;
constexpr uint32_t DeleteMonitoredItemsResponse = 784;
constexpr uint32_t CreateSubscriptionRequest = 787;
constexpr uint32_t CreateSubscriptionResponse = 790;
// Notifications travel inside a publish response as extension objects, so this id marks a nested
// structure and not a message.
constexpr uint32_t DataChangeNotification = 811;
constexpr uint32_t StatusChangeNotification = 820;
constexpr uint32_t PublishRequest = 826;
constexpr uint32_t PublishResponse = 829;
constexpr uint32_t DeleteSubscriptionsRequest = 847;
constexpr uint32_t DeleteSubscriptionsResponse = 850;
// The identity tokens are likewise nested, in the activate session request.
constexpr uint32_t AnonymousIdentityToken = 321;
constexpr uint32_t UserNameIdentityToken = 324;
constexpr uint32_t X509IdentityToken = 327;
} // namespace UaEncodingId

// The header every request carries.
struct UaRequestHeader
{
    // Stays at its default for calls without a session, such as discovery.
    UaNodeId authenticationToken;
    UaDateTime timestamp = 0;
    uint32_t requestHandle = 0;
    // In milliseconds; oneCall passes its whole timeout here.
    uint32_t timeoutHint = 0;

    void encode(UaBinaryEncoder &e) const;
};

// The header every response carries.
struct UaResponseHeader
{
    UaDateTime timestamp = 0;
    uint32_t requestHandle = 0;
    // The outcome of the call as a whole. When it is bad, oneCall returns it and leaves the body
    // undecoded.
    uint32_t serviceResult = 0;

    void decode(UaBinaryDecoder &d);
};

// The current time in the protocol's ticks.
UaDateTime uaNow();

#endif
