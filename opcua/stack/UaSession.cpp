/*
 * Runs a client session over a secure channel: it opens the channel, creates and activates the
 * session, carries service calls and keeps subscriptions supplied with publish requests. One
 * receive thread reads each message after the channel is open and hands it on by request id: to
 * the keep-alive, to the publish handling or to the caller waiting for it. Callers block in finish
 * until that thread marks their request done. m_pendingLock guards the waiting requests,
 * m_subscriptionLock the subscriptions and publish state; where both are needed they are taken one
 * after the other, not nested. The same thread renews the channel and notices a silent server,
 * between messages or after each wait.
 */
#include "UaSession.h"

#include "UaStatusCodes.h"
#include "UaSubscription.h"
#include "UaText.h"
#include "UaTrace.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// Also the longest an idle receive thread goes without a tick, so renewal, keep-alive and the
// publish hold are timed no finer than this.
constexpr int ReceiveWaitMs = 100;
// With several requests at the server, it can send a further notification while the answer to the
// one before is still being handled.
constexpr size_t PublishRequestsOutstanding = 3;
// How long a new subscription's publish requests wait for its first items at
// most (one publishing interval, within these bounds).
constexpr double PublishHoldMinMs = 100;
constexpr double PublishHoldMaxMs = 5000;
constexpr uint32_t ServerStateNode = 2259;

std::vector<uint8_t> concat(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    std::vector<uint8_t> out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// These concern the session and not the channel: the connection may still work, but no further
// publish request can succeed, so handlePublish treats them as a lost link.
bool sessionGone(uint32_t status)
{
    return status == UaStatus::BadSessionIdInvalid || status == UaStatus::BadSessionClosed
           || status == UaStatus::BadSessionNotActivated;
}

} // namespace

UaSession::UaSession() = default;

// A std::thread destroyed while joinable ends the program, so the receiver is joined here. No
// CloseSession is sent; that takes a call to disconnect.
UaSession::~UaSession()
{
    stopReceiving();
}

uint32_t UaSession::connect(const UaSessionSettings &settings, StatusCallback callback)
{
    // The old receive thread must have ended before the flags below are reset: it reads them, and
    // could still set m_linkLost. stopReceiving also leaves m_stop true, which would make start
    // refuse every request.
    stopReceiving();
    m_settings = settings;
    m_callback = std::move(callback);
    m_linkLost = false;
    m_closing = false;
    m_stop = false;
    m_status = UaConnectionStatus::Disconnected;

    UaSecureChannel::Settings channel;
    channel.endpointUrl = settings.endpointUrl;
    channel.policy = settings.policy;
    channel.mode = settings.mode;
    channel.clientCertificate = settings.clientCertificate;
    channel.clientKey = settings.clientKey;
    channel.serverCertificate = settings.serverCertificate;
    channel.requestedLifetimeMs = settings.channelLifetimeMs;
    channel.timeoutMs = settings.connectTimeoutMs;
    channel.limits = settings.limits;
    uint32_t status = m_channel.open(channel);
    if (UaStatus::isBad(status)) {
        UaTrace::log(UaTrace::Error, "connect " + settings.endpointUrl + ": secure channel failed, status "
                                         + UaText::statusText(status));
        return status;
    }
    // Set before the thread starts, because the receive thread reads and writes these three
    // without a lock.
    m_lastHeard = Clock::now();
    m_keepAliveRequest = 0;
    m_keepAliveMisses = 0;
    // The thread must run before the session is created: start refuses a request without a
    // receiver, and the answers to create and activate arrive through it.
    m_receiver = std::thread(&UaSession::receiveLoop, this);
    status = createAndActivate(settings);
    if (UaStatus::isBad(status)) {
        // Marks the end as intended, so that linkLost logs nothing when the receive thread sees
        // the channel close.
        m_closing = true;
        m_channel.close();
        stopReceiving();
        return status;
    }
    setStatus(UaConnectionStatus::Connected);
    return UaStatus::Good;
}

// Compares policy and mode only, not the endpoint's URL. Without a match the first endpoint stands
// in, and an empty list gives null. The pointer leads into m_created and holds only until the next
// create response replaces it.
const UaEndpointDescription *UaSession::matchingEndpoint(const UaSessionSettings &settings) const
{
    const std::string uri = UaSecurityPolicy::uriOf(settings.policy);
    for (const UaEndpointDescription &endpoint : m_created.serverEndpoints) {
        if (endpoint.securityPolicyUri == uri && endpoint.securityMode == int32_t(settings.mode))
            return &endpoint;
    }
    return m_created.serverEndpoints.empty() ? nullptr : &m_created.serverEndpoints.front();
}

// Two calls with the checks between them: nothing signed and no identity is sent until the
// server's certificate and signature have passed. It runs on the caller's thread and needs the
// receive thread running.
uint32_t UaSession::createAndActivate(const UaSessionSettings &settings)
{
    const UaSecurityPolicy &policy = m_channel.policy();
    UaCreateSessionRequest request;
    request.clientDescription.applicationUri = settings.applicationUri;
    request.clientDescription.productUri = settings.productUri;
    request.clientDescription.applicationName.text = settings.applicationName;
    request.clientDescription.applicationType = 1;
    request.endpointUrl = settings.endpointUrl;
    request.sessionName = settings.sessionName;
    // Kept in the request because the server's signature is checked against these same bytes
    // further down.
    request.clientNonce = UaCrypto::randomBytes(32);
    if (!policy.isNone())
        request.clientCertificate = settings.clientCertificate.der();
    request.requestedSessionTimeout = settings.sessionTimeoutMs;
    request.maxResponseMessageSize = settings.limits.maxMessageSize;
    // Starts from an empty response so that no endpoint, nonce or certificate of an earlier
    // session is left in it.
    m_created = UaCreateSessionResponse();
    uint32_t status = call(
        [&](UaBinaryEncoder &e, const UaRequestHeader &h) { encodeCreateSessionRequest(e, h, request); },
        [&](UaBinaryDecoder &d) { return decodeCreateSessionResponse(d, m_created); }, settings.callTimeoutMs);
    if (UaStatus::isBad(status))
        return status;

    // This check stands outside the policy branch below, because identityToken can encrypt a
    // password for this certificate even on a channel whose policy is None.
    const UaCertificate serverCertificate = UaCertificate::fromDer(m_created.serverCertificate);
    // The certificate a password would be encrypted for must be the one checked beforehand.
    if (!settings.serverCertificate.isNull() && serverCertificate.der() != settings.serverCertificate.der()) {
        UaTrace::log(UaTrace::Error, "create session: the server's certificate is not the one its endpoint showed");
        return UaStatus::BadCertificateInvalid;
    }
    UaActivateSessionRequest activate;
    if (!policy.isNone()) {
        // The server proves that it holds the certificate's key: it signs our
        // certificate and nonce.
        if (serverCertificate.der() != m_channel.serverCertificate().der()) {
            UaTrace::log(UaTrace::Error, "create session: the server's certificate differs from its endpoint's");
            return UaStatus::BadCertificateInvalid;
        }
        // The order, certificate and then nonce, is part of what was signed; swapped, a genuine
        // signature would not verify. The fresh nonce keeps a signature made for an earlier
        // session from passing.
        const std::vector<uint8_t> signedData = concat(settings.clientCertificate.der(), request.clientNonce);
        const UaPrivateKey serverKey = serverCertificate.publicKey();
        const std::vector<uint8_t> &signature = m_created.serverSignature.signature;
        if (!UaCrypto::rsaVerify(serverKey.get(), policy.asymmetricSignature(), signedData.data(), signedData.size(),
                                 signature.data(), signature.size())) {
            UaTrace::log(UaTrace::Error, "create session: the server's signature does not verify");
            return UaStatus::BadApplicationSignatureInvalid;
        }
        // A nonce of 31 bytes is refused and one of 32 accepted. The client's signature below
        // covers it, so it has to be long enough to be unique to this session.
        if (m_created.serverNonce.size() < 32)
            return UaStatus::BadSecurityChecksFailed;
        // The counterpart of the server's proof: the client signs the server's certificate and
        // nonce with its own key. The raw certificate bytes as received are used.
        const std::vector<uint8_t> toSign = concat(m_created.serverCertificate, m_created.serverNonce);
        activate.clientSignature.algorithm = policy.asymmetricSignatureAlgorithm();
        if (!UaCrypto::rsaSign(settings.clientKey.get(), policy.asymmetricSignature(), toSign.data(), toSign.size(),
                               activate.clientSignature.signature))
            return UaStatus::BadSecurityChecksFailed;
    }
    // Taken over only after the checks; header puts it into each request from here on, and the
    // activation is the first that needs it.
    m_authenticationToken = m_created.authenticationToken;
    status = identityToken(settings, matchingEndpoint(settings), activate);
    if (UaStatus::isBad(status))
        return status;
    std::vector<uint8_t> newNonce;
    status = call([&](UaBinaryEncoder &e, const UaRequestHeader &h) { encodeActivateSessionRequest(e, h, activate); },
                  [&](UaBinaryDecoder &d) { return decodeActivateSessionResponse(d, newNonce); },
                  settings.callTimeoutMs);
    // The nonce from activation replaces the one from creation; an empty one leaves the old in
    // place.
    if (UaStatus::isGood(status) && !newNonce.empty())
        m_created.serverNonce = newNonce;
    return status;
}

// Picks the server's token policy that fits the kind of identity, then fills the token and, for a
// certificate, its signature into the request. It sends nothing itself. It reads the certificate
// and nonce from m_created, so the create response must have been decoded before.
uint32_t UaSession::identityToken(const UaSessionSettings &settings, const UaEndpointDescription *endpoint,
                                  UaActivateSessionRequest &request)
{
    const UaIdentity &identity = settings.identity;
    // A kind that is neither Anonymous nor UserName is treated as a certificate.
    const int32_t wanted = identity.kind == UaIdentity::Kind::Anonymous  ? UaUserTokenPolicy::Anonymous
                           : identity.kind == UaIdentity::Kind::UserName ? UaUserTokenPolicy::UserName
                                                                         : UaUserTokenPolicy::Certificate;
    // The policy of the endpoint in use; another endpoint's when it has none.
    const UaUserTokenPolicy *tokenPolicy = nullptr;
    // Gives the first policy of the wanted type in the server's order, or null. The cast gives
    // both returns of the lambda the same pointer type.
    auto findIn = [&](const UaEndpointDescription &e) {
        for (const UaUserTokenPolicy &p : e.userIdentityTokens) {
            if (p.tokenType == wanted)
                return &p;
        }
        return static_cast<const UaUserTokenPolicy *>(nullptr);
    };
    if (endpoint)
        tokenPolicy = findIn(*endpoint);
    // The loop runs only while nothing is found, so the endpoint in use wins over an earlier one
    // in the list.
    for (size_t i = 0; !tokenPolicy && i < m_created.serverEndpoints.size(); ++i)
        tokenPolicy = findIn(m_created.serverEndpoints[i]);
    // Anonymous is the one kind that goes ahead without an offered policy, under a default policy
    // id.
    if (identity.kind == UaIdentity::Kind::Anonymous) {
        request.userIdentityToken = uaAnonymousToken(tokenPolicy ? tokenPolicy->policyId : "anonymous");
        return UaStatus::Good;
    }
    if (!tokenPolicy) {
        UaTrace::log(UaTrace::Error, "activate session: the server offers no token policy for this identity");
        return UaStatus::BadIdentityTokenRejected;
    }
    // A token policy without a URI of its own takes over the channel's. On a channel with policy
    // None that makes tokenSecurity None, and a user name is refused below. A URI that byUri
    // doesn't know gives the Unknown policy, refused there as unsupported.
    const UaSecurityPolicy &tokenSecurity = tokenPolicy->securityPolicyUri.empty()
                                                ? m_channel.policy()
                                                : UaSecurityPolicy::byUri(tokenPolicy->securityPolicyUri);
    const UaCertificate serverCertificate = UaCertificate::fromDer(m_created.serverCertificate);
    if (identity.kind == UaIdentity::Kind::UserName) {
        // A password is only ever sent encrypted for the server.
        if (tokenSecurity.isNone()) {
            UaTrace::log(UaTrace::Error, "activate session: user name refused, the server's token policy would "
                                         "send the password unencrypted");
            return UaStatus::BadIdentityTokenRejected;
        }
        if (!tokenSecurity.isSupported()) {
            UaTrace::log(UaTrace::Error, "activate session: token policy " + tokenPolicy->securityPolicyUri
                                             + " refused (withdrawn)");
            return UaStatus::BadSecurityPolicyRejected;
        }
        const UaPrivateKey serverKey = serverCertificate.publicKey();
        if (serverKey.isNull())
            return UaStatus::BadCertificateInvalid;
        std::vector<uint8_t> plain;
        UaBinaryEncoder e(plain);
        // The length counts password and nonce but not itself: a password of 8 bytes and a nonce
        // of 32 write 40, and plain becomes 44 bytes long. The nonce ties the encrypted password
        // to this session.
        e.writeUInt32(uint32_t(identity.password.size() + m_created.serverNonce.size()));
        e.writeRaw(identity.password.data(), identity.password.size());
        e.writeRaw(m_created.serverNonce.data(), m_created.serverNonce.size());
        std::vector<uint8_t> secret;
        const bool ok = UaCrypto::rsaEncrypt(serverKey.get(), tokenSecurity.asymmetricPadding(), plain.data(),
                                             plain.size(), secret);
        // The buffer holds the password in clear, so it is overwritten before the result is looked
        // at and a failed encryption passes through here too.
        std::fill(plain.begin(), plain.end(), 0);
        if (!ok)
            return UaStatus::BadSecurityChecksFailed;
        request.userIdentityToken = uaUserNameToken(tokenPolicy->policyId, identity.userName, secret,
                                                    tokenSecurity.asymmetricEncryptionAlgorithm());
        return UaStatus::Good;
    }
    // A user certificate: its key signs the server's certificate and nonce.
    const UaSecurityPolicy &signing = tokenSecurity.isNone() || !tokenSecurity.isSupported()
                                          ? UaSecurityPolicy::byId(UaSecurityPolicy::Id::Basic256Sha256)
                                          : tokenSecurity;
    if (identity.certificate.isNull() || identity.key.isNull())
        return UaStatus::BadIdentityTokenInvalid;
    request.userIdentityToken = uaX509Token(tokenPolicy->policyId, identity.certificate.der());
    // The same bytes the client's application signature covers, but signed with the user's key:
    // this proves the user, the other the application.
    const std::vector<uint8_t> toSign = concat(m_created.serverCertificate, m_created.serverNonce);
    // The algorithm's name and the signing below must come from the same policy. When the token
    // policy is None or unsupported, that is Basic256Sha256, so the token is still signed.
    request.userTokenSignature.algorithm = signing.asymmetricSignatureAlgorithm();
    if (!UaCrypto::rsaSign(identity.key.get(), signing.asymmetricSignature(), toSign.data(), toSign.size(),
                           request.userTokenSignature.signature))
        return UaStatus::BadSecurityChecksFailed;
    return UaStatus::Good;
}

// Tells the server only while the session is connected and its link stands; otherwise it just
// clears up locally and returns Good. The status is the result of CloseSession, and the local
// state is cleared whatever that was.
uint32_t UaSession::disconnect(bool deleteSubscriptions, int timeoutMs)
{
    uint32_t status = UaStatus::Good;
    // Set first, so that a server dropping the connection during the close is neither logged nor
    // reported as an error to reconnect from.
    m_closing = true;
    if (m_receiver.joinable() && !m_linkLost && m_status == UaConnectionStatus::Connected) {
        status = call([&](UaBinaryEncoder &e,
                          const UaRequestHeader &h) { encodeCloseSessionRequest(e, h, deleteSubscriptions); },
                      [](UaBinaryDecoder &) { return true; }, timeoutMs);
        m_channel.close();
    }
    // The receive thread must be gone before the subscriptions are destroyed, and it must still
    // run during the call above, whose answer it delivers.
    stopReceiving();
    {
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        m_subscriptions.clear();
        m_publishRequests.clear();
        m_acknowledgements.clear();
        m_publishHeld = false;
    }
    setStatus(UaConnectionStatus::Disconnected);
    return status;
}

// Ends the receive thread, then releases callers still waiting in finish. It must not run on the
// receive thread, which cannot join itself. Without a running thread the join is skipped, so
// connect can use it on a new session too.
void UaSession::stopReceiving()
{
    m_stop = true;
    m_channel.shutdown();
    if (m_receiver.joinable())
        m_receiver.join();
    // After the join nobody is left to answer, so each waiting request ends with
    // BadConnectionClosed instead of running into its timeout.
    std::lock_guard<std::mutex> guard(m_pendingLock);
    for (auto &entry : m_pending) {
        entry.second->status = UaStatus::BadConnectionClosed;
        entry.second->done = true;
    }
    m_answered.notify_all();
}

// The handle only numbers the requests; answers are matched by the channel's request id, not by
// it. A timeout of zero or less is sent as 0, no hint.
UaRequestHeader UaSession::header(int timeoutMs)
{
    UaRequestHeader h;
    h.authenticationToken = m_authenticationToken;
    h.requestHandle = ++m_requestHandle;
    h.timeoutHint = uint32_t(timeoutMs > 0 ? timeoutMs : 0);
    return h;
}

// Sends without waiting. Each ticket must go to finish, also when sending failed, because finish
// is what removes its entry from m_pending.
UaSession::Ticket UaSession::start(const std::vector<uint8_t> &request)
{
    Ticket ticket;
    if (m_linkLost || m_stop || !m_receiver.joinable()) {
        ticket.status = UaStatus::BadConnectionClosed;
        return ticket;
    }
    ticket.id = m_channel.allocateRequestId();
    // Registered before sending: the receive thread may have the answer before send returns, and
    // deliver drops an answer whose id it doesn't find.
    ticket.pending = std::make_shared<Pending>();
    {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        m_pending[ticket.id] = ticket.pending;
    }
    ticket.status = m_channel.send(request, ticket.id);
    return ticket;
}

// Waits until the request is done and moves the body into answer, which stays untouched when the
// status is not good. A ticket that start refused has no pending entry and returns its status at
// once.
uint32_t UaSession::finish(Ticket &ticket, std::vector<uint8_t> &answer, int timeoutMs)
{
    if (!ticket.pending)
        return ticket.status;
    uint32_t status = ticket.status;
    std::unique_lock<std::mutex> lock(m_pendingLock);
    if (UaStatus::isGood(status)) {
        // A timeout of zero or less waits 10 seconds. The time counts from here and not from the
        // sending, which matters to callAll.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 10000);
        // The condition is tested before the first wait, so an answer that came before this call
        // is not missed.
        if (!m_answered.wait_until(lock, deadline, [&] { return ticket.pending->done; }))
            status = UaStatus::BadTimeout;
        else
            status = ticket.pending->status;
    }
    // Removed after a timeout as well; deliver then finds no entry for a late answer and discards
    // it.
    m_pending.erase(ticket.id);
    if (UaStatus::isGood(status))
        answer.swap(ticket.pending->body);
    ticket.pending.reset();
    return status;
}

uint32_t UaSession::exchange(std::vector<uint8_t> &request, std::vector<uint8_t> &answer, int timeoutMs)
{
    Ticket ticket = start(request);
    return finish(ticket, answer, timeoutMs);
}

// Reads what each answer begins with, the type id and the response header, and leaves only the
// rest to decode.
uint32_t UaSession::decodeAnswer(const std::vector<uint8_t> &answer, const std::function<bool(UaBinaryDecoder &)> &decode)
{
    UaBinaryDecoder d(answer);
    const UaNodeId type = d.readNodeId();
    UaResponseHeader header;
    header.decode(d);
    if (!d.ok())
        return UaStatus::BadDecodingError;
    // The server's own status comes first, so a fault normally reports its reason; the type check
    // below is left with faults that carry no bad result.
    if (UaStatus::isBad(header.serviceResult))
        return header.serviceResult;
    if (type == UaNodeId(0, UaEncodingId::ServiceFault))
        return UaStatus::BadUnknownResponse;
    return decode(d) ? UaStatus::Good : UaStatus::BadDecodingError;
}

// Encodes, sends, waits and decodes for one service. It must not be called on the receive thread,
// nor from a callback run there: that thread would wait for an answer only it can deliver.
uint32_t UaSession::call(const std::function<void(UaBinaryEncoder &, const UaRequestHeader &)> &encode,
                         const std::function<bool(UaBinaryDecoder &)> &decode, int timeoutMs)
{
    std::vector<uint8_t> request;
    UaBinaryEncoder e(request);
    encode(e, header(timeoutMs));
    std::vector<uint8_t> answer;
    const uint32_t status = exchange(request, answer, timeoutMs);
    if (UaStatus::isBad(status))
        return status;
    return decodeAnswer(answer, decode);
}

// Sends count requests, with encode and decode told the index of each, and stores each outcome at
// the same index in statuses. A failed request does not stop the others. Answers are decoded on
// the calling thread, in the order of sending.
void UaSession::callAll(size_t count, const std::function<void(size_t, UaBinaryEncoder &, const UaRequestHeader &)> &encode,
                        const std::function<bool(size_t, UaBinaryDecoder &)> &decode, std::vector<uint32_t> &statuses,
                        int timeoutMs)
{
    // The next request goes out before the last one is answered, as long as the
    // requests unanswered fit the receive buffer the server declared (one always goes):
    // the server works on one while the next ones wait in its buffer, and is never
    // sent more than it said it takes in.
    const size_t window = m_channel.connection().peerLimits().receiveBufferSize;
    std::vector<Ticket> tickets(count);
    std::vector<size_t> sizes(count, 0);
    statuses.assign(count, UaStatus::Good);
    size_t inFlight = 0;
    size_t answered = 0;
    std::vector<uint8_t> answer;
    // Takes the oldest unanswered request. Answers that arrive in another order wait in their own
    // pending entries, and the size is given back after a failure too, or the window would stay
    // narrowed.
    const auto takeAnswer = [&]() {
        const size_t i = answered++;
        statuses[i] = finish(tickets[i], answer, timeoutMs);
        if (UaStatus::isGood(statuses[i]))
            statuses[i] = decodeAnswer(answer, [&](UaBinaryDecoder &d) { return decode(i, d); });
        inFlight -= sizes[i];
    };
    std::vector<uint8_t> request;
    for (size_t i = 0; i < count; ++i) {
        request.clear();
        UaBinaryEncoder e(request);
        encode(i, e, header(timeoutMs));
        // With a window of 65536 and requests of 30000 bytes, two go out (60000); the third would
        // make 90000, so the first answer is taken and it then fits. Once answered reaches i
        // nothing is in flight, which lets a request larger than the window go alone.
        while (answered < i && inFlight + request.size() > window)
            takeAnswer();
        tickets[i] = start(request);
        sizes[i] = request.size();
        inFlight += sizes[i];
    }
    while (answered < count)
        takeAnswer();
}

uint32_t UaSession::read(const UaReadValueId *nodes, size_t count, double maxAge, UaTimestamps timestamps,
                         std::vector<UaDataValue> &results, int timeoutMs)
{
    results.clear();
    const uint32_t status = call(
        [&](UaBinaryEncoder &e, const UaRequestHeader &h) {
            encodeReadRequest(e, h, maxAge, timestamps, nodes, count);
        },
        [&](UaBinaryDecoder &d) { return decodeReadResponse(d, results); }, timeoutMs);
    // Results belong to nodes by position only, so with a different count no value could be
    // assigned reliably.
    if (UaStatus::isGood(status) && results.size() != count)
        return UaStatus::BadUnknownResponse;
    return status;
}

// A good return value means that the service ran and gave one status per node; whether a single
// write succeeded stands in results.
uint32_t UaSession::write(const UaWriteValue *nodes, size_t count, std::vector<uint32_t> &results, int timeoutMs)
{
    results.clear();
    const uint32_t status = call(
        [&](UaBinaryEncoder &e, const UaRequestHeader &h) { encodeWriteRequest(e, h, nodes, count); },
        [&](UaBinaryDecoder &d) { return decodeWriteResponse(d, results); }, timeoutMs);
    if (UaStatus::isGood(status) && results.size() != count)
        return UaStatus::BadUnknownResponse;
    return status;
}

// A list longer than maxReferences comes back in parts; browseNext fetches the rest with the
// continuation point of the result.
uint32_t UaSession::browse(const UaBrowseDescription &node, uint32_t maxReferences, UaBrowseResult &result,
                           int timeoutMs)
{
    result = UaBrowseResult();
    return call([&](UaBinaryEncoder &e,
                    const UaRequestHeader &h) { encodeBrowseRequest(e, h, maxReferences, node); },
                [&](UaBinaryDecoder &d) { return decodeBrowseResponse(d, result); }, timeoutMs);
}

// With release set, the server frees the continuation point instead of returning further
// references.
uint32_t UaSession::browseNext(bool release, const std::vector<uint8_t> &continuationPoint, UaBrowseResult &result,
                               int timeoutMs)
{
    result = UaBrowseResult();
    return call([&](UaBinaryEncoder &e,
                    const UaRequestHeader &h) { encodeBrowseNextRequest(e, h, release, continuationPoint); },
                [&](UaBinaryDecoder &d) { return decodeBrowseResponse(d, result); }, timeoutMs);
}

// The session owns the new subscription; the pointer handed out ends with deleteSubscription or
// disconnect and must not be deleted by the caller. It is null when the call fails.
uint32_t UaSession::createSubscription(const UaSubscriptionSettings &settings, uint32_t clientHandle,
                                       UaSubscriptionCallback *callback, UaSubscription *&subscription,
                                       int timeoutMs)
{
    subscription = nullptr;
    UaSubscriptionRevised revised;
    const uint32_t status = call(
        [&](UaBinaryEncoder &e, const UaRequestHeader &h) { encodeCreateSubscriptionRequest(e, h, settings); },
        [&](UaBinaryDecoder &d) { return decodeCreateSubscriptionResponse(d, revised); }, timeoutMs);
    if (UaStatus::isBad(status))
        return status;
    auto created = std::make_unique<UaSubscription>(*this, clientHandle, callback, revised);
    subscription = created.get();
    {
        // A server with publish requests in hand sends the first values of
        // items while they are still being made, one message per publishing
        // interval in the middle of a creation of many items, which then
        // takes a quarter to a third longer (1,000 items on node-opcua); once
        // the items exist it sends them in one. So the session's first
        // subscription holds its publish requests back for one publishing
        // interval, or until items made in batches exist. Single items leave
        // the hold to run out: their first values come when the server's
        // first publishing interval ends, as before (a host may still be
        // setting up to take them).
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        if (m_subscriptions.empty()) {
            // An interval of 20 ms holds for 100 ms, one of 1000 ms for 1000 ms and one of 60000
            // ms for 5000 ms.
            const double holdMs = std::min(std::max(revised.publishingInterval, PublishHoldMinMs), PublishHoldMaxMs);
            m_publishHeld = true;
            m_publishHeldUntil = Clock::now() + std::chrono::milliseconds(int(holdMs));
        }
        m_subscriptions[revised.subscriptionId] = std::move(created);
    }
    // Comes after the insertion, since nothing is sent while the map is empty, and outside the
    // lock, which it takes itself. For the first subscription it does nothing yet, because the
    // hold has just been set.
    topUpPublishRequests();
    return UaStatus::Good;
}

// The subscription is destroyed here even when the server refuses or doesn't answer, so the
// pointer is invalid after the call in each case but null.
uint32_t UaSession::deleteSubscription(UaSubscription *subscription, int timeoutMs)
{
    if (!subscription)
        return UaStatus::BadSubscriptionIdInvalid;
    // The id is copied out first because the erase below destroys the object it comes from.
    const std::vector<uint32_t> ids{ subscription->id() };
    std::vector<uint32_t> results;
    uint32_t status = call([&](UaBinaryEncoder &e,
                               const UaRequestHeader &h) { encodeDeleteSubscriptionsRequest(e, h, ids); },
                           [&](UaBinaryDecoder &d) { return decodeStatusResults(d, results); }, timeoutMs);
    {
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        m_subscriptions.erase(ids.front());
        // A hold ends with the last subscription; the next first one sets its own.
        if (m_subscriptions.empty())
            m_publishHeld = false;
    }
    // A good service result says only that the request was processed; the status of the one
    // subscription replaces it when that is bad.
    if (UaStatus::isGood(status) && (results.size() != 1 || UaStatus::isBad(results.front())))
        status = results.empty() ? UaStatus::BadUnknownResponse : results.front();
    return status;
}

// Each call needs one endItemCreation. It is a count and not a flag because batches may overlap,
// and while it is above zero the hold does not run out by time.
void UaSession::beginItemCreation()
{
    std::lock_guard<std::mutex> guard(m_subscriptionLock);
    ++m_itemCreations;
}

void UaSession::endItemCreation()
{
    {
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        // The last batch to finish lifts the hold at once, even before its time is up, since the
        // items now exist.
        if (--m_itemCreations == 0)
            m_publishHeld = false;
    }
    topUpPublishRequests();
}

// Called from tick; it ends a hold whose time has run out with no batch in progress, which is the
// case of items made singly.
void UaSession::releaseHeldPublishing()
{
    {
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        if (!m_publishHeld || m_itemCreations > 0 || Clock::now() < m_publishHeldUntil)
            return;
        m_publishHeld = false;
    }
    topUpPublishRequests();
}

// The body of the receive thread. A timeout is the normal idle case and only leads to a tick; any
// other bad status ends the thread through linkLost.
void UaSession::receiveLoop()
{
    while (!m_stop) {
        const uint32_t status = m_channel.receive(m_message, ReceiveWaitMs);
        if (m_stop)
            break;
        if (status == UaStatus::BadTimeout) {
            tick();
            continue;
        }
        if (UaStatus::isBad(status)) {
            linkLost(status);
            break;
        }
        // Any message counts as a sign of life, not only the answer to a keep-alive, so a busy
        // session sends none.
        m_lastHeard = Clock::now();
        m_keepAliveMisses = 0;
        deliver(m_message);
        // Runs after messages as well, or a steady stream of them would keep the channel from
        // being renewed.
        tick();
    }
}

void UaSession::deliver(UaSecureChannel::Message &message)
{
    // The value read is not looked at; that the server answered is enough.
    if (message.requestId == m_keepAliveRequest) {
        m_keepAliveRequest = 0;
        return;
    }
    bool publish = false;
    {
        // The lock ends with this block because handlePublish takes it again, and std::mutex
        // cannot be locked twice by one thread.
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        publish = m_publishRequests.erase(message.requestId) > 0;
    }
    if (publish) {
        handlePublish(message.body, message.status);
        return;
    }
    std::lock_guard<std::mutex> guard(m_pendingLock);
    const auto pending = m_pending.find(message.requestId);
    if (pending == m_pending.end())
        return;   // its caller gave up waiting
    pending->second->status = message.status;
    pending->second->body.swap(message.body);
    pending->second->done = true;
    // All callers wait on one condition variable, so each must wake and check its own request.
    m_answered.notify_all();
}

// Decodes a publish answer, queues its acknowledgement, passes the changes to the subscription's
// callback and refills the requests at the server. A failure other than a lost session is not
// reported; it only leads to the refill below.
void UaSession::handlePublish(const std::vector<uint8_t> &body, uint32_t status)
{
    if (UaStatus::isGood(status)) {
        UaBinaryDecoder d(body);
        const UaNodeId type = d.readNodeId();
        UaResponseHeader header;
        header.decode(d);
        status = !d.ok() ? UaStatus::BadDecodingError : header.serviceResult;
        if (UaStatus::isGood(status) && type != UaNodeId(0, UaEncodingId::PublishResponse))
            status = UaStatus::BadUnknownResponse;
        if (UaStatus::isGood(status) && !decodePublishResponse(d, m_publishResult))
            status = UaStatus::BadDecodingError;
    }
    if (sessionGone(status)) {
        linkLost(status);
        return;
    }
    if (UaStatus::isGood(status)) {
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        // Only messages with notifications are acknowledged; the acknowledgement goes out with the
        // next publish request.
        if (m_publishResult.hasNotifications)
            m_acknowledgements.push_back({ m_publishResult.subscriptionId, m_publishResult.sequenceNumber });
        // A message may name a subscription that was just deleted, or one whose creation has not
        // yet reached the map; it then goes to no callback.
        const auto found = m_subscriptions.find(m_publishResult.subscriptionId);
        UaSubscriptionCallback *callback = found != m_subscriptions.end() ? found->second->callback() : nullptr;
        // Runs on the receive thread with m_subscriptionLock held. That keeps the subscription
        // from being deleted meanwhile, but the callback must not call into the session for
        // services or subscriptions: it would block on the lock or on an answer this thread has to
        // deliver.
        if (callback && !m_publishResult.dataChanges.empty())
            callback->dataChange(found->second->clientHandle(), m_publishResult.dataChanges);
        if (callback && m_publishResult.statusChange != 0)
            callback->subscriptionStatusChanged(found->second->clientHandle(), m_publishResult.statusChange);
    }
    // Too many requests waiting at the server: let the ones there serve.
    if (status != UaStatus::BadTooManyPublishRequests)
        topUpPublishRequests();
}

// Fills up to three outstanding requests, so after one answer it sends one. It does nothing
// without a subscription, during a hold or after the link is lost, and takes m_subscriptionLock
// itself, so callers must not hold it.
void UaSession::topUpPublishRequests()
{
    if (m_linkLost)
        return;
    std::lock_guard<std::mutex> guard(m_subscriptionLock);
    if (m_publishHeld)
        return;
    while (!m_subscriptions.empty() && m_publishRequests.size() < PublishRequestsOutstanding) {
        std::vector<uint8_t> request;
        UaBinaryEncoder e(request);
        UaRequestHeader h = header(0);
        // The server may hold a publish request until it has something to send.
        h.timeoutHint = 0;
        // The first request of the loop carries all waiting acknowledgements; those after it go
        // out with none.
        encodePublishRequest(e, h, m_acknowledgements);
        m_acknowledgements.clear();
        const uint32_t id = m_channel.allocateRequestId();
        m_publishRequests.insert(id);
        if (UaStatus::isBad(m_channel.send(request, id))) {
            // An unsent request gets no answer, so its id must not occupy one of the three places.
            // The next refill tries again.
            m_publishRequests.erase(id);
            break;
        }
    }
}

// The periodic work of the receive thread. Renewal comes first and also runs while the session is
// still being created; the hold and the keep-alive wait until it is connected.
void UaSession::tick()
{
    if (m_linkLost)
        return;
    if (m_channel.renewalDue() && UaStatus::isBad(m_channel.renew())) {
        linkLost(UaStatus::BadSecureChannelClosed);
        return;
    }
    if (m_status != UaConnectionStatus::Connected)
        return;
    releaseHeldPublishing();
    const auto now = Clock::now();
    // One state read is out at a time. With a silence of 10 s and a timeout of 5 s, the first read
    // goes out after 10 s, the second after 15 s, and the link is given up after about 20 s.
    if (m_keepAliveRequest != 0) {
        if (now - m_keepAliveSent < std::chrono::milliseconds(m_settings.keepAliveTimeoutMs))
            return;
        // Forgets the unanswered read. If its answer still comes, deliver finds no use for it, but
        // receiveLoop has already set the misses back to zero.
        m_keepAliveRequest = 0;
        if (++m_keepAliveMisses >= 2) {
            UaTrace::log(UaTrace::Error, "session: the server answered none of two state reads, link given up");
            linkLost(UaStatus::BadTimeout);
            return;
        }
        sendKeepAlive();
        return;
    }
    if (now - m_lastHeard >= std::chrono::milliseconds(m_settings.keepAliveSilenceMs))
        sendKeepAlive();
}

// Sends directly instead of through read, which would block the receive thread waiting for itself.
// deliver recognises the answer by m_keepAliveRequest.
void UaSession::sendKeepAlive()
{
    UaReadValueId state;
    state.nodeId = UaNodeId(0, ServerStateNode);
    std::vector<uint8_t> request;
    UaBinaryEncoder e(request);
    encodeReadRequest(e, header(m_settings.keepAliveTimeoutMs), 0, UaTimestamps::Neither, &state, 1);
    const uint32_t id = m_channel.allocateRequestId();
    m_keepAliveRequest = id;
    m_keepAliveSent = Clock::now();
    if (UaStatus::isBad(m_channel.send(request, id)))
        linkLost(UaStatus::BadConnectionClosed);
}

void UaSession::linkLost(uint32_t status)
{
    // Only the first call goes on: several failures can follow from one loss, and it should be
    // logged and reported once.
    if (m_linkLost.exchange(true))
        return;
    if (!m_closing)
        UaTrace::log(UaTrace::Error, "session on " + m_settings.endpointUrl + " lost, status "
                                         + UaText::statusText(status));
    m_channel.shutdown();
    {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        for (auto &entry : m_pending) {
            // Callers blocked in finish return now instead of waiting for their timeouts.
            entry.second->status = UaStatus::BadConnectionClosed;
            entry.second->done = true;
        }
        m_answered.notify_all();
    }
    {
        std::lock_guard<std::mutex> guard(m_subscriptionLock);
        // These requests get no answer any more. The subscriptions themselves stay in the map.
        m_publishRequests.clear();
    }
    // Reported last, when waiting callers are already released. A loss while connect is still at
    // work brings no callback; connect's own return value tells of it.
    if (!m_closing && m_status == UaConnectionStatus::Connected)
        setStatus(UaConnectionStatus::ConnectionErrorApiReconnect);
}

// The exchange makes the callback run only on a change. It runs on the thread that caused it,
// which after a lost link is the receive thread, so there the callback must not call connect or
// disconnect: both join that thread.
void UaSession::setStatus(UaConnectionStatus status)
{
    if (m_status.exchange(status) != status && m_callback)
        m_callback(status);
}
