#ifndef DATACHECKER_H
#define DATACHECKER_H

#include "PanelSharedGlobal.h"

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
    // Sum of the bytes.
    static int sum(const void *data, unsigned int length);
};

#endif
