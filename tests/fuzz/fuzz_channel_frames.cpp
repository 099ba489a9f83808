// The local channel between the supervisor and the runtime: frames in pieces
// (sizes drawn from the input's first byte) through the decoder both ends
// use; every message decoded is encoded again and must decode the same.
#include "MessageFrameCodec.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int step = 1 + data[0] % 61;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    MessageFrameCodec codec;
    for (int offset = 0; offset < stream.size(); offset += step) {
        const bool open = codec.deliver(stream.mid(offset, step), [](const QString &name, const QByteArray &payload) {
            MessageFrameCodec again;
            again.append(MessageFrameCodec::encode(name, payload));
            QString name2;
            QByteArray payload2;
            if (again.next(&name2, &payload2) != MessageFrameCodec::Message || name2 != name || payload2 != payload
                || again.bufferedBytes() != 0)
                std::abort();
            return true;
        });
        if (!open)
            return 0;   // out of step: the link is closed
    }
    return 0;
}
