/*
 * Drives one TCP link to a target through connect, session registration, unconnected requests,
 * Forward Open, connected requests and close. The main task passes poll results to handle, which
 * reads frames; receive cuts them out of the stream and onFrame dispatches them by m_state.
 * Replies are matched against one awaited context or sequence count at a time. A job given to
 * submit is cut into chunks by planJob, sent by sendNext and advanced by onConnectedReply until
 * completeJob stores the results. Outcomes are appended to the caller's event list, and finish is
 * the common end of every path.
 */
#include "ScannerSession.h"

#include "CipPath.h"
#include "CipReply.h"
#include "EncapFrame.h"

#include <QHostAddress>
#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr quint8 kForwardOpen = 0x54;
constexpr quint8 kLargeForwardOpen = 0x5B;
constexpr quint8 kForwardClose = 0x4E;
constexpr quint8 kUnconnectedSend = 0x52;
constexpr quint8 kMultipleService = 0x0A;
constexpr quint8 kReadTag = 0x4C;
constexpr quint8 kWriteTag = 0x4D;
// The same code as kUnconnectedSend. The addressed object tells them apart: a tag path here, class
// 6 there.
constexpr quint8 kReadFragmented = 0x52;
constexpr quint8 kWriteFragmented = 0x53;
constexpr quint8 kPartialTransfer = 0x06;
constexpr quint8 kEmbeddedError = 0x1E;
constexpr quint16 kInvalidSize = 0x0109;
// The largest size that fits the 9-bit field of a plain Forward Open (0x1FF).
constexpr int kPlainMaxSize = 511;
// How long a Forward Close may stay unanswered before handle drops the link anyway.
constexpr int kCloseWaitMs = 1000;
// Service, path size, the Message Router's path (4 bytes) and the item count.
constexpr int kMultipleHead = 8;
// Service, reserved, status, additional size and the item count.
constexpr int kMultipleReplyHead = 6;
// The same head as above without the item count: 4 bytes ahead of the reply's data.
constexpr int kReplyHead = 4;

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

// Values of these types are led by a 2-byte length word, which valueSize does not include and
// replyBytes adds.
bool isStringType(int type)
{
    return type == 0xD0 || type == 0xD5 || type == 0xD9;
}

} // namespace

// The monotonic clock does not jump when the wall clock is set, so deadlines computed from it keep
// their length.
qint64 ScannerSession::monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

// Backplane port 1, slot 0; the Message Router (class 2, instance 1).
QByteArray connectionPath()
{
    return CipPath::port(1, 0) + CipPath::logical(2, 1);
}

} // namespace

ScannerSession::ScannerSession(const QByteArray &host, quint16 port, int openTimeoutMs)
    : m_host(host)
    , m_port(port)
    , m_openTimeoutMs(openTimeoutMs > 0 ? openTimeoutMs : 2000)
{
}

ScannerSession::~ScannerSession()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// True while the session has no connection bound and has not gone past the unconnected stage, so
// bind can still turn it into a connection. The comparison relies on the order of the State
// values.
bool ScannerSession::isSpare() const
{
    return m_instance == 0 && !m_closeRequested && m_state <= Unconnected;
}

short ScannerSession::pollEvents() const
{
    // Without a socket there is nothing to poll; an idle session is started by handle whatever
    // revents holds.
    if (m_fd < 0)
        return 0;
    if (m_state == Connecting)
        return POLLOUT;
    // POLLOUT is asked for only while bytes wait. An idle socket is almost always writable, and
    // asking regardless would wake the main task over and over.
    return short(POLLIN | (m_out.isEmpty() ? 0 : POLLOUT));
}

// ---------------------------------------------------------------- calls (scanner lock held)

void ScannerSession::queueUnconnected(const QByteArray &cip, quint8 timeTick, quint8 timeoutTicks)
{
    // The tick values belong to the session, not to the message: the last ones set go with all
    // messages still queued. Nothing is sent here; afterUnconnected takes the queue in order.
    m_timeTick = timeTick;
    m_timeoutTicks = timeoutTicks;
    m_unconnected.append(cip);
}

// Only records the connection; no frame is sent and the state is kept. afterUnconnected sees
// m_instance above 0 once the queue is empty and sends the Forward Open over the same session. A
// time-out of 0 or less keeps the one already set.
void ScannerSession::bind(const EtIPConnectionConfig &config, quint16 serial, quint16 vendor,
                          quint32 originatorSerial)
{
    m_instance = config.instance;
    m_config = config;
    m_openTimeoutMs = config.openTimeoutMs > 0 ? config.openTimeoutMs : m_openTimeoutMs;
    m_serial = serial;
    m_vendor = vendor;
    m_originatorSerial = originatorSerial;
    // Working copies, because a refused open may shrink them while m_config keeps what was asked
    // for.
    m_otSize = config.otSize;
    m_toSize = config.toSize;
    m_timeTick = config.timeTick;
    m_timeoutTicks = config.timeoutTicks;
}

// Ends the session from any state; a second call does nothing. A connected session sends a Forward
// Close and waits in Closing for the answer, while the others finish at once. Since
// m_closeRequested is set first, fail reports no event for what happens afterwards.
void ScannerSession::close()
{
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    m_busy = false;
    m_awaiting = false;
    if (m_state == Connected) {
        sendForwardClose(monotonicMs());
        return;
    }
    // Not connected (yet): nothing to close at the target but the session.
    if (m_state >= Unconnected && m_state < Finished && m_session != 0) {
        m_out.append(EncapFrame::unregisterSession(m_session));
        // Must come before finish, which discards m_out and closes the socket.
        flush();
    }
    finish();
}

// Starts a job on an open connection and returns without waiting; its end is announced by
// EtIPEventReply. The new job replaces the plan and the pending responses of the previous one.
int ScannerSession::submit(const Job &job)
{
    if (m_state != Connected || m_closeRequested)
        return EtIPErrorNotConnected;
    m_job = job;
    m_busy = true;
    planJob();
    sendNext();
    return EtIPOk;
}

// ---------------------------------------------------------------- main task

void ScannerSession::handle(short revents, qint64 now, QVector<Event> &events)
{
    // The first round of a new session only starts the connect; revents has no meaning before
    // there is a socket.
    if (m_state == Idle) {
        startConnect(now, events);
        return;
    }
    if (m_state == Finished)
        return;
    if (m_state == Connecting && (revents & (POLLOUT | POLLERR | POLLHUP))) {
        // Writability only says that the asynchronous connect has ended. SO_ERROR tells how: 0 is
        // success, anything else a failed connect.
        int error = 0;
        socklen_t len = sizeof(error);
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            fail(EtIPEventLinkLost, now, events);
            return;
        }
        onConnected(now);
    } else if (revents & (POLLIN | POLLERR | POLLHUP)) {
        readFrames(now, events);
    }
    if (m_state != Finished && (revents & POLLOUT))
        flush();
    // Input is handled before the clock, so a reply arriving in the same round as its deadline
    // still counts. A negative deadline means that none is running.
    if (m_state == Finished || m_deadline < 0 || now < m_deadline)
        return;
    switch (m_state) {
    case Unconnected:
        // A stale connection's close is not waited for beyond its time: the open goes on.
        m_unconnectedContext = 0;
        afterUnconnected(now, events);
        break;
    case Closing:
        if (m_session != 0)
            m_out.append(EncapFrame::unregisterSession(m_session));
        flush();
        finish();
        break;
    // Left here are the connect, the session registration and the Forward Open; a connected
    // session has no deadline.
    default:
        fail(EtIPEventTimedOut, now, events);
        break;
    }
}

// Opens a non-blocking socket and starts the connect, so the main task never waits in it. A host
// that is no IPv4 address leaves m_fd at -1 and takes the same failure path as a socket that could
// not be made.
void ScannerSession::startConnect(qint64 now, QVector<Event> &events)
{
    QHostAddress address;
    bool ok = address.setAddress(QString::fromLatin1(m_host));
    quint32 ipv4 = ok ? address.toIPv4Address(&ok) : 0;
    m_fd = ok ? ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (m_fd < 0) {
        fail(EtIPEventLinkLost, now, events);
        return;
    }
    const int one = 1;
    // Requests are small and each waits for its answer, so Nagle's delay would only slow them.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = htonl(ipv4);
    // A connect may complete at once, in which case the Connecting state is skipped.
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) == 0) {
        onConnected(now);
        return;
    }
    if (errno != EINPROGRESS) {
        fail(EtIPEventLinkLost, now, events);
        return;
    }
    m_state = Connecting;
    m_deadline = now + m_openTimeoutMs;
}

// Registers the session, which must be answered before any data command can be sent, because those
// carry the session handle. The state changes before flush, as flush writes nothing while
// Connecting.
void ScannerSession::onConnected(qint64 now)
{
    m_state = Registering;
    m_deadline = now + m_openTimeoutMs;
    m_out.append(EncapFrame::registerSession(m_nextContext++));
    flush();
}

void ScannerSession::readFrames(qint64 now, QVector<Event> &events)
{
    char chunk[8192];
    QByteArray got;
    bool ended = false;
    // Reads until the socket is drained, so it must be non-blocking: EAGAIN is the normal way out.
    // A return of 0 is the peer's orderly end, and other errors are treated the same.
    for (;;) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            got.append(chunk, int(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0 && errno == EINTR)
            continue;
        ended = true;
        break;
    }
    // Bytes received before the link ended are processed first, since the last reply may be among
    // them. That may already finish the session.
    if (!got.isEmpty())
        receive(got.constData(), got.size(), now, events);
    if (!ended || m_state == Finished)
        return;
    // The target ended the link.
    if (m_state == Closing)
        finish();
    else
        fail(EtIPEventLinkLost, now, events);
}

// Takes over a socket that is already connected and starts at the session registration. The
// session owns fd from here and closes it in finish or the destructor; it must be non-blocking for
// readFrames.
void ScannerSession::adopt(int fd, qint64 now)
{
    m_fd = fd;
    onConnected(now);
}

// Collects stream bytes and dispatches each complete frame, as TCP keeps no message boundaries.
// With 30 bytes buffered and a header naming a 10-byte body, 34 are needed, so the loop stops and
// the 30 wait for the next call. One call may also carry several frames.
void ScannerSession::receive(const char *data, int size, qint64 now, QVector<Event> &events)
{
    if (m_state == Finished || size <= 0)
        return;
    m_in.append(data, size);
    int pos = 0;
    // A frame can finish the session, and the frames behind it must then not be handled; so the
    // state is tested on each pass.
    while (m_state != Finished && m_in.size() - pos >= EncapFrame::HeaderSize) {
        EncapFrame::Header h;
        EncapFrame::decodeHeader(m_in.constData() + pos, m_in.size() - pos, &h);
        if (m_in.size() - pos - EncapFrame::HeaderSize < h.length)
            break;
        // A copy, so the handlers do not depend on the input buffer.
        const QByteArray body = m_in.mid(pos + EncapFrame::HeaderSize, h.length);
        pos += EncapFrame::HeaderSize + h.length;
        onFrame(h.command, h.status, h.session, h.context, body, now, events);
    }
    if (m_state == Finished)
        m_in.clear();
    else
        m_in.remove(0, pos);
}

void ScannerSession::onFrame(quint16 command, quint32 status, quint32 session, quint64 context,
                             const QByteArray &body, qint64 now, QVector<Event> &events)
{
    if (command == EncapFrame::RegisterSession) {
        // A registration reply outside its state is ignored, so it cannot replace the handle in
        // use or restart the open.
        if (m_state != Registering)
            return;
        if (status != 0 || session == 0) {
            errorInfo.text = QByteArrayLiteral("session refused");
            fail(EtIPEventSessionRefused, now, events);
            return;
        }
        m_session = session;
        m_state = Unconnected;
        afterUnconnected(now, events);
        return;
    }
    // Other commands are skipped without dropping the link.
    if (command != EncapFrame::SendRRData && command != EncapFrame::SendUnitData)
        return;
    if (status != 0) {
        errorInfo.text = QByteArrayLiteral("encapsulation error");
        fail(EtIPEventProtocolError, now, events);
        return;
    }
    QByteArray cip;
    if (command == EncapFrame::SendRRData) {
        if (!EncapFrame::unconnectedReply(body, &cip)) {
            fail(EtIPEventProtocolError, now, events);
            return;
        }
        onUnconnectedReply(context, cip, now, events);
        return;
    }
    quint32 connectionId = 0;
    quint16 sequence = 0;
    if (!EncapFrame::connectedReply(body, &connectionId, &sequence, &cip)) {
        fail(EtIPEventProtocolError, now, events);
        return;
    }
    // Only the reply to the request in flight is accepted. A late or duplicate one would otherwise
    // be taken as the answer to a newer request, so it is counted and dropped.
    if (m_state != Connected || connectionId != m_toConnectionId || !m_awaiting || sequence != m_expectedSequence) {
        ++droppedReplies;
        return;
    }
    onConnectedReply(cip, events);
}

void ScannerSession::onUnconnectedReply(quint64 context, const QByteArray &cip, qint64 now, QVector<Event> &events)
{
    // 0 stands for no message awaited in m_unconnectedContext, so a reply with context 0 must
    // never match.
    if (context == 0)
        return;
    // The arrival alone moves the queue on; the content of the reply is not examined.
    if (m_state == Unconnected && context == m_unconnectedContext) {
        m_unconnectedContext = 0;
        afterUnconnected(now, events);
    } else if (m_state == Opening && context == m_openContext) {
        // The same context variable serves Forward Open and Forward Close; the state tells which
        // of them was answered.
        onOpenReply(cip, now, events);
    } else if (m_state == Closing && context == m_openContext) {
        m_out.append(EncapFrame::unregisterSession(m_session));
        flush();
        finish();
    }
}

// Chooses the next step each time the unconnected stage is free: after registration, after a reply
// and after a time-out. Queued messages go first, one at a time, then the Forward Open if a
// connection is bound, else the session ends. Messages queued ahead of an open are therefore
// answered or timed out before it is sent.
void ScannerSession::afterUnconnected(qint64 now, QVector<Event> &events)
{
    Q_UNUSED(events)
    if (!m_unconnected.isEmpty()) {
        m_unconnectedContext = m_nextContext++;
        sendUnconnected(m_unconnected.takeFirst(), m_unconnectedContext);
        m_deadline = now + m_openTimeoutMs;
        return;
    }
    if (m_instance > 0 && !m_closeRequested) {
        m_openAttempts = 0;
        sendForwardOpen(now);
        return;
    }
    // Unconnected requests only: the session ends once they are answered.
    m_out.append(EncapFrame::unregisterSession(m_session));
    flush();
    finish();
}

// Wraps a message in an Unconnected Send that names the route to port 1, slot 0. The time-out is
// 2^tick ms times the ticks: 4 and 100 give 16 x 100 = 1600 ms.
void ScannerSession::sendUnconnected(const QByteArray &cip, quint64 context)
{
    QByteArray data;
    data.append(char(m_timeTick));
    data.append(char(m_timeoutTicks));
    put16(data, quint16(cip.size()));
    data.append(cip);
    // The embedded message is padded to an even length, but the size written before it stays the
    // true one: 9 bytes are announced as 9 and followed by one zero.
    if (cip.size() & 1)
        data.append(char(0));
    const QByteArray route = CipPath::port(1, 0);
    data.append(char(route.size() / 2));
    data.append(char(0));
    data.append(route);
    const QByteArray send = CipPath::request(kUnconnectedSend, CipPath::logical(6, 1), data);
    m_out.append(EncapFrame::sendRRData(m_session, context, send, 0));
    flush();
}

// Sends one attempt to open the connection with the present m_large and sizes. onOpenReply calls
// it again after changing them, and the attempt count limits how often.
void ScannerSession::sendForwardOpen(qint64 now)
{
    ++m_openAttempts;
    // Each attempt gets its own id, so a success naming an earlier attempt's id is not accepted.
    // Instance 3, attempt 2 gives 0x10000000 + 48 + 2 = 0x10000032.
    m_toConnectionId = 0x10000000u + quint32(m_instance) * 16u + quint32(m_openAttempts);
    QByteArray data;
    data.append(char(m_timeTick));
    data.append(char(m_timeoutTicks));
    // The target chooses the id for requests sent to it and returns it in the reply, so 0 goes out
    // here.
    put32(data, 0);
    put32(data, m_toConnectionId);
    put16(data, m_serial);
    put16(data, m_vendor);
    put32(data, m_originatorSerial);
    data.append(char(m_config.timeoutMultiplier));
    data.append(3, char(0));
    // Explicit messages differ in size: the connections are of variable size.
    const auto params16 = [](quint16 bits, quint16 size) {
        // Bits 0x4000 and size 511 give 0x43FF. The size has only 9 bits here, so a larger one
        // would lose its upper bits; onOpenReply lowers both sizes to 511 before it changes to
        // this form.
        return quint16((bits & 0xFC00) | 0x0200 | (size & 0x01FF));
    };
    const auto params32 = [](quint16 bits, quint16 size) {
        // The large form has the type bits 16 places higher and leaves the low 16 for the size:
        // 0x4000 and 1994 give 0x420007CA.
        return (quint32(bits & 0xFC00) << 16) | 0x02000000u | size;
    };
    // The packet interval is sent in microseconds, so 500 ms becomes 500000.
    put32(data, quint32(m_config.otRpiMs) * 1000u);
    if (m_large)
        put32(data, params32(m_config.otParams, m_otSize));
    else
        put16(data, params16(m_config.otParams, m_otSize));
    put32(data, quint32(m_config.toRpiMs) * 1000u);
    if (m_large)
        put32(data, params32(m_config.toParams, m_toSize));
    else
        put16(data, params16(m_config.toParams, m_toSize));
    // Direction bit, trigger and class share one byte: trigger 0x20 and class 3 give 0xA3.
    data.append(char(0x80 | (m_config.trigger & 0x70) | (m_config.transportClass & 0x0F)));
    const QByteArray path = connectionPath();
    data.append(char(path.size() / 2));
    data.append(path);
    const QByteArray cip = CipPath::request(m_large ? kLargeForwardOpen : kForwardOpen, CipPath::logical(6, 1), data);
    m_openContext = m_nextContext++;
    m_out.append(EncapFrame::sendRRData(m_session, m_openContext, cip, 0));
    m_state = Opening;
    m_deadline = now + m_openTimeoutMs;
    flush();
}

void ScannerSession::onOpenReply(const QByteArray &cip, qint64 now, QVector<Event> &events)
{
    CipReply reply;
    if (!CipReply::parse(cip, &reply)) {
        fail(EtIPEventProtocolError, now, events);
        return;
    }
    if (reply.generalStatus == 0) {
        CipReply::ForwardOpen open;
        // The target echoes the id chosen in sendForwardOpen; with another one, its messages would
        // not pass the check in onFrame.
        if (!CipReply::parseForwardOpen(reply.data, &open) || open.toConnectionId != m_toConnectionId) {
            fail(EtIPEventProtocolError, now, events);
            return;
        }
        m_otConnectionId = open.otConnectionId;
        m_state = Connected;
        // No deadline runs while connected; submit is accepted from here on.
        m_deadline = -1;
        errorInfo = EtIPConnectionErrorInfo();
        events.append({EtIPEventConnected, m_instance});
        return;
    }
    // openAttempts counts the first open as well: 3 allows two more, and 0 is taken as 1.
    const bool attemptsLeft = m_openAttempts < qMax<int>(1, m_config.openAttempts);
    // Status 0x08 means the service is not supported: the target lacks the large form, so the
    // plain one is tried with sizes it can express.
    if (attemptsLeft && m_large && reply.generalStatus == 0x08) {
        m_large = false;
        m_otSize = quint16(qMin<int>(m_otSize, kPlainMaxSize));
        m_toSize = quint16(qMin<int>(m_toSize, kPlainMaxSize));
        sendForwardOpen(now);
        return;
    }
    // The second additional word, behind the extended status, names the size the target would
    // accept; 0 stands for none given.
    const quint16 named = reply.additional.size() >= 2 ? reply.additional.at(1) : 0;
    // Trying again makes sense only if the named size lowers at least one direction; otherwise the
    // same request would be repeated.
    if (attemptsLeft && reply.generalStatus == 0x01 && reply.extendedStatus() == kInvalidSize && named > 0
        && (named < m_otSize || named < m_toSize)) {
        const int cap = m_large ? 0xFFFF : kPlainMaxSize;
        // Each direction is only ever lowered. With 400 and 1994 asked and 500 named, the next
        // attempt asks for 400 and 500.
        m_otSize = quint16(qMin<int>(qMin<int>(m_otSize, named), cap));
        m_toSize = quint16(qMin<int>(qMin<int>(m_toSize, named), cap));
        sendForwardOpen(now);
        return;
    }
    errorInfo.generalStatus = reply.generalStatus;
    errorInfo.extendedStatus = reply.extendedStatus();
    errorInfo.text = CipReply::statusText(reply.generalStatus);
    fail(EtIPEventOpenRefused, now, events);
}

// Asks the target to drop the connection, identified by the same serial, vendor and originator
// serial that the Forward Open carried; a change to any of the three in between would leave it
// unable to find the connection.
void ScannerSession::sendForwardClose(qint64 now)
{
    QByteArray data;
    data.append(char(m_timeTick));
    data.append(char(m_timeoutTicks));
    put16(data, m_serial);
    put16(data, m_vendor);
    put32(data, m_originatorSerial);
    const QByteArray path = connectionPath();
    data.append(char(path.size() / 2));
    // Forward Close has a reserved byte after the path size, which Forward Open does not have.
    data.append(char(0));
    data.append(path);
    m_openContext = m_nextContext++;
    m_out.append(EncapFrame::sendRRData(m_session, m_openContext,
                                        CipPath::request(kForwardClose, CipPath::logical(6, 1), data), 0));
    m_state = Closing;
    m_deadline = now + kCloseWaitMs;
    flush();
}

// Writes as much of m_out as the socket takes and keeps the rest, so frames leave whole and in
// order even when send accepts only part. MSG_NOSIGNAL turns a write to a broken link into an
// error instead of a SIGPIPE that would end the process.
void ScannerSession::flush()
{
    while (m_fd >= 0 && !m_out.isEmpty() && m_state != Connecting) {
        const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (n > 0) {
            m_out.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: the main task writes on when the socket takes more; an error shows on reading
    }
}

// Ends the session because of an error. Callers put status and text into errorInfo beforehand;
// only the event is added here. It is reported just for a bound connection that nobody asked to
// close, so a session used for unconnected requests alone ends without an event.
void ScannerSession::fail(int event, qint64 now, QVector<Event> &events)
{
    Q_UNUSED(now)
    errorInfo.event = event;
    const bool report = m_instance > 0 && !m_closeRequested;
    finish();
    if (report)
        events.append({event, m_instance});
}

// Releases the socket and resets what was in flight; calling it again is harmless, as m_fd is then
// -1. Unsent output is discarded, so a farewell frame must be flushed first. m_in is left alone,
// because receive may be walking through it and clears it after its loop.
void ScannerSession::finish()
{
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_fd = -1;
    }
    m_state = Finished;
    m_deadline = -1;
    m_busy = false;
    m_awaiting = false;
    m_out.clear();
}

// ---------------------------------------------------------------- requests

int ScannerSession::requestBytes(const EtIPDataTableRequest &item) const
{
    // An odd path is counted with its pad byte, as the path size in a request is given in 16-bit
    // words.
    const int path = item.path.size() + (item.path.size() & 1);
    return item.service == kWriteTag ? 2 + path + 4 + item.value.size() : 2 + path + 2;
}

// The room needed for a successful reply. A read returns the head, the type word and the value: a
// string type with valueSize 82 needs 4+2+82+2 = 90 bytes.
int ScannerSession::replyBytes(const EtIPDataTableRequest &item) const
{
    if (item.service == kWriteTag)
        return kReplyHead;
    return kReplyHead + 2 + item.valueSize + (isStringType(item.cipType) ? 2 : 0);
}

QByteArray ScannerSession::itemRequest(const EtIPDataTableRequest &item) const
{
    QByteArray data;
    if (item.service == kWriteTag) {
        put16(data, item.cipType);
        put16(data, quint16(item.elementCount));
        data.append(item.value);
    } else {
        put16(data, quint16(item.elementCount));
    }
    return CipPath::request(item.service, item.path, data);
}

// Value bytes one write fragment can carry: the message size less service and path size (2), the
// path, and type, count and offset (8). With 1994 and an 8-byte path that is 1976. At least 1 is
// returned, so the offset advances with each fragment.
int ScannerSession::fragmentRoom(const EtIPDataTableRequest &item) const
{
    const int path = item.path.size() + (item.path.size() & 1);
    return qMax(1, int(m_otSize) - (2 + path + 8));
}

// Divides the job into chunks, each answered before the next is sent, and marks every result as
// not replied, so that items never reached still carry an error. Both directions are limited:
// reads usually fill the reply, writes the request.
void ScannerSession::planJob()
{
    m_chunks.clear();
    m_chunk = 0;
    m_fragmentOffset = 0;
    m_responses.clear();
    m_objectResponse = EtIPObjectResponse();
    m_objectResponse.generalStatus = MalformedStatus;
    m_objectResponse.extendedStatus = MalformedExtended;
    m_objectResponse.errorText = QByteArrayLiteral("no reply");
    if (m_job.kind == Job::Object) {
        m_chunks.append(Chunk{0, 0, false});
        return;
    }
    EtIPDataTableResponse pending;
    pending.generalStatus = MalformedStatus;
    pending.extendedStatus = MalformedExtended;
    pending.errorText = QByteArrayLiteral("no reply");
    m_responses.fill(pending, m_job.items.size());
    Chunk open;
    int requestTotal = 0;
    int replyTotal = 0;
    const auto close = [&]() {
        if (open.count > 0)
            m_chunks.append(open);
        open = Chunk();
        requestTotal = replyTotal = 0;
    };
    for (int i = 0; i < m_job.items.size(); ++i) {
        const EtIPDataTableRequest &item = m_job.items.at(i);
        const int request = requestBytes(item);
        const int reply = replyBytes(item);
        // An item too large for a message of its own is sent in fragments. The open chunk is
        // closed first to keep the items in order, since a later write may depend on an earlier
        // one.
        if (request > m_otSize || reply > m_toSize) {
            close();
            m_chunks.append(Chunk{i, 1, true});
            continue;
        }
        const int n = open.count + 1;
        // Each item costs its own bytes plus a 2-byte offset. Reads with 8-byte paths take 12+2,
        // so with a size of 1994 the request holds 141 of them (8 + 141 x 14 = 1982) and the next
        // one starts a new chunk.
        const bool fits = kMultipleHead + requestTotal + request + 2 * n <= m_otSize
                && kMultipleReplyHead + replyTotal + reply + 2 * n <= m_toSize;
        // An empty chunk takes the item even if the packet's overhead would not fit, because a
        // chunk of one is sent without it.
        if (open.count > 0 && !fits)
            close();
        if (open.count == 0)
            open.first = i;
        ++open.count;
        requestTotal += request;
        replyTotal += reply;
    }
    close();
}

// Sends the message for the present chunk and fragment offset. It is called for the first chunk,
// for each following one and for each further fragment, so both members must be up to date
// beforehand.
void ScannerSession::sendNext()
{
    if (m_job.kind == Job::Object) {
        const EtIPObjectRequest &o = m_job.object;
        sendMessage(CipPath::request(o.service, CipPath::logical(o.classId, o.instance, o.attribute, o.member),
                                     o.body));
        return;
    }
    const Chunk &chunk = m_chunks.at(m_chunk);
    if (chunk.count > 1) {
        QVector<QByteArray> requests;
        for (int i = 0; i < chunk.count; ++i)
            requests.append(itemRequest(m_job.items.at(chunk.first + i)));
        QByteArray data;
        put16(data, quint16(chunk.count));
        // Offsets count from the item count field and skip the offset table. Three requests of 12
        // bytes start at 2 + 2 x 3 = 8, then 20 and 32.
        int offset = 2 + 2 * chunk.count;
        for (const QByteArray &r : qAsConst(requests)) {
            put16(data, quint16(offset));
            offset += r.size();
        }
        for (const QByteArray &r : qAsConst(requests))
            data.append(r);
        sendMessage(CipPath::request(kMultipleService, CipPath::logical(2, 1), data));
        return;
    }
    const EtIPDataTableRequest &item = m_job.items.at(chunk.first);
    if (!chunk.fragmented) {
        sendMessage(itemRequest(item));
        return;
    }
    QByteArray data;
    if (item.service == kWriteTag) {
        put16(data, item.cipType);
        put16(data, quint16(item.elementCount));
        put32(data, quint32(m_fragmentOffset));
        // mid stops at the end of the value, so the last fragment may be shorter than the room.
        data.append(item.value.mid(m_fragmentOffset, fragmentRoom(item)));
        sendMessage(CipPath::request(kWriteFragmented, item.path, data));
    } else {
        put16(data, quint16(item.elementCount));
        put32(data, quint32(m_fragmentOffset));
        sendMessage(CipPath::request(kReadFragmented, item.path, data));
    }
}

void ScannerSession::sendMessage(const QByteArray &cip)
{
    // The sequence count identifies the one reply onFrame will let through. It must be set before
    // flush, as the answer can follow at once.
    m_expectedSequence = ++m_sequence;
    m_awaiting = true;
    m_out.append(EncapFrame::sendUnitData(m_session, m_otConnectionId, m_expectedSequence, cip));
    flush();
}

// Takes the reply that passed the checks in onFrame and moves the job on: next fragment, next
// chunk or completion.
void ScannerSession::onConnectedReply(const QByteArray &cip, QVector<Event> &events)
{
    // Cleared before the reply is applied: if it is set again afterwards, applyChunkReply has sent
    // another fragment and the chunk is not done.
    m_awaiting = false;
    if (!m_busy) {
        ++droppedReplies;
        return;
    }
    if (m_job.kind == Job::Object) {
        CipReply reply;
        if (CipReply::parse(cip, &reply) && reply.service == m_job.object.service) {
            m_objectResponse.generalStatus = reply.generalStatus;
            m_objectResponse.extendedStatus = reply.extendedStatus();
            m_objectResponse.errorText = reply.generalStatus ? CipReply::statusText(reply.generalStatus) : QByteArray();
            m_objectResponse.body = reply.data;
        } else {
            // The malformed status set by planJob stays; only the text changes.
            m_objectResponse.errorText = QByteArrayLiteral("malformed reply");
        }
        completeJob(events);
        return;
    }
    if (!applyChunkReply(cip)) {
        failJob(events);
        return;
    }
    if (m_awaiting)
        return; // the chunk goes on (next fragment sent)
    if (++m_chunk >= m_chunks.size()) {
        completeJob(events);
        return;
    }
    m_fragmentOffset = 0;
    sendNext();
}

// Stores the results of one chunk. False means the reply could not be understood and the job must
// fail; an error status from the target is a valid result and returns true, so the remaining
// chunks are still sent.
bool ScannerSession::applyChunkReply(const QByteArray &cip)
{
    CipReply reply;
    if (!CipReply::parse(cip, &reply))
        return false;
    Chunk &chunk = m_chunks[m_chunk];
    if (chunk.count > 1) {
        QVector<QByteArray> parts;
        if (reply.service != kMultipleService)
            return false;
        // Status 0x1E says that some of the embedded requests failed. The packet is still split
        // then, as each part has its own status.
        if (reply.generalStatus != 0 && reply.generalStatus != kEmbeddedError) {
            // The packet as a whole was refused: each of its requests carries that status.
            for (int i = 0; i < chunk.count; ++i) {
                EtIPDataTableResponse &response = m_responses[chunk.first + i];
                response.generalStatus = reply.generalStatus;
                response.extendedStatus = reply.extendedStatus();
                response.errorText = CipReply::statusText(reply.generalStatus);
            }
            return true;
        }
        if (!CipReply::splitMultiple(reply.data, &parts) || parts.size() != chunk.count)
            return false;
        for (int i = 0; i < chunk.count; ++i) {
            const EtIPDataTableRequest &item = m_job.items.at(chunk.first + i);
            EtIPDataTableResponse &response = m_responses[chunk.first + i];
            CipReply part;
            // Results already stored for earlier parts do not survive this: failJob resets the
            // whole chunk.
            if (!CipReply::parse(parts.at(i), &part) || part.service != item.service)
                return false;
            response.generalStatus = part.generalStatus;
            response.extendedStatus = part.extendedStatus();
            response.errorText = part.generalStatus ? CipReply::statusText(part.generalStatus) : QByteArray();
            if (item.service == kReadTag && part.generalStatus == 0
                && !CipReply::splitReadData(part.data, &response.cipType, &response.value))
                return false;
        }
        return true;
    }
    const EtIPDataTableRequest &item = m_job.items.at(chunk.first);
    EtIPDataTableResponse &response = m_responses[chunk.first];
    if (!chunk.fragmented) {
        if (reply.service != item.service)
            return false;
        if (item.service == kReadTag && reply.generalStatus == kPartialTransfer) {
            // The target cut the value: the rest comes in fragments.
            chunk.fragmented = true;
            response.value.clear();
            m_fragmentOffset = 0;
            // The bytes that did arrive count as the first fragment, and the next request
            // continues behind them. With the chunk now marked as fragmented, sendNext and the
            // service check below use the fragmented read.
            return applyFragment(item, response, reply.generalStatus, reply.data);
        }
        response.generalStatus = reply.generalStatus;
        response.extendedStatus = reply.extendedStatus();
        response.errorText = reply.generalStatus ? CipReply::statusText(reply.generalStatus) : QByteArray();
        if (item.service == kReadTag && reply.generalStatus == 0)
            return CipReply::splitReadData(reply.data, &response.cipType, &response.value);
        return true;
    }
    const quint8 expected = item.service == kWriteTag ? kWriteFragmented : kReadFragmented;
    if (reply.service != expected)
        return false;
    if (item.service == kWriteTag) {
        // A refused fragment ends this item; the rest of its value is not sent, and the job goes
        // on with the next chunk.
        if (reply.generalStatus != 0) {
            response.generalStatus = reply.generalStatus;
            response.extendedStatus = reply.extendedStatus();
            response.errorText = CipReply::statusText(reply.generalStatus);
            return true;
        }
        // The offset grows by the same room sendNext used. A value of 5000 bytes with room for
        // 1976 goes out at offsets 0, 1976 and 3952; the next would be 5928, past the end, so the
        // write is complete.
        m_fragmentOffset += fragmentRoom(item);
        if (m_fragmentOffset >= item.value.size()) {
            response.generalStatus = 0;
            response.extendedStatus = 0;
            response.errorText.clear();
            return true;
        }
        sendNext();
        return true;
    }
    if (m_fragmentOffset == 0)
        response.value.clear();
    return applyFragment(item, response, reply.generalStatus, reply.data);
}

// Adds one piece of a read to the value and asks for the next while the target reports a partial
// transfer. Any other error status ends the item with that status.
bool ScannerSession::applyFragment(const EtIPDataTableRequest &item, EtIPDataTableResponse &response, quint8 status,
                                   const QByteArray &data)
{
    if (status != 0 && status != kPartialTransfer) {
        response.generalStatus = status;
        response.extendedStatus = 0;
        response.errorText = CipReply::statusText(status);
        return true;
    }
    quint16 type = 0;
    QByteArray part;
    if (!CipReply::splitReadData(data, &type, &part))
        return false;
    // A fragment that brings nothing, or a value growing past what was asked, is no reply.
    const int limit = replyBytes(item) - kReplyHead - 2;
    if ((status == kPartialTransfer && part.isEmpty()) || response.value.size() + part.size() > limit)
        return false;
    response.cipType = type;
    response.value.append(part);
    // The offset is the number of value bytes held so far; the type word repeated in each piece is
    // not counted.
    m_fragmentOffset = response.value.size();
    if (status == kPartialTransfer) {
        sendNext();
        return true;
    }
    response.generalStatus = 0;
    response.extendedStatus = 0;
    response.errorText.clear();
    return true;
}

// Publishes the results and frees the session for the next job. The event comes last, so the
// results are in place when it is delivered.
void ScannerSession::completeJob(QVector<Event> &events)
{
    lastRequest = EtIPClass3Request();
    if (m_job.kind == Job::Object) {
        lastRequest.service = m_job.object.service;
        lastRequest.classId = m_job.object.classId;
        lastObject = m_objectResponse;
    } else {
        // A group is reported as 0x0A even if it was sent as single or fragmented requests, so the
        // caller sees what it asked for and not how it was split.
        lastRequest.service = m_job.kind == Job::Group ? kMultipleService : m_job.items.value(0).service;
        lastRequest.classId = 0x02;
        lastRequest.itemCount = m_job.items.size();
        lastResponses = m_responses;
    }
    m_busy = false;
    m_awaiting = false;
    events.append({EtIPEventReply, m_instance});
}

// Ends a job after a reply that could not be understood. Items of earlier chunks keep their
// results and those not yet sent are marked malformed. The connection stays open and the caller
// gets the usual reply event.
void ScannerSession::failJob(QVector<Event> &events)
{
    for (EtIPDataTableResponse &r : m_responses) {
        if (r.generalStatus == MalformedStatus)
            r.errorText = QByteArrayLiteral("malformed reply");
    }
    // Items of the chunk in hand may hold part of a reply: none of it counts.
    const Chunk &chunk = m_chunks.value(m_chunk);
    for (int i = 0; i < chunk.count; ++i) {
        EtIPDataTableResponse &r = m_responses[chunk.first + i];
        r = EtIPDataTableResponse();
        r.generalStatus = MalformedStatus;
        r.extendedStatus = MalformedExtended;
        r.errorText = QByteArrayLiteral("malformed reply");
    }
    completeJob(events);
}
