#ifndef PROTOCOLHOLLSYS_H
#define PROTOCOLHOLLSYS_H

#include "ProtocolModbusRtu.h"

// LE/LM controllers over Modbus RTU: the driver "LE/LM PLC". Every area is
// addressed in bytes. Bit areas map each byte onto eight coils or inputs
// (area 34 from coil 3000 on); word areas map two bytes onto one register
// (area 37 from register 3000 on), low byte at the even address.
//
// A read covers its bytes with whole registers and takes them at their
// offset; a write must start and end on a register boundary.
class ProtocolHollsys : public ProtocolModbusRtu
{
public:
    explicit ProtocolHollsys(int id);
    ~ProtocolHollsys() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    // The Modbus request of a frame, without data; false when it has none.
    bool requestOf(const UDRuntime::AbstractCmd *cmd, ModbusPdu &pdu) const;
};

#endif
