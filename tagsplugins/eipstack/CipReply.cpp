/*
 * Cuts CIP replies into their parts with little-endian reads, each behind a length check. A caller
 * runs parse first and hands the resulting data to the splitter that suits the service; what
 * splitMultiple cuts out are replies with their own heads, to be parsed in turn.
 */
#include "CipReply.h"

#include <QtEndian>

bool CipReply::parse(const QByteArray &bytes, CipReply *reply)
{
    // The smallest head is four bytes: service, a reserved byte, general status and the number of
    // additional words. Without the 0x80 bit the bytes are a request.
    if (bytes.size() < 4 || !(quint8(bytes.at(0)) & 0x80))
        return false;
    const int words = quint8(bytes.at(3));
    if (bytes.size() < 4 + 2 * words)
        return false;
    reply->service = quint8(bytes.at(0)) & 0x7F;
    reply->generalStatus = quint8(bytes.at(2));
    reply->additional.clear();
    for (int i = 0; i < words; ++i)
        reply->additional.append(qFromLittleEndian<quint16>(bytes.constData() + 4 + 2 * i));
    // One additional word moves the data from offset 4 to 6.
    reply->data = bytes.mid(4 + 2 * words);
    return true;
}

bool CipReply::splitMultiple(const QByteArray &data, QVector<QByteArray> *replies)
{
    if (data.size() < 2)
        return false;
    const int count = qFromLittleEndian<quint16>(data.constData());
    // Offsets count from the count word, so with two replies the table ends at 6 and no reply may
    // start before that.
    const int table = 2 + 2 * count;
    if (data.size() < table)
        return false;
    replies->clear();
    for (int i = 0; i < count; ++i) {
        const int start = qFromLittleEndian<quint16>(data.constData() + 2 + 2 * i);
        // A reply ends where the next one starts, the last at the end of the data. Equal offsets
        // give an empty reply, which parse refuses.
        const int end = i + 1 < count ? qFromLittleEndian<quint16>(data.constData() + 4 + 2 * i) : data.size();
        // Earlier replies are already in the list on this failure, so the list counts only when
        // true is returned.
        if (start < table || end < start || end > data.size())
            return false;
        replies->append(data.mid(start, end - start));
    }
    return true;
}

bool CipReply::parseForwardOpen(const QByteArray &data, ForwardOpen *out)
{
    constexpr int kFixed = 26;
    if (data.size() < kFixed)
        return false;
    const char *p = data.constData();
    // The application data's size in words; that data is checked for length but not handed on.
    const int appWords = quint8(p[24]);
    if (data.size() < kFixed + 2 * appWords)
        return false;
    out->otConnectionId = qFromLittleEndian<quint32>(p);
    out->toConnectionId = qFromLittleEndian<quint32>(p + 4);
    out->serial = qFromLittleEndian<quint16>(p + 8);
    out->vendor = qFromLittleEndian<quint16>(p + 10);
    out->originatorSerial = qFromLittleEndian<quint32>(p + 12);
    out->otApi = qFromLittleEndian<quint32>(p + 16);
    out->toApi = qFromLittleEndian<quint32>(p + 20);
    return true;
}

bool CipReply::splitReadData(const QByteArray &data, quint16 *type, QByteArray *value)
{
    if (data.size() < 2)
        return false;
    *type = qFromLittleEndian<quint16>(data.constData());
    // A structure's type word is followed by its handle.
    const int head = *type == 0x02A0 ? 4 : 2;
    // The type is already set when a structure's handle turns out to be missing.
    if (data.size() < head)
        return false;
    *value = data.mid(head);
    return true;
}

QByteArray CipReply::statusText(quint8 status)
{
    switch (status) {
    case 0x00: return QByteArrayLiteral("Success");
    case 0x01: return QByteArrayLiteral("Connection failure");
    case 0x02: return QByteArrayLiteral("Resource unavailable");
    case 0x04: return QByteArrayLiteral("Path segment error");
    case 0x05: return QByteArrayLiteral("Path destination unknown");
    case 0x06: return QByteArrayLiteral("Partial transfer");
    case 0x08: return QByteArrayLiteral("Service not supported");
    case 0x0F: return QByteArrayLiteral("Privilege violation");
    case 0x11: return QByteArrayLiteral("Reply data too large");
    case 0x13: return QByteArrayLiteral("Not enough data");
    case 0x15: return QByteArrayLiteral("Too much data");
    case 0x1E: return QByteArrayLiteral("Embedded service error");
    case 0xFF: return QByteArrayLiteral("General error");
    // Codes without a text of their own share this one, so the number is needed to tell them
    // apart.
    default: return QByteArrayLiteral("CIP error");
    }
}
