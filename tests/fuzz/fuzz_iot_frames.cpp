// The IoT module link's datagrams through the panel's decoder: a datagram
// taken as a whole frame must encode again to the very same bytes, and no
// datagram is read past its end.
#include "IOTFrameCodec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(IOTFrameCodec::kMaxFrameBytes) + 16)
        return 0;
    // A copy of exactly the datagram's size: a read beyond it shows.
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));
    IOTFrameCodec::Header header;
    if (IOTFrameCodec::decode(datagram.constData(), datagram.size(), &header) != IOTFrameCodec::Ok)
        return 0;
    QByteArray again;
    if (!IOTFrameCodec::encode(header.flags, header.sequence, header.command,
                               datagram.constData() + IOTFrameCodec::kHeaderBytes, header.length, &again)
        || again != datagram)
        std::abort();
    return 0;
}
