#ifndef PROTOCOLJW984_H
#define PROTOCOLJW984_H

#include "ProtocolModbusRtu.h"

// JW984 controllers over Modbus RTU: the driver "JW984". Bits are read and
// written one at a time (single coil, single input), registers are written
// one at a time (function 6). The answer is read up to its expected length
// without a frame search; its station, CRC and byte count are checked as
// for any RTU answer.
class ProtocolJW984 : public ProtocolModbusRtu
{
public:
    explicit ProtocolJW984(int id);
    ~ProtocolJW984() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
