/*
 * Carries out one Modbus request on the register memory and sends the reply through libmodbus.
 * answer() refuses bad requests before the memory is touched, reply() does the work under the
 * memory's lock, and a write is announced once that lock is free. m_mapping and m_bitTable are
 * reused from request to request, so reply() refreshes the parts it needs each time.
 */
#include "ModbusSlaveCore.h"

#include "ModbusRequest.h"
#include "RegisterMemory.h"

#include <cstring>

ModbusSlaveCore::ModbusSlaveCore(RegisterMemory &memory)
    : m_memory(memory),
      m_bitTable(new quint8[ModbusRequest::BitUnits]())
{
    std::memset(&m_mapping, 0, sizeof(m_mapping));
    m_mapping.nb_bits = ModbusRequest::BitUnits;
    m_mapping.nb_input_bits = ModbusRequest::BitUnits;
    m_mapping.nb_registers = ModbusRequest::WordUnits;
    m_mapping.nb_input_registers = ModbusRequest::WordUnits;
    // Coils and discrete inputs share one table because both show the same bit memory. The
    // register pointers stay null until reply() sets them.
    m_mapping.tab_bits = m_bitTable.get();
    m_mapping.tab_input_bits = m_bitTable.get();
}

ModbusSlaveCore::~ModbusSlaveCore() = default;

bool ModbusSlaveCore::answer(modbus_t *ctx, const quint8 *frame, int headerLength, int pduLength,
                             int trailerLength, bool broadcast)
{
    const ModbusRequest request = ModbusRequest::parse(frame + headerLength, pduLength);
    if (!request.isValid()) {
        // A broadcast gets no reply, so a refused one is dropped and counts as handled.
        if (broadcast)
            return true;
        return modbus_reply_exception(ctx, frame, unsigned(request.exception)) >= 0;
    }
    const int length = headerLength + pduLength + trailerLength;
    int rc;
    if (broadcast) {
        // Apply the write, send nothing: the reply goes to a closed descriptor.
        const int fd = modbus_get_socket(ctx);
        modbus_set_socket(ctx, -1);
        reply(ctx, frame, length, request);
        modbus_set_socket(ctx, fd);
        rc = 0;
    } else {
        rc = reply(ctx, frame, length, request);
    }
    // This runs even if sending the reply failed, because the memory may already hold the new
    // values.
    if (request.writeTable != ModbusRequest::NoTable)
        m_memory.notifyWrite(ModbusRequest::areaOf(request.writeTable), request.writeAddress,
                             request.writeCount);
    return rc >= 0;
}

int ModbusSlaveCore::reply(modbus_t *ctx, const quint8 *frame, int length, const ModbusRequest &request)
{
    return m_memory.locked([&](RegisterMemory::Tables &tables) {
        m_mapping.tab_registers = tables.words;
        m_mapping.tab_input_registers = tables.retained;
        quint8 *bitTable = m_bitTable.get();
        auto unpack = [&](int address, int count) {
            for (int b = address; b < address + count; ++b)
                bitTable[b] = (tables.bits[b / 8] >> (b % 8)) & 1u;
        };
        if (request.readTable == ModbusRequest::BitTable)
            unpack(request.readAddress, request.readCount);
        // Coils to be written are unpacked too: the table still holds values from earlier
        // requests, and a coil the reply leaves alone must be packed back unchanged.
        if (request.writeTable == ModbusRequest::BitTable)
            unpack(request.writeAddress, request.writeCount);
        const int rc = modbus_reply(ctx, frame, length, &m_mapping);
        if (request.writeTable == ModbusRequest::BitTable) {
            for (int b = request.writeAddress; b < request.writeAddress + request.writeCount; ++b) {
                // Coil 10 is bit 2 of byte 1, so its mask is 0x04; the other bits of that byte are
                // kept.
                const quint8 mask = quint8(1u << (b % 8));
                tables.bits[b / 8] = bitTable[b] ? quint8(tables.bits[b / 8] | mask)
                                                 : quint8(tables.bits[b / 8] & ~mask);
            }
        }
        return rc;
    });
}
