#ifndef REMOTECALLPACKET_H
#define REMOTECALLPACKET_H

#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The packets of the remote calls into the runtime program (its runtime
// server on 127.0.0.1). On the wire every packet is a 32-bit little-endian
// length, then the packet itself:
//   byte 0 kind (kKindRemoteCall), byte 1 command;
//   command kCommandNamedCall: bytes 2-33 the call name (NUL-terminated, at
//   most kNameBytes - 1 characters), bytes 34-37 the payload length
//   (int32, little-endian), the payload from byte 38;
//   command kCommandStatus: nothing more.
// An answer has the same form: kind, the command it answers, the answer bytes.
class PANELTRANSFER_EXPORT RemoteCallPacket
{
public:
    RemoteCallPacket() = delete;

    static constexpr quint8 kKindRemoteCall = 7;
    static constexpr quint8 kCommandNamedCall = 16;
    static constexpr quint8 kCommandStatus = 208;
    static constexpr int kNameBytes = 32;
    static constexpr int kCallHeaderBytes = 2 + kNameBytes + 4;
    static constexpr int kLengthBytes = 4;
    // The largest packet either end accepts (the server's buffer size).
    static constexpr int kMaxPacketBytes = 61440;

    // The runtime server's port: 5002 on a panel; the environment variable
    // PANEL_RUNTIME_SERVER_PORT (0 to 65535) overrides it, so that test runs
    // side by side do not meet on one port (0: the server takes any free one).
    static constexpr quint16 kDefaultRuntimeServerPort = 5002;
    static constexpr const char *kPortVariable = "PANEL_RUNTIME_SERVER_PORT";
    static quint16 runtimeServerPort();

    // Packets without their length prefix; empty when the name or payload
    // does not fit.
    static QByteArray namedCall(const QByteArray &name, const QByteArray &payload);
    static QByteArray status();
    static QByteArray answer(quint8 kind, quint8 command, const QByteArray &bytes);

    static void appendLittleEndian32(QByteArray &bytes, quint32 value);

    // A packet with its length prefix.
    static QByteArray frame(const QByteArray &packet);
    // Takes one whole packet off the front of `buffer` into `packet`:
    // 1 done, 0 more bytes needed, -1 the length is out of bounds (the link is
    // out of step and must be closed).
    static int takePacket(QByteArray &buffer, QByteArray *packet);

    // The parts of a named call; false when the packet is no well-formed one
    // (a payload length that disagrees with the bytes present included).
    static bool parseNamedCall(const QByteArray &packet, QByteArray *name, QByteArray *payload);
};

#endif
