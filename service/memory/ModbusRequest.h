#ifndef MODBUSREQUEST_H
#define MODBUSREQUEST_H

#include <QtCore/QtGlobal>

// One Modbus request PDU (function code first), checked before it reaches
// the register memory: length, quantity limits, address ranges and the
// protected system registers. The tables the panel's slaves serve:
// coils and discrete inputs = the bit memory (0..11999), holding registers =
// word memory words 0..65535, input registers = retained word memory words
// 0..65535 (read only).
class ModbusRequest
{
public:
    enum Table { NoTable, BitTable, WordTable, RetainedTable };

    static constexpr int BitUnits = 12000;
    static constexpr int WordUnits = 0x10000;

    enum Exception {
        IllegalFunction = 1,
        IllegalDataAddress = 2,
        IllegalDataValue = 3
    };

    // `length`: bytes of the PDU as received.
    static ModbusRequest parse(const quint8 *pdu, int length);

    bool isValid() const { return exception == 0; }
    // Memory area number of a table (RegAddr area).
    static int areaOf(Table table);

    int function = 0;
    int exception = 0;
    Table readTable = NoTable;
    int readAddress = 0;
    int readCount = 0;
    Table writeTable = NoTable;
    int writeAddress = 0;
    int writeCount = 0;

private:
    void refuse(int code) { exception = code; }
    void readRange(Table table, int address, int count, int maxCount);
    void writeRange(Table table, int address, int count, int maxCount);
    void parseWriteMultiple(const quint8 *pdu, int length, Table table, int maxCount, int bytesPerUnit);
    void parseReadWrite(const quint8 *pdu, int length);
};

#endif
