#ifndef RETAINEDIMAGES_H
#define RETAINEDIMAGES_H

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>

// Retained areas whose every 32-bit word holds one "generation" number, so
// that a torn or mixed file shows as a non-uniform area.
inline QByteArray generationArea(quint32 generation, int bytes = 0x40000)
{
    QByteArray area(bytes, '\0');
    for (int i = 0; i + 4 <= bytes; i += 4)
        qToLittleEndian(generation, reinterpret_cast<uchar *>(area.data()) + i);
    return area;
}

// The generation of a uniform area; 0 when empty or mixed.
inline quint32 areaGeneration(const QByteArray &area)
{
    if (area.size() < 4 || area.size() % 4 != 0)
        return 0;
    const auto *bytes = reinterpret_cast<const uchar *>(area.constData());
    const quint32 first = qFromLittleEndian<quint32>(bytes);
    for (int i = 4; i < area.size(); i += 4) {
        if (qFromLittleEndian<quint32>(bytes + i) != first)
            return 0;
    }
    return first;
}

#endif
