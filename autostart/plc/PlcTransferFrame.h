#ifndef PLCTRANSFERFRAME_H
#define PLCTRANSFERFRAME_H

#include <QtCore/QtGlobal>

#include <cstring>

// The frame of the network PLC program transfer (G5M and BRISK lines, TCP):
//
//   0  2  total length (payload + 10)
//   2  1  protocol, always 1
//   3  1  kind
//   4  2  sequence number
//   6  2  zero
//   8  1  command
//   9  1  zero
//   10 n  payload
//
// Multi-byte fields are little-endian. A frame is a view on bytes that the
// caller owns; build() writes one field by field into the caller's buffer.
class PlcTransferFrame
{
public:
    enum Kind : quint8 { OpenKind = 0, RegisterKind = 1, FileKind = 4, LoginKind = 128, EndKind = 129 };
    enum ReplyCommand : quint8 { DataReply = 5, AckReply = 6, StatusReply = 15, EndReply = 3 };
    static constexpr int kHeaderSize = 10;
    static constexpr quint8 kProtocol = 1;
    // A data reply of this length is the controller's device information.
    static constexpr int kDeviceInfoSize = 256;
    static constexpr int kModelOffset = 78;
    static constexpr int kVersionOffset = 110;

    PlcTransferFrame() = default;
    PlcTransferFrame(const uchar *bytes, int length) : m_bytes(bytes), m_length(length) {}

    // The frame's length, or -1 when it does not fit `capacity`.
    static int build(uchar *out, int capacity, quint8 kind, quint16 sequence, quint8 command, const void *payload,
                     int payloadLength);

    bool isValid() const { return m_bytes && m_length >= 9; }
    const uchar *bytes() const { return m_bytes; }
    int length() const { return m_length; }
    quint16 totalLength() const { return le16(m_bytes); }
    quint8 protocol() const { return m_bytes[2]; }
    quint8 kind() const { return m_bytes[3]; }
    quint16 sequence() const { return le16(m_bytes + 4); }
    quint8 command() const { return m_bytes[8]; }
    const uchar *payload() const { return m_bytes + kHeaderSize; }
    int payloadLength() const { return m_length > kHeaderSize ? m_length - kHeaderSize : 0; }
    // The payload's u32 at `offset`, 0 when the frame is too short for it.
    quint32 payloadWord(int offset) const
    {
        return payloadLength() >= offset + 4 ? le32(payload() + offset) : 0;
    }

    static quint16 le16(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
    static quint32 le32(const uchar *p)
    {
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }
    static void putLe16(uchar *p, quint16 v)
    {
        p[0] = uchar(v);
        p[1] = uchar(v >> 8);
    }
    static void putLe32(uchar *p, quint32 v)
    {
        p[0] = uchar(v);
        p[1] = uchar(v >> 8);
        p[2] = uchar(v >> 16);
        p[3] = uchar(v >> 24);
    }

private:
    const uchar *m_bytes = nullptr;
    int m_length = 0;
};

#endif
