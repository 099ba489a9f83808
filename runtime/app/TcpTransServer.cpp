/*
 * Streams log messages to TCP clients from a thread of its own. Any thread may call log(), which
 * frames the text as a packet and appends it to a mutex-guarded queue; a timer in the server's
 * thread takes one packet per tick and writes it to the connected clients. instance() moves the
 * new object to its thread and waits there for the attempt to listen, so the address has to be set
 * before. release() first unpublishes the pointer, then waits for callers still inside log(), and
 * only then deletes the object.
 */
#include "TcpTransServer.h"

#include "RuntimeLogs.h"

#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <mutex>

namespace {

constexpr int kReleaseWaitMs = 5000;

// Bytes that may wait unsent in one client's socket before further packets for it are dropped.
constexpr qint64 kMaxClientBacklog = 4 * 1024 * 1024;

std::mutex g_instanceLock;
std::atomic<TcpTransServer *> g_instance { nullptr };
std::atomic<QThread *> g_serverThread { nullptr };
// Callers of log() inside the singleton: release() waits for them to leave.
std::atomic<int> g_loggers { 0 };
QHostAddress g_address = QHostAddress(QHostAddress::LocalHost);

const QByteArray &heartbeat()
{
    static const QByteArray beat = TcpTransServer::packet(TcpTransServer::kHeartbeatType, QByteArray());
    return beat;
}

// A variable that is unset, not a number or outside 0 to 65535 gives the default port: 70000 ends
// up as 12341.
quint16 portFromEnvironment()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("PANEL_TCPLOG_PORT", &ok);
    return ok && port >= 0 && port <= 65535 ? quint16(port) : TcpTransServer::kDefaultPort;
}

} // namespace

void TcpTransServer::setListenAddress(const QHostAddress &address)
{
    const std::lock_guard<std::mutex> lock(g_instanceLock);
    g_address = address;
}

TcpTransServer *TcpTransServer::instance()
{
    const std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!g_instance)
        g_instance = new TcpTransServer;
    return g_instance;
}

TcpTransServer *TcpTransServer::existing()
{
    return g_instance;
}

bool TcpTransServer::log(int type, const char *text, int length)
{
    // The counter goes up before the pointer is read. Either release() sees this caller and waits,
    // or the caller sees the null pointer; in the other order the server could be deleted between
    // the two steps.
    g_loggers.fetch_add(1);
    TcpTransServer *server = g_instance;
    const bool queued = server && server->appendLog(type, text, length);
    g_loggers.fetch_sub(1);
    return queued;
}

void TcpTransServer::release()
{
    TcpTransServer *server = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_instanceLock);
        server = g_instance.exchange(nullptr);
    }
    if (!server)
        return;
    // From here appendLog() refuses new text, so the callers counted in g_loggers leave soon.
    server->m_running = false;
    while (g_loggers.load() != 0)
        QThread::yieldCurrentThread();
    delete server;
}

bool TcpTransServer::isServerThread()
{
    const QThread *thread = g_serverThread;
    return thread && QThread::currentThread() == thread;
}

QByteArray TcpTransServer::packet(quint16 type, const QByteArray &text)
{
    // The length field counts its own four header bytes: type 1 with text "abc" gives 07 00 01 00
    // 61 62 63. It has 16 bits, which the 4096-byte limit in appendLog() keeps from overflowing.
    QByteArray out(4 + text.size(), Qt::Uninitialized);
    qToLittleEndian<quint16>(quint16(text.size() + 4), out.data());
    qToLittleEndian<quint16>(type, out.data() + 2);
    memcpy(out.data() + 4, text.constData(), size_t(text.size()));
    return out;
}

TcpTransServer::TcpTransServer()
    : m_thread(new QThread)
{
    heartbeat();
    m_thread->setObjectName(QStringLiteral("TcpTransServer"));
    moveToThread(m_thread);
    m_thread->start();
    g_serverThread = m_thread;
    // Read without locking because instance() already holds g_instanceLock here; locking a
    // std::mutex twice in one thread would hang.
    const QHostAddress address = g_address;
    const quint16 port = portFromEnvironment();
    // Blocks until listenAndTick() has run in the server's thread, so m_port and m_running are
    // settled when instance() returns.
    QMetaObject::invokeMethod(this, [this, address, port] { listenAndTick(address, port); },
                              Qt::BlockingQueuedConnection);
    connect(this, &TcpTransServer::sigClose, this, &TcpTransServer::onclose, Qt::QueuedConnection);
}

TcpTransServer::~TcpTransServer()
{
    m_running = false;
    // The clients are closed in the server's thread before it ends.
    if (m_thread->isRunning()) {
        QMetaObject::invokeMethod(this, &TcpTransServer::onclose, Qt::BlockingQueuedConnection);
        m_thread->quit();
        if (!m_thread->wait(kReleaseWaitMs))
            RuntimeLogs::writeToFile(QtWarningMsg, QStringLiteral("debug-log server: its thread did not end"));
    }
    g_serverThread = nullptr;
    {
        const QMutexLocker lock(&m_queueLock);
        m_queue.clear();
        m_queueBytes = 0;
    }
    // A QThread must not be destroyed while it runs, so one that outlasted the wait is left
    // allocated.
    if (!m_thread->isRunning())
        delete m_thread;
}

void TcpTransServer::listenAndTick(const QHostAddress &address, quint16 port)
{
    // On failure m_running stays false and no timer exists: the singleton remains, but appendLog()
    // refuses every text.
    if (!listen(address, port)) {
        RuntimeLogs::writeToFile(QtWarningMsg, QStringLiteral("debug-log server: cannot listen on %1:%2: %3")
                                                    .arg(address.toString()).arg(port).arg(errorString()));
        return;
    }
    m_port = serverPort();
    connect(this, &QTcpServer::newConnection, this, &TcpTransServer::onNewConnect, Qt::QueuedConnection);
    m_tick = new QTimer(this);
    connect(m_tick, &QTimer::timeout, this, &TcpTransServer::slot_processlog);
    m_running = true;
    m_tick->start(kTickMs);
    RuntimeLogs::writeToFile(QtDebugMsg, QStringLiteral("debug-log server listening on %1:%2")
                                             .arg(address.toString()).arg(m_port));
}

bool TcpTransServer::appendLog(int type, const char *text, int length)
{
    if (!m_running || length < 1 || length > kMaxText || !text)
        return false;
    QByteArray entry = packet(quint16(type), QByteArray(text, length));
    const QMutexLocker lock(&m_queueLock);
    m_queueBytes += entry.size();
    m_queue.push_back(std::move(entry));
    // Sizes include the header, so a 96-byte text counts 100. One entry is at most 4100 bytes, so
    // the loop never reaches the one just added.
    while (m_queueBytes > kMaxQueueBytes && !m_queue.empty()) {
        m_queueBytes -= m_queue.front().size();
        m_queue.pop_front();
    }
    return true;
}

int TcpTransServer::queuedPackets()
{
    const QMutexLocker lock(&m_queueLock);
    return int(m_queue.size());
}

void TcpTransServer::onNewConnect()
{
    while (QTcpSocket *client = nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, this, &TcpTransServer::slot_disconnected);
        m_clients.append(client);
        client->write(heartbeat());
    }
}

void TcpTransServer::slot_disconnected()
{
    auto *client = qobject_cast<QTcpSocket *>(sender());
    // Deletion is deferred because the socket is still emitting the signal that led here.
    if (m_clients.removeOne(client))
        client->deleteLater();
}

void TcpTransServer::slot_processlog()
{
    // Without clients nothing is taken from the queue, so the first client to connect receives the
    // messages kept so far.
    if (m_clients.isEmpty())
        return;
    QByteArray next;
    {
        const QMutexLocker lock(&m_queueLock);
        if (!m_queue.empty()) {
            next = std::move(m_queue.front());
            m_queue.pop_front();
            m_queueBytes -= next.size();
        }
    }
    if (!next.isEmpty())
        writeToClients(next);
    m_heartbeatCounter += kTickMs;
    if (m_heartbeatCounter >= kHeartbeatMs) {
        m_heartbeatCounter = 0;
        writeToClients(heartbeat());
    }
}

void TcpTransServer::onclose()
{
    if (m_tick)
        m_tick->stop();
    const QList<QTcpSocket *> clients = m_clients;
    // Emptying the list and cutting the signal before close() keeps slot_disconnected() from
    // handling a socket that is deleted here.
    m_clients.clear();
    for (QTcpSocket *client : clients) {
        client->disconnect(this);
        client->close();
        delete client;
    }
    close();
}

void TcpTransServer::writeToClients(const QByteArray &packet)
{
    // A client that stopped reading is not fed past a bound: its packets
    // are dropped rather than held.
    for (QTcpSocket *client : qAsConst(m_clients)) {
        if (client->bytesToWrite() < kMaxClientBacklog)
            client->write(packet);
    }
}
