/*
 * Runs the client side of a secure channel: an RSA-protected exchange opens it, then messages
 * travel in chunks under symmetric keys. prepare() checks the settings, exchangeOpen() sends the
 * request, and takeOpenResponse() hands the answer to installKeys(), on which later traffic
 * depends. Senders share one lock, which orders sequence numbers, guards the chunk buffer and
 * keeps token id and keys in step. Incoming chunks are opened in place in m_in, and receive()
 * joins them by request id. renew() only sends its request; the answer is taken inside receive().
 */
#include "UaSecureChannel.h"

#include "UaMessageHeaders.h"
#include "UaStatusCodes.h"
#include "UaText.h"
#include "UaTrace.h"

#include <algorithm>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t SymmetricHeaderSize = 16;   // message header and token id
constexpr size_t SequenceHeaderSize = 8;
constexpr uint32_t SequenceWrapLimit = 4294966271u;   // UInt32 max - 1024
// Bounds how many unfinished multi-chunk answers are held at once; receive() gives up when a 17th
// would start.
constexpr size_t MaxPartialMessages = 16;

// Little-endian whatever the host: bytes 2A 01 00 00 give 298. The caller makes sure that four
// bytes are there.
uint32_t readU32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Lets several waits share one deadline: each gets what is left in whole milliseconds, and 0
// rather than a negative number once it has passed.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Wraps before the 32-bit range is used up: 4294966271 is followed by 1, so 0 is never sent.
uint32_t nextSequence(uint32_t current)
{
    return current >= SequenceWrapLimit ? 1 : current + 1;
}

} // namespace

uint32_t UaSecureChannel::prepare(const Settings &settings)
{
    m_open = false;
    m_policy = &UaSecurityPolicy::byId(settings.policy);
    m_mode = settings.mode;
    m_endpointUrl = settings.endpointUrl;
    m_requestedLifetime = settings.requestedLifetimeMs;
    m_timeoutMs = settings.timeoutMs > 0 ? settings.timeoutMs : 5000;
    // The limits must be in place before connect() or handshake() runs on this connection.
    m_tcp.setOwnLimits(settings.limits);
    if (!m_policy->isSupported()) {
        UaTrace::log(UaTrace::Error, "security policy " + UaSecurityPolicy::nameOf(settings.policy)
                                         + " refused: withdrawn (SHA-1) or unknown");
        return UaStatus::BadSecurityPolicyRejected;
    }
    // Policy None and mode None go only together. Invalid needs its own test, because with a
    // securing policy both sides of the comparison are false and it would pass.
    if (m_policy->isNone() != (m_mode == UaSecurityMode::None) || m_mode == UaSecurityMode::Invalid)
        return UaStatus::BadSecurityModeRejected;
    if (!m_policy->isNone()) {
        m_clientCertificate = settings.clientCertificate;
        m_clientKey = settings.clientKey;
        m_serverCertificate = settings.serverCertificate;
        // Requests are encrypted to this key and the server's signatures checked with it, so it
        // comes from the configured certificate and not from anything received.
        m_serverKey = m_serverCertificate.publicKey();
        if (m_clientCertificate.isNull() || m_clientKey.isNull() || m_serverKey.isNull() || !m_clientKey.isRsa())
            return UaStatus::BadCertificateInvalid;
        m_serverThumbprint = m_serverCertificate.thumbprint();
        m_clientThumbprint = m_clientCertificate.thumbprint();
    }
    return UaStatus::Good;
}

uint32_t UaSecureChannel::open(const Settings &settings)
{
    uint32_t status = prepare(settings);
    if (UaStatus::isBad(status))
        return status;
    // The deadline is set before connecting, so connection and exchange together get one time-out.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    status = m_tcp.connect(m_endpointUrl, m_timeoutMs);
    if (UaStatus::isBad(status))
        return status;
    return exchangeOpen(msLeft(deadline));
}

uint32_t UaSecureChannel::openOn(int fd, const Settings &settings)
{
    // The socket is attached before the settings are checked, so that a refusal by prepare() also
    // closes it. Unlike in open(), handshake and exchange each get the full time-out.
    m_tcp.attach(fd);
    uint32_t status = prepare(settings);
    if (UaStatus::isGood(status))
        status = m_tcp.handshake(m_endpointUrl, m_timeoutMs);
    if (UaStatus::isBad(status)) {
        m_tcp.close();
        return status;
    }
    return exchangeOpen(m_timeoutMs);
}

void UaSecureChannel::openForTesting(int fd, UaSecurityPolicy::Id policy, UaSecurityMode mode, uint32_t channelId,
                                     uint32_t tokenId, const UaCrypto::Bytes &clientNonce,
                                     const UaCrypto::Bytes &serverNonce)
{
    m_tcp.attach(fd);
    m_policy = &UaSecurityPolicy::byId(policy);
    m_mode = mode;
    {
        // The lock is let go before installKeys(), which takes the same non-recursive mutex and
        // reads the nonce stored here.
        std::lock_guard<std::mutex> guard(m_sendLock);
        m_channelId = channelId;
        m_clientNonce = clientNonce;
    }
    installKeys(tokenId, serverNonce);
    m_tokenAt = Clock::now();
    m_lifetime = m_requestedLifetime;
    m_open = true;
}

uint32_t UaSecureChannel::exchangeOpen(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> body;
    uint32_t requestId = 0;
    uint32_t status = buildOpenRequest(0, body);
    if (UaStatus::isGood(status))
        status = sendAsymmetric(body, requestId);
    // Ends with the first answer: it either opens the channel or leaves a Bad status. Any failure,
    // even one before sending, closes the connection below.
    while (UaStatus::isGood(status) && !m_open) {
        status = m_tcp.receiveChunk(m_in, msLeft(deadline));
        if (UaStatus::isBad(status))
            break;
        if (std::memcmp(m_in.data(), "ERR", 3) == 0) {
            UaBinaryDecoder d(m_in.data() + 8, m_in.size() - 8);
            const uint32_t error = d.readUInt32();
            // A code that is missing or not Bad is replaced by a Bad one, so an ERR message can't
            // be returned as success.
            status = d.ok() && UaStatus::isBad(error) ? error : UaStatus::BadConnectionRejected;
            break;
        }
        if (std::memcmp(m_in.data(), "OPN", 3) != 0) {
            status = UaStatus::BadTcpMessageTypeInvalid;
            break;
        }
        size_t bodyAt = 0, bodyEnd = 0;
        uint32_t answered = 0;
        status = openAsymmetricChunk(m_in, bodyAt, bodyEnd, answered);
        if (UaStatus::isGood(status))
            status = takeOpenResponse(m_in.data() + bodyAt, bodyEnd - bodyAt);
        if (UaStatus::isGood(status))
            m_open = true;
    }
    if (!m_open)
        m_tcp.close();
    return m_open ? UaStatus::Good : status;
}

// Builds the request for both uses: type 0 asks for a new channel, 1 renews the token. The nonce
// stays in m_clientNonce until the answer comes, as installKeys() combines it with the server's;
// another request built in between would replace it and the derived keys would not match.
uint32_t UaSecureChannel::buildOpenRequest(uint32_t requestType, std::vector<uint8_t> &body)
{
    UaCrypto::Bytes nonce;
    if (!m_policy->isNone()) {
        nonce = UaCrypto::randomBytes(m_policy->nonceLength());
        if (nonce.size() != m_policy->nonceLength())
            return UaStatus::BadInternalError;
    }
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        m_clientNonce = nonce;
    }
    body.clear();
    UaBinaryEncoder e(body);
    e.writeNodeId(UaNodeId(0, UaEncodingId::OpenSecureChannelRequest));
    UaRequestHeader header;
    header.timeoutHint = uint32_t(m_timeoutMs);
    header.encode(e);
    e.writeUInt32(0);   // protocol version
    e.writeUInt32(requestType);
    e.writeInt32(int32_t(m_mode));
    e.writeByteString(nonce);
    e.writeUInt32(m_requestedLifetime);
    return UaStatus::Good;
}

uint32_t UaSecureChannel::sendAsymmetric(const std::vector<uint8_t> &body, uint32_t &requestId)
{
    // Held from taking the number until the bytes are sent. MSG and CLO chunks draw on the same
    // counter, and a send slipping in between would put numbers on the wire out of order.
    std::lock_guard<std::mutex> guard(m_sendLock);
    requestId = allocateRequestId();
    m_sequenceNumber = nextSequence(m_sequenceNumber);
    std::vector<uint8_t> &c = m_chunk;
    c.clear();
    UaBinaryEncoder e(c);
    e.writeRaw("OPNF", 4);
    // Placeholder for the chunk's size at offset 4, patched once the final length is known.
    e.writeUInt32(0);
    e.writeUInt32(m_channelId);
    e.writeString(m_policy->uri());
    if (m_policy->isNone()) {
        e.writeByteString(nullptr, 0);
        e.writeByteString(nullptr, 0);
    } else {
        e.writeByteString(m_clientCertificate.der());
        e.writeByteString(m_serverThumbprint);
    }
    // Everything before this point stays in clear, as the receiver needs it to choose policy and
    // key; signing covers the whole chunk, encryption only what follows.
    const size_t headerEnd = c.size();
    e.writeUInt32(m_sequenceNumber);
    e.writeUInt32(requestId);
    e.writeRaw(body.data(), body.size());
    if (m_policy->isNone()) {
        e.patchUInt32(4, uint32_t(c.size()));
    } else {
        const size_t plainBlock = UaCrypto::rsaPlainBlockSize(m_serverKey.get(), m_policy->asymmetricPadding());
        const size_t cipherBlock = UaCrypto::rsaSize(m_serverKey.get());
        const size_t signatureSize = UaCrypto::rsaSize(m_clientKey.get());
        // Padding for a key above 2048 bits can exceed 255, so its length then takes a second
        // byte. The size of the encrypting key decides this, not that of the signing key.
        const bool extra = cipherBlock > 256;
        if (plainBlock == 0 || signatureSize == 0)
            return UaStatus::BadCertificateInvalid;
        // Sequence header, body, length byte(s), padding and signature must fill whole RSA blocks.
        // With a plain block of 214, a cipher block of 256, a 256-byte signature and 140 bytes of
        // header and body: 140 + 1 + 256 = 397, padding 31, total 428, that is two blocks, sent as
        // 512 bytes.
        const size_t unpadded = (c.size() - headerEnd) + 1 + (extra ? 1 : 0) + signatureSize;
        const size_t padding = (plainBlock - unpadded % plainBlock) % plainBlock;
        e.writeByte(uint8_t(padding & 0xFF));
        for (size_t i = 0; i < padding; ++i)
            e.writeByte(uint8_t(padding & 0xFF));
        if (extra)
            e.writeByte(uint8_t(padding >> 8));
        const size_t plainSize = (c.size() - headerEnd) + signatureSize;
        // The size of the encrypted chunk goes in before signing, since the signature covers this
        // field; patching it later would make the signature fail at the server.
        e.patchUInt32(4, uint32_t(headerEnd + plainSize / plainBlock * cipherBlock));
        UaCrypto::Bytes signature;
        if (!UaCrypto::rsaSign(m_clientKey.get(), m_policy->asymmetricSignature(), c.data(), c.size(), signature)
            || signature.size() != signatureSize)
            return UaStatus::BadSecurityChecksFailed;
        c.insert(c.end(), signature.begin(), signature.end());
        UaCrypto::Bytes encrypted;
        if (!UaCrypto::rsaEncrypt(m_serverKey.get(), m_policy->asymmetricPadding(), c.data() + headerEnd,
                                  c.size() - headerEnd, encrypted))
            return UaStatus::BadSecurityChecksFailed;
        c.resize(headerEnd);
        c.insert(c.end(), encrypted.begin(), encrypted.end());
    }
    // An open request travels as one final chunk, so one that is too long is refused rather than
    // split.
    if (c.size() > m_tcp.sendChunkSize())
        return UaStatus::BadRequestTooLarge;
    return m_tcp.send(c.data(), c.size(), m_timeoutMs) ? UaStatus::Good : UaStatus::BadConnectionClosed;
}

// Needs no lock, since the counter is atomic. Zero is skipped when it wraps: after 4294967295
// comes 1.
uint32_t UaSecureChannel::allocateRequestId()
{
    uint32_t id = ++m_nextRequestId;
    while (id == 0)
        id = ++m_nextRequestId;
    return id;
}

uint32_t UaSecureChannel::send(const std::vector<uint8_t> &body, uint32_t requestId)
{
    std::lock_guard<std::mutex> guard(m_sendLock);
    return sendSymmetricLocked("MSG", body, requestId);
}

// Cuts a body into chunks and sends them one by one; the caller holds m_sendLock. An empty body
// still gives one final chunk.
uint32_t UaSecureChannel::sendSymmetricLocked(const char *type, const std::vector<uint8_t> &body, uint32_t requestId)
{
    if (!m_open)
        return UaStatus::BadSecureChannelClosed;
    const size_t chunkSize = m_tcp.sendChunkSize();
    const size_t signatureSize = secured() ? m_policy->symmetricSignatureSize() : 0;
    size_t maxBody = 0;
    if (encrypted()) {
        // AES works on 16-byte blocks, so the encrypted part is rounded down to whole ones before
        // the overhead is taken off; the 1 is the padding length byte. For a chunk size of 8192
        // and a 32-byte signature: 8176 - 8 - 32 - 1 = 8135 body bytes, and a full chunk needs no
        // padding.
        const size_t maxEncrypted = (chunkSize - SymmetricHeaderSize) / 16 * 16;
        maxBody = maxEncrypted - SequenceHeaderSize - signatureSize - 1;
    } else {
        maxBody = chunkSize - SymmetricHeaderSize - SequenceHeaderSize - signatureSize;
    }
    const size_t chunkCount = body.empty() ? 1 : (body.size() + maxBody - 1) / maxBody;
    // Tested before the first chunk goes out, so that the server never gets the start of a message
    // it would have to refuse. A peer limit of 0 means none.
    const UaTcpConnection::Limits &peer = m_tcp.peerLimits();
    if ((peer.maxMessageSize != 0 && body.size() > peer.maxMessageSize)
        || (peer.maxChunkCount != 0 && chunkCount > peer.maxChunkCount))
        return UaStatus::BadRequestTooLarge;

    for (size_t i = 0; i < chunkCount; ++i) {
        const size_t at = i * maxBody;
        const size_t length = std::min(maxBody, body.size() - at);
        std::vector<uint8_t> &c = m_chunk;
        c.clear();
        UaBinaryEncoder e(c);
        e.writeRaw(type, 3);
        e.writeByte(i + 1 == chunkCount ? 'F' : 'C');
        e.writeUInt32(0);
        e.writeUInt32(m_channelId);
        e.writeUInt32(m_tokenId);
        m_sequenceNumber = nextSequence(m_sequenceNumber);
        e.writeUInt32(m_sequenceNumber);
        e.writeUInt32(requestId);
        e.writeRaw(body.data() + at, length);
        if (encrypted()) {
            // The length byte and the padding bytes all hold the same value, hence padding + 1
            // copies. The last 1865 bytes of a 10000-byte body give 8 + 1865 + 1 + 32 = 1906, so
            // padding is 14 and the encrypted part 1920.
            const size_t plain = SequenceHeaderSize + length + 1 + signatureSize;
            const size_t padding = (16 - plain % 16) % 16;
            c.insert(c.end(), padding + 1, uint8_t(padding));
        }
        // Counts the signature that is still to come, because the HMAC covers the size field too.
        e.patchUInt32(4, uint32_t(c.size() + signatureSize));
        if (secured()) {
            const size_t signedSize = c.size();
            c.resize(signedSize + signatureSize);
            if (!UaCrypto::hmacSha256(m_clientKeys.signingKey, c.data(), signedSize, c.data() + signedSize))
                return UaStatus::BadSecurityChecksFailed;
        }
        // Encryption comes last and takes in the signature. The first 16 bytes stay readable,
        // since the receiver picks its keys by the token id in them.
        if (encrypted()
            && !UaCrypto::aesCbc(true, m_clientKeys.encryptingKey, m_clientKeys.iv, c.data() + SymmetricHeaderSize,
                                 c.size() - SymmetricHeaderSize))
            return UaStatus::BadSecurityChecksFailed;
        if (!m_tcp.send(c.data(), c.size(), m_timeoutMs))
            return UaStatus::BadConnectionClosed;
    }
    return UaStatus::Good;
}

// The first number received is taken as it is; later ones must rise by one. Once the last is above
// the wrap limit, the server may also restart below 1024: after 4294966300, both 4294966301 and 7
// pass. A refused number leaves the state unchanged.
uint32_t UaSecureChannel::checkSequence(uint32_t sequenceNumber)
{
    if (m_haveSequence && sequenceNumber != m_lastSequence + 1
        && !(m_lastSequence > SequenceWrapLimit && sequenceNumber < 1024)) {
        UaTrace::log(UaTrace::Error, "secure channel: sequence number " + std::to_string(sequenceNumber)
                                         + " after " + std::to_string(m_lastSequence));
        return UaStatus::BadSequenceNumberInvalid;
    }
    m_haveSequence = true;
    m_lastSequence = sequenceNumber;
    return UaStatus::Good;
}

uint32_t UaSecureChannel::openAsymmetricChunk(std::vector<uint8_t> &chunk, size_t &bodyAt, size_t &bodyEnd,
                                              uint32_t &requestId)
{
    if (chunk[3] != 'F')
        return UaStatus::BadTcpMessageTypeInvalid;
    UaBinaryDecoder d(chunk);
    d.skip(8);
    const uint32_t channelId = d.readUInt32();
    const std::string policyUri = d.readString();
    const std::vector<uint8_t> sender = d.readByteString();
    const std::vector<uint8_t> receiverThumbprint = d.readByteString();
    const size_t headerEnd = d.position();
    if (!d.ok())
        return UaStatus::BadDecodingError;
    // The id is still 0 while the first answer is awaited, so any id passes then; a renewal must
    // come on the channel already open.
    if (m_channelId != 0 && channelId != m_channelId)
        return UaStatus::BadTcpSecureChannelUnknown;
    if (policyUri != m_policy->uri())
        return UaStatus::BadSecurityPolicyRejected;
    if (m_policy->isNone()) {
        if (chunk.size() < headerEnd + SequenceHeaderSize)
            return UaStatus::BadDecodingError;
        bodyAt = headerEnd + SequenceHeaderSize;
        bodyEnd = chunk.size();
    } else {
        const UaCertificate senderCertificate = UaCertificate::fromDer(sender);
        // The server must present exactly the configured certificate and name ours by its
        // thumbprint; a different sender certificate is never adopted from the message.
        if (senderCertificate.der() != m_serverCertificate.der() || receiverThumbprint != m_clientThumbprint)
            return UaStatus::BadCertificateInvalid;
        UaCrypto::Bytes plain;
        if (!UaCrypto::rsaDecrypt(m_clientKey.get(), m_policy->asymmetricPadding(), chunk.data() + headerEnd,
                                  chunk.size() - headerEnd, plain))
            return UaStatus::BadSecurityChecksFailed;
        // The signature is as long as the server's key, while the padding's length bytes follow
        // from our key, to which the chunk was encrypted: the mirror image of sendAsymmetric().
        const size_t signatureSize = UaCrypto::rsaSize(m_serverKey.get());
        const bool extra = UaCrypto::rsaSize(m_clientKey.get()) > 256;
        if (plain.size() < SequenceHeaderSize + signatureSize + (extra ? 2 : 1))
            return UaStatus::BadSecurityChecksFailed;
        const size_t signedPlain = plain.size() - signatureSize;
        // The server signed the clear header followed by the plain text, so the two are joined
        // again before the signature is verified.
        std::vector<uint8_t> signedBytes(chunk.begin(), chunk.begin() + long(headerEnd));
        signedBytes.insert(signedBytes.end(), plain.begin(), plain.begin() + long(signedPlain));
        if (!UaCrypto::rsaVerify(m_serverKey.get(), m_policy->asymmetricSignature(), signedBytes.data(),
                                 signedBytes.size(), plain.data() + signedPlain, signatureSize))
            return UaStatus::BadSecurityChecksFailed;
        // Walks back from the signature: the high length byte if there is one, then the low one,
        // then the padding. With 428 plain bytes and a 256-byte signature, at is 171; padding 31
        // leaves 140 bytes of sequence header and body.
        size_t at = signedPlain - 1;
        size_t padding = 0;
        if (extra)
            padding = size_t(plain[at--]) << 8;
        const uint8_t low = plain[at];
        padding |= low;
        if (at < SequenceHeaderSize + padding)
            return UaStatus::BadSecurityChecksFailed;
        for (size_t i = at - padding; i < at; ++i) {
            if (plain[i] != low)
                return UaStatus::BadSecurityChecksFailed;
        }
        // The plain text replaces the encrypted part, which gives the same layout as under policy
        // None: the sequence header sits at headerEnd in both cases.
        chunk.resize(headerEnd);
        chunk.insert(chunk.end(), plain.begin(), plain.begin() + long(at - padding));
        bodyAt = headerEnd + SequenceHeaderSize;
        bodyEnd = chunk.size();
    }
    // Comes after the signature and padding tests, so a chunk that fails them can't move the
    // expected number.
    const uint32_t status = checkSequence(readU32(chunk.data() + headerEnd));
    requestId = readU32(chunk.data() + headerEnd + 4);
    return status;
}

uint32_t UaSecureChannel::openSymmetricChunk(std::vector<uint8_t> &chunk, size_t &bodyAt, size_t &bodyEnd,
                                             uint32_t &requestId)
{
    if (chunk.size() < SymmetricHeaderSize + SequenceHeaderSize)
        return UaStatus::BadDecodingError;
    if (readU32(chunk.data() + 8) != m_channelId)
        return UaStatus::BadTcpSecureChannelUnknown;
    const uint32_t tokenId = readU32(chunk.data() + 12);
    size_t end = chunk.size();
    if (secured()) {
        // After a renewal the server may go on using the previous token for a while, so the keys
        // are chosen by the chunk's token id and not by m_tokenId.
        const auto keys = m_serverKeys.find(tokenId);
        if (keys == m_serverKeys.end())
            return UaStatus::BadSecureChannelTokenUnknown;
        if (encrypted()) {
            if ((end - SymmetricHeaderSize) % 16 != 0
                || !UaCrypto::aesCbc(false, keys->second.encryptingKey, keys->second.iv,
                                     chunk.data() + SymmetricHeaderSize, end - SymmetricHeaderSize))
                return UaStatus::BadSecurityChecksFailed;
        }
        const size_t signatureSize = m_policy->symmetricSignatureSize();
        if (end < SymmetricHeaderSize + SequenceHeaderSize + signatureSize + (encrypted() ? 1 : 0))
            return UaStatus::BadSecurityChecksFailed;
        // From here end leaves out the signature, and the HMAC is taken over everything before it,
        // the clear header included.
        end -= signatureSize;
        uint8_t expected[32];
        if (!UaCrypto::hmacSha256(keys->second.signingKey, chunk.data(), end, expected)
            || !UaCrypto::equalInConstantTime(expected, chunk.data() + end, signatureSize))
            return UaStatus::BadSecurityChecksFailed;
        if (encrypted()) {
            // Looked at only once the signature holds. For a 1936-byte chunk end is now 1904; a
            // last byte of 14 means 15 bytes go, leaving 1889, that is 1865 body bytes after the
            // 24 header bytes.
            const uint8_t padding = chunk[end - 1];
            if (end < SymmetricHeaderSize + SequenceHeaderSize + 1 + padding)
                return UaStatus::BadSecurityChecksFailed;
            for (size_t i = end - 1 - padding; i < end - 1; ++i) {
                if (chunk[i] != padding)
                    return UaStatus::BadSecurityChecksFailed;
            }
            end -= 1 + padding;
        }
        // The server took the newest token: the older keys are done with.
        if (m_serverKeys.size() > 1 && tokenId == m_serverKeys.rbegin()->first)
            m_serverKeys.erase(m_serverKeys.begin(), std::prev(m_serverKeys.end()));
    }
    const uint32_t status = checkSequence(readU32(chunk.data() + SymmetricHeaderSize));
    requestId = readU32(chunk.data() + SymmetricHeaderSize + 4);
    bodyAt = SymmetricHeaderSize + SequenceHeaderSize;
    bodyEnd = end;
    return status;
}

// Handles the answer to a first request and to a renewal alike. Nothing in the channel changes
// until all fields are decoded and checked, so a refused answer leaves the current token and keys
// in place.
uint32_t UaSecureChannel::takeOpenResponse(const uint8_t *body, size_t size)
{
    UaBinaryDecoder d(body, size);
    const UaNodeId type = d.readNodeId();
    UaResponseHeader header;
    header.decode(d);
    if (!d.ok())
        return UaStatus::BadDecodingError;
    // A fault without a Bad result still has to fail, so it is given a status of its own.
    if (type == UaNodeId(0, UaEncodingId::ServiceFault) || UaStatus::isBad(header.serviceResult))
        return UaStatus::isBad(header.serviceResult) ? header.serviceResult : UaStatus::BadUnknownResponse;
    if (type != UaNodeId(0, UaEncodingId::OpenSecureChannelResponse))
        return UaStatus::BadUnknownResponse;
    d.readUInt32();   // protocol version
    const uint32_t channelId = d.readUInt32();
    const uint32_t tokenId = d.readUInt32();
    d.readDateTime();
    const uint32_t lifetime = d.readUInt32();
    const std::vector<uint8_t> serverNonce = d.readByteString();
    if (!d.ok())
        return UaStatus::BadDecodingError;
    if (!m_policy->isNone() && serverNonce.size() < m_policy->nonceLength())
        return UaStatus::BadSecurityChecksFailed;
    if (m_channelId != 0 && channelId != m_channelId)
        return UaStatus::BadTcpSecureChannelUnknown;
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        m_channelId = channelId;
    }
    installKeys(tokenId, serverNonce);
    m_tokenAt = Clock::now();
    // A server that states no lifetime is taken to have granted the requested one; 0 would turn
    // renewal off in renewalDue().
    m_lifetime = lifetime ? lifetime : m_requestedLifetime;
    return UaStatus::Good;
}

// Swaps the sending keys and the token id under one lock, so that no sender can sign with new keys
// under the old id. Each direction derives from the same two nonces in opposite order. At most two
// server tokens are kept, and the lowest id goes first.
void UaSecureChannel::installKeys(uint32_t tokenId, const UaCrypto::Bytes &serverNonce)
{
    std::lock_guard<std::mutex> guard(m_sendLock);
    if (!m_policy->isNone()) {
        m_clientKeys = m_policy->deriveKeys(serverNonce, m_clientNonce);
        m_serverKeys[tokenId] = m_policy->deriveKeys(m_clientNonce, serverNonce);
        while (m_serverKeys.size() > 2)
            m_serverKeys.erase(m_serverKeys.begin());
    }
    m_tokenId = tokenId;
}

bool UaSecureChannel::renewalDue() const
{
    if (!m_open || m_renewing || m_lifetime == 0)
        return false;
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_tokenAt).count();
    // Widened to 64 bits because tripling a lifetime above 1431655765 ms would overflow 32. For an
    // hour, 3600000 ms, renewal is due from 2700000 ms on.
    return uint64_t(age) >= uint64_t(m_lifetime) * 3 / 4;
}

uint32_t UaSecureChannel::renew()
{
    std::vector<uint8_t> body;
    uint32_t status = buildOpenRequest(1, body);
    uint32_t requestId = 0;
    if (UaStatus::isGood(status))
        status = sendAsymmetric(body, requestId);
    if (UaStatus::isGood(status)) {
        // Set after sending without risk of missing the answer, since the same thread has to call
        // receive() to take it. Until then renewalDue() stays false, which keeps a second request
        // from replacing the nonce.
        m_renewing = true;
        std::lock_guard<std::mutex> guard(m_sendLock);
        m_renewRequestId = requestId;
    }
    return status;
}

// Reads chunks until one message is whole or the deadline passes. Parts gathered so far stay in
// m_partials on a time-out, and the next call goes on from there.
uint32_t UaSecureChannel::receive(Message &out, int waitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        uint32_t status = m_tcp.receiveChunk(m_in, msLeft(deadline));
        if (UaStatus::isBad(status))
            return status;
        const uint8_t *h = m_in.data();
        if (std::memcmp(h, "ERR", 3) == 0) {
            UaBinaryDecoder d(m_in.data() + 8, m_in.size() - 8);
            const uint32_t error = d.readUInt32();
            UaTrace::log(UaTrace::Error, "secure channel: server error " + UaText::statusText(readU32(h + 8)) + " "
                                             + d.readString());
            return d.ok() && UaStatus::isBad(error) ? error : UaStatus::BadConnectionClosed;
        }
        if (std::memcmp(h, "CLO", 3) == 0)
            return UaStatus::BadSecureChannelClosed;
        size_t bodyAt = 0, bodyEnd = 0;
        uint32_t requestId = 0;
        if (std::memcmp(h, "OPN", 3) == 0) {
            status = openAsymmetricChunk(m_in, bodyAt, bodyEnd, requestId);
            if (UaStatus::isGood(status))
                status = takeOpenResponse(m_in.data() + bodyAt, bodyEnd - bodyAt);
            if (UaStatus::isBad(status))
                return status;
            // The renewal is settled here and not reported; the loop goes on waiting for a message
            // with the time that is left.
            m_renewing = false;
            ++m_renewals;
            continue;
        }
        if (std::memcmp(h, "MSG", 3) != 0)
            return UaStatus::BadTcpMessageTypeInvalid;
        const char chunkType = char(m_in[3]);
        status = openSymmetricChunk(m_in, bodyAt, bodyEnd, requestId);
        if (UaStatus::isBad(status))
            return status;
        const uint8_t *body = m_in.data() + bodyAt;
        const size_t length = bodyEnd - bodyAt;
        auto partial = m_partials.find(requestId);
        // The server gave up this answer. What was gathered is dropped, and the reason goes into
        // out.status while the call itself returns Good, because the channel is still usable.
        if (chunkType == 'A') {
            UaBinaryDecoder d(body, length);
            const uint32_t error = d.readUInt32();
            if (partial != m_partials.end())
                m_partials.erase(partial);
            out.requestId = requestId;
            out.status = d.ok() && UaStatus::isBad(error) ? error : UaStatus::BadRequestInterrupted;
            out.body.clear();
            return UaStatus::Good;
        }
        // An answer that fits one chunk never enters the map.
        if (partial == m_partials.end() && chunkType == 'F') {
            out.requestId = requestId;
            out.status = UaStatus::Good;
            out.body.assign(body, body + length);
            return UaStatus::Good;
        }
        if (partial == m_partials.end()) {
            if (m_partials.size() >= MaxPartialMessages)
                return UaStatus::BadTcpMessageTooLarge;
            partial = m_partials.emplace(requestId, Partial()).first;
        }
        Partial &p = partial->second;
        // The failure was already reported, so the remaining chunks are only swallowed; the entry
        // stays until the final one, or they would be taken for a new answer.
        if (p.discarded) {
            if (chunkType == 'F')
                m_partials.erase(partial);
            continue;
        }
        ++p.chunks;
        const uint32_t maxChunks = m_tcp.ownLimits().maxChunkCount;
        if (p.body.size() + length > m_tcp.ownLimits().maxMessageSize || (maxChunks && p.chunks > maxChunks)) {
            // Too large for us: that request fails, the channel goes on.
            UaTrace::log(UaTrace::Warning, "secure channel: answer to request " + std::to_string(requestId)
                                               + " exceeds the message size limit, dropped");
            // Assigning a new vector gives the memory back at once, which clear() would not.
            p.body = std::vector<uint8_t>();
            p.discarded = true;
            if (chunkType == 'F')
                m_partials.erase(partial);
            out.requestId = requestId;
            out.status = UaStatus::BadResponseTooLarge;
            out.body.clear();
            return UaStatus::Good;
        }
        p.body.insert(p.body.end(), body, body + length);
        if (chunkType == 'F') {
            out.requestId = requestId;
            out.status = UaStatus::Good;
            out.body = std::move(p.body);
            m_partials.erase(partial);
            return UaStatus::Good;
        }
    }
}

void UaSecureChannel::close()
{
    // m_open is cleared only after this block, because sendSymmetricLocked() refuses to send on a
    // channel that is not open. Its result is ignored: the link is shut either way.
    if (m_open && m_tcp.isOpen()) {
        std::vector<uint8_t> body;
        UaBinaryEncoder e(body);
        e.writeNodeId(UaNodeId(0, UaEncodingId::CloseSecureChannelRequest));
        UaRequestHeader header;
        header.encode(e);
        std::lock_guard<std::mutex> guard(m_sendLock);
        sendSymmetricLocked("CLO", body, allocateRequestId());
    }
    m_open = false;
    m_tcp.shutdown();
}
