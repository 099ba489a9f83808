// Our scanner's session as a target's bytes reach it, in pieces (sizes drawn from the
// input's first byte): RegisterSession, the Forward Open's reply, then the replies to a
// request group (with a value long enough to come in fragments) and to an object
// request. Every value the session hands over lies within the bytes it received.
#include "EipStackTypes.h"
#include "ScannerSession.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// valueSize is set apart from value, so a request can state a size while its value stays empty.
EtIPDataTableRequest request(quint8 service, const QByteArray &path, quint8 type, int valueSize,
                             const QByteArray &value = QByteArray())
{
    EtIPDataTableRequest r;
    r.service = service;
    r.path = path;
    r.cipType = type;
    r.valueSize = valueSize;
    r.value = value;
    return r;
}

// Only the third item carries a value, four bytes matching its valueSize of 4; the last one's 4000
// is the size meant to bring fragments.
ScannerSession::Job groupJob()
{
    ScannerSession::Job job;
    job.kind = ScannerSession::Job::Group;
    job.items.append(request(0x4C, QByteArray::fromHex("9107436f756e74657200"), 0xC4, 4));
    job.items.append(request(0x4C, QByteArray::fromHex("91044e616d65"), 0xD0, 20));
    job.items.append(request(0x4D, QByteArray::fromHex("9107436f756e74657200"), 0xC4, 4, QByteArray(4, 7)));
    job.items.append(request(0x4C, QByteArray::fromHex("910342696700"), 0xC4, 4000));
    return job;
}

ScannerSession::Job objectJob()
{
    ScannerSession::Job job;
    job.kind = ScannerSession::Job::Object;
    job.object.service = 0x56;
    job.object.classId = 0x6D;
    job.object.body = QByteArray::fromHex("0000ff3f000000000100");
    return job;
}

// Empties the peer's end so that unread requests do not fill the socket buffer. MSG_DONTWAIT ends
// the loop once nothing is waiting, where a plain receive could block.
void drain(int fd)
{
    char sink[4096];
    while (::recv(fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0)
        return 0;
    // Gives 1 to 61, never 0, so the loop over the input always advances.
    const int step = 1 + data[0] % 61;
    {
        ScannerSession session("127.0.0.1", 44818, 2000);
        EtIPConnectionConfig config;
        config.instance = 1;
        config.targetAddress = "127.0.0.1";
        session.bind(config, 0x0101, 0x0030, 0xC0A8015A);
        // Only fds[1] is closed at the end of this function; fds[0] is left to the session from
        // here on.
        session.adopt(fds[0], 0);
        int jobs = 0;
        qint64 received = 0;
        for (size_t offset = 1; offset < size; offset += size_t(step)) {
            // The last piece may be shorter: 10 input bytes with a step of 4 arrive as 4, 4 and 1
            // after the first byte.
            const int piece = int(qMin<size_t>(size_t(step), size - offset));
            QVector<ScannerSession::Event> events;
            session.receive(reinterpret_cast<const char *>(data + offset), piece, 0, events);
            // Added before the checks, as a value may end in the present piece; the bound is the
            // running total because a reply can span several pieces.
            received += piece;
            drain(fds[1]);
            for (const ScannerSession::Event &e : qAsConst(events)) {
                if (e.event != EtIPEventReply)
                    continue;
                for (const EtIPDataTableResponse &r : qAsConst(session.lastResponses)) {
                    if (r.value.size() > received || r.errorText.size() > 64)
                        std::abort();
                }
                if (session.lastObject.body.size() > received)
                    std::abort();
            }
            // At most two jobs go out: the group once connected, then the object request while
            // lastRequest.service is 0x0A. Being tested after each piece, a job is submitted only
            // when the whole piece has been taken in.
            if (session.isConnected() && (jobs == 0 || (jobs == 1 && session.lastRequest.service == 0x0A))) {
                session.submit(jobs == 0 ? groupJob() : objectJob());
                ++jobs;
            }
        }
    }
    ::close(fds[1]);
    return 0;
}
