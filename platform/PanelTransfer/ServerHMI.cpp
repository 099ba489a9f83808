#include "ServerHMI.h"

#include "PanelDebug.h"
#include "RemoteCallPacket.h"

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
    ServerHMIWorker(ServerHMI *owner) : m_owner(owner) {}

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
            if (!socket->peerAddress().isLoopback() || m_peers.size() >= ServerHMI::kMaxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto *idle = new QTimer(socket);
            idle->setSingleShot(true);
            idle->start(ServerHMI::kIdleTimeoutMs);
            connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, idle] {
                idle->start(ServerHMI::kIdleTimeoutMs);
                onReadyRead(socket);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_peers.remove(socket);
                socket->deleteLater();
            });
            m_peers.insert(socket, QByteArray());
        }
    }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        auto it = m_peers.find(socket);
        if (it == m_peers.end())
            return;
        it->append(socket->readAll());
        QByteArray packet;
        for (;;) {
            const int taken = RemoteCallPacket::takePacket(*it, &packet);
            if (taken == 0)
                return;
            if (taken < 0 || packet.size() > m_owner->bufferSize()) {
                PANEL_WARNING << "remote call link out of step: closed";
                m_peers.erase(it);
                socket->abort();
                socket->deleteLater();
                return;
            }
            m_current = socket;
            m_request = packet;
            m_owner->handleRequest(packet);
            m_current = nullptr;
            it = m_peers.find(socket);
            if (it == m_peers.end())
                return;
        }
    }

    ServerHMI *m_owner;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_peers;
    QPointer<QTcpSocket> m_current;
    QByteArray m_request;
};

ServerHMI::ServerHMI(int bufferSize)
    : m_bufferSize(qBound(2, bufferSize, RemoteCallPacket::kMaxPacketBytes))
{
}

ServerHMI::~ServerHMI()
{
    stop();
}

bool ServerHMI::start(quint16 port)
{
    if (m_thread)
        return isListening();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("ServerHMI"));
    m_worker = new ServerHMIWorker(this);
    m_worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();

    struct Result
    {
        std::promise<quint16> port;
        QString error;
    };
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
    if (!m_worker || QThread::currentThread() != m_thread.get() || size < 0)
        return;
    m_worker->respond(QByteArray(static_cast<const char *>(data), data ? size : 0));
}

#include "ServerHMI.moc"
