#ifndef UASECURECHANNEL_H
#define UASECURECHANNEL_H

#include "UaCertificate.h"
#include "UaSecurityPolicy.h"
#include "UaTcpConnection.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A secure channel over one TCP connection: opened with an asymmetric
// OpenSecureChannel exchange, then messages cut into signed and/or encrypted
// chunks with the keys both nonces give. The security token is renewed at
// 75 % of its lifetime; the server's messages under the old token stay
// readable until it takes the new one. Every chunk received must carry the
// next sequence number, and its signature and padding must check out, or the
// channel is given up.
//
// Threads: open() runs before anything else; send() may be called from any
// thread (one lock orders numbers and chunks); receive(), renewal and the
// server's answers to it belong to the one receiving thread.
class UaSecureChannel
{
public:
    struct Settings
    {
        std::string endpointUrl;
        UaSecurityPolicy::Id policy = UaSecurityPolicy::Id::None;
        UaSecurityMode mode = UaSecurityMode::None;
        UaCertificate clientCertificate;
        UaPrivateKey clientKey;
        UaCertificate serverCertificate;
        uint32_t requestedLifetimeMs = 3600000;
        int timeoutMs = 5000;
        UaTcpConnection::Limits limits;
    };

    // One whole message received: the request it answers and its body (the
    // response's encoding id and fields), or a status when the server aborted
    // it or it outgrew our limits (its request failed, the channel lives on).
    struct Message
    {
        uint32_t requestId = 0;
        uint32_t status = 0;
        std::vector<uint8_t> body;
    };

    UaSecureChannel() = default;
    UaSecureChannel(const UaSecureChannel &) = delete;
    UaSecureChannel &operator=(const UaSecureChannel &) = delete;

    // Connects and opens the channel: Good or the Bad status of the step that failed.
    uint32_t open(const Settings &settings);
    // The same on a connected socket (tools and tests: fd is taken over).
    uint32_t openOn(int fd, const Settings &settings);
    // Test seam: a channel taken as open on a connected socket, with the keys
    // the two nonces give, without any exchange.
    void openForTesting(int fd, UaSecurityPolicy::Id policy, UaSecurityMode mode, uint32_t channelId,
                        uint32_t tokenId, const UaCrypto::Bytes &clientNonce, const UaCrypto::Bytes &serverNonce);
    // A request id for the next message: taken before the message is sent, so
    // that the caller can wait for its answer before it can arrive.
    uint32_t allocateRequestId();
    // Sends one request body as a message under the given request id.
    uint32_t send(const std::vector<uint8_t> &body, uint32_t requestId);
    // The next whole message within waitMs: Good; BadTimeout when none came;
    // any other Bad status ends the channel.
    uint32_t receive(Message &out, int waitMs);

    bool renewalDue() const;
    // Asks for a new token (the answer arrives through receive()).
    uint32_t renew();
    int renewals() const { return m_renewals; }

    // Sends CloseSecureChannel (best effort) and shuts the link.
    void close();
    // Shuts the link without a word: wakes the receiver.
    void shutdown() { m_tcp.shutdown(); }
    bool isOpen() const { return m_open && m_tcp.isOpen(); }

    const UaSecurityPolicy &policy() const { return *m_policy; }
    UaSecurityMode mode() const { return m_mode; }
    uint32_t channelId() const { return m_channelId; }
    const UaTcpConnection &connection() const { return m_tcp; }
    // The server certificate the channel was opened with (may be empty for None).
    const UaCertificate &serverCertificate() const { return m_serverCertificate; }
    // The time-out the link's sends use.
    int timeoutMs() const { return m_timeoutMs; }

private:
    struct Partial
    {
        std::vector<uint8_t> body;
        uint32_t chunks = 0;
        bool discarded = false;
    };

    uint32_t prepare(const Settings &settings);
    uint32_t exchangeOpen(int timeoutMs);
    uint32_t buildOpenRequest(uint32_t requestType, std::vector<uint8_t> &body);
    uint32_t sendAsymmetric(const std::vector<uint8_t> &body, uint32_t &requestId);
    uint32_t sendSymmetricLocked(const char *type, const std::vector<uint8_t> &body, uint32_t requestId);
    // Checks and opens one chunk in place; sets where its body lies.
    uint32_t openAsymmetricChunk(std::vector<uint8_t> &chunk, size_t &bodyAt, size_t &bodyEnd, uint32_t &requestId);
    uint32_t openSymmetricChunk(std::vector<uint8_t> &chunk, size_t &bodyAt, size_t &bodyEnd, uint32_t &requestId);
    uint32_t checkSequence(uint32_t sequenceNumber);
    uint32_t takeOpenResponse(const uint8_t *body, size_t size);
    void installKeys(uint32_t tokenId, const UaCrypto::Bytes &serverNonce);
    bool secured() const { return m_mode == UaSecurityMode::Sign || m_mode == UaSecurityMode::SignAndEncrypt; }
    bool encrypted() const { return m_mode == UaSecurityMode::SignAndEncrypt; }

    UaTcpConnection m_tcp;
    const UaSecurityPolicy *m_policy = &UaSecurityPolicy::byId(UaSecurityPolicy::Id::None);
    UaSecurityMode m_mode = UaSecurityMode::None;
    UaCertificate m_clientCertificate;
    UaPrivateKey m_clientKey;
    UaCertificate m_serverCertificate;
    UaPrivateKey m_serverKey;
    std::vector<uint8_t> m_serverThumbprint;
    std::vector<uint8_t> m_clientThumbprint;
    std::string m_endpointUrl;
    uint32_t m_requestedLifetime = 3600000;
    int m_timeoutMs = 5000;
    std::atomic<bool> m_open{ false };

    // Sending side, under m_sendLock.
    std::mutex m_sendLock;
    uint32_t m_channelId = 0;
    uint32_t m_tokenId = 0;
    uint32_t m_sequenceNumber = 0;
    std::atomic<uint32_t> m_nextRequestId{ 0 };
    UaChannelKeys m_clientKeys;
    UaCrypto::Bytes m_clientNonce;
    uint32_t m_renewRequestId = 0;
    std::vector<uint8_t> m_chunk;

    // Receiving side.
    bool m_haveSequence = false;
    uint32_t m_lastSequence = 0;
    std::map<uint32_t, UaChannelKeys> m_serverKeys;   // by token id: current and previous
    std::map<uint32_t, Partial> m_partials;
    std::chrono::steady_clock::time_point m_tokenAt;
    uint32_t m_lifetime = 0;
    bool m_renewing = false;
    std::atomic<int> m_renewals{ 0 };
    std::vector<uint8_t> m_in;
};

#endif
