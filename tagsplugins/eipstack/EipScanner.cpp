/*
 * Runs class-3 connections and unconnected requests over a pool of sessions, with one mutex
 * guarding the sessions, connections, groups, stale identities and callback. Calls change this
 * state or queue work on a session, then wake the thread that loops over runOnce, which polls the
 * sockets and lets the sessions advance. Events gathered under the lock are delivered after its
 * release, and results are then fetched by instance. m_connections holds plain pointers into
 * m_sessions, so a session may be erased only when no connection maps to it.
 */
#include "EipScanner.h"

#include "CipPath.h"

#include <QHostAddress>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr quint16 kDefaultPort = 44818;
constexpr quint8 kForwardClose = 0x4E;
constexpr int kConnectionManager = 6;
constexpr int kStopWaitMs = 2000;
constexpr int kStopRoundMs = 50;

} // namespace

EipScanner &EipScanner::instance()
{
    static EipScanner scanner;
    return scanner;
}

// The eventfd is non-blocking so that the loop draining it in runOnce ends. If it cannot be made,
// the descriptor stays -1 and start reports that.
EipScanner::EipScanner()
    : m_eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

EipScanner::~EipScanner()
{
    if (m_eventFd >= 0)
        ::close(m_eventFd);
}

void EipScanner::setCallback(EtIPEventCallback callback)
{
    QMutexLocker lock(&m_lock);
    m_callback = callback;
}

int EipScanner::start()
{
    QMutexLocker lock(&m_lock);
    if (m_eventFd < 0)
        return EtIPErrorOutOfMemory;
    // Clearing the flags lets the scanner run again after a stop.
    m_stopping = false;
    m_terminated.store(false);
    m_reallyTerminated.store(false);
    return EtIPOk;
}

void EipScanner::stop()
{
    {
        QMutexLocker lock(&m_lock);
        // A repeated stop must not push the deadline out.
        if (m_stopping)
            return;
        m_stopping = true;
        m_stopDeadline = ScannerSession::monotonicMs() + kStopWaitMs;
        // Sessions are only asked to close and stay in m_sessions, since the main task still has
        // to drive them. Clearing m_connections below lets runOnce erase each one once it has
        // finished.
        for (const auto &session : m_sessions)
            session->close();
        m_connections.clear();
        m_groups.clear();
    }
    wake();
}

void EipScanner::wake()
{
    // The eventfd adds up its writes, so several wakes before a round cost one round. An
    // interrupted write is repeated, or the main task could sleep on.
    const quint64 one = 1;
    if (m_eventFd >= 0) {
        ssize_t n;
        do {
            n = ::write(m_eventFd, &one, sizeof(one));
        } while (n < 0 && errno == EINTR);
    }
}

void EipScanner::runOnce()
{
    std::vector<pollfd> fds;
    std::vector<ScannerSession *> polled;
    // -1 makes poll wait without limit, as long as no session sets a nearer time.
    int timeout = -1;
    {
        QMutexLocker lock(&m_lock);
        const qint64 now = ScannerSession::monotonicMs();
        // Finished sessions that no connection holds any more go.
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            ScannerSession *s = it->get();
            // A finished session that still has its connection stays, so its error and last
            // responses can be read until closeConnection.
            if (s->isFinished() && m_connections.value(s->instance()) != s)
                it = m_sessions.erase(it);
            else
                ++it;
        }
        // At the deadline the scanner counts as terminated even with sessions left.
        if (m_stopping && (m_sessions.empty() || now >= m_stopDeadline)) {
            m_terminated.store(true);
            return;
        }
        // The eventfd takes entry 0, so polled[i] belongs to fds[i + 1].
        fds.push_back(pollfd{m_eventFd, POLLIN, 0});
        for (const auto &session : m_sessions) {
            ScannerSession *s = session.get();
            if (s->isFinished())
                continue;
            if (s->fd() < 0) {
                timeout = 0; // not started yet
            } else {
                fds.push_back(pollfd{s->fd(), s->pollEvents(), 0});
                // These pointers outlive the unlocked poll because sessions are erased only at the
                // top of runOnce, which must therefore run on one thread.
                polled.push_back(s);
            }
            if (s->deadline() >= 0) {
                // An overdue deadline becomes 0, because a negative value would mean no time-out.
                // With deadlines 500 and 200 ms away the round waits 200.
                const int left = int(qBound<qint64>(0, s->deadline() - now, 60000));
                timeout = timeout < 0 ? left : qMin(timeout, left);
            }
        }
        // Short rounds make sure the stop deadline is noticed even when no socket stirs.
        if (m_stopping)
            timeout = timeout < 0 ? kStopRoundMs : qMin(timeout, kStopRoundMs);
    }
    int ready;
    do {
        ready = ::poll(fds.data(), nfds_t(fds.size()), timeout);
    } while (ready < 0 && errno == EINTR);

    QVector<ScannerSession::Event> events;
    {
        QMutexLocker lock(&m_lock);
        if (fds.front().revents & POLLIN) {
            quint64 count = 0;
            // Reading resets the counter, and the next read fails and ends the loop. Left unread,
            // it would make every later poll return at once.
            while (::read(m_eventFd, &count, sizeof(count)) > 0) {
            }
        }
        const qint64 now = ScannerSession::monotonicMs();
        for (size_t i = 0; i < polled.size(); ++i)
            polled[i]->handle(fds[i + 1].revents, now, events);
        // Sessions made since the poll, and time-outs of those not polled.
        for (const auto &session : m_sessions) {
            ScannerSession *s = session.get();
            if (std::find(polled.begin(), polled.end(), s) == polled.end())
                s->handle(0, now, events);
        }
    }
    deliver(events);
}

void EipScanner::deliver(const QVector<ScannerSession::Event> &events)
{
    EtIPEventCallback callback;
    {
        QMutexLocker lock(&m_lock);
        // Copied under the lock and called without it: the mutex is not recursive, so a callback
        // that calls the scanner again would otherwise block itself.
        callback = m_callback;
    }
    if (!callback)
        return;
    for (const ScannerSession::Event &e : events)
        callback(e.event, e.instance);
}

bool EipScanner::splitTarget(const QByteArray &text, QByteArray *host, quint16 *port)
{
    // "a.b.c.d:2222" gives the host and port 2222; port 0 or 70000 is refused. Only a numeric IPv4
    // address passes, as names are not looked up.
    const int colon = text.lastIndexOf(':');
    *host = colon < 0 ? text : text.left(colon);
    *port = kDefaultPort;
    if (colon >= 0) {
        bool ok = false;
        const uint p = text.mid(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 0xFFFF)
            return false;
        *port = quint16(p);
    }
    QHostAddress address;
    return address.setAddress(QString::fromLatin1(*host)) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

// The caller holds the lock. The time-out applies only to a newly made session, not to a reused
// one. The pointer stays valid when the vector grows, because the vector holds owners, not the
// sessions themselves.
ScannerSession *EipScanner::spareSession(const QByteArray &host, quint16 port, int openTimeoutMs)
{
    for (const auto &session : m_sessions) {
        if (session->isSpare() && session->host() == host && session->port() == port)
            return session.get();
    }
    m_sessions.push_back(std::make_unique<ScannerSession>(host, port, openTimeoutMs));
    return m_sessions.back().get();
}

int EipScanner::openConnection(const EtIPConnectionConfig &config)
{
    QByteArray host;
    quint16 port = kDefaultPort;
    if (!splitTarget(config.targetAddress, &host, &port))
        return EtIPErrorInvalidPath;
    // A port given on its own wins over one in the address; 0 and 0xFFFF leave the address's port
    // in force.
    if (config.targetPort != 0xFFFF && config.targetPort != 0)
        port = config.targetPort;
    {
        QMutexLocker lock(&m_lock);
        if (m_stopping)
            return EtIPErrorNotConnected;
        // A second insert under the same instance would replace the pointer to the running
        // session.
        if (config.instance <= 0 || m_connections.contains(config.instance))
            return EtIPErrorInstanceInUse;
        if (m_connections.size() >= MaxConnections)
            return EtIPErrorConnectionLimit;
        const QByteArray target = host + ':' + QByteArray::number(port);
        // The connection takes the identity of the stale close sent just before, so that
        // the close ends what a previous run left open under the same identity.
        Triad triad = m_staleTriads.take(target);
        // Vendor 0 is the default that take returns when no close was noted for this target. take
        // also removes the entry, so a noted identity serves one connection. Otherwise the serial
        // comes from the instance: 5 gives 5.
        if (triad.vendor == 0) {
            triad.serial = quint16(config.instance);
            triad.vendor = 0x0030;
            triad.originatorSerial = 0xC0A8015A;
        }
        ScannerSession *session = spareSession(host, port, config.openTimeoutMs);
        session->bind(config, triad.serial, triad.vendor, triad.originatorSerial);
        m_connections.insert(config.instance, session);
    }
    wake();
    return EtIPOk;
}

int EipScanner::closeConnection(int instance)
{
    {
        QMutexLocker lock(&m_lock);
        // The instance is free again at once, while its session finishes closing in the main task.
        // A group still open is discarded with its requests.
        ScannerSession *session = m_connections.take(instance);
        m_groups.remove(instance);
        if (!session)
            return EtIPErrorNotConnected;
        session->close();
    }
    wake();
    return EtIPOk;
}

int EipScanner::sendUnconnected(const EtIPUnconnectedRequest &request)
{
    QByteArray host;
    quint16 port = kDefaultPort;
    if (!splitTarget(request.targetAddress, &host, &port))
        return EtIPErrorInvalidPath;
    const QByteArray cip = CipPath::request(
        request.service, CipPath::logical(request.classId, request.instance, request.attribute, request.member),
        request.data);
    {
        QMutexLocker lock(&m_lock);
        if (m_stopping)
            return EtIPErrorNotConnected;
        // A Forward Close body starts with two timing bytes, then the serial at 2, the vendor at 4
        // and the originator serial at 6, ten bytes in all. The key must be the same host and port
        // that openConnection forms, or the identity is not found there.
        if (request.service == kForwardClose && request.classId == kConnectionManager && request.data.size() >= 10) {
            Triad triad;
            const char *d = request.data.constData();
            triad.serial = qFromLittleEndian<quint16>(d + 2);
            triad.vendor = qFromLittleEndian<quint16>(d + 4);
            triad.originatorSerial = qFromLittleEndian<quint32>(d + 6);
            m_staleTriads.insert(host + ':' + QByteArray::number(port), triad);
        }
        spareSession(host, port, 2000)->queueUnconnected(cip, 4, 100);
    }
    wake();
    return EtIPOk;
}

int EipScanner::submit(int instance, const ScannerSession::Job &job)
{
    int result;
    {
        QMutexLocker lock(&m_lock);
        ScannerSession *session = m_connections.value(instance);
        result = session ? session->submit(job) : EtIPErrorNotConnected;
    }
    if (result == EtIPOk)
        wake();
    return result;
}

int EipScanner::setDataTableRequest(int instance, const EtIPDataTableRequest &request)
{
    // Only Read Tag (0x4C) and Write Tag (0x4D) are accepted.
    if (request.path.isEmpty() || (request.service != 0x4C && request.service != 0x4D))
        return EtIPErrorBadRequest;
    {
        QMutexLocker lock(&m_lock);
        auto group = m_groups.find(instance);
        // While a group is open, requests are only collected; nothing is queued until stopGroup.
        if (group != m_groups.end()) {
            group->append(request);
            return EtIPOk;
        }
    }
    ScannerSession::Job job;
    job.kind = ScannerSession::Job::DataTable;
    job.items.append(request);
    return submit(instance, job);
}

int EipScanner::startGroup(int instance)
{
    QMutexLocker lock(&m_lock);
    if (!m_connections.contains(instance))
        return EtIPErrorNotConnected;
    // Starting again while a group is open drops what it had collected.
    m_groups.insert(instance, QVector<EtIPDataTableRequest>());
    return EtIPOk;
}

int EipScanner::stopGroup(int instance)
{
    ScannerSession::Job job;
    job.kind = ScannerSession::Job::Group;
    {
        QMutexLocker lock(&m_lock);
        auto group = m_groups.find(instance);
        if (group == m_groups.end())
            return EtIPErrorNoGroup;
        // Copied before the erase invalidates the iterator. The lock has to be released before
        // submit, which takes it itself.
        job.items = *group;
        m_groups.erase(group);
    }
    // An empty group is an error, yet it has been ended all the same.
    if (job.items.isEmpty())
        return EtIPErrorBadRequest;
    return submit(instance, job);
}

int EipScanner::setObjectRequest(int instance, const EtIPObjectRequest &request)
{
    ScannerSession::Job job;
    job.kind = ScannerSession::Job::Object;
    job.object = request;
    return submit(instance, job);
}

int EipScanner::lastRequest(int instance, EtIPClass3Request *out)
{
    QMutexLocker lock(&m_lock);
    ScannerSession *session = m_connections.value(instance);
    if (!session || !out)
        return EtIPErrorNotConnected;
    *out = session->lastRequest;
    return EtIPOk;
}

int EipScanner::dataTableResponse(int instance, EtIPDataTableResponse *out)
{
    QMutexLocker lock(&m_lock);
    ScannerSession *session = m_connections.value(instance);
    // No response yet counts as an error here, whereas multiServiceResponse returns an empty list
    // with EtIPOk.
    if (!session || !out || session->lastResponses.isEmpty())
        return EtIPErrorNotConnected;
    *out = session->lastResponses.first();
    return EtIPOk;
}

int EipScanner::multiServiceResponse(int instance, QVector<EtIPDataTableResponse> *out)
{
    QMutexLocker lock(&m_lock);
    ScannerSession *session = m_connections.value(instance);
    if (!session || !out)
        return EtIPErrorNotConnected;
    *out = session->lastResponses;
    return EtIPOk;
}

int EipScanner::objectResponse(int instance, EtIPObjectResponse *out)
{
    QMutexLocker lock(&m_lock);
    ScannerSession *session = m_connections.value(instance);
    if (!session || !out)
        return EtIPErrorNotConnected;
    *out = session->lastObject;
    return EtIPOk;
}

int EipScanner::errorInfo(int instance, EtIPConnectionErrorInfo *out)
{
    QMutexLocker lock(&m_lock);
    ScannerSession *session = m_connections.value(instance);
    if (!session || !out)
        return EtIPErrorNotConnected;
    *out = session->errorInfo;
    return EtIPOk;
}

int EipScanner::grantedSizes(int instance, int *requestSize, int *replySize)
{
    QMutexLocker lock(&m_lock);
    ScannerSession *session = m_connections.value(instance);
    if (!session || !session->isConnected() || !requestSize || !replySize)
        return EtIPErrorNotConnected;
    *requestSize = session->requestSize();
    *replySize = session->replySize();
    return EtIPOk;
}

quint32 EipScanner::droppedReplies(int instance)
{
    QMutexLocker lock(&m_lock);
    ScannerSession *session = m_connections.value(instance);
    // An unknown instance gives 0, the same as a connection that dropped nothing.
    return session ? session->droppedReplies : 0;
}
