/*
 * Plays back a fixed byte vector as the receiving side of a link, with one read position kept
 * across all calls. connect has to come first, as sending and receiving return ENOTCONN until it
 * opens the link; each receive then moves the position on, while sent bytes are dropped.
 */
#include "S7StreamTransport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

S7StreamTransport::S7StreamTransport(const uint8_t *data, size_t size, size_t chunk, bool closedAtEnd,
                                     bool cannedHandshake, int pdu)
    : m_stream(data, data + size)
    , m_chunk(chunk)
    , m_closedAtEnd(closedAtEnd)
    , m_canned(cannedHandshake)
    , m_pdu(pdu)
{
}

std::vector<uint8_t> S7StreamTransport::handshake(int pdu)
{
    std::vector<uint8_t> bytes = { 0x03, 0x00, 0x00, 0x16, 0x11, 0xD0, 0x00, 0x01, 0x00, 0x01, 0x00,
                                   0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x03, 0x02,
                                   // setup communication, acknowledged with data
                                   0x03, 0x00, 0x00, 0x1B, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00,
                                   0x01 };
    // High byte first: 480 becomes 0x01 0xE0. These two complete the 27 bytes (0x1B) the second
    // header announces.
    bytes.push_back(uint8_t(pdu >> 8));
    bytes.push_back(uint8_t(pdu));
    return bytes;
}

int S7StreamTransport::connect(const char *, uint16_t, Deadline)
{
    if (m_canned) {
        const std::vector<uint8_t> greeting = handshake(m_pdu);
        // Inserted at the read position, so a reconnect gets the greeting next and consumed bytes
        // are not replayed.
        m_stream.insert(m_stream.begin() + std::ptrdiff_t(m_pos), greeting.begin(), greeting.end());
    }
    m_open = true;
    return 0;
}

int S7StreamTransport::sendAll(const uint8_t *, size_t, Deadline)
{
    return m_open ? 0 : ENOTCONN;
}

int S7StreamTransport::recvExact(uint8_t *buffer, size_t size, Deadline)
{
    if (!m_open)
        return ENOTCONN;
    while (size > 0) {
        const size_t left = m_stream.size() - m_pos;
        if (left == 0)
            return m_closedAtEnd ? ECONNRESET : ETIMEDOUT;
        // With 10 bytes wanted, 7 left and a chunk of 4, the passes copy 4 and 3, then the call
        // fails with those 7 consumed.
        const size_t n = std::min({ size, left, m_chunk > 0 ? m_chunk : size });
        std::memcpy(buffer, m_stream.data() + m_pos, n);
        m_pos += n;
        m_delivered += n;
        buffer += n;
        size -= n;
    }
    return 0;
}
