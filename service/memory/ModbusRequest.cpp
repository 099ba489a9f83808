/*
 * Turns the bytes of a Modbus request into a checked description: the function code, at most one
 * range to read, at most one to write, and an exception code that stays 0 while the request is
 * acceptable. parse() picks the layout by function code, and its helpers check length, then
 * quantity, then address before they store a range. A refused request must not be carried out,
 * even if its read range is already filled in.
 */
#include "ModbusRequest.h"

#include "RegisterMemory.h"

namespace {

int word(const quint8 *p)
{
    return (p[0] << 8) | p[1];
}

int unitsOf(ModbusRequest::Table table)
{
    return table == ModbusRequest::BitTable ? ModbusRequest::BitUnits : ModbusRequest::WordUnits;
}

} // namespace

int ModbusRequest::areaOf(Table table)
{
    switch (table) {
    case BitTable:
        return RegisterMemory::BitArea;
    case RetainedTable:
        return RegisterMemory::RetainedArea;
    default:
        return RegisterMemory::WordArea;
    }
}

void ModbusRequest::readRange(Table table, int address, int count, int maxCount)
{
    if (count < 1 || count > maxCount)
        return refuse(IllegalDataValue);
    // Both values come from 16-bit fields, so the sum cannot overflow an int. The end may equal
    // the table size: 10 coils at 11990 end at 12000 and pass, at 11991 they are refused.
    if (address + count > unitsOf(table))
        return refuse(IllegalDataAddress);
    readTable = table;
    readAddress = address;
    readCount = count;
}

void ModbusRequest::writeRange(Table table, int address, int count, int maxCount)
{
    if (count < 1 || count > maxCount)
        return refuse(IllegalDataValue);
    if (address + count > unitsOf(table))
        return refuse(IllegalDataAddress);
    // The status thread owns the system registers; a master may read them only.
    if (table == WordTable && RegisterMemory::overlapsSystemRange(address, count))
        return refuse(IllegalDataAddress);
    writeTable = table;
    writeAddress = address;
    writeCount = count;
}

void ModbusRequest::parseWriteMultiple(const quint8 *pdu, int length, Table table, int maxCount,
                                       int bytesPerUnit)
{
    if (length < 6)
        return refuse(IllegalDataValue);
    const int count = word(pdu + 3);
    const int byteCount = pdu[5];
    // Coils are packed eight to a byte, rounded up: 10 coils need (10 + 7) / 8 = 2 bytes, while 10
    // registers need 20.
    const int needed = bytesPerUnit == 2 ? count * 2 : (count + 7) / 8;
    // The byte count must agree with the quantity and also with the number of bytes received.
    if (byteCount != needed || length != 6 + byteCount)
        return refuse(IllegalDataValue);
    writeRange(table, word(pdu + 1), count, maxCount);
}

void ModbusRequest::parseReadWrite(const quint8 *pdu, int length)
{
    if (length < 10)
        return refuse(IllegalDataValue);
    const int writeQuantity = word(pdu + 7);
    const int byteCount = pdu[9];
    if (byteCount != writeQuantity * 2 || length != 10 + byteCount)
        return refuse(IllegalDataValue);
    readRange(WordTable, word(pdu + 1), word(pdu + 3), 125);
    // The write range is checked only after a good read range, so that the exception code of the
    // read is not overwritten.
    if (isValid())
        writeRange(WordTable, word(pdu + 5), writeQuantity, 121);
}

ModbusRequest ModbusRequest::parse(const quint8 *pdu, int length)
{
    ModbusRequest r;
    if (!pdu || length < 1) {
        r.refuse(IllegalDataValue);
        return r;
    }
    r.function = pdu[0];
    const bool fixedFive = length == 5;
    switch (r.function) {
    case 0x01:
    case 0x02:
        if (!fixedFive)
            r.refuse(IllegalDataValue);
        else
            r.readRange(BitTable, word(pdu + 1), word(pdu + 3), 2000);
        break;
    case 0x03:
    case 0x04:
        if (!fixedFive)
            r.refuse(IllegalDataValue);
        else
            r.readRange(r.function == 0x03 ? WordTable : RetainedTable, word(pdu + 1), word(pdu + 3), 125);
        break;
    case 0x05:
        // A single coil is switched on by 0xFF00 and off by 0; other values are refused.
        if (!fixedFive || (word(pdu + 3) != 0xFF00 && word(pdu + 3) != 0))
            r.refuse(IllegalDataValue);
        else
            r.writeRange(BitTable, word(pdu + 1), 1, 1);
        break;
    case 0x06:
        if (!fixedFive)
            r.refuse(IllegalDataValue);
        else
            r.writeRange(WordTable, word(pdu + 1), 1, 1);
        break;
    case 0x0F:
        r.parseWriteMultiple(pdu, length, BitTable, 1968, 1);
        break;
    case 0x10:
        r.parseWriteMultiple(pdu, length, WordTable, 123, 2);
        break;
    case 0x11:
        // This function addresses no table, so both ranges stay empty and the length is the only
        // check.
        if (length != 1)
            r.refuse(IllegalDataValue);
        break;
    case 0x16:
        if (length != 7)
            r.refuse(IllegalDataValue);
        else
            r.writeRange(WordTable, word(pdu + 1), 1, 1);
        break;
    case 0x17:
        r.parseReadWrite(pdu, length);
        break;
    default:
        r.refuse(IllegalFunction);
        break;
    }
    return r;
}
