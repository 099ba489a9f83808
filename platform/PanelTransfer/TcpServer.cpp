/*
 * Listens on a local socket and keeps one accepted peer, through which named messages pass both
 * ways. Each new connection is checked for its user and, once a process id is set, for its
 * process; an accepted one replaces the current client. Incoming bytes go through one decoder,
 * reset for each client, and leave as received(). The socket and decoder are used in the object's
 * own thread, to which sendMessage() passes calls from other threads.
 */
#include "TcpServer.h"

#include "PanelChannel.h"
#include "PanelDebug.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

namespace {

TcpServer *g_instance = nullptr;

} // namespace

TcpServer *TcpServer::instance()
{
    if (!g_instance)
        g_instance = new TcpServer;
    return g_instance;
}

void TcpServer::setClean()
{
    delete g_instance;
    g_instance = nullptr;
}

TcpServer::TcpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // Has to be set before listen(), which applies the access rights when it creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TcpServer::onNewConnection);
}

TcpServer::~TcpServer()
{
    if (m_client) {
        // Disconnected first, so that the abort does not reach onClientGone() and emit a signal
        // from an object being destroyed.
        m_client->disconnect(this);
        m_client->abort();
    }
    if (this == g_instance)
        g_instance = nullptr;
}

bool TcpServer::listen(const QString &path)
{
    m_path = path.isEmpty() ? PanelChannel::socketPath() : path;
    // Checked before the file system is touched: a path that is too long neither creates a folder
    // nor removes a file.
    if (!PanelChannel::pathFits(m_path)) {
        m_error = QStringLiteral("socket path longer than %1 bytes: %2").arg(PanelChannel::kMaxPathBytes).arg(m_path);
        return false;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // A socket file left by an earlier run would make listen() fail with the address in use.
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

bool TcpServer::hasClient() const
{
    return m_client && m_client->state() == QLocalSocket::ConnectedState;
}

bool TcpServer::sendMessage(const QString &name, const QByteArray &payload)
{
    // The socket belongs to this object's thread: another thread's message
    // (the supervisor's device threads) is handed over, in the order given.
    if (QThread::currentThread() != thread()) {
        // The queued call enters this method again in the right thread. A failure there is only
        // logged, since the caller has already had its result.
        return QMetaObject::invokeMethod(this, [this, name, payload] { sendMessage(name, payload); },
                                         Qt::QueuedConnection);
    }
    const QByteArray frame = MessageFrameCodec::encode(name, payload);
    // Unlike the client's side, nothing is kept for later: a message sent without a runtime is
    // lost.
    if (!hasClient() || frame.isEmpty()) {
        PANEL_WARNING << "message" << name << "not sent: no runtime connected, or too large";
        return false;
    }
    m_client->write(frame);
    return true;
}

void TcpServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        QString refusal;
        const qint64 pid = PanelChannel::peerPid(*socket);
        // The user is checked first, then the process. With the runtime set to 500, a peer with
        // pid 612 is refused even when it runs as the same user; at -1 the second test is skipped.
        if (!PanelChannel::isPeerTrusted(*socket))
            refusal = QStringLiteral("channel peer (pid %1) of another user refused").arg(pid);
        else if (m_runtimePid >= 0 && pid != m_runtimePid)
            refusal = QStringLiteral("channel peer pid %1 is not the runtime (pid %2): refused").arg(pid).arg(m_runtimePid);
        if (!refusal.isEmpty()) {
            PANEL_WARNING << refusal;
            socket->abort();
            socket->deleteLater();
            emit peerRefused(refusal);
            continue;
        }
        // The old client is closed before the new one is stored, so listeners get
        // clientDisconnected() before clientConnected().
        if (m_client)
            closeClient(QStringLiteral("replaced by a newer connection"));
        m_client = socket;
        m_decoder.reset();
        connect(socket, &QLocalSocket::readyRead, this, &TcpServer::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, &TcpServer::onClientGone);
        emit clientConnected();
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            onReadyRead();
    }
}

void TcpServer::onReadyRead()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    // When called directly from onNewConnection(), the sender is the listening server and the cast
    // gives null, so the current client is used. A signal from a socket already replaced is
    // ignored.
    if (!socket)
        socket = m_client;
    if (!socket || socket != m_client)
        return;
    const auto handle = [this, socket](const QString &name, const QByteArray &payload) {
        emit received(name, payload);
        return socket == m_client;   // a receiver may have closed or replaced the link
    };
    if (!m_decoder.deliver(socket->readAll(), handle))
        closeClient(m_decoder.errorString());
}

void TcpServer::onClientGone()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    // The decoder may still hold part of a frame here; onNewConnection() resets it before the next
    // client's bytes arrive.
    if (socket && socket == m_client) {
        m_client = nullptr;
        socket->deleteLater();
        emit clientDisconnected();
    }
}

void TcpServer::closeClient(const QString &reason)
{
    PANEL_WARNING << "runtime channel closed:" << reason;
    QLocalSocket *socket = m_client;
    // Cleared before any signal goes out, so hasClient() is already false for receivers and the
    // handler in onReadyRead() sees that its socket is no longer current.
    m_client = nullptr;
    m_decoder.reset();
    if (socket) {
        // Keeps the abort from running onClientGone(), so clientDisconnected() is emitted once,
        // below. Deletion is deferred because the socket's own signal may still be on the stack.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        emit clientDisconnected();
    }
}
