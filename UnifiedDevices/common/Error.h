#ifndef UDRUNTIME_ERROR_H
#define UDRUNTIME_ERROR_H

#include <QtGlobal>

namespace UDRuntime {

// Result of one device-layer operation. {0,0} is success; kind 1 is a
// link/engine error, kind 2 an error answer of the device carrying its code.
struct Error
{
    qint32 kind = 0;
    qint32 code = 0;

    // Codes of kind 1 shared by the engine, the connection and the interface.
    enum Code : qint32 {
        OpenFailed = 0x10001,
        NotSent = 0x10002,
        NoAnswer = 0x10003,
        RetriesUsedUp = 0x10004,
        Refused = 0x1000A,
        DeviceLayer = 22,
        BlockFailed = 0xFFFF
    };

    constexpr Error() = default;
    constexpr Error(qint32 k, qint32 c) : kind(k), code(c) {}

    constexpr bool isOk() const { return kind == 0 && code == 0; }
    constexpr bool operator==(const Error &o) const { return kind == o.kind && code == o.code; }
    constexpr bool operator!=(const Error &o) const { return !(*this == o); }
};

} // namespace UDRuntime

#endif
