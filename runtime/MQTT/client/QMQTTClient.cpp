/*
 * Drives one libmosquitto handle from Qt's event loop. Socket notifiers and a one-second timer
 * call the library's read, write and housekeeping functions; its callbacks put entries in
 * m_events, and afterLoop() then has dispatchEvents() change m_state and emit the signals. A
 * failed attempt goes to takeNextRoute() first and, when no route is left, to scheduleReconnect(),
 * whose timer starts the next one. connectToHost() has to come first: it makes the handle, and
 * until then publish() drops what it is given and subscribe() does nothing.
 */
#include "QMQTTClient.h"

#include "PanelDebug.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace QMQTT {

namespace {

// The library's keep-alive and ping checks run at this pace.
constexpr int kMiscIntervalMs = 1000;
// The library takes no keep-alive below 5 s.
constexpr int kMinKeepAlive = 5;
// The CONNECT packet carries the keep-alive in 16 bits.
constexpr int kMaxKeepAlive = 65535;
// Outgoing QoS 1/2 messages sent before their acknowledgements (the library's
// default is 20).
constexpr unsigned kMaxInFlight = 1000;
// The first CONNACK code, added to the codes of a refusal.
constexpr int kRefusalBase = 65536;

// mosquitto_lib_init() is not thread-safe, and clients may be made in several threads: the flag
// lets one call through per process.
std::once_flag g_libraryOnce;

// A key with a pass phrase is not ours to unlock: the phrase is empty, and
// the library never asks on a terminal.
int emptyPassPhrase(char *buffer, int size, int, void *)
{
    if (size > 0)
        buffer[0] = '\0';
    return 0;
}

void logLibrary(mosquitto *, void *, int level, const char *text)
{
    if (level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING))
        PANEL_DEBUG << "MQTT:" << text;
}

// An empty file counts as missing, so a blank certificate or key is not handed to the library.
bool readableFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isReadable() && info.size() > 0;
}

// Codes without a case of their own, such as EHOSTUNREACH, become SocketNetworkError, which
// takeNextRoute() counts as a route nobody answered on.
ClientError socketErrorOf(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return SocketConnectionRefusedError;
    case ECONNRESET:
    case EPIPE:
        return SocketRemoteHostClosedError;
    case ETIMEDOUT:
        return SocketTimeoutError;
    case EACCES:
    case EPERM:
        return SocketAccessError;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return SocketResourceError;
    default:
        return SocketNetworkError;
    }
}

} // namespace

Client::Client(const QHostAddress &host, quint16 port, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_port(port)
    , m_miscTimer(new QTimer(this))
    , m_reconnectTimer(new QTimer(this))
{
    std::call_once(g_libraryOnce, [] { mosquitto_lib_init(); });
    connect(m_miscTimer, &QTimer::timeout, this, &Client::onMisc);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_wanted && m_state != STATE_CONNECTED)
            startAttempt();
    });
}

Client::Client(const QString &hostName, quint16 port, const Tls &tls, QObject *parent)
    : Client(QHostAddress(), port, parent)
{
    m_hostName = hostName;
    m_tls = tls;
}

// The notifiers go before the handle, whose destruction closes the descriptor they watch. What the
// callbacks still report here only lands in m_events and is not dispatched, so a client being
// destroyed emits none of its own signals.
Client::~Client()
{
    m_wanted = false;
    m_miscTimer->stop();
    m_reconnectTimer->stop();
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_handle) {
        if (m_state == STATE_CONNECTED)
            mosquitto_disconnect(m_handle);
        mosquitto_destroy(m_handle);
    }
}

void Client::connectToHost()
{
    m_wanted = true;
    m_reconnectTimer->stop();
    if (m_state == STATE_CONNECTED || m_state == STATE_CONNECTING)
        return;
    // Client id, session flag, user name and password reach the handle here and not in
    // startAttempt(): a change made on a running link waits for the next connectToHost() that
    // finds it down. Port and keep-alive are read anew by each attempt.
    if (!applySettings()) {
        failAttempt(MqttSettingsRefusedError);
        return;
    }
    startAttempt();
}

void Client::disconnectFromHost()
{
    // Cleared before the library is called: the disconnection it reports would otherwise lead
    // scheduleReconnect() to bring the link up again.
    m_wanted = false;
    m_reconnectTimer->stop();
    m_refusalBackoff.reset();
    m_route = 0;
    const int waiting = m_outbox.size();
    while (!m_outbox.isEmpty())
        m_outbox.takeFirst();
    if (waiting)
        PANEL_DEBUG << "MQTT: link stopped," << waiting << "waiting messages dropped";
    if (!m_handle)
        return;
    if (m_state == STATE_CONNECTED) {
        // The library reports the end of its DISCONNECT as a disconnection.
        mosquitto_disconnect(m_handle);
        afterLoop(MOSQ_ERR_SUCCESS);
        return;
    }
    if (m_state == STATE_CONNECTING) {
        mosquitto_disconnect(m_handle);
        dropSocket();
        m_state = STATE_DISCONNECTED;
        emit disconnected();
    }
}

quint16 Client::publish(const Message &message)
{
    if (m_state != STATE_CONNECTED || !m_handle) {
        // Messages for a stopped link are counted and not kept, whatever their QoS, because
        // disconnectFromHost() empties the outbox and nothing would send them.
        if (!m_wanted || message.qos() == 0) {
            ++m_droppedAtMostOnce;
            return 0;
        }
        // The overflow is logged once per outage, not per message; flushOutbox() clears the flag
        // and logs the total.
        if (m_outbox.append(message) > 0 && !m_outboxOverflowLogged) {
            m_outboxOverflowLogged = true;
            PANEL_DEBUG << "MQTT: outbox full (" << m_outbox.size() << "messages," << m_outbox.bytes()
                        << "bytes): the oldest waiting messages are dropped";
        }
        return 0;
    }
    int id = 0;
    const QByteArray &topic = message.topicUtf8();
    const QByteArray &payload = message.payload();
    const int rc = mosquitto_publish(m_handle, &id, topic.constData(), payload.size(), payload.constData(),
                                     message.qos(), message.retain());
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)
        PANEL_DEBUG << "MQTT: not published to" << message.topic() << mosquitto_strerror(rc);
    // The library may hold part of the packet unsent when the socket's buffer is full; this turns
    // the write notifier on for the rest.
    watchSocket();
    return quint16(id);
}

// A request made while not connected is not remembered. Subscriptions belong in a slot of
// connected(), which also renews them after a reconnection with a clean session, where the broker
// has forgotten them.
void Client::subscribe(const QString &topic, quint8 qos)
{
    if (m_state != STATE_CONNECTED || !m_handle)
        return;
    const int rc = mosquitto_subscribe(m_handle, nullptr, topic.toUtf8().constData(), qos);
    if (rc != MOSQ_ERR_SUCCESS)
        PANEL_DEBUG << "MQTT: no subscription to" << topic << mosquitto_strerror(rc);
    watchSocket();
}

// ---- the handle and its settings ----------------------------------------------------------------

void Client::createHandle()
{
    if (m_handle)
        mosquitto_destroy(m_handle);
    dropSocket();
    // A session is kept only under a client id.
    const bool clean = m_cleanSession || m_clientId.isEmpty();
    const QByteArray id = m_clientId.toUtf8();
    // mosquitto_new() refuses a null id together with a kept session, so an empty client id has to
    // force a clean one. `this` comes back to the callbacks as `self`.
    m_handle = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), clean, this);
    m_handleClientId = m_clientId;
    m_handleCleanSession = m_cleanSession;
    if (!m_handle)
        return;
    mosquitto_connect_callback_set(m_handle, &Client::onConnectCallback);
    mosquitto_disconnect_callback_set(m_handle, &Client::onDisconnectCallback);
    mosquitto_message_callback_set(m_handle, &Client::onMessageCallback);
    mosquitto_log_callback_set(m_handle, logLibrary);
    mosquitto_int_option(m_handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A burst of QoS 1/2 publications (one request per group) goes out at
    // once instead of waiting in the library for each acknowledgement.
    mosquitto_max_inflight_messages_set(m_handle, kMaxInFlight);
    if (!m_tls.enabled)
        return;
    QByteArray caFile;
    QByteArray caFolder;
    if (!m_tls.serverCheck) {
        mosquitto_int_option(m_handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    } else if (readableFile(m_tls.caFile)) {
        caFile = QFile::encodeName(m_tls.caFile);
    } else {
        // Nothing to check the broker against: a folder without
        // certificates, so that the handshake fails rather than trusting.
        PANEL_DEBUG << "MQTT: no CA certificate at" << m_tls.caFile;
        caFolder = QFile::encodeName(m_tls.caFile + QStringLiteral(".missing"));
    }
    QByteArray certFile;
    QByteArray keyFile;
    // Both or neither: mosquitto_tls_set() refuses a certificate without its key, and the other
    // way round.
    if (readableFile(m_tls.certFile) && readableFile(m_tls.keyFile)) {
        certFile = QFile::encodeName(m_tls.certFile);
        keyFile = QFile::encodeName(m_tls.keyFile);
    } else if (!m_tls.certFile.isEmpty()) {
        PANEL_DEBUG << "MQTT: no client certificate and key at" << m_tls.certFile << m_tls.keyFile;
    }
    // The library takes a null pointer, not an empty string, as "not given". The pointers stay
    // valid because the byte arrays outlive the call.
    const auto data = [](const QByteArray &text) { return text.isEmpty() ? nullptr : text.constData(); };
    int rc = mosquitto_tls_set(m_handle, data(caFile), data(caFolder), data(certFile), data(keyFile), emptyPassPhrase);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_tls_opts_set(m_handle, 1 /* verify the peer */, "tlsv1.2", nullptr);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_tls_insecure_set(m_handle, false);
    if (rc != MOSQ_ERR_SUCCESS)
        PANEL_DEBUG << "MQTT: TLS not set up:" << mosquitto_strerror(rc);
}

bool Client::applySettings()
{
    // The client id and the session flag are fixed when a handle is made, so a change of either
    // needs a new one; user name and password can be replaced on the handle in use.
    if (!m_handle || m_handleClientId != m_clientId || m_handleCleanSession != m_cleanSession)
        createHandle();
    if (!m_handle)
        return false;
    const QByteArray user = m_username.toUtf8();
    // MQTT 3.1.1 allows no password without a user name, so a password alone is left out.
    const int rc = mosquitto_username_pw_set(m_handle, user.isEmpty() ? nullptr : user.constData(),
                                             m_password.isEmpty() || user.isEmpty() ? nullptr : m_password.constData());
    return rc == MOSQ_ERR_SUCCESS;
}

// ---- one attempt -------------------------------------------------------------------------------

void Client::startAttempt()
{
    dropSocket();
    m_state = STATE_CONNECTING;
    m_refusal = 0;
    // Route 0 means a new attempt: the name is looked up and the routes planned again, so a
    // changed address is noticed. A later index goes on with the list planned before.
    if (m_route == 0 || m_route >= m_routes.size()) {
        m_route = 0;
        const QList<QHostAddress> resolved = m_hostName.isEmpty() ? QList<QHostAddress>() : m_resolver(m_hostName);
        m_routes = MQTTRoutes::plan(m_hostName, m_host, m_tls.enabled, resolved);
    }
    const MQTTRoutes::Route &route = m_routes[m_route];
    // errno tells something only when the library returns MOSQ_ERR_ERRNO. It is cleared so that no
    // older value is read, and saved right after the call, before other calls can change it.
    errno = 0;
    const int rc = mosquitto_connect_bind_async(m_handle, route.host.constData(), m_port,
                                                qBound(kMinKeepAlive, m_keepAlive, kMaxKeepAlive),
                                                route.bindAddress.isEmpty() ? nullptr : route.bindAddress.constData());
    const int savedErrno = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        failAttempt(errorOf(rc, savedErrno));
        return;
    }
    // Even a connection still in progress has a socket by now; afterLoop() puts the notifiers on
    // it.
    afterLoop(rc);
}

void Client::failAttempt(ClientError error)
{
    dropSocket();
    if (takeNextRoute(error))
        return;
    // The state changes before the signals, so a slot that asks connectionState() already sees the
    // link down.
    m_state = STATE_DISCONNECTED;
    emit this->error(error);
    emit disconnected();
    scheduleReconnect();
}

// A route nobody answered on (refused, timed out, unreachable) passes the
// attempt to the next one; a broker that answered, even with a refusal or a
// certificate that fails its check, ends the attempt.
bool Client::takeNextRoute(ClientError error)
{
    const bool unanswered = error == SocketConnectionRefusedError || error == SocketTimeoutError
        || error == SocketNetworkError;
    // With two routes, a failure on route 0 passes on (0 + 1 < 2) and one on route 1 ends the
    // attempt (1 + 1 >= 2). Back at 0, the next attempt plans its routes anew.
    if (!m_wanted || !unanswered || m_refusal || m_route + 1 >= m_routes.size()) {
        m_route = 0;
        return false;
    }
    const MQTTRoutes::Route &failed = m_routes[m_route];
    ++m_route;
    PANEL_DEBUG << "MQTT:" << failed.host << (failed.bindAddress.isEmpty() ? QByteArray() : "from " + failed.bindAddress)
                << "not reached, the next address of" << m_hostName << "is tried";
    dropSocket();
    m_state = STATE_CONNECTING;
    // From the event loop: the failure may come from inside the library's call.
    m_reconnectTimer->start(0);
    return true;
}

void Client::scheduleReconnect()
{
    // One failure may be reported twice (the library's call and its
    // callback): the attempt is scheduled, and the pause counted, once.
    if (!m_wanted || !m_autoReconnect || !m_handle || m_reconnectTimer->isActive())
        return;
    // An interval of 0 or less counts as 1 s, so that a dead broker is not tried in a tight loop.
    int delayMs = qMax(1, m_reconnectSeconds) * 1000;
    // A broker that answered and said no says so again at once: it is
    // asked again after a growing pause, not every interval.
    if (m_refusal) {
        // The longer pause wins: with an interval of 5 s, a backoff of 2 s still waits 5 s, and
        // one of 8 s waits 8 s.
        delayMs = qMax(delayMs, m_refusalBackoff.nextDelayMs());
        PANEL_DEBUG << QStringLiteral("MQTT: the broker refused the connection (CONNACK code %1), asked again in %2 s")
                           .arg(m_refusal)
                           .arg(delayMs / 1000);
    }
    m_reconnectTimer->start(delayMs);
}

// ---- the socket in the event loop --------------------------------------------------------------

void Client::watchSocket()
{
    // The library opens and closes its socket inside its own calls, so the descriptor is compared
    // after them, and the notifiers are made again when it differs.
    const int socket = m_handle ? mosquitto_socket(m_handle) : -1;
    if (socket != m_socket) {
        dropSocket();
        if (socket < 0)
            return;
        m_socket = socket;
        m_readNotifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &Client::onReadable);
        m_writeNotifier = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &Client::onWritable);
        m_miscTimer->start(kMiscIntervalMs);
    }
    // A connected socket is writable nearly all the time: a write notifier left on with nothing to
    // send would wake the loop without end.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_handle));
}

void Client::dropSocket()
{
    // deleteLater() and not delete, because this may run inside the activated() signal of the very
    // notifier being dropped. The loop goes over the members' addresses so that the members
    // themselves become null.
    for (QSocketNotifier **notifier : { &m_readNotifier, &m_writeNotifier }) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    // A new socket may get the number of the old one. With -1 here, watchSocket() still sees a
    // change and makes new notifiers.
    m_socket = -1;
    m_miscTimer->stop();
}

void Client::onReadable()
{
    if (m_state == STATE_CONNECTING && hungUpWhileConnecting()) {
        int error = 0;
        socklen_t length = sizeof(error);
        // A hang-up that leaves no error code counts as a refusal, so that takeNextRoute() goes on
        // to the next address.
        if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error == 0)
            error = ECONNREFUSED;
        failAttempt(socketErrorOf(error));
        return;
    }
    afterLoop(mosquitto_loop_read(m_handle, 1));
}

void Client::onWritable()
{
    afterLoop(mosquitto_loop_write(m_handle, 1));
}

void Client::onMisc()
{
    if (m_handle && m_socket >= 0)
        afterLoop(mosquitto_loop_misc(m_handle));
}

// The library leaves a refused connection that is still being set up (a TLS
// one) hung up without noticing: no byte to read and the peer gone.
bool Client::hungUpWhileConnecting() const
{
    // A timeout of 0 only looks and does not wait. POLLERR and POLLHUP are reported without being
    // asked for.
    pollfd state { m_socket, POLLIN, 0 };
    if (::poll(&state, 1, 0) != 1)
        return false;
    if (state.revents & POLLERR)
        return true;
    int waiting = 0;
    // Bytes still waiting may be the broker's last answer: they are left for the library to read
    // before the hang-up counts.
    return (state.revents & POLLHUP) && ::ioctl(m_socket, FIONREAD, &waiting) == 0 && waiting == 0;
}

void Client::afterLoop(int rc)
{
    // Saved before the events are dispatched, since the slots they run may change errno.
    const int savedErrno = errno;
    dispatchEvents();
    // A slot may have called connectToHost(), which can replace the handle or, if making one
    // fails, leave none.
    if (!m_handle)
        return;
    // An error the library did not report as a disconnection still ends the attempt.
    if (rc != MOSQ_ERR_SUCCESS && mosquitto_socket(m_handle) < 0 && m_state != STATE_DISCONNECTED
        && m_state != STATE_INIT) {
        failAttempt(errorOf(rc, savedErrno));
        return;
    }
    if (m_state != STATE_DISCONNECTED)
        watchSocket();
}

void Client::dispatchEvents()
{
    // A slot that calls disconnectFromHost() comes back here through afterLoop(). The inner call
    // leaves its events in m_events, and the outer loop takes them in order.
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (!m_events.empty()) {
        std::vector<PendingEvent> events;
        // The batch is swapped out because slots may call the library, whose callbacks add to
        // m_events; growing the vector being walked would invalidate the iteration.
        events.swap(m_events);
        for (PendingEvent &event : events) {
            switch (event.kind) {
            case Event::Message:
                emit received(event.message);
                break;
            case Event::Connected:
                // Set before connected() is emitted, so that its slots can subscribe and publish
                // at once. What they send goes out ahead of the outbox, which is flushed after
                // them.
                m_state = STATE_CONNECTED;
                m_route = 0;
                m_reconnectTimer->stop();
                m_refusalBackoff.reset();
                emit connected();
                flushOutbox();
                break;
            case Event::Refused:
                // Kept for the Lost event that follows: with a refusal noted, it tries no other
                // route, emits no second error, and scheduleReconnect() uses the growing pause.
                // CONNACK code 5 is emitted as 65536 + 5 = 65541.
                m_refusal = event.code;
                emit error(ClientError(kRefusalBase + event.code));
                break;
            case Event::Lost: {
                // MOSQ_ERR_SUCCESS marks a disconnection this side asked for, so it neither tries
                // another route nor emits an error.
                if (m_state == STATE_CONNECTING && event.code != MOSQ_ERR_SUCCESS
                    && takeNextRoute(errorOf(event.code, event.savedErrno)))
                    break;
                // When failAttempt() has already ended the attempt, the state is
                // STATE_DISCONNECTED and disconnected() is not emitted a second time.
                const bool wasUp = m_state == STATE_CONNECTED || m_state == STATE_CONNECTING;
                dropSocket();
                m_state = STATE_DISCONNECTED;
                if (event.code != MOSQ_ERR_SUCCESS && !m_refusal)
                    emit error(errorOf(event.code, event.savedErrno));
                if (wasUp)
                    emit disconnected();
                scheduleReconnect();
                break;
            }
            }
        }
    }
    m_dispatching = false;
}

void Client::flushOutbox()
{
    // Read before the loop empties the outbox; the log line needs the count.
    const int waiting = m_outbox.size();
    const qint64 dropped = m_outbox.takeDropped();
    // Without a connection, publish() would append the message again and the loop would not end;
    // the state check rules that out.
    while (!m_outbox.isEmpty() && m_state == STATE_CONNECTED)
        publish(m_outbox.takeFirst());
    if (waiting || dropped || m_droppedAtMostOnce)
        PANEL_DEBUG << "MQTT: connected," << waiting << "waiting messages sent," << dropped
                    << "dropped from a full outbox," << m_droppedAtMostOnce
                    << "dropped while not connected (QoS 0, or the link stopped)";
    m_droppedAtMostOnce = 0;
    m_outboxOverflowLogged = false;
}

ClientError Client::errorOf(int rc, int savedErrno) const
{
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        return socketErrorOf(savedErrno);
    case MOSQ_ERR_CONN_LOST:
        return SocketRemoteHostClosedError;
    case MOSQ_ERR_EAI:
    case MOSQ_ERR_LOOKUP:
        return SocketHostNotFoundError;
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
    case MOSQ_ERR_OCSP:
        return SocketSslHandshakeFailedError;
    case MOSQ_ERR_KEEPALIVE:
        return MqttNoPingResponse;
    case MOSQ_ERR_TIMEOUT:
        return SocketTimeoutError;
    case MOSQ_ERR_NOMEM:
        return SocketResourceError;
    case MOSQ_ERR_AUTH:
        return MqttBadUserNameOrPasswordError;
    case MOSQ_ERR_CONN_REFUSED:
        // The broker's own code is the more exact answer when a Refused event has noted one: code
        // 4 gives 65540.
        return m_refusal ? ClientError(kRefusalBase + m_refusal) : MqttServerUnavailableError;
    case MOSQ_ERR_INVAL:
        return MqttSettingsRefusedError;
    default:
        return UnknownError;
    }
}

// ---- the library's callbacks: noted, handed on after its call ----------------------------------

void Client::onConnectCallback(mosquitto *, void *self, int rc)
{
    auto *client = static_cast<Client *>(self);
    // Code 0 is the broker's acceptance; the rest are refusals and keep their code for
    // dispatchEvents().
    client->m_events.push_back({ rc == 0 ? Event::Connected : Event::Refused, rc, 0, Message() });
}

void Client::onDisconnectCallback(mosquitto *, void *self, int rc)
{
    // Read first, because the allocation in push_back() may change errno.
    const int savedErrno = errno;
    auto *client = static_cast<Client *>(self);
    client->m_events.push_back({ Event::Lost, rc, savedErrno, Message() });
}

void Client::onMessageCallback(mosquitto *, void *self, const mosquitto_message *m)
{
    auto *client = static_cast<Client *>(self);
    // The library frees the message once the callback returns, so topic and payload are copied.
    // The length is passed because a payload may hold zero bytes and does not end with one.
    Message message(quint16(m->mid), QString::fromUtf8(m->topic),
                    QByteArray(static_cast<const char *>(m->payload), m->payloadlen), quint8(m->qos), m->retain);
    client->m_events.push_back({ Event::Message, 0, 0, std::move(message) });
}

} // namespace QMQTT
