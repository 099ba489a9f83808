/*
 * Keeps one local socket connected to the supervisor and exchanges named messages over it.
 * Outgoing messages are encoded in the caller's thread, then written or queued in the client's own
 * thread; incoming bytes pass through the decoder and leave as received(). A link counts as up
 * only after the peer check in onConnected(), which also empties the queue. Failures end in
 * onDisconnected(), which starts the retry timer.
 */
#include "TcpClient.h"

#include "PanelChannel.h"
#include "PanelDebug.h"

#include <QtCore/QThread>

namespace {

TcpClient *g_instance = nullptr;

} // namespace

TcpClient *TcpClient::instance()
{
    if (!g_instance)
        g_instance = new TcpClient(PanelChannel::socketPath());
    return g_instance;
}

void TcpClient::setClean()
{
    delete g_instance;
    g_instance = nullptr;
}

TcpClient::TcpClient(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    m_retry.setInterval(kRetryMs);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TcpClient::tryConnect);
    connect(&m_socket, &QLocalSocket::connected, this, &TcpClient::onConnected);
    connect(&m_socket, &QLocalSocket::disconnected, this, &TcpClient::onDisconnected);
    connect(&m_socket, &QLocalSocket::readyRead, this, &TcpClient::onReadyRead);
    // A connection attempt that fails was never connected, so no disconnected signal follows it.
    // This handler is what schedules the next attempt.
    connect(&m_socket, QOverload<QLocalSocket::LocalSocketError>::of(&QLocalSocket::error), this,
            [this](QLocalSocket::LocalSocketError) {
                if (m_socket.state() == QLocalSocket::UnconnectedState)
                    onDisconnected();
            });
    if (!PanelChannel::pathFits(m_path)) {
        PANEL_WARNING << "supervisor channel path longer than" << PanelChannel::kMaxPathBytes
                      << "bytes, not used:" << m_path;
        // No attempt is scheduled on this path, so the client stays unconnected and messages only
        // collect in the queue.
        return;
    }
    // Not from here: whoever made the client must be able to connect to
    // connected() before the first connection is made.
    QMetaObject::invokeMethod(this, &TcpClient::tryConnect, Qt::QueuedConnection);
}

TcpClient::~TcpClient()
{
    m_retry.stop();
    // Cut before the abort, whose disconnected signal would otherwise start the retry timer in an
    // object being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
    if (this == g_instance)
        g_instance = nullptr;
}

bool TcpClient::isConnected() const
{
    // The socket is already connected while its peer is still unchecked, so its state alone is not
    // enough.
    return m_trusted && m_socket.state() == QLocalSocket::ConnectedState;
}

void TcpClient::sendMessage(const QString &name, const QByteArray &payload)
{
    const QByteArray frame = MessageFrameCodec::encode(name, payload);
    if (frame.isEmpty()) {
        PANEL_WARNING << "message" << name << "too large for the supervisor channel, dropped";
        return;
    }
    // The socket is its thread's: a worker's message goes there, behind the
    // worker's earlier ones.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, frame] { deliver(frame); }, Qt::QueuedConnection);
        return;
    }
    deliver(frame);
}

// Writes directly only when nothing is waiting, so a new message cannot overtake queued ones.
void TcpClient::deliver(const QByteArray &frame)
{
    if (isConnected() && m_pending.isEmpty())
        m_socket.write(frame);
    else
        queue(frame);
}

void TcpClient::queue(const QByteArray &frame)
{
    // With 256 waiting, the next message pushes out the first, so the queue holds the newest 256.
    if (m_pending.size() >= kMaxPending) {
        m_pending.dequeue();
        PANEL_WARNING << "supervisor channel down:" << kMaxPending << "messages waiting, the oldest dropped";
    }
    m_pending.enqueue(frame);
}

void TcpClient::tryConnect()
{
    if (m_socket.state() != QLocalSocket::UnconnectedState)
        return;
    m_socket.connectToServer(m_path);
}

void TcpClient::onConnected()
{
    if (!PanelChannel::isPeerTrusted(m_socket)) {
        dropLink(QStringLiteral("the server runs as another user"));
        return;
    }
    // Trust comes first and the decoder is emptied, so half a frame from the previous link cannot
    // be joined to this one's bytes. The queue goes out before connected() is emitted, ahead of
    // anything its receivers send.
    m_trusted = true;
    m_decoder.reset();
    while (!m_pending.isEmpty())
        m_socket.write(m_pending.dequeue());
    emit connected();
}

void TcpClient::onDisconnected()
{
    m_trusted = false;
    // A lost link can be reported more than once; a running timer is left alone, so the wait is
    // not restarted. Queued messages stay for the next connection.
    if (!m_retry.isActive())
        m_retry.start();
}

void TcpClient::onReadyRead()
{
    if (!m_trusted)
        return;
    const auto handle = [this](const QString &name, const QByteArray &payload) {
        emit received(name, payload);
        return isConnected();   // a receiver may have closed the link
    };
    if (!m_decoder.deliver(m_socket.readAll(), handle))
        dropLink(m_decoder.errorString());
}

void TcpClient::dropLink(const QString &reason)
{
    PANEL_WARNING << "supervisor channel closed:" << reason;
    m_trusted = false;
    m_decoder.reset();
    m_socket.abort();
    // Called directly so that a retry is scheduled whether or not abort() emitted disconnected. If
    // it did, the second call changes nothing.
    onDisconnected();
}
