#ifndef ENCAPFRAME_H
#define ENCAPFRAME_H

#include <QByteArray>
#include <QVector>

// The encapsulation layer of EtherNet/IP on TCP: a 24-byte little-endian header
// (command, length, session handle, status, sender context, options) and, for the
// data commands, an interface handle, a time-out and a common packet of typed items.
// Every decoder checks each length against the bytes it was given before reading.
class EncapFrame
{
public:
    enum Command : quint16 {
        Nop = 0x0000,
        ListServices = 0x0004,
        ListIdentity = 0x0063,
        RegisterSession = 0x0065,
        UnRegisterSession = 0x0066,
        SendRRData = 0x006F,
        SendUnitData = 0x0070
    };
    enum ItemType : quint16 {
        NullAddress = 0x0000,
        ConnectedAddress = 0x00A1,
        ConnectedData = 0x00B1,
        UnconnectedData = 0x00B2
    };
    static constexpr int HeaderSize = 24;
    // The length field is 16 bits: no frame is longer.
    static constexpr int MaxFrameSize = HeaderSize + 0xFFFF;

    struct Header
    {
        quint16 command = 0;
        quint16 length = 0;
        quint32 session = 0;
        quint32 status = 0;
        quint64 context = 0;
        quint32 options = 0;
    };

    struct Item
    {
        quint16 type = 0;
        QByteArray data;
    };

    static QByteArray encode(const Header &header, const QByteArray &data);
    static QByteArray registerSession(quint64 context);
    static QByteArray unregisterSession(quint32 session);
    // An unconnected CIP message (null address, unconnected data item).
    static QByteArray sendRRData(quint32 session, quint64 context, const QByteArray &cip, quint16 timeoutSeconds);
    // A connected CIP message: the connection id and the message's sequence count.
    static QByteArray sendUnitData(quint32 session, quint32 connectionId, quint16 sequence, const QByteArray &cip);

    // The header of a frame starting at data; false when fewer than 24 bytes are given.
    static bool decodeHeader(const char *data, int size, Header *header);
    // The items of a SendRRData or SendUnitData body; false for any length past the end.
    static bool decodeItems(const QByteArray &body, QVector<Item> *items);
    // The CIP reply of an unconnected data item.
    static bool unconnectedReply(const QByteArray &body, QByteArray *cip);
    // The connection id, sequence count and CIP reply of a connected message.
    static bool connectedReply(const QByteArray &body, quint32 *connectionId, quint16 *sequence, QByteArray *cip);
};

#endif // ENCAPFRAME_H
