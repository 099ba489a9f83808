/*
 * Brings integers, texts and raw bytes into 16-bit words and sends them all through writeWords(),
 * the one place that calls the server. Texts go through writeBytes(), which pads them to the full
 * field.
 */
#include "SystemRegisterWriter.h"

#include "PRO_RuntimeServer.h"
#include "RegAddr.h"

#include <cstring>

bool SystemRegisterWriter::writeWords(int address, const quint16 *words, int count)
{
    RegAddr addr;
    addr.area = RegisterMemory::WordArea;
    addr.address = address;
    addr.count = count;
    // The server counts in bytes, so a partial write is reported as false.
    return m_server.writeRegisters(addr, words, count * 2, true) == count * 2;
}

bool SystemRegisterWriter::writeUInt32(int address, quint32 value)
{
    const quint16 words[2] = { quint16(value & 0xFFFF), quint16(value >> 16) };
    return writeWords(address, words, 2);
}

bool SystemRegisterWriter::writeUInt64(int address, quint64 value)
{
    quint16 words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = quint16(value >> (16 * i));
    return writeWords(address, words, 4);
}

bool SystemRegisterWriter::writeText(int address, int fieldWords, const char *text)
{
    const int room = fieldWords * 2 - 1; // keeps the terminator
    // A 12-word field takes at most 23 characters. A null text has length 0 and clears the field.
    const int length = text ? int(qMin(std::strlen(text), size_t(qMax(room, 0)))) : 0;
    return writeBytes(address, fieldWords, reinterpret_cast<const quint8 *>(text), length);
}

bool SystemRegisterWriter::writeBytes(int address, int fieldWords, const quint8 *data, int size)
{
    // Guards the fixed buffer below: a field that is too large is refused unwritten, while data
    // that is too long is cut.
    if (fieldWords <= 0 || fieldWords > MaxFieldWords)
        return false;
    // The register memory keeps words little-endian: the bytes go into the
    // field in order, the first one in the low byte of the first word.
    quint16 field[MaxFieldWords] = {};
    if (data && size > 0)
        std::memcpy(field, data, size_t(qMin(size, fieldWords * 2)));
    return writeWords(address, field, fieldWords);
}
