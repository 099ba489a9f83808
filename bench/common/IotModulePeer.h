#ifndef BENCH_IOTMODULEPEER_H
#define BENCH_IOTMODULEPEER_H

#include "IOTFrameCodec.h"

#include <QByteArray>
#include <QVariant>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

// The IoT module's end of the link as the IoT benches play it: a UDP socket
// of this process on 127.0.0.1 (a socket of the panel's own user, so the
// panel takes its frames) that sends whole frames and receives them decoded.
// One thread uses it at a time.
class IotModulePeer
{
public:
    struct Frame
    {
        IOTFrameCodec::Header header;
        quint16 fromPort = 0;
        const char *payload = nullptr;   // valid until the next receive
        std::chrono::steady_clock::time_point arrived;
    };

    IotModulePeer()
        : m_buffer(size_t(IOTFrameCodec::kMaxFrameBytes) + 1)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        // Room for a subscription's burst of frames while the reader is busy.
        const int room = 4 << 20;
        if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room) != 0
            || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            close();
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~IotModulePeer() { close(); }
    IotModulePeer(const IotModulePeer &) = delete;
    IotModulePeer &operator=(const IotModulePeer &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }

    bool send(quint16 toPort, quint8 flags, quint16 sequence, quint16 command, const QByteArray &payload)
    {
        return IOTFrameCodec::encode(flags, sequence, command, payload.constData(), payload.size(), &m_frame)
            && sendFrame(toPort, m_frame);
    }

    // A frame encoded already.
    bool sendFrame(quint16 toPort, const QByteArray &frame)
    {
        const sockaddr_in to = loopback(toPort);
        return ::sendto(m_fd, frame.constData(), size_t(frame.size()), 0, reinterpret_cast<const sockaddr *>(&to),
                        sizeof to)
            == frame.size();
    }

    // The next whole frame within `timeoutMs`; false when none came (a
    // datagram that is no frame is skipped).
    bool receive(int timeoutMs, Frame *frame)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait = { m_fd, POLLIN, 0 };
            if (left.count() < 0 || ::poll(&wait, 1, int(left.count())) <= 0)
                return false;
            sockaddr_in from {};
            socklen_t fromLength = sizeof from;
            const ssize_t size = ::recvfrom(m_fd, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                            reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (size < 0)
                continue;
            frame->arrived = std::chrono::steady_clock::now();
            if (IOTFrameCodec::decode(m_buffer.data(), int(size), &frame->header) != IOTFrameCodec::Ok)
                continue;
            frame->fromPort = ntohs(from.sin_port);
            frame->payload = m_buffer.data() + IOTFrameCodec::kHeaderBytes;
            return true;
        }
    }

    // Waits for the answer `command` with `sequence` from `fromPort`,
    // skipping anything else; false after `timeoutMs`.
    bool awaitAnswer(quint16 fromPort, quint16 command, quint16 sequence, int timeoutMs, Frame *frame)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!receive(int(left.count()) + 1, frame))
                return false;
            if (frame->fromPort == fromPort && frame->header.command == command && frame->header.sequence == sequence)
                return true;
        }
        return false;
    }

    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    template <typename T>
    static void put(QByteArray *out, T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        out->append(bytes, int(sizeof(T)));
    }

    template <typename T>
    static T take(const char *at)
    {
        return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(at));
    }

    // A value in its data type's frame encoding, length and bytes, as a bare
    // road writes it: the integer and bit types the benches' tags have.
    static void appendValue(QByteArray *out, int type, const QVariant &value)
    {
        switch (type) {
        case 1: case 2: case 9:
            put<quint16>(out, 1);
            out->append(char(value.toUInt()));
            break;
        case 3: case 4:
            put<quint16>(out, 2);
            put<quint16>(out, quint16(value.toUInt()));
            break;
        case 5: case 6:
            put<quint16>(out, 4);
            put<quint32>(out, quint32(value.toLongLong()));
            break;
        default:
            break;
        }
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<char> m_buffer;
    QByteArray m_frame;
};

#endif
