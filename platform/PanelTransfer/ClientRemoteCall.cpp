/*
 * Sends one request to the runtime server over a fresh local TCP connection and, when wanted,
 * hands back the answer. The public calls build a packet and interpret the result; exchange() does
 * the connecting, sending and matching. Nothing in the object changes after construction, and the
 * socket and buffers are local to each call.
 */
#include "ClientRemoteCall.h"

#include "RemoteCallPacket.h"
#include "RemoteCallRecords.h"

#include <QtCore/QDeadlineTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <cstring>

#include <sys/socket.h>

ClientRemoteCall::ClientRemoteCall(quint16 port, int timeoutMs)
    : m_port(port), m_timeoutMs(qMax(1, timeoutMs))
{
}

quint16 ClientRemoteCall::port() const
{
    return m_port ? m_port : RemoteCallPacket::runtimeServerPort();
}

bool ClientRemoteCall::exchange(const QByteArray &packet, bool waitAnswer, QByteArray *answer) const
{
    const quint16 target = port();
    if (packet.isEmpty() || target == 0)
        return false;
    // Connect, send and answer draw on this one budget, so a slow connect leaves less for the
    // answer.
    QDeadlineTimer deadline(m_timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, target);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(RemoteCallPacket::frame(packet));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    if (!waitAnswer) {
        // Half-close and hold the socket until the server closes: the server
        // serves only a peer it finds held by the panel's user, and an end
        // closed at once is held by nobody (TIME_WAIT, no owner).
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(int(qMax<qint64>(0, deadline.remainingTime())));
        // Still true when the server did not close in time: the request has left the socket's
        // write buffer by then.
        return true;
    }
    QByteArray buffer;
    QByteArray reply;
    for (;;) {
        // Tried again after each arrival, as an answer may come in several pieces; 0 means more
        // bytes are needed.
        const int taken = RemoteCallPacket::takePacket(buffer, &reply);
        if (taken < 0)
            return false;
        if (taken > 0)
            break;
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        buffer.append(socket.readAll());
    }
    // An answer must repeat the request's first two bytes; they are checked here, then cut off.
    if (reply.size() < 2 || reply.at(0) != packet.at(0) || reply.at(1) != packet.at(1))
        return false;
    *answer = reply.mid(2);
    return true;
}

bool ClientRemoteCall::checkRuntimeStatus() const
{
    QByteArray answer;
    return exchange(RemoteCallPacket::status(), true, &answer);
}

int ClientRemoteCall::remoteCall(const char *name, const void *data, int size, bool waitAnswer, void *reply,
                                 int replySize) const
{
    if (!name || size < 0 || (size > 0 && !data))
        return -1;
    const QByteArray payload(static_cast<const char *>(data), data ? size : 0);
    QByteArray answer;
    if (!exchange(RemoteCallPacket::namedCall(QByteArray(name), payload), waitAnswer, &answer))
        return -1;
    if (!waitAnswer)
        return 0;
    // A longer answer is cut to replySize; 0 here means the server answered but nothing was
    // copied.
    const int copied = (reply && replySize > 0) ? qMin(replySize, answer.size()) : 0;
    if (copied > 0)
        std::memcpy(reply, answer.constData(), size_t(copied));
    return copied;
}

int ClientRemoteCall::passthroughRequest(int port, bool lend) const
{
    const QByteArray request = PassthroughRequest::make(port, lend).toBytes();
    quint8 status[2] = { 0, 0 };
    if (remoteCall("passthroughRequest", request.constData(), request.size(), true, status, 2) != 2)
        return -1;
    // Low byte first: the bytes 4, 0 give 4, and 0, 1 give 256.
    return status[0] | (status[1] << 8);
}
