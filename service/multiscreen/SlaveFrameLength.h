#ifndef SLAVEFRAMELENGTH_H
#define SLAVEFRAMELENGTH_H

// A slave panel's request on the multi-screen link is the controller frame
// followed by one answer-length byte. TCP cuts and merges the bytes at will,
// so the master finds where a request ends from the controller frame's own
// header or layout, by the protocol the slave introduced itself with.
class SlaveFrameLength
{
public:
    enum : int { NeedMore = 0, OutOfStep = -1, Unknown = -2 };

    // True when the protocol's frames tell their own length; the others go
    // one receive per request.
    static bool isFramed(int protocolId);
    // The length of the first request in data (controller frame and the
    // answer-length byte), NeedMore while it is not whole, or OutOfStep when
    // the bytes cannot start a frame of that protocol.
    static int of(int protocolId, const unsigned char *data, int length);
    // The length of the controller's answer at the start of data, as its
    // header or end mark tells (a datagram protocol's: the datagram read):
    // NeedMore while it is not whole, OutOfStep when the bytes cannot start
    // an answer of that protocol, Unknown for a protocol whose answers tell
    // no length.
    static int answerOf(int protocolId, const unsigned char *data, int length);
};

#endif
