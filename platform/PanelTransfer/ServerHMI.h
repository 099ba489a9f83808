#ifndef SERVERHMI_H
#define SERVERHMI_H

#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <memory>

class QThread;
class ServerHMIWorker;

// The packet server of the panel's remote calls (RemoteCallPacket on the
// wire). It listens on 127.0.0.1 only, in a thread of its own, and calls the
// subclass's request handler there for every whole packet; the handler may
// answer with sendCommonResponse. Only processes of this process's own user
// are served (the owner of the peer's socket in the kernel's table); others
// are closed unanswered. A connection that sends a packet above the buffer
// size, does not finish a packet within kPacketDeadlineMs of its first byte,
// or stays silent for kIdleTimeoutMs, is closed. At most kMaxConnections
// peers are served at once: a new caller takes the slot of a peer in the
// middle of a packet, else of the one idle the longest.
//
// A subclass calls stop() in its own destructor: the handler must not run
// while the subclass is being destroyed.
class PANELTRANSFER_EXPORT ServerHMI
{
public:
    static constexpr int kMaxConnections = 8;
    static constexpr int kIdleTimeoutMs = 10000;
    static constexpr int kPacketDeadlineMs = 2500;
    static constexpr int kStartWaitMs = 5000;
    static constexpr int kStopWaitMs = 5000;

    explicit ServerHMI(int bufferSize);
    virtual ~ServerHMI();
    ServerHMI(const ServerHMI &) = delete;
    ServerHMI &operator=(const ServerHMI &) = delete;

    // Listens on 127.0.0.1:`port` (0: any free port); false with
    // errorString() when the port cannot be had.
    bool start(quint16 port);
    void stop();
    bool isListening() const { return m_port.load() != 0; }
    quint16 serverPort() const { return m_port.load(); }
    QString errorString() const { return m_error; }
    int bufferSize() const { return m_bufferSize; }

protected:
    // Every whole packet (kind, command, ...), in the server's thread.
    virtual void handleRequest(const QByteArray &packet) = 0;
    // Answers the packet being handled: its kind, its command, then `size`
    // bytes of `data`. Outside a handler it does nothing.
    void sendCommonResponse(const void *data, int size);

private:
    friend class ServerHMIWorker;

    const int m_bufferSize;
    std::unique_ptr<QThread> m_thread;
    ServerHMIWorker *m_worker = nullptr;
    std::atomic<quint16> m_port{ 0 };
    QString m_error;
};

#endif
