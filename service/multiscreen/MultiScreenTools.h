#ifndef MULTISCREENTOOLS_H
#define MULTISCREENTOOLS_H

#include "SlaveAllowList.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <atomic>
#include <memory>

class CommRegistry;
class NetExchangeServerDriver;
class QTimer;

// The multi-screen master of the process: a thread running the exchange
// server's epoll loop, and a heartbeat timer (on the creating thread) that
// makes the server drop slaves that stayed silent for a whole period.
// A panel is the master when its project's Modbus TCP slave record asks for
// it; the timer runs on every panel and finds no server on the others.
class MultiScreenTools : public QThread
{
    Q_OBJECT

public:
    enum Mode : int { ExchangeServer = 0 };
    static constexpr int DefaultHeartbeatMs = 10000;
    static constexpr int StopWaitMs = 10000;
    static constexpr int RequestedClients = 10;
    static constexpr int LoopWaitMs = 500;
    static constexpr int MaxEvents = 100;
    static constexpr int BufferSize = 2048;

    // The process's object, created on first use (on the calling thread, which keeps its timer).
    static MultiScreenTools *instance();
    // The object when it exists, else null; never creates it.
    static MultiScreenTools *existing();
    // Shuts the object down and deletes it; the next instance() makes a new
    // one. A loop still running at `deadline` (an exchange that does not end)
    // is kept with its server and deleted once it ends: false, logged.
    static bool destroy(QDeadlineTimer deadline = QDeadlineTimer(StopWaitMs));
    // Asks the loop of the process's object, if any, to end; returns at once.
    static void requestStop();

    void setMaster(bool master) { m_masterFlag.store(master); }
    bool isMaster() const { return m_masterFlag.load(); }
    void configure(int mode, int port);
    int mode() const { return m_mode; }
    int port() const { return m_port; }
    // The slave panels served from the next start of the loop on (runtime.ini
    // "MultiScreen/AllowedSlaves"; empty: every slave). Any thread.
    void setAllowList(const SlaveAllowList &list);
    SlaveAllowList allowList() const;
    // Where the exchange server listens (host byte order, 0 every address);
    // taken at the loop's next start.
    void setBindAddress(quint32 address) { m_bindAddress.store(address); }
    quint32 bindAddress() const { return m_bindAddress.load(); }

    void startThread();
    void stopThread(bool wait);
    // Clears the run flag and waits for the loop until `deadline`; true when it ended.
    bool stopThread(QDeadlineTimer deadline);
    // Stops the loop and deletes the exchange server; at once when never started.
    void shutdown();
    bool isServing() const { return m_runFlag.load(); }

    // Sets "multiscreen_master" on the transport of every connection of the
    // device manager's registry, in connection order; from then on the
    // exchange server serves the slaves on those connections.
    void pushMasterFlag(int value);
    // Same on a given registry (tests, or a manager other than the process-wide one).
    void pushMasterFlag(int value, CommRegistry *registry);

    NetExchangeServerDriver *exchangeServer() const { return m_server.get(); }
    // The port the exchange server listens on; 0 while it does not.
    quint16 listeningPort() const;

    int heartbeatPeriod() const { return m_heartbeatMs; }
    // The default period suits panels; tests shorten it.
    void setHeartbeatPeriod(int ms);

public slots:
    void slot_heartbeatHandle();

protected:
    void run() override;

private:
    MultiScreenTools();
    ~MultiScreenTools() override;

    void prepareServer();
    void serve();
    static CommRegistry *deviceRegistry();

    std::atomic<bool> m_runFlag{ false };
    std::atomic<bool> m_masterFlag{ false };
    int m_mode = ExchangeServer;
    int m_port = 0;
    int m_heartbeatMs = DefaultHeartbeatMs;
    QTimer *m_heartbeatTimer = nullptr;
    std::atomic<CommRegistry *> m_registry{ nullptr };
    std::atomic<quint32> m_bindAddress{ 0 };
    mutable QMutex m_allowLock;
    SlaveAllowList m_allowList;
    std::unique_ptr<NetExchangeServerDriver> m_server;
};

#endif
