/*
 * Runs a request and answer server on the loopback interface in a thread of its own. start() moves
 * a worker to that thread and waits until it reports a port; the worker accepts peers, checks who
 * owns them, gathers bytes in a buffer per peer and hands whole packets to the subclass's
 * handleRequest(). An answer returns through sendCommonResponse() to the worker, which knows the
 * asking socket only while the handler runs. Peers, timers and the current request are touched in
 * the server thread alone, so they have no lock.
 */
#include "ServerHMI.h"

#include "LoopbackPeerOwner.h"
#include "PanelDebug.h"
#include "RemoteCallPacket.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <chrono>
#include <future>

// Lives in the server's thread; owns the listening socket and the peers.
class ServerHMIWorker : public QObject
{
    Q_OBJECT

public:
    ServerHMIWorker(ServerHMI *owner) : m_owner(owner) { m_clock.start(); }

    // 0 and an error text when the port cannot be had.
    quint16 listen(quint16 port, QString *error)
    {
        m_server = new QTcpServer(this);
        m_server->setMaxPendingConnections(ServerHMI::kMaxConnections);
        connect(m_server, &QTcpServer::newConnection, this, &ServerHMIWorker::onNewConnection);
        if (!m_server->listen(QHostAddress::LocalHost, port)) {
            *error = m_server->errorString();
            return 0;
        }
        return m_server->serverPort();
    }

    // The first two bytes of the packet being handled, its kind and command, head the answer, so a
    // handler passes only its data. Each call sends one frame.
    void respond(const QByteArray &bytes)
    {
        if (!m_current) {
            PANEL_WARNING << "answer outside a request dropped";
            return;
        }
        m_current->write(RemoteCallPacket::frame(
            RemoteCallPacket::answer(quint8(m_request.at(0)), quint8(m_request.at(1)), bytes)));
    }

private slots:
    void onNewConnection()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Bound to 127.0.0.1 already; the check keeps it so whatever the binding.
            if (!socket->peerAddress().isLoopback()) {
                drop(socket);
                continue;
            }
            // Registers and polling are steered from here: only the panel's own
            // user may call, and the peer learns nothing of why it was closed.
            if (!LoopbackPeerOwner::isOwnUser(*socket)) {
                PANEL_WARNING << "remote call from another user refused: port" << socket->peerPort();
                drop(socket);
                continue;
            }
            // Refused sockets never get this far, so they cannot push out a served peer. With 8
            // peers in the table, a ninth costs one of them its slot.
            if (m_peers.size() >= ServerHMI::kMaxConnections)
                evictOne();
            addPeer(socket);
        }
    }

private:
    struct Peer
    {
        QByteArray buffer;
        qint64 lastActive = 0;     // on m_clock
        qint64 packetStarted = -1; // first byte of the unfinished packet, -1 for none
        QTimer *deadline = nullptr;
    };

    static void drop(QTcpSocket *socket)
    {
        socket->abort();
        socket->deleteLater();
    }

    void addPeer(QTcpSocket *socket)
    {
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->start(ServerHMI::kIdleTimeoutMs);
        // abort() emits disconnected, whose handler below takes the peer out of m_peers. Both
        // timers are children of the socket and go with it.
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        Peer peer;
        peer.lastActive = m_clock.elapsed();
        peer.deadline = new QTimer(socket);
        peer.deadline->setSingleShot(true);
        peer.deadline->setInterval(ServerHMI::kPacketDeadlineMs);
        connect(peer.deadline, &QTimer::timeout, this, [this, socket] {
            PANEL_WARNING << "remote call packet not whole in" << ServerHMI::kPacketDeadlineMs << "ms: closed";
            close(socket);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, idle] {
            idle->start(ServerHMI::kIdleTimeoutMs);
            onReadyRead(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_peers.remove(socket);
            socket->deleteLater();
        });
        m_peers.insert(socket, peer);
    }

    // The entry goes before the abort, so the disconnected handler finds nothing left to remove.
    // The socket is deleted later because this can run inside its own readyRead signal.
    void close(QTcpSocket *socket)
    {
        m_peers.remove(socket);
        drop(socket);
    }

    // Makes room for a new caller: a peer in the middle of a packet (the one
    // that began first) goes before the peer idle the longest.
    void evictOne()
    {
        QTcpSocket *victim = nullptr;
        qint64 victimTime = 0;
        bool victimUnfinished = false;
        // An unfinished packet outranks idleness, and within one group the smaller time wins. With
        // A idle since 100, B's packet begun at 900 and C's at 700, C is closed although A has
        // been quiet longest. The order in which the hash yields them does not matter.
        for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it) {
            const bool unfinished = it->packetStarted >= 0;
            const qint64 time = unfinished ? it->packetStarted : it->lastActive;
            if (!victim || (unfinished && !victimUnfinished)
                || (unfinished == victimUnfinished && time < victimTime)) {
                victim = it.key();
                victimTime = time;
                victimUnfinished = unfinished;
            }
        }
        if (victim) {
            PANEL_WARNING << "remote call peers all busy: the" << (victimUnfinished ? "slowest" : "longest idle")
                          << "one closed for a new caller";
            close(victim);
        }
    }

    // Appends what has arrived and takes out whole packets until the rest is too short for
    // another. One read may thus run the handler several times, or not at all.
    void onReadyRead(QTcpSocket *socket)
    {
        auto it = m_peers.find(socket);
        if (it == m_peers.end())
            return;
        it->lastActive = m_clock.elapsed();
        it->buffer.append(socket->readAll());
        QByteArray packet;
        for (;;) {
            const int taken = RemoteCallPacket::takePacket(it->buffer, &packet);
            if (taken == 0)
                break;
            if (taken < 0 || packet.size() > m_owner->bufferSize()) {
                PANEL_WARNING << "remote call link out of step: closed";
                close(socket);
                return;
            }
            it->packetStarted = -1;
            // respond() needs both the socket and the request's head, so they are set before the
            // handler and the socket is cleared right after it. A later answer then finds no
            // current peer and is dropped.
            m_current = socket;
            m_request = packet;
            m_owner->handleRequest(packet);
            m_current = nullptr;
            // The peer may have been removed while the handler ran, which leaves the old iterator
            // invalid. It is looked up again before its buffer is touched.
            it = m_peers.find(socket);
            if (it == m_peers.end())
                return;
        }
        // A packet's time runs from its first byte, however slowly the rest comes.
        if (it->buffer.isEmpty()) {
            it->packetStarted = -1;
            it->deadline->stop();
        } else if (it->packetStarted < 0) {
            // Further bytes of the same packet leave the start time and the timer alone, so
            // trickling data cannot extend the 2500 ms. When a packet was just taken and bytes of
            // the next remain, packetStarted is -1 and the time starts anew.
            it->packetStarted = it->lastActive;
            it->deadline->start();
        }
    }

    ServerHMI *m_owner;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Peer> m_peers;
    QElapsedTimer m_clock;
    // Turns null by itself when the socket is deleted, so respond() never writes through a
    // dangling pointer.
    QPointer<QTcpSocket> m_current;
    QByteArray m_request;
};

// Clamped so that a packet's kind and command always fit: 1 becomes 2, and a value above the
// codec's maximum becomes that maximum.
ServerHMI::ServerHMI(int bufferSize)
    : m_bufferSize(qBound(2, bufferSize, RemoteCallPacket::kMaxPacketBytes))
{
}

ServerHMI::~ServerHMI()
{
    // Does nothing when the subclass has already stopped the server, as it must: by now its
    // handleRequest() is gone.
    stop();
}

bool ServerHMI::start(quint16 port)
{
    // A second start() keeps the running server and ignores the new port. stop() has to come first
    // to change it.
    if (m_thread)
        return isListening();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("ServerHMI"));
    m_worker = new ServerHMIWorker(this);
    m_worker->moveToThread(m_thread.get());
    // The worker is deleted in its own thread as that thread ends, taking the listening socket and
    // the peers' sockets with it.
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();

    struct Result
    {
        std::promise<quint16> port;
        QString error;
    };
    // Shared with the queued call, so the promise and the error text outlive this function if the
    // wait below times out first.
    auto result = std::make_shared<Result>();
    std::future<quint16> listening = result->port.get_future();
    ServerHMIWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        m_worker, [worker, port, result] { result->port.set_value(worker->listen(port, &result->error)); },
        Qt::QueuedConnection);
    if (listening.wait_for(std::chrono::milliseconds(kStartWaitMs)) != std::future_status::ready) {
        m_error = QStringLiteral("the server thread did not answer");
        stop();
        return false;
    }
    // The worker writes the error text before it sets the promise, so the text can be read here
    // without a lock.
    m_port = listening.get();
    if (m_port.load() == 0) {
        m_error = result->error;
        stop();
        return false;
    }
    return true;
}

void ServerHMI::stop()
{
    if (!m_thread)
        return;
    // quit() takes effect once the event loop regains control, so a running handler finishes
    // first. The wait for it is bounded by kStopWaitMs.
    m_thread->quit();
    if (!m_thread->wait(kStopWaitMs)) {
        // A handler that hangs: its thread is left behind rather than the caller.
        PANEL_CRITICAL << "remote call server did not stop in" << kStopWaitMs << "ms";
        (void)m_thread.release();
    }
    m_thread.reset();
    m_worker = nullptr;
    m_port = 0;
}

void ServerHMI::sendCommonResponse(const void *data, int size)
{
    // The worker's state belongs to the server thread, so a call from any other thread is ignored,
    // as is a negative size.
    if (!m_worker || QThread::currentThread() != m_thread.get() || size < 0)
        return;
    // With null data the size is disregarded: null and 4 send the kind and command alone.
    m_worker->respond(QByteArray(static_cast<const char *>(data), data ? size : 0));
}

#include "ServerHMI.moc"
