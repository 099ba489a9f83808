#ifndef PROTOCOLBX300_H
#define PROTOCOLBX300_H

#include "ProtocolModbusRtu.h"

// The Bx300 controllers on a serial line: Modbus RTU frames under the
// Bx300 address rule (Bx300Rule), whose own function codes are checked as
// the standard codes they stand for.
class ProtocolBx300 : public ProtocolModbusRtu
{
public:
    explicit ProtocolBx300(int id) : ProtocolModbusRtu(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &c) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
};

#endif
