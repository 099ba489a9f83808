#ifndef UASESSION_H
#define UASESSION_H

#include "UaSecureChannel.h"
#include "UaSessionMessages.h"
#include "UaSubscriptionMessages.h"
#include "UaViewMessages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class UaSubscription;
class UaSubscriptionCallback;

// What the client reports of its session: 1 connected; 3 lost (the link
// broke or the server stopped answering); 0 closed or never opened. The
// numbers are the ones the client's callers know (2, 4 and 5 are not used here).
enum class UaConnectionStatus : int {
    Disconnected = 0,
    Connected = 1,
    ConnectionWarningWatchdogTimeout = 2,
    ConnectionErrorApiReconnect = 3,
    ServerShutdown = 4,
    NewSessionCreated = 5
};

// Who the session acts for.
struct UaIdentity
{
    enum class Kind { Anonymous, UserName, Certificate };
    Kind kind = Kind::Anonymous;
    std::string userName;
    std::string password;
    UaCertificate certificate;
    UaPrivateKey key;
};

struct UaSessionSettings
{
    std::string endpointUrl;
    std::string applicationUri;
    std::string productUri;
    std::string applicationName;
    std::string sessionName;
    int connectTimeoutMs = 5000;
    int callTimeoutMs = 10000;
    double sessionTimeoutMs = 1200000;
    UaSecurityPolicy::Id policy = UaSecurityPolicy::Id::None;
    UaSecurityMode mode = UaSecurityMode::None;
    UaCertificate clientCertificate;
    UaPrivateKey clientKey;
    UaCertificate serverCertificate;
    UaIdentity identity;
    uint32_t channelLifetimeMs = 3600000;
    // Silence after which the server's state is read, and how long each of
    // those reads may stay unanswered; two unanswered ones end the session.
    int keepAliveSilenceMs = 5000;
    int keepAliveTimeoutMs = 2500;
    UaTcpConnection::Limits limits;
};

// One session on one secure channel, with the thread that receives for it.
// Service calls block the calling thread until their answer or their time-out
// (every wait is bounded); answers and data changes are taken by the receive
// thread, which also renews the channel's token, keeps publish requests
// outstanding while there are subscriptions, and watches the server: after a
// silence it reads the server's state (i=2259), and a lost link or two such
// reads unanswered end the session with status 3. It does not reconnect: that
// is the caller's choice.
class UaSession
{
public:
    using StatusCallback = std::function<void(UaConnectionStatus)>;

    UaSession();
    ~UaSession();
    UaSession(const UaSession &) = delete;
    UaSession &operator=(const UaSession &) = delete;

    // Opens the channel, creates and activates the session. The callback is
    // called on status changes (from the caller's or the receive thread).
    uint32_t connect(const UaSessionSettings &settings, StatusCallback callback);
    // Closes the session (when the link still lives) and the channel; waits
    // for the receive thread. Bad when the server did not confirm the close.
    uint32_t disconnect(bool deleteSubscriptions, int timeoutMs);
    bool isConnected() const { return m_status.load() == UaConnectionStatus::Connected; }
    UaConnectionStatus status() const { return m_status.load(); }

    uint32_t read(const UaReadValueId *nodes, size_t count, double maxAge, UaTimestamps timestamps,
                  std::vector<UaDataValue> &results, int timeoutMs);
    uint32_t write(const UaWriteValue *nodes, size_t count, std::vector<uint32_t> &results, int timeoutMs);
    uint32_t browse(const UaBrowseDescription &node, uint32_t maxReferences, UaBrowseResult &result, int timeoutMs);
    uint32_t browseNext(bool release, const std::vector<uint8_t> &continuationPoint, UaBrowseResult &result,
                        int timeoutMs);

    // A subscription whose data changes go to callback on the receive thread
    // (the callback must not call the session's services). The session owns it.
    uint32_t createSubscription(const UaSubscriptionSettings &settings, uint32_t clientHandle,
                                UaSubscriptionCallback *callback, UaSubscription *&subscription, int timeoutMs);
    uint32_t deleteSubscription(UaSubscription *subscription, int timeoutMs);
    // Bracket a creation of monitored items in batches (UaSubscription does):
    // the first publish requests of a new subscription wait for it, see
    // createSubscription().
    void beginItemCreation();
    void endItemCreation();

    // One service call: the request's body is written by encode (after the
    // header), the answer's fields are read by decode (after its header).
    uint32_t call(const std::function<void(UaBinaryEncoder &, const UaRequestHeader &)> &encode,
                  const std::function<bool(UaBinaryDecoder &)> &decode, int timeoutMs);
    // count calls pipelined: each request goes out without waiting for the answers
    // before it, while the unanswered ones fit the server's receive buffer (each
    // answer within timeoutMs of the one before); statuses gets each call's outcome.
    void callAll(size_t count, const std::function<void(size_t, UaBinaryEncoder &, const UaRequestHeader &)> &encode,
                 const std::function<bool(size_t, UaBinaryDecoder &)> &decode, std::vector<uint32_t> &statuses,
                 int timeoutMs);

    // The server's answers of the session's opening (tests, discovery of identity policies).
    const UaCreateSessionResponse &created() const { return m_created; }
    const UaSecureChannel &channel() const { return m_channel; }

private:
    struct Pending
    {
        bool done = false;
        uint32_t status = 0;
        std::vector<uint8_t> body;
    };

    uint32_t createAndActivate(const UaSessionSettings &settings);
    uint32_t identityToken(const UaSessionSettings &settings, const UaEndpointDescription *endpoint,
                           UaActivateSessionRequest &request);
    const UaEndpointDescription *matchingEndpoint(const UaSessionSettings &settings) const;
    struct Ticket
    {
        uint32_t id = 0;
        uint32_t status = 0;
        std::shared_ptr<Pending> pending;
    };
    Ticket start(const std::vector<uint8_t> &request);
    uint32_t finish(Ticket &ticket, std::vector<uint8_t> &answer, int timeoutMs);
    uint32_t exchange(std::vector<uint8_t> &request, std::vector<uint8_t> &answer, int timeoutMs);
    static uint32_t decodeAnswer(const std::vector<uint8_t> &answer, const std::function<bool(UaBinaryDecoder &)> &decode);
    UaRequestHeader header(int timeoutMs);
    void receiveLoop();
    void deliver(UaSecureChannel::Message &message);
    void tick();
    void sendKeepAlive();
    void topUpPublishRequests();
    void releaseHeldPublishing();
    void handlePublish(const std::vector<uint8_t> &body, uint32_t status);
    void linkLost(uint32_t status);
    void setStatus(UaConnectionStatus status);
    void stopReceiving();

    UaSecureChannel m_channel;
    UaSessionSettings m_settings;
    StatusCallback m_callback;
    std::atomic<UaConnectionStatus> m_status{ UaConnectionStatus::Disconnected };
    UaNodeId m_authenticationToken;
    UaCreateSessionResponse m_created;
    std::atomic<uint32_t> m_requestHandle{ 0 };

    std::thread m_receiver;
    std::atomic<bool> m_stop{ false };
    std::atomic<bool> m_linkLost{ false };
    // Set while the session is being closed on purpose: the link's end is then no loss.
    std::atomic<bool> m_closing{ false };

    std::mutex m_pendingLock;
    std::condition_variable m_answered;
    std::map<uint32_t, std::shared_ptr<Pending>> m_pending;

    // Receive thread only.
    std::chrono::steady_clock::time_point m_lastHeard;
    uint32_t m_keepAliveRequest = 0;
    std::chrono::steady_clock::time_point m_keepAliveSent;
    int m_keepAliveMisses = 0;
    UaSecureChannel::Message m_message;
    UaPublishResult m_publishResult;

    // Subscriptions and the publish requests that serve them.
    std::mutex m_subscriptionLock;
    std::map<uint32_t, std::unique_ptr<UaSubscription>> m_subscriptions;
    std::set<uint32_t> m_publishRequests;
    std::vector<UaSubscriptionAcknowledgement> m_acknowledgements;
    // A new subscription sends no publish requests until m_publishHeldUntil,
    // or until items made in batches exist (m_itemCreations back at 0).
    bool m_publishHeld = false;
    std::chrono::steady_clock::time_point m_publishHeldUntil;
    int m_itemCreations = 0;
};

#endif
