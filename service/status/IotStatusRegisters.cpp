/*
 * Picks fields out of the module's value block at fixed byte offsets and writes them to their
 * registers. States and signal values are written on every call, texts only when their length or
 * flag byte is nonzero, and the clock only when it changed.
 */
#include "IotStatusRegisters.h"

#include "SystemRegisterWriter.h"

#include <QtCore/QtEndian>

#include <cstdio>
#include <cstring>

namespace {

constexpr int FieldWords = 10;
constexpr int FieldBytes = FieldWords * 2;

struct TextBlock
{
    int flagOffset;
    int dataOffset;
    int address;
};

// Optional 20-byte fields: published when their flag byte is nonzero.
constexpr TextBlock TextBlocks[] = {
    { 724, 725, 9335 },
    { 789, 790, 9345 },
    { 854, 855, 9355 },
};

} // namespace

void IotStatusRegisters::publish(const quint8 *block, SystemRegisterWriter &writer)
{
    publishClock(block, writer);
    // These four bytes land in registers 9300 to 9303, one word each.
    const quint16 states[4] = { block[11], block[12], block[0], block[2] };
    writer.writeWords(9300, states, 4);
    // Byte 13 is the length of the text that starts at byte 14; at 0 the registers are not
    // written.
    if (block[13] != 0)
        writer.writeBytes(9314, FieldWords, block + 14, block[13]);
    // Bytes 79 and 80 are a signed number whose bits are kept: -70 is written as 65466.
    const quint16 signal[3] = { block[78], quint16(qFromLittleEndian<qint16>(block + 79)), block[81] };
    writer.writeWords(9324, signal, 3);
    for (const TextBlock &text : TextBlocks) {
        if (block[text.flagOffset] != 0)
            writer.writeBytes(text.address, FieldWords, block + text.dataOffset, FieldBytes);
    }
}

void IotStatusRegisters::publishClock(const quint8 *block, SystemRegisterWriter &writer)
{
    // The flag is needed because a first clock of all zeros would equal the initial buffer and
    // never be written.
    if (m_clockSent && std::memcmp(m_lastClock.data(), block + 3, m_lastClock.size()) == 0)
        return;
    std::memcpy(m_lastClock.data(), block + 3, m_lastClock.size());
    m_clockSent = true;
    char text[48]; // writeText cuts it to the field
    // Bytes E8 07 05 01 09 04 03 give "2024/05/01 9:04:03".
    std::snprintf(text, sizeof text, "%d/%02d/%02d %d:%02d:%02d", int(qFromLittleEndian<quint16>(block + 3)),
                  block[5], block[6], block[7], block[8], block[9]);
    writer.writeText(9304, FieldWords, text);
}
