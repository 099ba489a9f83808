#ifndef UDPSERVER_H
#define UDPSERVER_H

#include "PanelTransferGlobal.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <atomic>
#include <memory>

class QThread;

// The panel's end of the IoT module link: a UDP socket on 127.0.0.1 and a
// receiving thread. Only datagrams from 127.0.0.1 at the module's port whose
// socket belongs to this program's user or to root are taken; each must be
// one whole frame (IOTFrameCodec), else it is dropped (counted and logged).
// Taken frames go to IOTProtocol::deliver. A read (IOTProtocol::onlyReads)
// changes nothing here and is answered to the module's address alone: for
// it, the socket the kernel hands that answer to must be ours or root's.
class PANELTRANSFER_EXPORT UdpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 9330;         // PANEL_IOT_PORT
    static constexpr quint16 kDefaultModulePort = 9331;   // PANEL_IOT_MODULE_PORT

    static UdpServer *instance();
    static void SetClear_s();

    // The ports of the environment (PANEL_IOT_PORT, PANEL_IOT_MODULE_PORT),
    // else the defaults.
    static quint16 configuredPort();
    static quint16 configuredModulePort();

    // Binds 127.0.0.1:port (0 takes a free one) and starts receiving from the
    // module at 127.0.0.1:modulePort. False, with a log line, when the port
    // cannot be had; true when the link is up already.
    bool start(quint16 port, quint16 modulePort);
    bool start() { return start(configuredPort(), configuredModulePort()); }
    void stop();
    bool isBound() const;
    quint16 localPort() const;

    // Sends one whole frame to the module (any thread); the bytes sent, or -1.
    int send(const char *frame, int size);

    quint64 droppedDatagrams() const { return m_dropped.load(); }
    // Milliseconds since the module's last frame taken, -1 when none came
    // since the program started (any thread).
    qint64 msSinceModuleFrame() const;

private:
    UdpServer() = default;
    ~UdpServer() override;
    void receive();
    bool fromModule(quint16 command) const;
    void drop(const char *why);

    mutable QMutex m_lock;   // the socket against stop()
    int m_fd = -1;
    int m_wake[2] = { -1, -1 };
    quint16 m_port = 0;
    quint16 m_modulePort = 0;
    std::unique_ptr<QThread> m_thread;
    std::atomic<quint64> m_dropped{ 0 };
    std::atomic<qint64> m_lastModuleFrameMs{ -1 };   // on the monotonic clock
    qint64 m_lastDropLog = 0;   // the receiving thread's
    quint64 m_droppedLogged = 0;
};

#endif
