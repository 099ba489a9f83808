/*
 * Builds and takes apart the frames exchanged with a target, as pure functions over byte arrays
 * with no shared state. The builders assemble a body and hand it to encode, which puts the header
 * in front. On the way in, decodeHeader gives the body length, the caller cuts out that many
 * bytes, and the two reply decoders walk them through decodeItems before picking the CIP message.
 */
#include "EncapFrame.h"

#include <QtEndian>

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

quint16 get16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 get32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

// Interface handle (4) and time-out (2) lead the body of both data commands.
constexpr int kDataPrefix = 6;

} // namespace

QByteArray EncapFrame::encode(const Header &header, const QByteArray &data)
{
    QByteArray out;
    out.reserve(HeaderSize + data.size());
    put16(out, header.command);
    // The length counts the body without the 24 header bytes. It is 16 bits wide, so callers must
    // keep the body within 65535 bytes.
    put16(out, quint16(data.size()));
    put32(out, header.session);
    put32(out, header.status);
    char context[8];
    qToLittleEndian<quint64>(header.context, context);
    out.append(context, 8);
    put32(out, header.options);
    out.append(data);
    return out;
}

QByteArray EncapFrame::registerSession(quint64 context)
{
    Header h;
    h.command = RegisterSession;
    h.context = context;
    QByteArray data;
    put16(data, 1); // protocol version
    put16(data, 0); // options
    return encode(h, data);
}

QByteArray EncapFrame::unregisterSession(quint32 session)
{
    Header h;
    h.command = UnRegisterSession;
    h.session = session;
    return encode(h, QByteArray());
}

QByteArray EncapFrame::sendRRData(quint32 session, quint64 context, const QByteArray &cip, quint16 timeoutSeconds)
{
    QByteArray data;
    put32(data, 0);
    put16(data, timeoutSeconds);
    // Two items follow: an empty address item, since no connection is involved, then the message
    // itself.
    put16(data, 2);
    put16(data, NullAddress);
    put16(data, 0);
    put16(data, UnconnectedData);
    put16(data, quint16(cip.size()));
    data.append(cip);
    Header h;
    h.command = SendRRData;
    h.session = session;
    h.context = context;
    return encode(h, data);
}

QByteArray EncapFrame::sendUnitData(quint32 session, quint32 connectionId, quint16 sequence, const QByteArray &cip)
{
    QByteArray data;
    put32(data, 0);
    put16(data, 0);
    put16(data, 2);
    put16(data, ConnectedAddress);
    put16(data, 4);
    put32(data, connectionId);
    put16(data, ConnectedData);
    // The sequence count lies inside the data item, so its length is 2 more than the message: 10
    // bytes of CIP give 12.
    put16(data, quint16(cip.size() + 2));
    put16(data, sequence);
    data.append(cip);
    Header h;
    h.command = SendUnitData;
    h.session = session;
    // The sender context stays 0; a connected reply is matched by connection id and sequence count
    // instead.
    return encode(h, data);
}

bool EncapFrame::decodeHeader(const char *data, int size, Header *header)
{
    if (!data || size < HeaderSize || !header)
        return false;
    header->command = get16(data);
    header->length = get16(data + 2);
    header->session = get32(data + 4);
    header->status = get32(data + 8);
    header->context = qFromLittleEndian<quint64>(data + 12);
    header->options = get32(data + 20);
    return true;
}

bool EncapFrame::decodeItems(const QByteArray &body, QVector<Item> *items)
{
    // Needs the 6-byte prefix and the 2-byte item count; the first item then starts at byte 8.
    if (body.size() < kDataPrefix + 2 || !items)
        return false;
    const char *p = body.constData();
    const int count = get16(p + kDataPrefix);
    int pos = kDataPrefix + 2;
    items->clear();
    for (int i = 0; i < count; ++i) {
        // The count comes from the peer, so the loop trusts only the bytes left: 4 for type and
        // length, then the stated length. On false, items may already hold the entries read so
        // far.
        if (body.size() - pos < 4)
            return false;
        Item item;
        item.type = get16(p + pos);
        const int length = get16(p + pos + 2);
        pos += 4;
        if (body.size() - pos < length)
            return false;
        item.data = body.mid(pos, length);
        pos += length;
        items->append(item);
    }
    return true;
}

bool EncapFrame::unconnectedReply(const QByteArray &body, QByteArray *cip)
{
    QVector<Item> items;
    // The message is expected in the second item, after the address item, whose type is not
    // examined.
    if (!decodeItems(body, &items) || items.size() < 2 || items.at(1).type != UnconnectedData)
        return false;
    *cip = items.at(1).data;
    return true;
}

bool EncapFrame::connectedReply(const QByteArray &body, quint32 *connectionId, quint16 *sequence, QByteArray *cip)
{
    QVector<Item> items;
    if (!decodeItems(body, &items) || items.size() < 2)
        return false;
    const Item &address = items.at(0);
    const Item &data = items.at(1);
    // The outputs are written only once all checks have passed, so a refused body leaves the
    // caller's variables as they were.
    if (address.type != ConnectedAddress || address.data.size() != 4 || data.type != ConnectedData
        || data.data.size() < 2)
        return false;
    *connectionId = get32(address.data.constData());
    *sequence = get16(data.data.constData());
    *cip = data.data.mid(2);
    return true;
}
