#ifndef TCPTRANSSERVER_H
#define TCPTRANSSERVER_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QTcpServer>

#include <atomic>
#include <deque>

class QThread;
class QTcpSocket;
class QTimer;

// The debug-log server: with runtime.ini "tcpLog" on, the message handler
// hands every debug message here, and the server streams it to any number
// of TCP clients (a PC tool, a terminal). Packets are little-endian: total
// length (payload + 4), type (0 debug, 1 warning, 2 critical, 3 fatal, 101
// heartbeat), then the text's bytes (1 to 4096).
//
// A process-wide singleton in a thread of its own: it listens on 127.0.0.1
// (runtime.ini "tcpLogAddress" may name another address; an unauthenticated
// stream stays on the panel unless asked), port 12341 (PANEL_TCPLOG_PORT
// overrides it; 0 takes any free port, logged). Each client gets the
// heartbeat 04 00 65 00 at once and every 2 s, and one queued message per
// 20 ms tick. The queue keeps at most 4 MB, dropping the oldest. The
// server's own messages, and any from its thread, go to the log file, never
// back into the queue.
class TcpTransServer : public QTcpServer
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 12341;
    static constexpr int kMaxText = 4096;
    static constexpr qint64 kMaxQueueBytes = 4 * 1024 * 1024;
    static constexpr int kTickMs = 20;
    static constexpr int kHeartbeatMs = 2000;
    static constexpr quint16 kHeartbeatType = 101;

    // Where the next instance() listens (before the first call).
    static void setListenAddress(const QHostAddress &address);
    // The singleton, made on the first call.
    static TcpTransServer *instance();
    // The singleton if made, else null.
    static TcpTransServer *existing();
    // Queues a message on the singleton (any thread, safe against release());
    // false when there is none, it does not run, or the text is refused.
    static bool log(int type, const char *text, int length);
    // Closes every client, then ends the server's thread and the server.
    static void release();
    // True in the server's own thread.
    static bool isServerThread();
    // One packet of the stream.
    static QByteArray packet(quint16 type, const QByteArray &text);

    // Queues one message (any thread); false when it is dropped: the server
    // does not run, or the text is empty or longer than 4096 bytes.
    bool appendLog(int type, const char *text, int length);
    bool isRunning() const { return m_running; }
    quint16 listenPort() const { return m_port; }
    int queuedPackets();

signals:
    void sigClose();

public slots:
    void onNewConnect();
    void onclose();
    void slot_disconnected();
    void slot_processlog();

private:
    TcpTransServer();
    void listenAndTick(const QHostAddress &address, quint16 port);
    ~TcpTransServer() override;
    void writeToClients(const QByteArray &packet);

    QThread *m_thread = nullptr;
    QTimer *m_tick = nullptr;
    QList<QTcpSocket *> m_clients;
    QMutex m_queueLock;
    std::deque<QByteArray> m_queue;
    qint64 m_queueBytes = 0;
    int m_heartbeatCounter = 0;
    std::atomic<bool> m_running { false };
    quint16 m_port = 0;
};

#endif
