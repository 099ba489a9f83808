#ifndef S7STREAMTRANSPORT_H
#define S7STREAMTRANSPORT_H

#include "S7Transport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The S7 client's byte stream served from memory: what a peer would send,
// handed out in pieces of at most `chunk` bytes per receive (0: as much as
// asked), as TCP segments arrive. When the bytes run out a receive fails as
// a socket would: time-out, or reset when the peer is meant to have closed.
// With canned handshakes every connect puts a connection confirm and a setup
// answer (confirming `pdu` bytes) in front of the rest of the stream.
class S7StreamTransport : public S7Transport
{
public:
    S7StreamTransport(const uint8_t *data, size_t size, size_t chunk, bool closedAtEnd, bool cannedHandshake,
                      int pdu);

    int connect(const char *address, uint16_t port, Deadline deadline) override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int sendAll(const uint8_t *data, size_t size, Deadline deadline) override;
    int recvExact(uint8_t *buffer, size_t size, Deadline deadline) override;

    // Bytes handed to the client so far.
    size_t delivered() const { return m_delivered; }

    // A connection confirm and a setup answer confirming `pdu`, as a peer sends them.
    static std::vector<uint8_t> handshake(int pdu);

private:
    std::vector<uint8_t> m_stream;
    size_t m_pos = 0;
    size_t m_chunk;
    size_t m_delivered = 0;
    bool m_closedAtEnd;
    bool m_canned;
    int m_pdu;
    bool m_open = false;
};

#endif
