/*
 * Writes a ten-byte header and the payload into the caller's buffer, or refuses with -1 before
 * touching it.
 */
#include "PlcTransferFrame.h"

int PlcTransferFrame::build(uchar *out, int capacity, quint8 kind, quint16 sequence, quint8 command,
                            const void *payload, int payloadLength)
{
    const int total = kHeaderSize + payloadLength;
    // The total must fit the 16-bit length field: a payload of 512 gives 522, stored as bytes 0A
    // 02.
    if (!out || payloadLength < 0 || total > 0xFFFF || total > capacity || (payloadLength > 0 && !payload))
        return -1;
    putLe16(out, quint16(total));
    out[2] = kProtocol;
    out[3] = kind;
    putLe16(out + 4, sequence);
    out[6] = 0;
    out[7] = 0;
    out[8] = command;
    out[9] = 0;
    // Callers may lay their payload in place already.
    if (payloadLength > 0 && payload != out + kHeaderSize)
        std::memmove(out + kHeaderSize, payload, size_t(payloadLength));
    return total;
}
