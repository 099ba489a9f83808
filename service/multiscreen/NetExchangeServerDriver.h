#ifndef NETEXCHANGESERVERDRIVER_H
#define NETEXCHANGESERVERDRIVER_H

#include "BaseDriver.h"
#include "MultiScreenLog.h"
#include "SlaveAllowList.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>
#include <vector>

struct epoll_event;
class CommConnection;
class CommRegistry;
class ExchangeClient;

// The master panel's side of the multi-screen link: accepts slave panels over
// TCP, learns from each slave's introduction which of the master's
// controllers it wants, and forwards the slave's requests on the master's own
// connection to that controller, returning the answers. Driven by the epoll
// loop of the multi-screen thread; data never moves through read/write.
//
// Threads: everything runs on the multi-screen thread except
// raiseHeartbeatCheck, setRegistry and listeningPort, which any thread may call.
class NetExchangeServerDriver : public BaseDriver
{
public:
    enum OpenError : int { NoError = 0, SocketFailed = -2, OptionFailed = -3, BindFailed = -4, ListenFailed = -5 };
    enum Protocol : int { Tcp = 0, Udp = 1 };
    static constexpr int MaxClients = 8;

    NetExchangeServerDriver();
    ~NetExchangeServerDriver() override;

    // Port, client limit (clamped to 1..MaxClients), the two time-out words; any address.
    void configure(int port, int clientLimit, int timeout1, int timeout2);
    int clientLimit() const { return m_clientLimit; }
    // The slave panels served; a slave off a non-empty list is closed at accept.
    // Multi-screen thread (or before it starts).
    void setAllowList(const SlaveAllowList &list) { m_allowList = list; }
    // The address listened on (host byte order; 0 every address), after
    // configure and before open.
    void setBindAddress(quint32 address) { m_bindAddress = address; }
    // Where the master's connections come from; none: nothing matches.
    void setRegistry(CommRegistry *registry) { m_registry.store(registry); }

    bool isOpen() const override;
    bool open() override;
    void close() override;
    int read(void *buffer, int length) override;
    int write(const void *data, int length) override;
    void flush(flushMod mode) override;
    void setTimeout(int ms) override;

    int listeningSocket() const { return m_socket; }
    // The port actually bound (the configured one, or the one picked for port 0); 0 when closed.
    quint16 listeningPort() const { return m_boundPort.load(); }
    int lastOpenError() const { return m_openError; }
    int clientCount() const { return int(m_clients.size()); }

    void handleEvents(int epoll, const epoll_event *events, int count, char *buffer, int size);
    // The heartbeat timer's mark: the next check drops every client without
    // a successful exchange since the check before.
    void raiseHeartbeatCheck() { m_heartbeatCheck.store(true); }

private:
    bool fail(OpenError error);
    void accept(int epoll);
    void receive(int epoll, int socket, char *buffer, int size);
    void receiveFramed(int epoll, std::size_t index, char *buffer, int length, int size);
    void discardPending(int socket);
    void handleFrame(ExchangeClient &client, char *buffer, int length, int size);
    void introduce(ExchangeClient &client, const unsigned char *frame, int length);
    bool hasMatchingConnection(const ExchangeClient &client) const;
    void forward(ExchangeClient &client, char *buffer, int length, int size);
    // False when the exchange failed and forwarding stops.
    bool forwardTo(ExchangeClient &client, CommConnection &connection, int frameLength, int expected,
                   char *buffer, int size);
    bool answerFromCopy(ExchangeClient &client, CommConnection &connection, int frameLength);
    void heartbeatCheck(int epoll);
    void dropClient(int epoll, std::size_t index);
    ExchangeClient *client(int socket, std::size_t *index) const;
    int sendTo(ExchangeClient &client, const void *data, int length);
    void log(const QString &line);

    int m_socket = -1;
    quint32 m_bindAddress = 0;
    quint16 m_port = 0;
    int m_clientLimit = MaxClients;
    int m_protocol = Tcp;
    int m_timeout1 = 3000;
    int m_timeout2 = 1000;
    int m_openError = NoError;
    std::atomic<bool> m_heartbeatCheck{ false };
    std::atomic<quint16> m_boundPort{ 0 };
    std::atomic<CommRegistry *> m_registry{ nullptr };
    std::vector<std::unique_ptr<ExchangeClient>> m_clients;
    std::vector<char> m_request;   // the controller frame being forwarded, kept for the retries
    SlaveAllowList m_allowList;
    MultiScreenLog m_log;
};

#endif
