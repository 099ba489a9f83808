#ifndef MODBUSSLAVECORE_H
#define MODBUSSLAVECORE_H

#include <QtCore/QtGlobal>

#include <modbus/modbus.h>

#include <memory>

class ModbusRequest;
class RegisterMemory;

// Answers checked Modbus requests from the register memory, for the serial
// and the TCP slave alike. The libmodbus mapping points at the memory's own
// word tables; the bit memory is packed, so the addressed coils are unpacked
// into a one-byte-per-bit table before the reply and packed back after it.
// All of it, modbus_reply included, runs under the memory's lock, so the
// memory stays the one truth. A master write is announced through the
// memory's change callback after the lock is released.
class ModbusSlaveCore
{
public:
    explicit ModbusSlaveCore(RegisterMemory &memory);
    ~ModbusSlaveCore();
    ModbusSlaveCore(const ModbusSlaveCore &) = delete;
    ModbusSlaveCore &operator=(const ModbusSlaveCore &) = delete;

    // `frame`: a whole request, `headerLength` bytes before the PDU of
    // `pduLength` bytes, then `trailerLength` bytes (the RTU checksum).
    // A request addressed to every station gets no answer. Returns false
    // when the answer could not be sent.
    bool answer(modbus_t *ctx, const quint8 *frame, int headerLength, int pduLength, int trailerLength,
                bool broadcast);

private:
    int reply(modbus_t *ctx, const quint8 *frame, int length, const ModbusRequest &request);

    RegisterMemory &m_memory;
    std::unique_ptr<quint8[]> m_bitTable;
    modbus_mapping_t m_mapping;
};

#endif
