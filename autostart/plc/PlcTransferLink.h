#ifndef PLCTRANSFERLINK_H
#define PLCTRANSFERLINK_H

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QtGlobal>

// The TCP link of a controller transfer (G5M, BRISK, BX300 user files): a
// file goes as thousands of request frames, each answered by one short frame
// before the next goes out, so every system call on that road counts.
//
// The socket blocks, bounded by socket time-outs: a frame goes out in one
// send, and the wait for its answer is the read itself, which takes all that
// has arrived (a whole answer, as a rule) in one call. Answers are cut by the
// length their header gives; bytes past one answer stay for the next. Only
// an answer that comes in pieces waits again, for the time its answer has left.
class PlcTransferLink
{
public:
    // The whole frame's length from its first `headerBytes` bytes, or -1
    // when they are no header of a frame up to `limit` (the protocol's bound).
    using FrameLength = int (*)(const uchar *header, int limit);

    PlcTransferLink() = default;
    ~PlcTransferLink();
    PlcTransferLink(const PlcTransferLink &) = delete;
    PlcTransferLink &operator=(const PlcTransferLink &) = delete;

    // Takes effect at the next open(); time-outs not positive are 3 s.
    void config(quint16 port, const QByteArray &ip, int connectMs, int readMs);
    int timeout() const { return m_readMs; }

    // Connects within the connect time-out (true when already open).
    bool open();
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Sends the whole frame: `length`, or fewer when the peer took no more
    // within the read time-out or the link failed (then it is closed).
    int write(const void *data, int length);

    // Reads one frame into `out`, the whole of it within the read time-out:
    // its length; -1 on silence, a frame that ends early, a length that
    // `frameLength` refuses or that exceeds `capacity`; -2 when the link
    // failed or the peer closed it (then it is closed).
    int readFrame(uchar *out, int capacity, int headerBytes, FrameLength frameLength, int limit);

    // Received bytes not taken by a frame yet.
    int pending() const { return m_end - m_begin; }

    static constexpr int kBufferSize = 8192;

private:
    // Reads until `count` bytes are held: true, or false on time-out (*failed
    // false) or a failed link (*failed true).
    bool fill(int count, const QDeadlineTimer &deadline, bool *failed);
    // One read into the buffer: bytes, 0 on time-out, -1 when the link failed.
    int receiveBlocking(const QDeadlineTimer &deadline);
    int receiveWithin(const QDeadlineTimer &deadline);
    int failLink();
    bool connectWithin();
    bool setSocketWaits();
    void compact();

    QByteArray m_ip;
    quint16 m_port = 0;
    int m_connectMs = 3000;
    int m_readMs = 3000;
    int m_fd = -1;
    int m_begin = 0;
    int m_end = 0;
    uchar m_buffer[kBufferSize];
};

#endif
