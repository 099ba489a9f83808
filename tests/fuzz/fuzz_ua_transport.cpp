// The OPC UA transport as a server's bytes reach it: the Acknowledge (or an
// error) of the handshake, then chunks whose headers and sizes are the
// input's; every chunk taken must be whole and within the limits.
#include "UaFuzzLink.h"
#include "UaStatusCodes.h"
#include "UaTcpConnection.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    UaFuzzLink link(std::vector<uint8_t>(data, data + size));
    if (!link.isValid())
        return 0;
    UaTcpConnection connection;
    connection.attach(link.stackEnd());
    link.startWriting();
    if (UaStatus::isBad(connection.handshake("opc.tcp://fuzz:4840", 2000)))
        return 0;
    std::vector<uint8_t> chunk;
    for (int i = 0; i < 10000; ++i) {
        const uint32_t status = connection.receiveChunk(chunk, 2000);
        if (status != UaStatus::Good)
            break;
        const uint32_t declared = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16
                                  | uint32_t(chunk[7]) << 24;
        if (chunk.size() < UaTcpConnection::HeaderSize || declared != chunk.size()
            || chunk.size() > connection.ownLimits().receiveBufferSize)
            std::abort();
    }
    connection.close();
    return 0;
}
