#ifndef PROTOCOLDELTADVP_H
#define PROTOCOLDELTADVP_H

#include "ProtocolModbusRtu.h"

// Delta DVP controllers over Modbus RTU: the driver "Delta DVP RTU". The
// controller's areas map onto Modbus objects; its 32-bit counters (area 42)
// travel in frames of their own: quantity c, four data bytes per counter.
class ProtocolDeltaDVP : public ProtocolModbusRtu
{
public:
    explicit ProtocolDeltaDVP(int id);
    ~ProtocolDeltaDVP() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool addTag2Container(const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info,
                          UDRuntime::CMDContainer *container) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;

private:
    // A counter read answer: 4c data bytes for quantity c.
    bool checkCounterAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) const;
};

#endif
