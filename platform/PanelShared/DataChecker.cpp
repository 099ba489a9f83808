#include "DataChecker.h"

#include <array>

namespace {

constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table {};
    for (unsigned int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? quint16((crc >> 1) ^ 0xA001u) : quint16(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> kCrcTable = makeCrcTable();

} // namespace

quint16 DataChecker::crc16Update(quint16 crc, const void *data, unsigned int length)
{
    const auto *p = static_cast<const quint8 *>(data);
    if (!p)
        return crc;
    for (unsigned int i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ kCrcTable[(crc ^ p[i]) & 0xFFu]);
    return crc;
}

int DataChecker::crc16(const void *data, unsigned int length)
{
    return crc16Update(0xFFFF, data, length);
}

int DataChecker::sum(const void *data, unsigned int length)
{
    const auto *p = static_cast<const quint8 *>(data);
    if (!p)
        return 0;
    unsigned int total = 0;
    for (unsigned int i = 0; i < length; ++i)
        total += p[i];
    return int(total);
}
