/*
 * The maker's list codes and own function codes, answered from a register
 * map the way the maker's controllers do (see ModbusLink.h). Plain functions
 * over byte buffers: the serving loop frames what they return.
 */
#include "ModbusLink.h"

#include <string.h>

static uint16_t be16(const uint8_t *p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

/* Sets the top bit of the function code and adds one reason byte, so a refused 0x61 with code 2
   goes out as E1 02. It writes two bytes without asking for the room. */
static int exceptionAnswer(uint8_t function, uint8_t code, uint8_t *out)
{
    out[0] = (uint8_t)(function | 0x80);
    out[1] = code;
    return 2;
}

int linkIsList(uint8_t function)
{
    return function == 0x60 || function == 0x61;
}

int linkIsOwnCode(uint8_t function)
{
    return (function >= 0x21 && function <= 0x40) || (function >= 0x50 && function <= 0x5F);
}

/* The low hex digit is the standard code: 0x23 gives 3, 0x5F gives 15. A digit ends at 15, so code
   16 needs the two codes singled out here. */
uint8_t linkStandardCode(uint8_t function)
{
    if (function == 0x40 || function == 0x50)
        return 16;
    return (uint8_t)(function & 0x0F);
}

/* A serial link controller answers an entry in its 32-bit counters (two
 * registers each, low word first) with the whole counter, most significant
 * byte first; over TCP every entry is one register. */
enum { CounterFirst = 63232, CounterLast = 63232 + 2 * 56 - 1 };

static int isCounterEntry(int headerMode, uint16_t address)
{
    return headerMode != 1 && address >= CounterFirst && address <= CounterLast;
}

/* Must count just as linkAnswer() writes, since the room check rests on it. The address array
   holds the bit entries first, so word entry i sits at bits + i. */
static int wordAnswerBytes(const LinkList *list, int headerMode)
{
    int bytes = 0;
    for (int i = 0; i < list->words; ++i)
        bytes += isCounterEntry(headerMode, list->address[list->bits + i]) ? 4 : 2;
    return bytes;
}

static uint8_t *putRegister(uint8_t *p, uint16_t v)
{
    *p++ = (uint8_t)(v >> 8);
    *p++ = (uint8_t)v;
    return p;
}

/* Slots start zeroed, so without the used test a list numbered 0 would match an empty slot. */
static LinkList *findList(LinkState *st, uint16_t sequence)
{
    for (int i = 0; i < LinkLists; ++i) {
        if (st->lists[i].used && st->lists[i].sequence == sequence)
            return &st->lists[i];
    }
    return NULL;
}

/* A define stores the list and a read looks it up; both then go through the same answer code, so a
   define already returns the values. Entry addresses span 16 bits, so map needs 65536 coils and
   holding registers. The function byte is read before the length check, so len must be at least 1. */
int linkAnswer(LinkState *st, modbus_mapping_t *map, int headerMode, const uint8_t *pdu, int len, uint8_t *out,
               int room)
{
    const int header = headerMode == 0 ? 5 : 7;
    const uint8_t function = pdu[0];
    if (len < header || room < header)
        return exceptionAnswer(function, 3, out);
    const uint16_t sequence = be16(pdu + 1);
    const int bits = headerMode == 0 ? pdu[3] : be16(pdu + 3);
    const int words = headerMode == 0 ? pdu[4] : be16(pdu + 5);
    LinkList *list = NULL;
    if (function == 0x60) {
        /* The length must fit the counts exactly: with two-byte counts, 3 bits and 2 words make 7
           + 2 * 5 = 17 bytes. The limit on the sum keeps the entries within the address array. */
        if (len != header + 2 * (bits + words) || bits + words > LinkEntries || bits + words == 0)
            return exceptionAnswer(function, 3, out);
        /* A known number is redefined in its own slot. A new one takes the next slot in turn, so a
           17th distinct number replaces the list in slot 0. */
        list = findList(st, sequence);
        if (!list) {
            list = &st->lists[st->nextSlot];
            st->nextSlot = (st->nextSlot + 1) % LinkLists;
        }
        list->used = 1;
        list->sequence = sequence;
        list->bits = bits;
        list->words = words;
        for (int i = 0; i < bits + words; ++i)
            list->address[i] = be16(pdu + header + 2 * i);
    } else {
        list = findList(st, sequence);
        /* A read carries the header alone, and its counts must repeat those of the definition. */
        if (!list || len != header || bits != list->bits || words != list->words)
            return exceptionAnswer(function, 2, out);
    }
    const int bitBytes = (list->bits + 7) / 8;
    if (header + bitBytes + wordAnswerBytes(list, headerMode) > room)
        return exceptionAnswer(function, 3, out);
    memcpy(out, pdu, (size_t)header);
    /* Each fault clears itself, so it spoils one answer. The bytes changed are the low byte of the
       sequence number and, in either header form, the low byte of the word count. */
    if (st->wrongSequence) {
        st->wrongSequence = 0;
        out[2] = (uint8_t)(out[2] + 1);
    }
    if (st->wrongCounts) {
        st->wrongCounts = 0;
        out[header - 1] = (uint8_t)(out[header - 1] + 1);
    }
    uint8_t *p = out + header;
    /* The loop below only sets bits, so the bytes must start at zero. Entry 9 lands in byte 1, bit
       1. */
    memset(p, 0, (size_t)bitBytes);
    for (int i = 0; i < list->bits; ++i) {
        if (map->tab_bits[list->address[i]])
            p[i / 8] = (uint8_t)(p[i / 8] | (1u << (i % 8)));
    }
    p += bitBytes;
    for (int i = 0; i < list->words; ++i) {
        const uint16_t address = list->address[list->bits + i];
        /* The high word is stored second but sent first: 0x5678 at 63232 and 0x1234 at 63233 go
           out as 12 34 56 78. */
        if (isCounterEntry(headerMode, address))
            p = putRegister(p, map->tab_registers[address + 1]);
        p = putRegister(p, map->tab_registers[address]);
    }
    return (int)(p - out);
}

int linkOwnAnswer(LinkState *st, const uint8_t *pdu, int len, uint8_t *out, int room)
{
    const uint8_t function = pdu[0];
    /* 0x40 has a high digit of its own and falls through to bank 1, together with 0x3X. */
    modbus_mapping_t *bank = st->banks[(function & 0xF0) == 0x20 ? 0 : ((function & 0xF0) == 0x50 ? 2 : 1)];
    /* The largest answers, 2000 bits or 125 registers, take 2 + 250 = 252 bytes, so this one check
       of room covers every case below. */
    if (len < 5 || room < 260 || !bank)
        return exceptionAnswer(function, 1, out);
    const uint16_t start = be16(pdu + 1);
    const uint16_t quantity = be16(pdu + 3);
    switch (linkStandardCode(function)) {
    case 1:
    case 2: {
        /* The sum is computed as int and cannot wrap: start 65530 with quantity 10 gives 65540 and
           is refused. */
        if (quantity == 0 || quantity > 2000 || start + quantity > 65536)
            return exceptionAnswer(function, 3, out);
        const int bytes = (quantity + 7) / 8;
        out[0] = function;
        out[1] = (uint8_t)bytes;
        memset(out + 2, 0, (size_t)bytes);
        for (int i = 0; i < quantity; ++i) {
            if (bank->tab_bits[start + i])
                out[2 + i / 8] = (uint8_t)(out[2 + i / 8] | (1u << (i % 8)));
        }
        return 2 + bytes;
    }
    case 3:
    case 4: {
        if (quantity == 0 || quantity > 125 || start + quantity > 65536)
            return exceptionAnswer(function, 3, out);
        out[0] = function;
        out[1] = (uint8_t)(2 * quantity);
        for (int i = 0; i < quantity; ++i) {
            out[2 + 2 * i] = (uint8_t)(bank->tab_registers[start + i] >> 8);
            out[3 + 2 * i] = (uint8_t)bank->tab_registers[start + i];
        }
        return 2 + 2 * quantity;
    }
    case 5:
        /* For the single writes this field holds the value, not a count; anything but 0xFF00
           switches the coil off. */
        bank->tab_bits[start] = quantity == 0xFF00 ? 1 : 0;
        memcpy(out, pdu, 5);
        return 5;
    case 6:
        bank->tab_registers[start] = quantity;
        memcpy(out, pdu, 5);
        return 5;
    case 15:
    case 16: {
        const int words = linkStandardCode(function) == 16;
        const int bytes = words ? 2 * quantity : (quantity + 7) / 8;
        /* The length is tested before pdu[5] is read. As that byte count ends at 255, it also
           limits a write to 127 registers or 2040 coils. */
        if (quantity == 0 || len < 6 || pdu[5] != bytes || len != 6 + bytes || start + quantity > 65536)
            return exceptionAnswer(function, 3, out);
        for (int i = 0; i < quantity; ++i) {
            if (words)
                bank->tab_registers[start + i] = be16(pdu + 6 + 2 * i);
            else
                bank->tab_bits[start + i] = (pdu[6 + i / 8] >> (i % 8)) & 1u;
        }
        /* The answer repeats function, start and quantity, without the data. */
        memcpy(out, pdu, 5);
        return 5;
    }
    default:
        return exceptionAnswer(function, 1, out);
    }
}
