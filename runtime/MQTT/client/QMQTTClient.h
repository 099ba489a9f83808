#ifndef QMQTTCLIENT_H
#define QMQTTCLIENT_H

#include "MQTTOutbox.h"
#include "MQTTRoutes.h"
#include "QMQTTClientError.h"
#include "QMQTTMessage.h"
#include "RemoteLinkBackoff.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;
struct mosquitto;
struct mosquitto_message;

namespace QMQTT {

enum ConnectionState { STATE_INIT = 0, STATE_CONNECTING, STATE_CONNECTED, STATE_DISCONNECTED };

// An MQTT 3.1.1 client on libmosquitto, driven by the event loop of the
// thread it lives in (socket notifiers and timers; the library runs no
// thread of its own). Everything is called in that thread.
//
// Beyond the library:
// - reconnection by its own timer, every autoReconnectInterval() seconds
//   (at least 1) while autoReconnect() is on and no disconnectFromHost() came;
//   after a refusal by the broker (a CONNACK code: its credentials, its
//   client id) the pause grows (RemoteLinkBackoff: 1 s doubling to a
//   minute) until a connection is made or the link is stopped;
// - TLS with the broker's certificate verified and its name (an IP address
//   too) checked, TLS 1.2 or later;
// - an outbox: QoS 1 and 2 messages published while not connected wait
//   (MQTTOutbox's limits, the oldest dropped and counted in the log) and go
//   out in order once connected; QoS 0 ones are dropped (at most once);
// - a host name is resolved by the client and its addresses (with TLS, its
//   address families) tried in turn before an attempt counts as failed
//   (MQTTRoutes);
// - a failed attempt or a lost link emits error() with its ClientError and
//   disconnected().
class Client : public QObject
{
    Q_OBJECT

public:
    // TLS files; an empty CA file leaves nothing the broker's certificate
    // could be checked against, so the handshake fails.
    struct Tls
    {
        bool enabled = false;
        bool serverCheck = false;   // the broker checked against caFile (else the system's certificates)
        QString caFile;
        QString certFile;           // with keyFile: the client's certificate; empty: none
        QString keyFile;
    };

    explicit Client(const QHostAddress &host = QHostAddress::LocalHost, quint16 port = 1883,
                    QObject *parent = nullptr);
    Client(const QString &hostName, quint16 port, const Tls &tls, QObject *parent = nullptr);
    ~Client() override;

    QString hostName() const { return m_hostName; }
    void setHostName(const QString &hostName) { m_hostName = hostName; }
    QHostAddress host() const { return m_host; }
    void setHost(const QHostAddress &host) { m_host = host; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    QString clientId() const { return m_clientId; }
    void setClientId(const QString &clientId) { m_clientId = clientId; }
    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    void setPassword(const QByteArray &password) { m_password = password; }
    bool cleanSession() const { return m_cleanSession; }
    void setCleanSession(bool clean) { m_cleanSession = clean; }
    bool autoReconnect() const { return m_autoReconnect; }
    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    int autoReconnectInterval() const { return m_reconnectSeconds; }
    void setAutoReconnectInterval(int seconds) { m_reconnectSeconds = seconds; }
    int keepAlive() const { return m_keepAlive; }
    void setKeepAlive(int seconds) { m_keepAlive = seconds; }
    bool isEncrypted() const { return m_tls.enabled; }
    // How host names become addresses (tests give names their own addresses).
    void setResolver(MQTTRoutes::Resolver resolver) { m_resolver = std::move(resolver); }

    ConnectionState connectionState() const { return m_state; }
    bool isConnectedToHost() const { return m_state == STATE_CONNECTED; }
    // connectToHost() came and no disconnectFromHost() since.
    bool isConnectionWanted() const { return m_wanted; }
    int outboxSize() const { return m_outbox.size(); }

public slots:
    void connectToHost();
    void disconnectFromHost();
    // The library's message id, or 0 when the message waits in the outbox
    // or was dropped.
    quint16 publish(const QMQTT::Message &message);
    void subscribe(const QString &topic, quint8 qos = 0);

signals:
    void connected();
    void disconnected();
    void error(QMQTT::ClientError error);
    void received(const QMQTT::Message &message);

private:
    enum class Event { Message, Connected, Refused, Lost };

    void createHandle();
    bool applySettings();
    void startAttempt();
    void failAttempt(ClientError error);
    bool takeNextRoute(ClientError error);
    void watchSocket();
    void dropSocket();
    void onReadable();
    void onWritable();
    void onMisc();
    void afterLoop(int rc);
    void dispatchEvents();
    void flushOutbox();
    void scheduleReconnect();
    bool hungUpWhileConnecting() const;
    ClientError errorOf(int rc, int savedErrno) const;

    static void onConnectCallback(mosquitto *handle, void *self, int rc);
    static void onDisconnectCallback(mosquitto *handle, void *self, int rc);
    static void onMessageCallback(mosquitto *handle, void *self, const mosquitto_message *message);

    mosquitto *m_handle = nullptr;
    // What the handle was made with; a change makes a new one.
    QString m_handleClientId;
    bool m_handleCleanSession = true;

    QString m_hostName;
    QHostAddress m_host;
    quint16 m_port;
    Tls m_tls;
    MQTTRoutes::Resolver m_resolver = &MQTTRoutes::resolve;
    std::vector<MQTTRoutes::Route> m_routes;   // this attempt's, planned at its start
    std::size_t m_route = 0;                   // the one being tried
    QString m_clientId;
    QString m_username;
    QByteArray m_password;
    bool m_cleanSession = true;
    bool m_autoReconnect = false;
    int m_reconnectSeconds = 1;
    int m_keepAlive = 60;

    ConnectionState m_state = STATE_INIT;
    bool m_wanted = false;          // connectToHost() without a later disconnectFromHost()
    int m_socket = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_miscTimer;
    QTimer *m_reconnectTimer;

    // What the library's callbacks reported, handed on once its call returned.
    struct PendingEvent
    {
        Event kind;
        int code;
        int savedErrno;
        Message message;
    };
    std::vector<PendingEvent> m_events;
    bool m_dispatching = false;
    int m_refusal = 0;              // the CONNACK code of a refused attempt
    RemoteLinkBackoff m_refusalBackoff;

    MQTTOutbox m_outbox;
    qint64 m_droppedAtMostOnce = 0;
    bool m_outboxOverflowLogged = false;
};

} // namespace QMQTT

#endif
