#ifndef FDWAITER_H
#define FDWAITER_H

// Bounded waits and transfers on a non-blocking file descriptor.
class FdWaiter
{
public:
    enum Result { Ready, TimedOut, Failed };
    // What a read of 0 bytes means: the end of a stream (TCP); no data yet
    // (a tty in non-canonical mode with VMIN = VTIME = 0; after poll said
    // readable: hung up); an empty datagram (UDP).
    enum EmptyRead { EmptyReadIsEnd, EmptyReadIsNoData, EmptyReadIsDatagram };
    // Whether a read first looks for data already there, or first waits: the
    // read right after a request finds nothing yet, and every system call
    // counts on the exchange road.
    enum Start { ReadFirst, WaitFirst };

    FdWaiter() = delete;

    // Waits at most `ms` (0: just look, negative: treated as 0).
    static Result waitReadable(int fd, int ms);
    static Result waitWritable(int fd, int ms);
    // Reads what is available, waiting at most `ms` when nothing is: bytes
    // read, 0 on time-out, -1 on error or when the other end has gone.
    static int readSome(int fd, void *buffer, int length, int ms, EmptyRead emptyRead, Start start = ReadFirst);
    // Writes all bytes, waiting at most `ms` in total for room. Bytes written
    // (short on time-out), -1 on error.
    static int writeAll(int fd, const void *data, int length, int ms, bool socket);
};

#endif
