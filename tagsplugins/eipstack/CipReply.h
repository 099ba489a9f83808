#ifndef CIPREPLY_H
#define CIPREPLY_H

#include <QByteArray>
#include <QVector>

// A CIP reply: the service with the reply bit, the general status, the additional
// status words and the reply data; and the bodies of the replies this scanner reads
// (Multiple Service Packet, Forward Open, Read Tag). Each parse checks every length
// against the bytes given and refuses what does not fit.
class CipReply
{
public:
    quint8 service = 0;            // without the reply bit
    quint8 generalStatus = 0;
    QVector<quint16> additional;   // additional status words
    QByteArray data;

    quint16 extendedStatus() const { return additional.isEmpty() ? 0 : additional.first(); }

    static bool parse(const QByteArray &bytes, CipReply *reply);
    // The replies packed in a Multiple Service Packet reply's data, in order.
    static bool splitMultiple(const QByteArray &data, QVector<QByteArray> *replies);

    struct ForwardOpen
    {
        quint32 otConnectionId = 0;
        quint32 toConnectionId = 0;
        quint16 serial = 0;
        quint16 vendor = 0;
        quint32 originatorSerial = 0;
        quint32 otApi = 0;
        quint32 toApi = 0;
    };
    static bool parseForwardOpen(const QByteArray &data, ForwardOpen *out);

    // A Read Tag reply's data: the type word (two for a structure) and the value.
    static bool splitReadData(const QByteArray &data, quint16 *type, QByteArray *value);

    // A short English text of a general status.
    static QByteArray statusText(quint8 status);
};

#endif // CIPREPLY_H
