/*
 * Writes request headers and reads response headers in wire order, and derives the protocol time
 * from the system clock.
 */
#include "UaMessageHeaders.h"

#include <chrono>

void UaRequestHeader::encode(UaBinaryEncoder &e) const
{
    e.writeNodeId(authenticationToken);
    // A timestamp of 0 stands for the moment of encoding.
    e.writeDateTime(timestamp ? timestamp : uaNow());
    e.writeUInt32(requestHandle);
    e.writeUInt32(0);   // no diagnostics asked
    e.writeNullString();   // audit entry
    e.writeUInt32(timeoutHint);
    e.writeNullExtensionObject();
}

void UaResponseHeader::decode(UaBinaryDecoder &d)
{
    timestamp = d.readDateTime();
    requestHandle = d.readUInt32();
    serviceResult = d.readStatusCode();
    d.skipDiagnosticInfo();
    // This array and the extension object are read and dropped, leaving the decoder at the
    // service's own fields.
    d.readStringArray();
    d.readExtensionObject();
}

UaDateTime uaNow()
{
    // 1601-01-01 to 1970-01-01 in 100 ns ticks.
    constexpr int64_t epochOffset = 116444736000000000LL;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return epochOffset + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}
