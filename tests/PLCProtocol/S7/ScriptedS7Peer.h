#ifndef SCRIPTEDS7PEER_H
#define SCRIPTEDS7PEER_H

#include <QByteArray>
#include <QHash>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A small S7 server on a thread of the test, on a free port of 127.0.0.1:
// it answers connection requests, setup communication and Read Var / Write
// Var jobs from its own memory (inputs, outputs, flags and the data blocks
// given), records every frame it receives, and lets a test change or hold
// back any answer. Frames are cut by their TPKT length.
class ScriptedS7Peer
{
public:
    // What goes back for one request.
    struct Reply
    {
        QByteArray bytes;    // empty: no answer at all
        int chunk = 0;       // > 0: sent in pieces of that many bytes
        bool close = false;  // drop the connection after sending
    };
    // Gets the request and the answer the server would give; may change it.
    using Mutator = std::function<void(const QByteArray &request, Reply &reply)>;

    ScriptedS7Peer();
    ~ScriptedS7Peer();

    bool start();
    void stop();
    quint16 port() const { return m_port; }

    void setMutator(Mutator mutator);
    void setPduLength(int length) { m_pdu = length; }
    // Every request recorded so far, and the number of connections accepted.
    QList<QByteArray> requests() const;
    int connections() const { return m_connections.load(); }
    void clearRequests();

    // area: 0x81..0x84; db only for 0x84. Missing DBs answer "object does not exist".
    void addDataBlock(int db, int size);
    QByteArray memory(int area, int db, int start, int count) const;
    void setMemory(int area, int db, int start, const QByteArray &bytes);

    // The answer the server gives to a request (TPKT included).
    QByteArray answer(const QByteArray &request);

private:
    void run();
    void serve(int fd);
    static int key(int area, int db) { return area == 0x84 ? (0x84 << 16) | db : area << 16; }

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_servers;
    std::atomic<bool> m_running{ false };
    std::atomic<int> m_connections{ 0 };
    int m_pdu = 480;
    mutable std::mutex m_lock;
    Mutator m_mutator;
    QList<QByteArray> m_requests;
    QHash<int, QByteArray> m_memory;
};

#endif
