#ifndef CIPPATH_H
#define CIPPATH_H

#include <QByteArray>

// CIP request paths and messages: symbolic segments (0x91, a name) with element
// segments (0x28/0x29/0x2A: 8-, 16- and 32-bit indices) for tags by name, logical
// segments for objects (class, instance, attribute, member) and port segments for routes.
class CipPath
{
public:
    // "Motor.Speed" -> two symbolic segments; "Arr[2,3]" -> Arr and the indices 2 and 3.
    // False for an empty name part, a name over 255 bytes or an index that is no number.
    static bool symbolic(const QByteArray &text, QByteArray *path);
    // Logical segments; a negative number leaves its segment out.
    static QByteArray logical(int classId, int instance, int attribute = -1, int member = -1);
    // A port segment (a one-byte port and link address).
    static QByteArray port(quint8 portNumber, quint8 link);
    // Service, path size in words, the path (padded to a word) and the request data.
    static QByteArray request(quint8 service, const QByteArray &path, const QByteArray &data);
    // Bytes an element segment for the index takes.
    static int elementSegmentSize(quint32 index);
};

#endif // CIPPATH_H
