/*
 * Builds and parses the length-prefixed packets of the remote calls. A sender makes a packet with
 * namedCall(), status() or answer() and passes it through frame(); a receiver collects bytes in a
 * buffer, calls takePacket() until it returns 0 or less, and gives each packet to
 * parseNamedCall().
 */
#include "RemoteCallPacket.h"

#include <QtCore/QtEndian>

void RemoteCallPacket::appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    // Lowest byte first whatever the host's byte order: 300 (0x12C) becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
}

quint16 RemoteCallPacket::runtimeServerPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(kPortVariable, &ok);
    if (ok && port >= 0 && port <= 0xFFFF)
        return quint16(port);
    return kDefaultRuntimeServerPort;
}

QByteArray RemoteCallPacket::namedCall(const QByteArray &name, const QByteArray &payload)
{
    // The name needs room for at least one NUL. With a header of 38 bytes, the payload may have up
    // to 61402.
    if (name.isEmpty() || name.size() >= kNameBytes || name.contains('\0')
        || payload.size() > kMaxPacketBytes - kCallHeaderBytes)
        return QByteArray();
    QByteArray packet;
    packet.reserve(kCallHeaderBytes + payload.size());
    packet.append(char(kKindRemoteCall)).append(char(kCommandNamedCall));
    packet.append(name).append(QByteArray(kNameBytes - name.size(), '\0'));
    appendLittleEndian32(packet, quint32(payload.size()));
    return packet + payload;
}

QByteArray RemoteCallPacket::status()
{
    QByteArray packet(2, '\0');
    packet[0] = char(kKindRemoteCall);
    packet[1] = char(kCommandStatus);
    return packet;
}

QByteArray RemoteCallPacket::answer(quint8 kind, quint8 command, const QByteArray &bytes)
{
    QByteArray packet(2, '\0');
    packet[0] = char(kind);
    packet[1] = char(command);
    return packet + bytes;
}

QByteArray RemoteCallPacket::frame(const QByteArray &packet)
{
    QByteArray bytes;
    bytes.reserve(kLengthBytes + packet.size());
    appendLittleEndian32(bytes, quint32(packet.size()));
    return bytes + packet;
}

int RemoteCallPacket::takePacket(QByteArray &buffer, QByteArray *packet)
{
    if (buffer.size() < kLengthBytes)
        return 0;
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData());
    // Kind and command make 2 the least length. Read as unsigned, a negative length is too large
    // and fails here, before the casts to int.
    if (length < 2 || length > quint32(kMaxPacketBytes))
        return -1;
    if (buffer.size() < kLengthBytes + int(length))
        return 0;
    *packet = buffer.mid(kLengthBytes, int(length));
    buffer.remove(0, kLengthBytes + int(length));
    return 1;
}

bool RemoteCallPacket::parseNamedCall(const QByteArray &packet, QByteArray *name, QByteArray *payload)
{
    if (packet.size() < kCallHeaderBytes || quint8(packet.at(0)) != kKindRemoteCall
        || quint8(packet.at(1)) != kCommandNamedCall)
        return false;
    const QByteArray field = packet.mid(2, kNameBytes);
    const int end = field.indexOf('\0');
    // 0 is an empty name, -1 a field without a NUL.
    if (end <= 0)
        return false;
    const qint32 length = qFromLittleEndian<qint32>(packet.constData() + 2 + kNameBytes);
    if (length < 0 || length != packet.size() - kCallHeaderBytes)
        return false;
    *name = field.left(end);
    *payload = packet.mid(kCallHeaderBytes);
    return true;
}
