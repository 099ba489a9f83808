/*
 * Runs one discovery request from start to end on a temporary secure channel. oneCall opens the
 * channel, lets a callback encode the request, waits for the reply with the matching id, checks
 * the header and hands the rest to a decoding callback. The two public methods only supply those
 * callbacks and the result vector.
 */
#include "UaDiscoveryClient.h"

#include "UaSecureChannel.h"
#include "UaStatusCodes.h"

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

uint32_t oneCall(const std::string &url, int timeoutMs,
                 const std::function<void(UaBinaryEncoder &, const UaRequestHeader &)> &encode,
                 const std::function<bool(UaBinaryDecoder &)> &decode)
{
    UaSecureChannel channel;
    UaSecureChannel::Settings settings;
    settings.endpointUrl = url;
    settings.timeoutMs = timeoutMs;
    // Taken before the channel opens, so the time spent connecting shortens the wait for the
    // reply.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint32_t status = channel.open(settings);
    if (UaStatus::isBad(status))
        return status;
    std::vector<uint8_t> request;
    UaBinaryEncoder e(request);
    UaRequestHeader header;
    header.timeoutHint = uint32_t(timeoutMs);
    encode(e, header);
    const uint32_t id = channel.allocateRequestId();
    status = channel.send(request, id);
    UaSecureChannel::Message message;
    while (UaStatus::isGood(status)) {
        // Each wait gets only the time that is left, so messages with other request ids are passed
        // over without extending the total.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            status = UaStatus::BadTimeout;
            break;
        }
        status = channel.receive(message, int(left));
        if (UaStatus::isGood(status) && message.requestId == id)
            break;
    }
    if (UaStatus::isGood(status))
        status = message.status;
    if (UaStatus::isGood(status)) {
        UaBinaryDecoder d(message.body);
        // The type id comes before the response header and has to be read to reach it.
        d.readNodeId();
        UaResponseHeader response;
        response.decode(d);
        // The decoder is checked first, since serviceResult means nothing if the header was cut
        // short.
        if (!d.ok())
            status = UaStatus::BadDecodingError;
        else if (UaStatus::isBad(response.serviceResult))
            status = response.serviceResult;
        else if (!decode(d))
            status = UaStatus::BadDecodingError;
    }
    // Reached by success and failure alike once the channel has been opened.
    channel.close();
    return status;
}

} // namespace

uint32_t UaDiscoveryClient::getEndpoints(const std::string &url, int timeoutMs,
                                         std::vector<UaEndpointDescription> &endpoints)
{
    // Emptied first, so a failure before decoding cannot leave results of an earlier call.
    endpoints.clear();
    return oneCall(
        url, timeoutMs,
        [&](UaBinaryEncoder &e, const UaRequestHeader &h) { encodeGetEndpointsRequest(e, h, url); },
        [&](UaBinaryDecoder &d) { return decodeGetEndpointsResponse(d, endpoints); });
}

uint32_t UaDiscoveryClient::findServers(const std::string &url, int timeoutMs,
                                        std::vector<UaApplicationDescription> &servers)
{
    servers.clear();
    return oneCall(
        url, timeoutMs, [&](UaBinaryEncoder &e, const UaRequestHeader &h) { encodeFindServersRequest(e, h, url); },
        [&](UaBinaryDecoder &d) { return decodeFindServersResponse(d, servers); });
}
