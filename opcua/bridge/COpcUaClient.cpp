/*
 * Opens and closes one OPC UA session, looks for servers and decides whether a server's
 * certificate may be used. OpcUaConnect turns the caller's fixed-size record into session
 * settings; where a policy, a mode or a user identity is asked for, it first loads the client's
 * certificate, fetches the endpoints and has the server's certificate checked. Failures come back
 * as OpcUaResult codes, some with a text for GetErrorMsg. The callback object receives the
 * session's status and data changes, and its data lock guards the item map that both classes use.
 */
#include "COpcUaClient.h"

#include "CCallback.h"
#include "COpcUaNodelist.h"
#include "Configuration.h"
#include "OpcUaResult.h"
#include "UaDiscoveryClient.h"
#include "UaStatusCodes.h"
#include "UaText.h"
#include "UaTrace.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// The limit for service calls, discovery and disconnecting. Connecting has a time of its own,
// taken from the caller's record.
constexpr int CallTimeoutMs = 10000;

// A static inside a function is built at its first use, so neither this lock nor the folder below
// depends on the order in which other statics are built.
std::mutex &appPathLock()
{
    static std::mutex lock;
    return lock;
}

std::string &appPathOverride()
{
    static std::string folder;
    return folder;
}

// A text of a fixed-size record field: up to its first NUL or its end.
std::string fieldText(const char *field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

void copyField(char *field, size_t size, const std::string &text)
{
    std::strncpy(field, text.c_str(), size);   // NUL-padded; a text that fills the field has no NUL
}

// Compares the part after '#' with the names of policies 0 to 5: a URI ending in "#Basic256Sha256"
// is looked up as "Basic256Sha256". A URI without '#' or with an unknown name gives 0.
int policyIndex(const std::string &uri)
{
    const size_t hash = uri.find('#');
    const std::string name = hash == std::string::npos ? std::string() : uri.substr(hash + 1);
    for (int i = 0; i <= 5; ++i) {
        if (name == UaSecurityPolicy::nameOf(UaSecurityPolicy::Id(i)))
            return i;
    }
    return 0;
}

} // namespace

COpcUaClient::COpcUaClient()
    : m_nodes(new COpcUaNodelist), m_callback(new CCallback), m_config(new Configuration)
{
    // Paired with the release at the end of the destructor, so the trace is still held while the
    // members are taken down.
    UaTrace::acquire();
}

// The order matters: the monitored nodes and the subscription go while the session still stands,
// and the session goes before the callback object, because its status handler keeps a plain
// pointer to that object. The reset also ends a session whose disconnect failed, since
// OpcUaDisConnect keeps that one.
COpcUaClient::~COpcUaClient()
{
    if (m_subscription) {
        OpcUaClearMonitNode();
        OpcUaDeleteSubScription();
    }
    if (connected())
        OpcUaDisConnect();
    m_session.reset();
    m_nodes.reset();
    m_callback.reset();
    m_config.reset();
    UaTrace::release();
}

// The folder of the running program, or the one set for tests: for /opt/panel/hmi it is
// /opt/panel. An empty string means that it could not be found.
std::string COpcUaClient::getAppPath()
{
    {
        std::lock_guard<std::mutex> guard(appPathLock());
        if (!appPathOverride().empty())
            return appPathOverride();
    }
    char link[4096];
    // readlink adds no NUL, hence the length taken from n. A result that fills the buffer may have
    // been cut, so it counts as a failure.
    const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link);
    if (n <= 0 || size_t(n) >= sizeof link)
        return std::string();
    const std::string path(link, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void COpcUaClient::setAppPathForTesting(const std::string &folder)
{
    std::lock_guard<std::mutex> guard(appPathLock());
    appPathOverride() = folder;
}

// OpcUaConnect reads these when it fills the settings, so they have to be set before connecting.
void COpcUaClient::setSessionTimingsForTesting(uint32_t channelLifetimeMs, int keepAliveSilenceMs,
                                               int keepAliveTimeoutMs)
{
    m_channelLifetimeMs = channelLifetimeMs;
    m_keepAliveSilenceMs = keepAliveSilenceMs;
    m_keepAliveTimeoutMs = keepAliveTimeoutMs;
}

bool COpcUaClient::connected() const
{
    return m_session && m_session->isConnected();
}

void COpcUaClient::setError(const char *text)
{
    std::lock_guard<std::mutex> guard(m_errorLock);
    m_lastError = text;
}

// Copies the closing NUL too where the buffer has room for it. A call that succeeds does not clear
// the text, so it is worth reading only after a failure.
void COpcUaClient::GetErrorMsg(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_errorLock);
    const size_t length = std::min(m_lastError.size() + 1, size_t(size));
    std::memcpy(buffer, m_lastError.c_str(), length);
}

int COpcUaClient::installOpcUaCallBack(COpcUaClientInterface::OpcUaCallBack *callback)
{
    if (!callback) {
        setError(OpcUaResult::TextInvalidArgument);
        return OpcUaResult::InvalidArgument;
    }
    if (!m_callback)
        return OpcUaResult::NoClient;
    // Kept in two places for two uses: this one answers the question about a server's certificate,
    // the callback object's delivers the data changes.
    m_userCallback = callback;
    m_callback->installOpcUaCallBack(callback);
    return OpcUaResult::Ok;
}

// Only stored here. OpcUaInit passes it on to the callback object, so this call has to come first.
void COpcUaClient::installClient(void *client)
{
    m_clientBack = client;
}

int COpcUaClient::OpcUaGetConnectStatus()
{
    return m_callback ? m_callback->connectionStatus() : 0;
}

void COpcUaClient::OpcUaInit(_OpcUaClientTraceLevel level)
{
    m_callback->installClient(m_clientBack);
    // A level outside 1 to 7 becomes 0.
    const int traceLevel = level >= 1 && level <= 7 ? int(level) : 0;
    UaTrace::open(getAppPath() + "/OpcUaClient.log", traceLevel, 50000, 10, "Velantra OPCUA Client");
}

// Drops the session that was begun, so that connected() is false and the next connect starts
// afresh. Returns the code so that a caller can leave in one statement; with a null text the
// earlier error text stays.
int COpcUaClient::connectFailed(int code, const char *text)
{
    m_session.reset();
    if (text)
        setError(text);
    return code;
}

int COpcUaClient::OpcUaConnect(_OpcUaClientConfig &config)
{
    // Held for the whole connect, the question to the user included. OpcUaDisConnect does not take
    // this lock, which is why it can be called below; taking it there would block this thread on
    // itself.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_session)
        OpcUaDisConnect();
    m_session.reset(new UaSession);

    const std::string folder = getAppPath();
    m_config->setApplicationFolder(folder);
    m_config->loadConfiguration(folder + "/OpcUaClientConfig.ini");

    UaSessionSettings settings;
    settings.endpointUrl = fieldText(config.endpointUrl, sizeof config.endpointUrl);
    settings.applicationUri = "urn:HMI:Velantra::KR5500";
    settings.applicationName = "HMI_KR5500";
    settings.productUri = "urn:Velantra::KR5500";
    const std::string sessionName = fieldText(config.sessionName, sizeof config.sessionName);
    settings.sessionName = sessionName.empty() ? "Velantra@KR5500" : sessionName;
    settings.connectTimeoutMs = config.timeout > 0 ? config.timeout : 5000;
    settings.callTimeoutMs = CallTimeoutMs;
    settings.channelLifetimeMs = m_channelLifetimeMs;
    settings.keepAliveSilenceMs = m_keepAliveSilenceMs;
    settings.keepAliveTimeoutMs = m_keepAliveTimeoutMs;

    // Refused before anything is sent to the server, whatever mode or user identity the record
    // asks for.
    if (config.securityPolicy == 1 || config.securityPolicy == 2) {
        UaTrace::log(UaTrace::Error, "connect " + settings.endpointUrl + ": security policy "
                                         + UaSecurityPolicy::nameOf(UaSecurityPolicy::Id(config.securityPolicy))
                                         + " refused (SHA-1, withdrawn)");
        return connectFailed(OpcUaResult::ConnectFailed, OpcUaResult::TextConnectFailed);
    }
    // A user identity alone is enough to come here: even with policy and mode 0 the server's
    // certificate is then fetched and checked before a name or password is used. With all three at
    // 0 the whole block is skipped.
    if (config.securityPolicy != 0 || config.securityMode != 0 || config.userIdentity != 0) {
        const int security = m_config->setupSecurity(settings.clientCertificate, settings.clientKey, m_trustList);
        if (security != OpcUaResult::Ok)
            return connectFailed(security, OpcUaResult::TextClientCertificateFailed);
        m_pins = UaServerPins(m_config->pinnedCertificatesLocation);
        std::vector<UaEndpointDescription> endpoints;
        const uint32_t status = UaDiscoveryClient::getEndpoints(settings.endpointUrl, CallTimeoutMs, endpoints);
        // No text is given here, so GetErrorMsg still returns the one from before.
        if (!UaStatus::isGood(status) || endpoints.empty())
            return connectFailed(OpcUaResult::EndpointsFailed, nullptr);
        // The policy and mode come from the record, the certificate from the server.
        SetEndpointMsg(config, endpoints.front().serverCertificate, settings);
        // Has to follow SetEndpointMsg, which puts the certificate to be checked into the
        // settings. Certificate and URI both come from the first endpoint the server lists.
        const int trust = checkServerCertificateTrust(settings, endpoints.front().server.applicationUri);
        if (trust != OpcUaResult::Ok)
            return connectFailed(trust, OpcUaResult::TextServerCertificate);
    }
    if (config.userIdentity == 1) {
        settings.identity.kind = UaIdentity::Kind::UserName;
        settings.identity.userName = fieldText(config.userName, sizeof config.userName);
        settings.identity.password = fieldText(config.password, sizeof config.password);
    } else if (config.userIdentity == 2) {
        m_config->setUserName(fieldText(config.userName, sizeof config.userName));
        const int user = m_config->loadUserCertificate();
        if (user != OpcUaResult::Ok)
            return connectFailed(user, OpcUaResult::TextUserCertificate);
        settings.identity.kind = UaIdentity::Kind::Certificate;
        settings.identity.certificate = UaCertificate::fromDer(m_config->userCertificate());
        settings.identity.key = UaPrivateKey::fromPem(m_config->userPrivateKey());
    }
    // The handler holds a plain pointer, not a share in the object, so the session has to end
    // before m_callback does.
    CCallback *callback = m_callback.get();
    const uint32_t status = m_session->connect(
        settings, [callback](UaConnectionStatus s) { callback->connectionStatusChanged(0, int(s)); });
    // Overwritten before the status is looked at, so that success and failure both leave with this
    // copy blanked. The caller's own record is not touched.
    settings.identity.password.assign(settings.identity.password.size(), '\0');
    // Only a bad status fails the connect; an uncertain one passes. The endpoint query above is
    // stricter and asks for a good one.
    if (UaStatus::isBad(status)) {
        UaTrace::log(UaTrace::Error, "connect " + settings.endpointUrl + " failed: " + UaText::statusText(status));
        return connectFailed(OpcUaResult::ConnectFailed, OpcUaResult::TextConnectFailed);
    }
    return OpcUaResult::Ok;
}

int COpcUaClient::OpcUaDisConnect()
{
    if (!m_session) {
        setError(OpcUaResult::TextNotConnected);
        return OpcUaResult::NotConnected;
    }
    // The session's end joins its receive thread: no data change is under
    // way once it returns.
    const uint32_t status = m_session->disconnect(true, CallTimeoutMs);
    // After a failed disconnect the session, the subscription and the items all stay, so the call
    // can be made again.
    if (UaStatus::isBad(status)) {
        setError(OpcUaResult::TextDisconnectFailed);
        return OpcUaResult::DisconnectFailed;
    }
    m_session.reset();
    // The items go only now, when no notification can be looking them up. The subscription pointer
    // is just forgotten, not deleted here.
    if (m_subscription) {
        m_subscription = nullptr;
        std::lock_guard<std::mutex> guard(m_callback->dataLock());
        m_callback->clearItems();
    }
    return OpcUaResult::Ok;
}

// Values outside the ranges leave the settings at their defaults. The record counts modes from 0
// and the protocol from 1: 0 becomes None (1), 1 Sign (2) and 2 SignAndEncrypt (3). OpcUaDiscover
// goes the other way.
void COpcUaClient::SetEndpointMsg(const _OpcUaClientConfig &config, const std::vector<uint8_t> &serverCertificate,
                                  UaSessionSettings &settings)
{
    settings.serverCertificate = UaCertificate::fromDer(serverCertificate);
    if (config.securityPolicy >= 0 && config.securityPolicy <= 5)
        settings.policy = UaSecurityPolicy::Id(config.securityPolicy);
    if (config.securityMode >= 0 && config.securityMode <= 2)
        settings.mode = UaSecurityMode(config.securityMode + 1);
}

// Fills the record that ServerCertCallBack receives. The name in it is the issuer's; the server
// shows through the application URI.
void COpcUaClient::GetServerCertMsg(const std::vector<uint8_t> &der, _OpcUaCertificateMsg &message)
{
    const UaCertificate certificate = UaCertificate::fromDer(der);
    const UaCertificateName issuer = certificate.issuer();
    message.issuer.commonName = issuer.commonName;
    message.issuer.organization = issuer.organization;
    message.issuer.organizationUnit = issuer.organizationUnit;
    message.issuer.locality = issuer.locality;
    message.issuer.state = issuer.state;
    message.issuer.country = issuer.country;
    message.issuer.domainComponent = issuer.domainComponent;
    message.applicationUri = certificate.applicationUri();
    message.serialNumber = certificate.serialNumberHex();
    message.thumbprint = certificate.thumbprintHex();
    message.validity.validFrom = certificate.validFrom();
    message.validity.validTo = certificate.validTo();
}

void COpcUaClient::logRefusal(const std::string &line)
{
    // The polling side retries every half second: the operator's log gets a
    // refusal once, the trace file every time.
    UaTrace::log(line == m_lastRefusal ? UaTrace::Info : UaTrace::Error, line);
    // Only the last line is remembered: two refusals that take turns are both logged as errors
    // each time. checkServerCertificateTrust clears it on acceptance, so the same refusal counts
    // as new after that.
    m_lastRefusal = line;
}

// True when a pin forbids the certificate; no pins at all give false. An unreadable pin refuses at
// once, as nothing can be compared with it. A matching pin does not outweigh a differing one: with
// one of each the server is still refused.
bool COpcUaClient::refusedByPin(const std::string &endpointUrl, const UaCertificate &certificate)
{
    const UaServerPins::Pin *other = nullptr;
    std::string paths;   // every pin the operator would have to remove
    // Kept in a local variable because other points into it until the message is written.
    const std::vector<UaServerPins::Pin> pins = m_pins.pinsOf(endpointUrl);
    for (const UaServerPins::Pin &pin : pins) {
        if (pin.state == UaServerPins::State::Unreadable) {
            logRefusal("server " + endpointUrl + " refused: its pinned certificate " + pin.path
                       + " cannot be read; delete that file to trust the server's certificate anew");
            return true;
        }
        if (pin.state == UaServerPins::State::Pinned && pin.certificate.der() != certificate.der()) {
            paths += (paths.empty() ? "" : " and ") + pin.path;
            // Keeps the first differing pin for the message, while paths gathers all of them, as
            // in "a and b".
            other = other ? other : &pin;
        }
    }
    if (!other)
        return false;
    logRefusal("server " + endpointUrl + " (" + certificate.applicationUri() + ") refused: it shows certificate "
               + certificate.thumbprintHex() + ", but certificate " + other->certificate.thumbprintHex() + " ("
               + other->certificate.applicationUri() + ") is pinned to it since its first use; if the server's "
               + "certificate was renewed, delete " + paths + " to trust the new one");
    return true;
}

// Asks in a fixed order: the trust list, the application URI, the pins of other endpoints, the
// pins of this one, and last the user. Each step can only be reached when the earlier ones neither
// accepted nor refused for good, so the user is asked only about a certificate that is unknown and
// contradicts no pin.
int COpcUaClient::checkServerCertificateTrust(const UaSessionSettings &settings, const std::string &serverUri)
{
    const UaCertificate &certificate = settings.serverCertificate;
    if (certificate.isNull()) {
        if (settings.policy == UaSecurityPolicy::Id::None)
            return OpcUaResult::Ok;   // nothing secured with it
        logRefusal("server " + settings.endpointUrl + " offers no certificate");
        return OpcUaResult::ServerCertificateRejected;
    }
    std::string reason;
    uint32_t status = m_trustList.verify(certificate, &reason);
    // A trusted certificate that fails the URI check takes on that bad status, so the tests below
    // treat it as not trusted.
    if (UaStatus::isGood(status)) {
        status = UaTrustList::checkApplicationUri(certificate, serverUri);
        if (UaStatus::isBad(status))
            reason = "its URI is not the server's " + serverUri;
    }
    // What an administrator put into the trust list (a renewed certificate,
    // a CA) is trusted, a pin notwithstanding. What first use stored there
    // is trusted only where it was pinned: else one first use anywhere, or
    // under another name, would let a stranger pass for every pinned server.
    if (UaStatus::isGood(status) && m_pins.pinnedOnlyElsewhere(settings.endpointUrl, certificate)) {
        // The status for a merely unknown certificate, so this one takes the same way as a new
        // one: the pins of this endpoint, then the user.
        status = UaStatus::BadCertificateUntrusted;
        reason = "it was trusted on first use at another endpoint, not at this one";
    }
    if (UaStatus::isGood(status)) {
        m_lastRefusal.clear();
        return OpcUaResult::Ok;
    }
    const std::string thumbprint = certificate.thumbprintHex();
    // Only a certificate that is merely unknown may be accepted by the user;
    // a revoked, expired, forged or misnamed one is refused outright, and so
    // is another certificate than the one pinned for the server.
    if (status != UaStatus::BadCertificateUntrusted || !m_userCallback) {
        logRefusal("server certificate " + thumbprint + " refused: " + reason);
        return OpcUaResult::ServerCertificateRejected;
    }
    // Stands before the question, so that the user cannot wave through a certificate that differs
    // from the pinned one.
    if (refusedByPin(settings.endpointUrl, certificate))
        return OpcUaResult::ServerCertificateRejected;
    _OpcUaCertificateMsg message;
    GetServerCertMsg(certificate.der(), message);
    // Waits for the answer with the connect lock held, so the callback must not call OpcUaConnect.
    // 0 accepts for this connection and stores nothing, 1 pins and stores, and any other answer
    // refuses.
    const int answer = m_userCallback->ServerCertCallBack(message);
    if (answer == 0) {
        UaTrace::log(UaTrace::Warning, "server certificate " + thumbprint + " accepted for this connection");
        m_lastRefusal.clear();
        return OpcUaResult::Ok;
    }
    if (answer != 1) {
        logRefusal("server certificate " + thumbprint + " refused: " + reason);
        return OpcUaResult::ServerCertificateRejected;
    }
    // Pinned before it is trusted: a certificate trusted without its pin
    // would let the next one in unasked.
    const std::vector<std::string> names = UaServerPins::namesOf(settings.endpointUrl);
    if (!m_pins.pin(settings.endpointUrl, certificate)) {
        logRefusal("server certificate " + thumbprint + " could not be pinned in " + m_pins.folder());
        return OpcUaResult::TrustStoreFailed;
    }
    // If storing fails, the pin made above stays. It matches this certificate, so the next attempt
    // is not refused by it but asks the user again.
    if (!m_trustList.addTrusted(certificate)) {
        logRefusal("server certificate " + thumbprint + " could not be stored at "
                   + m_trustList.trustedPathFor(certificate));
        return OpcUaResult::TrustStoreFailed;
    }
    std::string pinFiles;
    for (const std::string &name : names)
        pinFiles += (pinFiles.empty() ? "" : ", ") + m_pins.pathOfName(name);
    UaTrace::log(UaTrace::Warning, "server certificate " + thumbprint + " trusted and stored; pinned to "
                                       + settings.endpointUrl + " as " + pinFiles);
    m_lastRefusal.clear();
    return OpcUaResult::Ok;
}

// Tells whether an endpoint can be reached over the scheme of the URL it was found under. An
// unknown or empty scheme takes any profile.
bool COpcUaClient::schemeTakesProfile(const std::string &scheme, const std::string &profile)
{
    if (scheme == "http")
        return profile == UaTransportProfile::SoapHttpUaXml || profile == UaTransportProfile::SoapHttpUaBinary
               || profile == UaTransportProfile::SoapHttpUaXmlUaBinary;
    if (scheme == "https")
        return profile == UaTransportProfile::HttpsUaBinary || profile == UaTransportProfile::HttpsUaSoapXml;
    if (scheme == "opc.tcp")
        return profile == UaTransportProfile::UaTcp;
    return true;
}

// Fills a record of fixed arrays, so servers beyond 10 and URLs beyond 15 per server are left out.
// Each URL is asked for its endpoints in turn, which can take up to the call timeout for each one
// that does not answer.
int COpcUaClient::OpcUaDiscover(const char *discoveryUrl, _OpcUa_ServerConfigMsg &message)
{
    if (!discoveryUrl)
        return OpcUaResult::NoServers;
    std::vector<UaApplicationDescription> servers;
    if (!UaStatus::isGood(UaDiscoveryClient::findServers(discoveryUrl, CallTimeoutMs, servers)))
        return OpcUaResult::NoServers;
    bool anyEndpoints = false;
    message.serverCount = int32_t(std::min<size_t>(servers.size(), 10));
    for (int32_t i = 0; i < message.serverCount; ++i) {
        const UaApplicationDescription &server = servers[size_t(i)];
        _OpcUaServerMsg &out = message.servers[i];
        copyField(out.applicationUri, sizeof out.applicationUri, server.applicationUri);
        copyField(out.applicationName, sizeof out.applicationName, server.applicationName.text);
        out.discoveryUrlCount = int32_t(std::min<size_t>(server.discoveryUrls.size(), 15));
        for (int32_t j = 0; j < out.discoveryUrlCount; ++j) {
            const std::string &url = server.discoveryUrls[size_t(j)];
            _OpcUaDiscoveryUrlMsg &urlOut = out.discoveryUrls[j];
            copyField(urlOut.url, sizeof urlOut.url, url);
            const size_t colon = url.find(':');
            // The part before the first colon: "opc.tcp" for a URL that starts with "opc.tcp:".
            const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
            std::vector<UaEndpointDescription> endpoints;
            // One silent URL does not end the search: its text stays in the record and the next
            // one is tried.
            if (!UaStatus::isGood(UaDiscoveryClient::getEndpoints(url, CallTimeoutMs, endpoints)))
                continue;
            anyEndpoints = true;
            int32_t kept = 0;
            // The limit of 20 counts the endpoints looked at, not those kept: of 25, the last five
            // are not seen. kept moves on only for a fitting one, so the record has no gaps: if
            // the second of three does not fit, the others land in slots 0 and 1.
            for (size_t k = 0; k < endpoints.size() && k < 20; ++k) {
                const UaEndpointDescription &e = endpoints[k];
                if (!schemeTakesProfile(scheme, e.transportProfileUri))
                    continue;
                _OpcUaEndpointMsg &endpoint = urlOut.endpoints[kept++];
                copyField(endpoint.endpointUrl, sizeof endpoint.endpointUrl, e.endpointUrl);
                // Back to the record's count from 0: 3 becomes 2, and a value outside 1 to 3
                // becomes 0.
                endpoint.securityMode = e.securityMode >= 1 && e.securityMode <= 3 ? e.securityMode - 1 : 0;
                endpoint.securityPolicy = policyIndex(e.securityPolicyUri);
            }
            urlOut.endpointCount = kept;
        }
    }
    // One URL that gave its endpoints is enough for Ok, even if none of them fitted its scheme.
    return anyEndpoints ? OpcUaResult::Ok : OpcUaResult::EndpointsFailed;
}

unsigned long COpcUaClient::ChangeArray(const uint32_t *indexes, const uint32_t *dimensions, int count)
{
    return CCallback::ChangeArray(indexes, dimensions, count);
}

// Copies the items under the data lock and numbers them anew: keys 0, 4 and 7 become 0, 1 and 2.
// The new key is therefore no longer the client handle less one; the entry's own clientHandle
// still tells it. The map passed in is not emptied first, so entries beyond the copied ones stay.
void COpcUaClient::ReturnMonitorItemMsg(std::map<uint32_t, _monitItemMsg> &items)
{
    std::lock_guard<std::mutex> guard(m_callback->dataLock());
    uint32_t key = 0;
    for (const auto &entry : m_callback->items())
        items[key++] = entry.second;
}
