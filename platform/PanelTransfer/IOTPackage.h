#ifndef IOTPACKAGE_H
#define IOTPACKAGE_H

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>

// One frame received from the IoT module: its command code, sequence number,
// flags (IOTFrameCodec) and payload. IOTProtocol::signal_filterCmd hands it
// out on the heap; the receiver owns it.
struct IOTPackage
{
    quint16 command = 0;
    quint16 sequence = 0;
    quint8 flags = 0;
    QByteArray payload;
};

Q_DECLARE_METATYPE(IOTPackage *)

#endif
