// The runtime server's side of a remote-call link: bytes as they arrive in
// pieces (sizes drawn from the input's first byte), cut into packets as the
// server does, each named call taken apart and built again.
#include "RemoteCallPacket.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkNamedCall(const QByteArray &packet)
{
    QByteArray name;
    QByteArray payload;
    if (!RemoteCallPacket::parseNamedCall(packet, &name, &payload))
        return;
    if (name.isEmpty() || name.size() >= RemoteCallPacket::kNameBytes
        || payload.size() != packet.size() - RemoteCallPacket::kCallHeaderBytes)
        std::abort();
    // What was taken apart builds again into a call that reads the same.
    QByteArray againName;
    QByteArray againPayload;
    const QByteArray rebuilt = RemoteCallPacket::namedCall(name, payload);
    if (!RemoteCallPacket::parseNamedCall(rebuilt, &againName, &againPayload) || againName != name
        || againPayload != payload)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int step = 1 + data[0] % 97;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QByteArray buffer;
    QByteArray packet;
    for (int offset = 0; offset < stream.size(); offset += step) {
        buffer.append(stream.mid(offset, step));
        for (;;) {
            const int taken = RemoteCallPacket::takePacket(buffer, &packet);
            if (taken < 0)
                return 0;   // out of step: the server closes the link
            if (taken == 0)
                break;
            if (packet.size() < 2 || packet.size() > RemoteCallPacket::kMaxPacketBytes)
                std::abort();
            checkNamedCall(packet);
        }
    }
    return 0;
}
