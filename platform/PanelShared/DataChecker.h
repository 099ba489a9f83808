#ifndef DATACHECKER_H
#define DATACHECKER_H

#include "PanelSharedGlobal.h"

#include <QtCore/QString>

// Checksums of frames and blocks. Table driven, no allocation.
class PANELSHARED_EXPORT DataChecker
{
public:
    DataChecker() = delete;

    // Modbus CRC-16 (reflected polynomial 0xA001, initial 0xFFFF, no final
    // inversion). Frames carry it low byte first.
    static int crc16(const void *data, unsigned int length);
    // Continues a CRC over a further block (start with 0xFFFF).
    static quint16 crc16Update(quint16 crc, const void *data, unsigned int length);
    // CRC-32 (zlib's) over blocks: start with kCrc32Start, pass each block,
    // the last one with `last` set; its answer is the CRC.
    static constexpr quint32 kCrc32Start = 0xFFFFFFFFu;
    static quint32 crc32(quint32 crc, const void *data, unsigned int length, bool last);
    // The CRC-32 of a whole file, read in blocks; false when it cannot be read.
    static bool getFileCRC(const QString &path, quint32 *crc);
    // Sum of the bytes.
    static int sum(const void *data, unsigned int length);
};

#endif
